/*
 * Builds output paths from source names, keeps them distinct and estimates how much a run will
 * write. Paths are compared without regard to case, and a new name has to be free both in the item
 * list and by the caller's existence test. `OutputNameRoot` undoes the numbering, giving a path
 * that `MakeUniqueOutputName` can count from again. No state is kept here: a name is taken only
 * once it stands in an item or exists on disk.
 */
#include "app/OutputNames.h"

#include <climits>
#include <cwchar>
#include <cwctype>
#include <string>
#include <windows.h>

#include "app/ItemInformation.h"
#include "common/SourceInfo.h"
#include "core/AVOutputProfile.h"
#include "core/Utility.h"
#include "external/wire/OutputNameRule.h"

namespace {

// The item at `excludeIndex` is passed over so that its own current name does not count against
// it; -1 leaves no item out.
bool UsedByAnotherItem(const CString& path, const SourceInfoArray& items, int excludeIndex)
{
    for (int i = 0; i < items.GetSize(); ++i) {
        if (i == excludeIndex || items[i] == nullptr)
            continue;
        if (SameFileName(items[i]->strOutputFile, path))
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

bool SameFileName(const wchar_t* a, const wchar_t* b)
{
    // Ordinal comparison ignores case without using the user's locale, so the answer is the same
    // on each machine. A failed call returns 0 and so counts as different.
    return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

// Compares the text before the last backslash: "C:\a\x.mp4" and "c:\A\y.avi" match. Two bare names
// count as the same folder, a bare name and a full path do not.
bool SameFolder(const wchar_t* a, const wchar_t* b)
{
    const wchar_t* slashA = wcsrchr(a, L'\\');
    const wchar_t* slashB = wcsrchr(b, L'\\');
    if (slashA == nullptr || slashB == nullptr)
        return slashA == slashB;
    return CompareStringOrdinal(a, int(slashA - a), b, int(slashB - b), TRUE) == CSTR_EQUAL;
}

bool OutputPathExists(const wchar_t* path)
{
    // True for folders as well as files. Any failure to read the attributes counts as not
    // existing.
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

CString OutputBaseName(const CString& sourcePath)
{
    CString name = GetFileNameFromPath(sourcePath);
    // Only the last extension goes: "a.b.mkv" gives "a.b".
    int dot = name.ReverseFind(L'.');
    return dot < 0 ? name : name.Left(dot);
}

// `ext` comes without its dot: "D:\out", "C:\in\clip.mkv" and "mp4" give "D:\out\clip.mp4". An
// empty folder gives a bare file name.
CString MakeOutputPath(const CString& folder, const CString& sourcePath, const CString& ext)
{
    // Without a separator the name would run into the folder's: "C:\videos"
    // and clip would write "C:\videosclip.mp4" beside the folder.
    const bool joined =
        folder.IsEmpty() || folder[folder.GetLength() - 1] == L'\\' || folder[folder.GetLength() - 1] == L'/';
    return folder + (joined ? L"" : L"\\") + OutputBaseName(sourcePath) + L"." + ext;
}

// "D:\out" and "D:\out\" both give "D:\out\DVD".
CString DvdFolderFor(const CString& outputFolder)
{
    CString dvd;
    if (!outputFolder.IsEmpty() && outputFolder[outputFolder.GetLength() - 1] == L'\\')
        dvd.Format(L"%s%s", (const wchar_t*)outputFolder, L"DVD");
    else
        dvd.Format(L"%s\\%s", (const wchar_t*)outputFolder, L"DVD");
    return dvd;
}

// Reserves nothing: the caller has to store the result in its item before asking for the next, or
// both may get the same name.
CString MakeUniqueOutputName(const CString& candidate, const SourceInfoArray& items, int excludeIndex,
                             PathExistsProc exists, const CString& root)
{
    auto check = [&](const std::wstring& name) {
        // The list is asked first because outputs still waiting to be written are not on disk yet;
        // `exists` runs only for names the list leaves free.
        return UsedByAnotherItem(name.c_str(), items, excludeIndex) || exists(name.c_str()) ? OutputNameCheck::Taken
                                                                                            : OutputNameCheck::Free;
    };
    if (check(std::wstring(candidate)) == OutputNameCheck::Free)
        return candidate;
    // The row is long enough for any folder a user can fill.
    return FirstFreeOutputName(std::wstring(root.IsEmpty() ? candidate : root), check, INT_MAX).c_str();
}

CString OutputNameRoot(const CString& output, const CString& sourcePath)
{
    const int slash = output.ReverseFind(L'\\');
    int dot = output.ReverseFind(L'.');
    // A dot inside a folder name is no extension: for "D:\my.dir\clip" the base runs to the end.
    if (dot <= slash)
        dot = output.GetLength();
    const CString base = output.Mid(slash + 1, dot - slash - 1);
    const CString sourceBase = OutputBaseName(sourcePath);
    // Only the row's own number is taken off: " (n)" with n from 2 on, right
    // after the source's whole base.
    if (base.GetLength() <= sourceBase.GetLength() + 3 || !SameFileName(base.Left(sourceBase.GetLength()), sourceBase))
        return output;
    const CString tail = base.Mid(sourceBase.GetLength());
    // A leading zero rules out " (0)" and " (02)", and " (1)" is refused by itself, while " (10)"
    // passes.
    if (tail.Left(2).Compare(L" (") != 0 || tail[tail.GetLength() - 1] != L')' || tail[2] == L'0' ||
        tail.Compare(L" (1)") == 0)
        return output;
    for (int i = 2; i < tail.GetLength() - 1; ++i)
        if (tail[i] < L'0' || tail[i] > L'9')
            return output;
    // "D:\out\Clip (3).mp4" from "clip.mkv" becomes "D:\out\clip.mp4": the base takes the source's
    // spelling, folder and extension stay.
    return output.Left(slash + 1) + sourceBase + output.Mid(dot);
}

double EstimateOutputSize(const struCSourceInfo& item, const AVOutputProfile* profile)
{
    if (profile == nullptr)
        return 0.0;
    double video = ListRate(profile->video_bitrate);
    double audio = ListRate(profile->audio_bitrate);
    // These two profiles ignore their rate lists and count a fixed 172 in total.
    if (profile->list_index == 307 || profile->list_index == 308) {
        audio = 172;
        video = 0;
    }
    // With rates in kilobits per second and a length in seconds the result is in megabytes: (128 +
    // 1500) * 600 / 1024 / 8 is about 119.
    return (audio + video) * item.dDecodeLength * (1.0 / 1024) * (1.0 / 8);
}

double EstimateTotalOutputSize(const SourceInfoArray& items, const AVOutputProfile* profile)
{
    if (profile == nullptr)
        return 0.0;
    const CString& format = profile->format;
    // Depends on the profile alone, so it is settled once for the whole run. The two 3ggp formats
    // are doubled only with the amr_nb codec.
    bool twice = format.Compare(L"au") == 0 || format.Compare(L"amr") == 0 || format.Compare(L"m4a") == 0 ||
                 format.Compare(L"wav") == 0 ||
                 ((format.Compare(L"3ggp") == 0 || format.Compare(L"3ggp2") == 0) &&
                  profile->audio_codec.current.value.Compare(L"amr_nb") == 0);
    double total = 0;
    for (int i = 0; i < items.GetSize(); ++i) {
        // The null test must stay first, since the other two read the item. Three counted items of
        // 4 add up to 12, or 24 when doubled.
        const struCSourceInfo* item = items[i];
        // An item the run leaves out writes nothing.
        if (item == nullptr || !item->bChecked || SkippedInProfile(*item, profile))
            continue;
        double size = EstimateOutputSize(*item, profile);
        total += twice ? 2 * size : size;
    }
    return total;
}
