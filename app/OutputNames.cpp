#include "app/OutputNames.h"

#include <cwchar>
#include <cwctype>
#include <windows.h>

#include "app/shared/SourceInfo.h"
#include "core/AVOutputProfile.h"
#include "core/Utility.h"

namespace {

bool UsedByAnotherItem(const CString& path, const SourceInfoArray& items, int excludeIndex)
{
    for (int i = 0; i < items.GetSize(); ++i) {
        if (i == excludeIndex || items[i] == nullptr)
            continue;
        if (items[i]->strOutputFile.Compare(path) == 0)
            return true;
    }
    return false;
}

// The leading numeric part of a bit-rate text ("128", "1500k", "96.5"), 0 when none.
double LeadingNumber(const CString& text)
{
    return wcstod(text, nullptr);
}

double ListRate(const struValueList& list)
{
    return list.GetCount() > 0 ? LeadingNumber(list.current.value) : 0.0;
}

}  // namespace

bool OutputPathExists(const wchar_t* path)
{
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

CString OutputBaseName(const CString& sourcePath)
{
    CString name = GetFileNameFromPath(sourcePath);
    int dot = name.ReverseFind(L'.');
    return dot < 0 ? name : name.Left(dot);
}

CString MakeOutputPath(const CString& folder, const CString& sourcePath, const CString& ext)
{
    return folder + OutputBaseName(sourcePath) + L"." + ext;
}

CString DvdFolderFor(const CString& outputFolder)
{
    CString dvd;
    if (!outputFolder.IsEmpty() && outputFolder[outputFolder.GetLength() - 1] == L'\\')
        dvd.Format(L"%s%s", (const wchar_t*)outputFolder, L"DVD");
    else
        dvd.Format(L"%s\\%s", (const wchar_t*)outputFolder, L"DVD");
    return dvd;
}

CString MakeUniqueOutputName(const CString& candidate, const SourceInfoArray& items, int excludeIndex,
                             PathExistsProc exists)
{
    CString path = candidate;
    for (;;) {
        if (!UsedByAnotherItem(path, items, excludeIndex) && !exists(path))
            return path;

        int slash = path.ReverseFind(L'\\');
        int dot = path.ReverseFind(L'.');
        if (dot <= slash)
            dot = path.GetLength();
        CString folder = path.Left(slash + 1);
        CString base = path.Mid(slash + 1, dot - slash - 1);
        CString ext = path.Mid(dot);

        int underscore = base.ReverseFind(L'_');
        bool numbered = base.GetLength() > 1 && underscore >= 0;
        CString tail = numbered ? base.Mid(underscore + 1) : CString();
        // A tail too long for a 64-bit number is not a counter of ours.
        if (numbered && tail.GetLength() > 18)
            numbered = false;
        for (int i = 0; numbered && i < tail.GetLength(); ++i)
            if (tail[i] < L'0' || tail[i] > L'9')
                numbered = false;

        CString newBase;
        if (numbered) {
            long long value = tail.IsEmpty() ? 0 : _wtoi64(tail);
            newBase.Format(L"%s%I64d", (const wchar_t*)base.Left(underscore + 1), value + 1);
        } else {
            newBase = base + L"_0";
        }
        path = folder + newBase + ext;
    }
}

double EstimateOutputSize(const struCSourceInfo& item, const AVOutputProfile* profile)
{
    if (profile == nullptr)
        return 0.0;
    double video = ListRate(profile->video_bitrate);
    double audio = ListRate(profile->audio_bitrate);
    if (profile->list_index == 307 || profile->list_index == 308) {
        audio = 172;
        video = 0;
    }
    return (audio + video) * item.dDecodeLength * (1.0 / 1024) * (1.0 / 8);
}

double EstimateTotalOutputSize(const SourceInfoArray& items, const AVOutputProfile* profile)
{
    if (profile == nullptr)
        return 0.0;
    const CString& format = profile->format;
    bool twice = format.Compare(L"au") == 0 || format.Compare(L"amr") == 0 || format.Compare(L"m4a") == 0 ||
                 format.Compare(L"wav") == 0 ||
                 ((format.Compare(L"3ggp") == 0 || format.Compare(L"3ggp2") == 0) &&
                  profile->audio_codec.current.value.Compare(L"amr_nb") == 0);
    double total = 0;
    for (int i = 0; i < items.GetSize(); ++i) {
        const struCSourceInfo* item = items[i];
        if (item == nullptr || !item->bChecked)
            continue;
        double size = EstimateOutputSize(*item, profile);
        total += twice ? 2 * size : size;
    }
    return total;
}
