#include "app/ItemInformation.h"

#include <cmath>
#include <vector>

#include "app/FailureReasons.h"
#include "app/OutputNames.h"
#include "app/ProbeTexts.h"
#include "common/SourceInfo.h"
#include "core/AVOutputProfile.h"
#include "core/LanguageFile.h"

namespace {

CString Label(int key, const wchar_t* english)
{
    return GetLanguageSectionString(L"MainDialog", key, english);
}

}  // namespace

CString NoPictureReason(const struCSourceInfo& item, const AVOutputProfile* profile)
{
    // The sound profiles are numbered from 300.
    if (ListsPicture(item) || profile == nullptr || profile->list_index >= 300)
        return CString();
    return FailureReasonEnglish(kReasonNoPictureForProfile);
}

bool SkippedInProfile(const struCSourceInfo& item, const AVOutputProfile* profile)
{
    return !NoPictureReason(item, profile).IsEmpty();
}

void FollowProfileStatus(struCSourceInfo& item, const AVOutputProfile* profile)
{
    const bool skipped = SkippedInProfile(item, profile);
    if (skipped && item.nStatusKey == kMainReady) {
        item.nStatusKey = kMainSoundProfilesOnly;
        item.strStatus = Label(kMainSoundProfilesOnly, L"Sound profiles only");
    } else if (!skipped && item.nStatusKey == kMainSoundProfilesOnly) {
        item.nStatusKey = kMainReady;
        item.strStatus = Label(kMainReady, L"Ready");
    }
}

CString BuildItemInformation(struCSourceInfo& item, const AVOutputProfile* profile)
{
    if (profile == nullptr)
        return CString();

    CString duration = FormatHMS(static_cast<int>(item.dDuration));
    CString decoded = FormatHMS(static_cast<int>(item.dDecodeLength));
    bool trimmed = std::fabs(item.dDuration - item.dDecodeLength) > 0.1;
    // A recording that states no length and whose end could not be read in
    // time (a live capture of gigabytes): its length is unknown, which the
    // list says, rather than showing a length and a size of nothing.
    const bool unknownLength = !(item.dDuration > 0);
    if (unknownLength)
        duration = decoded = L"--:--:--";
    // An item this profile leaves out makes no file here: no size is
    // estimated for it.
    const CString noPicture = NoPictureReason(item, profile);
    CString size;
    if (unknownLength || !noPicture.IsEmpty())
        size = L"--";
    else
        size = FormatDecimal(EstimateOutputSize(item, profile), 2);

    CString total = Label(kMainTotal, L"Total:");
    CString trimmedLabel = Label(kMainTrimmedDuration, L"Trimmed duration:");
    CString sizeLabel = Label(kMainSize, L"Size:");
    CString outputLabel = Label(kMainOutputSize, L"Output File:");
    CString notTrimmed = Label(kMainNotTrimmed, L"Not Trimmed");

    // Each label stands apart from its value, as in the status column, and
    // the estimate names its unit as the other windows do. A sound file has
    // no picture, so no size is listed for it.
    std::vector<CString> parts;
    CString part;
    part.Format(L"%s %s;", (const wchar_t*)total, (const wchar_t*)duration);
    parts.push_back(part);
    if (trimmed)
        part.Format(L"%s %s;", (const wchar_t*)trimmedLabel, (const wchar_t*)decoded);
    else
        part.Format(L"%s;", (const wchar_t*)notTrimmed);
    parts.push_back(part);
    if (item.nWidth > 0 && item.nHeight > 0) {
        part.Format(L"%s %dx%d;", (const wchar_t*)sizeLabel, item.nWidth, item.nHeight);
        parts.push_back(part);
    }
    part.Format(L"%s %s MB;", (const wchar_t*)outputLabel, (const wchar_t*)size);
    parts.push_back(part);
    // The list's line holds them in a row, the note a line each.
    CString line;
    CString note;
    for (const CString& each : parts) {
        line += (line.IsEmpty() ? L"" : L" ") + each;
        note += each + L"\n";
    }
    part.Format(L"%s %d;\n", (const wchar_t*)Label(kMainAudioStreams, L"Audio Streams:"), item.nAudioStreams);
    note += part;

    int streams = item.mediaInfo.nAudioEntries;
    if (streams < 0)
        streams = 0;
    if (streams > PROXY_DETAIL_AUDIO_ENTRIES)
        streams = PROXY_DETAIL_AUDIO_ENTRIES;
    const CString streamLabel = Label(kMainAudioStream, L"Audio Stream #");
    for (int i = 0; i < streams; ++i) {
        const ProxyAudioDetail& audio = item.mediaInfo.audio[i];
        CString stream;
        stream.Format(L"  %s%d: %s;\n", (const wchar_t*)streamLabel, i,
                      (const wchar_t*)AudioTrackText(audio, L", \n    "));
        note += stream;
    }
    CString current;
    current.Format(L"%s %d;", (const wchar_t*)Label(kMainCurrentAudio, L"Current Audio:"), item.nSelectedStream);
    note += current;

    // The status column says the item is left out of this profile; the note
    // says why first.
    if (!noPicture.IsEmpty()) {
        // The reason begins a sentence here.
        const CString reason = ShownFailureReason(noPicture);
        CString first = reason.Left(1);
        note = first.MakeUpper() + reason.Mid(1) + L";\n" + note;
    }
    item.strMediaInfoNote = note;
    return line;
}
