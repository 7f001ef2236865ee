// Source items built from a probe, their output names and size estimates, and
// the information text of their rows.
#include <gtest/gtest.h>

#include <windows.h>

#include <cwctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/ConvertCommand.h"
#include "app/DialogMediaInfo.h"
#include "app/FailureReasons.h"
#include "app/ItemInformation.h"
#include "app/OutputNames.h"
#include "common/EditorReplyRoute.h"
#include "core/EncoderProxyPool.h"
#include "common/SourceInfo.h"
#include "app/tests/AppTestSupport.h"
#include "core/AVOutputProfile.h"
#include "core/AVOutputProfileManager.h"
#include "core/AppSettings.h"
#include "core/LanguageFile.h"

namespace {

std::wstring ReadAll(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    return std::wstring(bytes.begin(), bytes.end());
}

// Replaces the element that starts with `open` (from `from` on) up to its `close`.
void ReplaceElement(std::wstring& xml, size_t from, const std::wstring& open, const std::wstring& close,
                    const std::wstring& replacement)
{
    size_t begin = xml.find(open, from);
    size_t end = xml.find(close, begin) + close.size();
    xml.replace(begin, end - begin, replacement);
}

std::wstring ValueList(const wchar_t* tag, const wchar_t* value)
{
    if (value[0] == 0)
        return std::wstring(L"<") + tag + L" list_index=\"0\" value=\"\" value_list_count=\"0\" style=\"1\"></" + tag +
               L">";
    return std::wstring(L"<") + tag + L" list_index=\"0\" value=\"" + value +
           L"\" value_list_count=\"1\" style=\"5\"><value_list value=\"" + value + L"\"/></" + tag + L">";
}

// A shipped profile with just what the estimates read changed.
std::unique_ptr<AVOutputProfile> MakeProfile(const wchar_t* format, int listIndex, const wchar_t* videoRate,
                                             const wchar_t* audioRate, const wchar_t* audioCodec = L"aac")
{
    std::wstring xml = ReadAll(apptest::DataFolder() + L"profile\\15_Game_Consoles\\xbox360_wmv.xml");
    size_t at = xml.find(L"format=\"wmv\" ext=\"wmv\"");
    xml.replace(at, 25, std::wstring(L"format=\"") + format + L"\" ext=\"" + format + L"\"");
    ReplaceElement(xml, xml.find(L"<video>"), L"<bitrate", L"</bitrate>", ValueList(L"bitrate", videoRate));
    ReplaceElement(xml, xml.find(L"<audio>"), L"<codec", L"</codec>", ValueList(L"codec", audioCodec));
    ReplaceElement(xml, xml.find(L"<audio>"), L"<bitrate", L"</bitrate>", ValueList(L"bitrate", audioRate));

    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    std::wstring path = std::wstring(folder) + L"movalto_estimate_profile.xml";
    apptest::WriteBytes(path, std::string(xml.begin(), xml.end()));
    auto profile = std::make_unique<AVOutputProfile>(CString(path.c_str()));
    profile->list_index = listIndex;
    DeleteFileW(path.c_str());
    return profile;
}

std::unique_ptr<struCSourceInfo> Item(const wchar_t* output, double duration = 60, double decode = 60)
{
    auto item = std::make_unique<struCSourceInfo>();
    item->strOutputFile = output;
    item->dDuration = duration;
    item->dDecodeLength = decode;
    item->bChecked = 1;
    return item;
}

// Existing files, looked up as the file system looks names up: without regard to case.
std::set<std::wstring> g_existing;
std::wstring Folded(std::wstring name)
{
    for (wchar_t& c : name)
        c = towlower(c);
    return name;
}
bool ExistsInSet(const wchar_t* path)
{
    return g_existing.count(Folded(path)) != 0;
}

}  // namespace

// A taken name goes on with " (n)" after the whole base: the name's own
// number is never counted on, so that no copy reads as another source's
// output (the copy of IMG_4711 is not IMG_4712).
TEST(OutputNames, UniqueNamesKeepTheWholeBaseAndKeepApartFromItemsAndFiles)
{
    struct Case {
        const wchar_t* candidate;
        std::vector<std::wstring> items;     // outputs of other items
        std::vector<std::wstring> existing;  // files on disk
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"C:\\out\\clip.mp4", {}, {}, L"C:\\out\\clip.mp4"},
        {L"C:\\out\\clip.mp4", {}, {L"C:\\out\\clip.mp4"}, L"C:\\out\\clip (2).mp4"},
        {L"C:\\out\\clip.mp4", {L"C:\\out\\clip.mp4"}, {L"C:\\out\\clip (2).mp4"}, L"C:\\out\\clip (3).mp4"},
        {L"C:\\out\\IMG_4711.mp4",
         {},
         {L"C:\\out\\IMG_4711.mp4", L"C:\\out\\IMG_4712.mp4"},
         L"C:\\out\\IMG_4711 (2).mp4"},
        {L"C:\\out\\VID_20261214_101500.mp4",
         {L"C:\\out\\VID_20261214_101500.mp4"},
         {},
         L"C:\\out\\VID_20261214_101500 (2).mp4"},
        {L"C:\\out\\item_05.mp4", {}, {L"C:\\out\\item_05.mp4"}, L"C:\\out\\item_05 (2).mp4"},
        {L"C:\\out\\clip_9.mp4", {}, {L"C:\\out\\clip_9.mp4", L"C:\\out\\clip_10.mp4"}, L"C:\\out\\clip_9 (2).mp4"},
        {L"C:\\out\\noext", {}, {L"C:\\out\\noext"}, L"C:\\out\\noext (2)"},
        {L"C:\\my.folder\\clip", {L"C:\\my.folder\\clip"}, {}, L"C:\\my.folder\\clip (2)"},
        // Names that differ only in case are one file's.
        {L"C:\\out\\Clip.mp4", {L"C:\\OUT\\clip.MP4"}, {}, L"C:\\out\\Clip (2).mp4"},
        {L"C:\\out\\Clip.mp4", {}, {L"c:\\out\\CLIP.mp4", L"C:\\out\\clip (2).mp4"}, L"C:\\out\\Clip (3).mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.candidate));
        SourceInfoArray items;
        std::vector<std::unique_ptr<struCSourceInfo>> owned;
        for (const auto& name : c.items) {
            owned.push_back(Item(name.c_str()));
            items.Add(owned.back().get());
        }
        g_existing.clear();
        for (const auto& name : c.existing)
            g_existing.insert(Folded(name));
        EXPECT_EQ(std::wstring(MakeUniqueOutputName(c.candidate, items, -1, ExistsInSet)), c.expected);
    }
}

TEST(OutputNames, AnItemsOwnNameIsNoConflict)
{
    auto a = Item(L"C:\\out\\clip.avi");
    auto b = Item(L"C:\\out\\clip (2).mp4");
    SourceInfoArray items;
    items.Add(a.get());
    items.Add(b.get());
    g_existing.clear();
    EXPECT_EQ(std::wstring(MakeUniqueOutputName(L"C:\\out\\clip.avi", items, 0, ExistsInSet)), L"C:\\out\\clip.avi");
    EXPECT_EQ(std::wstring(MakeUniqueOutputName(L"C:\\out\\clip.avi", items, 1, ExistsInSet)),
              L"C:\\out\\clip (2).avi");
    // A renamed item that needs another name goes on along its own row.
    g_existing.insert(Folded(L"C:\\out\\clip (2).avi"));
    EXPECT_EQ(std::wstring(MakeUniqueOutputName(L"C:\\out\\clip (2).avi", items, 1, ExistsInSet, L"C:\\out\\clip.avi")),
              L"C:\\out\\clip (3).avi");
    // A real folder of that name counts as taken.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"movalto_name_folder.mp4";
    CreateDirectoryW(folder.c_str(), nullptr);
    SourceInfoArray none;
    std::wstring unique = (const wchar_t*)MakeUniqueOutputName(folder.c_str(), none, -1);
    RemoveDirectoryW(folder.c_str());
    EXPECT_EQ(unique, std::wstring(temp) + L"movalto_name_folder (2).mp4");
}

// The row's own number comes off only after the source's whole base.
TEST(OutputNames, TheRootOfAnOutputIsItsSourcesName)
{
    struct Case {
        const wchar_t* output;
        const wchar_t* source;
        const wchar_t* root;
    };
    const Case cases[] = {
        {L"C:\\out\\clip (3).mp4", L"D:\\in\\clip.mov", L"C:\\out\\clip.mp4"},
        {L"C:\\out\\clip.mp4", L"D:\\in\\clip.mov", L"C:\\out\\clip.mp4"},
        {L"C:\\out\\clip (12).avi", L"D:\\in\\CLIP.mov", L"C:\\out\\CLIP.avi"},
        {L"C:\\out\\clip (2).mp4", L"D:\\in\\clip (2).mov", L"C:\\out\\clip (2).mp4"},
        {L"C:\\out\\clip (2) (2).mp4", L"D:\\in\\clip (2).mov", L"C:\\out\\clip (2).mp4"},
        {L"C:\\out\\clip (1).mp4", L"D:\\in\\clip.mov", L"C:\\out\\clip (1).mp4"},
        {L"C:\\out\\clip (02).mp4", L"D:\\in\\clip.mov", L"C:\\out\\clip (02).mp4"},
        {L"C:\\out\\clip (x).mp4", L"D:\\in\\clip.mov", L"C:\\out\\clip (x).mp4"},
        {L"C:\\out\\clipper (2).mp4", L"D:\\in\\clip.mov", L"C:\\out\\clipper (2).mp4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(OutputNameRoot(c.output, c.source)), c.root) << c.output;
}

TEST(OutputNames, FileNamesCompareAsTheFileSystemComparesThem)
{
    EXPECT_TRUE(SameFileName(L"A\\Clip.mp4", L"a\\CLIP.MP4"));
    EXPECT_TRUE(SameFileName(L"C:\\out\\\u00c9t\u00e9.mp4", L"c:\\OUT\\\u00e9T\u00c9.mp4"));
    EXPECT_FALSE(SameFileName(L"C:\\out\\clip.mp4", L"C:\\out\\clip.mp4 "));
    // Ordinal: no language folds one letter into two.
    EXPECT_FALSE(SameFileName(L"Stra\u00dfe.mp4", L"STRASSE.mp4"));
    EXPECT_TRUE(SameFolder(L"C:\\Out\\a.mp4", L"c:\\out\\b (2).mp4"));
    EXPECT_FALSE(SameFolder(L"C:\\out\\sub\\a.mp4", L"C:\\out\\a.mp4"));
    EXPECT_FALSE(SameFolder(L"a.mp4", L"C:\\out\\a.mp4"));
}

TEST(OutputNames, PathsFromSourceNamesAndTheDvdFolder)
{
    EXPECT_EQ(std::wstring(MakeOutputPath(L"C:\\Movalto\\", L"C:\\clips\\trip.final.avi", L"mp4")),
              L"C:\\Movalto\\trip.final.mp4");
    // A source without an extension keeps its whole name as the base.
    EXPECT_EQ(std::wstring(MakeOutputPath(L"C:\\Movalto\\", L"C:\\clips\\holiday", L"mp4")),
              L"C:\\Movalto\\holiday.mp4");
    EXPECT_EQ(std::wstring(MakeOutputPath(L"C:\\Movalto\\", L"C:\\cl.ips\\holiday", L"mp4")),
              L"C:\\Movalto\\holiday.mp4");
    // A folder without its last backslash is joined with one, never run into the name.
    EXPECT_EQ(std::wstring(MakeOutputPath(L"C:\\videos", L"C:\\clips\\clip.avi", L"mp4")), L"C:\\videos\\clip.mp4");
    EXPECT_EQ(std::wstring(MakeOutputPath(L"", L"C:\\clips\\clip.avi", L"mp4")), L"clip.mp4");
    EXPECT_EQ(std::wstring(DvdFolderFor(L"D:\\Video\\")), L"D:\\Video\\DVD");
    EXPECT_EQ(std::wstring(DvdFolderFor(L"D:\\Video")), L"D:\\Video\\DVD");
}

TEST(OutputNames, SizeEstimates)
{
    apptest::ShippedDataFolder data;
    auto item = Item(L"C:\\out\\a.m4a", 60, 60);
    item->nWidth = 320;
    item->nHeight = 240;
    auto audioOnly = MakeProfile(L"mp4", 5, L"", L"128");
    EXPECT_DOUBLE_EQ(EstimateOutputSize(*item, audioOnly.get()), 0.9375);
    auto m4a = MakeProfile(L"m4a", 5, L"", L"128");
    SourceInfoArray items;
    items.Add(item.get());
    EXPECT_DOUBLE_EQ(EstimateTotalOutputSize(items, m4a.get()), 1.875);
    EXPECT_DOUBLE_EQ(EstimateTotalOutputSize(items, audioOnly.get()), 0.9375);
    auto amr = MakeProfile(L"3ggp", 5, L"100", L"12", L"amr_nb");
    EXPECT_DOUBLE_EQ(EstimateTotalOutputSize(items, amr.get()), 2 * (112.0 * 60 / 8192));
    // Profiles 307 and 308 always estimate 172 kbps of audio and no video.
    auto fixed = MakeProfile(L"mp4", 307, L"2000", L"64");
    EXPECT_DOUBLE_EQ(EstimateOutputSize(*item, fixed.get()), 172.0 * 60 / 8192);
    // An item without a picture writes nothing in a profile that makes video.
    item->nWidth = item->nHeight = 0;
    EXPECT_DOUBLE_EQ(EstimateTotalOutputSize(items, m4a.get()), 0.0);
    EXPECT_DOUBLE_EQ(EstimateTotalOutputSize(items, fixed.get()), 172.0 * 60 / 8192);
    // Unchecked items and a missing profile count nothing.
    item->bChecked = 0;
    EXPECT_DOUBLE_EQ(EstimateTotalOutputSize(items, m4a.get()), 0.0);
    EXPECT_DOUBLE_EQ(EstimateOutputSize(*item, nullptr), 0.0);
}

TEST(ItemInformation, FormatHMS)
{
    EXPECT_EQ(std::wstring(FormatHMS(0)), L"00:00:00");
    EXPECT_EQ(std::wstring(FormatHMS(100)), L"00:01:40");
    EXPECT_EQ(std::wstring(FormatHMS(static_cast<int>(3725.9))), L"01:02:05");
    EXPECT_EQ(std::wstring(FormatHMS(360000)), L"100:00:00");
}

TEST(ItemInformation, OneLineTextAndNoteOfTrimmedAndUntrimmedItems)
{
    apptest::ShippedDataFolder data;
    // 400 kbps over 100 s is 4.8828125 MB.
    auto profile = MakeProfile(L"mp4", 5, L"300", L"100");
    struCSourceInfo item;
    item.dDuration = 100;
    item.dDecodeLength = 100.05;  // within 0.1 s: not trimmed
    item.nWidth = 640;
    item.nHeight = 480;
    item.nAudioStreams = 2;
    item.nSelectedStream = 1;
    item.mediaInfo.nAudioEntries = 2;
    const wchar_t* texts[2][3] = {{L"AAC", L"2 channels", L"English"}, {L"MP3", L"1 channel", L"German"}};
    for (int i = 0; i < 2; ++i) {
        wcscpy(reinterpret_cast<wchar_t*>(item.mediaInfo.audio[i].szFormat), texts[i][0]);
        wcscpy(reinterpret_cast<wchar_t*>(item.mediaInfo.audio[i].szChannels), texts[i][1]);
        wcscpy(reinterpret_cast<wchar_t*>(item.mediaInfo.audio[i].szLanguage), texts[i][2]);
    }
    EXPECT_EQ(std::wstring(BuildItemInformation(item, profile.get())),
              L"Total: 00:01:40; Not Trimmed; Size: 640x480; Output File: 4.89 MB;");
    EXPECT_EQ(std::wstring(item.strMediaInfoNote),
              L"Total: 00:01:40;\nNot Trimmed;\nSize: 640x480;\nOutput File: 4.89 MB;\nAudio Streams: 2;\n"
              L"  Audio Stream #0: AAC, \n    2 channels, \n    English;\n"
              L"  Audio Stream #1: MP3, \n    1 channel, \n    German;\nCurrent Audio: 1;");

    item.dDecodeLength = 60;
    EXPECT_EQ(std::wstring(BuildItemInformation(item, profile.get())),
              L"Total: 00:01:40; Trimmed duration: 00:01:00; Size: 640x480; Output File: 2.93 MB;");
    EXPECT_EQ(std::wstring(item.strMediaInfoNote).find(L"Total: 00:01:40;\nTrimmed duration: 00:01:00;\n"), 0u);

    // A length nobody could learn (a live recording that states none, its
    // end out of reach) is said to be unknown, not a length of nothing.
    item.dDuration = item.dDecodeLength = 0;
    EXPECT_EQ(std::wstring(BuildItemInformation(item, profile.get())),
              L"Total: --:--:--; Not Trimmed; Size: 640x480; Output File: -- MB;");
    item.dDuration = 100;
    item.dDecodeLength = 60;

    // Sound alone has no picture size: none is listed.
    auto sound = MakeProfile(L"mp3", 310, L"", L"128");
    struCSourceInfo song;
    song.dDuration = song.dDecodeLength = 100;
    song.nAudioStreams = 1;
    EXPECT_EQ(std::wstring(BuildItemInformation(song, sound.get())),
              L"Total: 00:01:40; Not Trimmed; Output File: 1.56 MB;");
    EXPECT_EQ(std::wstring(song.strMediaInfoNote).find(L"Total: 00:01:40;\nNot Trimmed;\nOutput File: 1.56 MB;\n"), 0u);

    // No profile: an empty text, and the note stays.
    CString note = item.strMediaInfoNote;
    EXPECT_TRUE(BuildItemInformation(item, nullptr).IsEmpty());
    EXPECT_EQ(std::wstring(item.strMediaInfoNote), std::wstring(note));
}

// A file with sound alone is for the sound profiles only. In every profile
// that makes video its status says so from the moment it is listed (it
// follows the current profile, back to Ready in a sound profile), no output
// size is estimated for it and the run leaves it out; its note says why, and
// a task of it would be refused with those words.
TEST(ItemInformation, ASoundFileIsForSoundProfilesOnlyFromTheMomentItIsListed)
{
    apptest::ShippedDataFolder data;
    apptest::LoadShippedProfiles();
    struCSourceInfo item;
    item.strSourceFile = L"C:\\Music\\song.mp3";
    item.strOutputFile = L"C:\\Out\\song.mp4";
    item.dDuration = item.dDecodeLength = 3;
    item.nAudioStreams = 1;
    item.strStatus = L"Ready";
    AppSettings settings;
    wcscpy(settings.szOutputFolder, L"C:\\Out\\");
    const OverlayRenderFn noOverlay = [](struCSourceInfo&, int, int, BOOL, const RECT&) { return FALSE; };
    const std::wstring reason = L"it has no picture, and the chosen profile makes video: choose a sound profile for it";
    int pictureProfiles = 0;
    int soundProfiles = 0;
    for (int i = 0; i < g_ProfileManager.GetProfileCount(); ++i) {
        AVOutputProfile* profile = g_ProfileManager.GetProfileAt(i);
        SCOPED_TRACE(apptest::Utf8(std::wstring(profile->desc_s)));
        FollowProfileStatus(item, profile);
        const std::wstring line(BuildItemInformation(item, profile));
        ProxyCommand record;
        CString error;
        const bool filled = FillConvertCommand(record, item, {}, *profile, settings, noOverlay, &error);
        EXPECT_EQ(line.rfind(L"Total: 00:00:03;", 0), 0u) << apptest::Utf8(line);
        if (profile->list_index >= 300) {
            ++soundProfiles;
            EXPECT_TRUE(filled) << apptest::Utf8(std::wstring(error));
            EXPECT_FALSE(SkippedInProfile(item, profile));
            EXPECT_EQ(std::wstring(item.strStatus), L"Ready");
            EXPECT_EQ(item.nStatusKey, kMainReady);
            EXPECT_EQ(line.find(L"-- MB"), std::wstring::npos) << apptest::Utf8(line);
            continue;
        }
        ++pictureProfiles;
        EXPECT_FALSE(filled);
        EXPECT_EQ(apptest::Utf8(std::wstring(error)), apptest::Utf8(reason));
        EXPECT_TRUE(SkippedInProfile(item, profile));
        EXPECT_EQ(std::wstring(item.strStatus), L"Sound profiles only");
        EXPECT_EQ(item.nStatusKey, kMainSoundProfilesOnly);
        EXPECT_NE(line.find(L"Output File: -- MB;"), std::wstring::npos) << apptest::Utf8(line);
        EXPECT_EQ(std::wstring(item.strMediaInfoNote).rfind(L"It has no picture,", 0), 0u);
    }
    EXPECT_GT(pictureProfiles, 10);
    EXPECT_GT(soundProfiles, 3);

    // A status that tells of a run is the run's, whatever the profile.
    item.strStatus = L"Completed";
    item.nStatusKey = kMainCompleted;
    FollowProfileStatus(item, g_ProfileManager.GetProfileAt(0));
    EXPECT_EQ(std::wstring(item.strStatus), L"Completed");
    item.nStatusKey = kMainReady;

    // In the language of the moment, in the status, the note and the result.
    lstrcpynW(g_szLanguageFile, L"Deutsch.ini", 512);
    const std::wstring deutsch =
        L"die Datei hat kein Bild, und das gewählte Profil erzeugt Video: Wählen Sie dafür ein Audioprofil";
    EXPECT_EQ(apptest::Utf8(std::wstring(ShownFailureReason(reason.c_str()))), apptest::Utf8(deutsch));
    FollowProfileStatus(item, g_ProfileManager.GetProfileAt(0));
    BuildItemInformation(item, g_ProfileManager.GetProfileAt(0));
    EXPECT_EQ(apptest::Utf8(std::wstring(item.strStatus)), "Nur mit Audioprofil");
    EXPECT_EQ(std::wstring(item.strMediaInfoNote).rfind(L"Die" + deutsch.substr(3) + L";", 0), 0u)
        << apptest::Utf8(std::wstring(item.strMediaInfoNote));
    lstrcpynW(g_szLanguageFile, L"English.ini", 512);
    g_ProfileManager.RemoveAll();
}

TEST(SourceItem, BuiltFromTheProbe)
{
    auto info = std::make_unique<ProxyMediaInfoBody>();
    info->bSupported = 1;
    info->dDuration = 12.5;
    info->fStartTime = 0.5f;
    info->fFrameRate = 25;
    info->nWidth = 720;
    info->nHeight = 576;
    info->fAspect = 0.0f;  // unknown: width / height
    info->nFileFormat = 7;
    info->nPreviewFlag = 1;
    info->nAudioStreams = 0;  // no audio: one stream to choose, sent as id -1
    info->nDefaultAudioStream = 3;
    strcpy(info->szVideoCodec, "h264");
    struCSourceInfo item;
    FillSourceItemFromProbe(item, L"C:\\in\\a.mkv", *info, L"C:\\out\\a.mp4", L"C:\\fonts\\SimHei.ttf", L"Ready");
    EXPECT_EQ(item.nAudioStreams, 1);
    EXPECT_EQ(item.nDefaultStream, 0);
    EXPECT_EQ(item.nSelectedStream, 0);
    EXPECT_EQ(item.arrAudioStreamId[0], -1);
    EXPECT_FLOAT_EQ(item.fAspect, 1.25f);
    EXPECT_DOUBLE_EQ(item.dDecodeLength, 12.5);
    EXPECT_DOUBLE_EQ(item.dEndTime, 13.0);
    EXPECT_EQ(item.rcCrop.right, 720);
    EXPECT_EQ(item.rcCrop.bottom, 576);
    EXPECT_EQ(item.bChecked, 1);
    EXPECT_EQ(item.nSubTransparency, 20);
    EXPECT_EQ(item.nSubSize, 10);
    EXPECT_EQ(item.crSubColor, 0xFF0000u);
    EXPECT_EQ(std::wstring(item.szSubtitleFont), L"C:\\fonts\\SimHei.ttf");
    EXPECT_EQ(std::wstring(item.strStatus), L"Ready");

    // Counts beyond what the item holds are cut, and the default stream stays inside.
    info->nAudioStreams = 100000;
    info->nDefaultAudioStream = 999;
    info->nAudioStreamIds[0] = 7;
    struCSourceInfo many;
    FillSourceItemFromProbe(many, L"C:\\in\\b.ts", *info, L"C:\\out\\b.mp4", L"", L"Ready");
    EXPECT_EQ(many.nAudioStreams, 256);
    EXPECT_EQ(many.nSelectedStream, 0);
    EXPECT_EQ(many.arrAudioStreamId[0], 7);

    // The VC-1 path's preview cannot seek.
    info->nFileFormat = 35;
    strcpy(info->szVideoCodec, "ffvc1");
    struCSourceInfo vc1;
    FillSourceItemFromProbe(vc1, L"C:\\in\\c.wmv", *info, L"C:\\out\\c.mp4", L"", L"Ready");
    EXPECT_EQ(vc1.nPreviewFlag, 0);
}

TEST(SourceItem, TheMediaInformationNamesTheFileAsItWasAdded)
{
    // Read by the encoder under its short name: the path is past MAX_PATH.
    std::wstring path = L"C:\\clips\\";
    for (int i = 0; i < 5; ++i)
        path += std::wstring(60, static_cast<wchar_t>(L'a' + i)) + L"\\";
    path += L"holiday clip.mp4";
    auto info = std::make_unique<ProxyMediaInfoBody>();
    info->bSupported = 1;
    lstrcpynW(reinterpret_cast<wchar_t*>(info->detail.szPath), L"C:\\temp\\HOLIDA~1.MP4", PROXY_PATH_CHARS);
    struCSourceInfo item;
    FillSourceItemFromProbe(item, path.c_str(), *info, L"C:\\out\\holiday clip.mp4", L"", L"Ready");

    apptest::RecordingHost host({}, 0, 0, 400, 300);
    COXPropertiesWnd window;
    CRect client;
    host.GetClientRect(&client);
    ASSERT_TRUE(window.Create(&host, client));
    CDialogMediaInfo::FillMediaProperties(window, item);
    COXPropertyTree* tree = window.GetTree();
    std::wstring shown;
    for (int row = 0; row < tree->GetItemCount(); ++row) {
        const HTREEITEM h = tree->GetItemAtRow(row)->Handle();
        if (tree->GetItemText(h, 0) == L" 1. Path")
            shown = static_cast<LPCWSTR>(tree->GetItemText(h, 1));
    }
    window.DestroyWindow();
    EXPECT_EQ(shown, path);
}

TEST(SourceItem, WmvFrameRatesSnapToBroadcastRates)
{
    struct Case {
        float probed;
        float stored;
    };
    const Case cases[] = {{24.5f, 23.976024f}, {27.0f, 23.976024f}, {29.5f, 29.97003f},
                          {25.4f, 25.0f},      {60.0f, 23.976024f}, {23.0f, 23.976024f}};
    auto info = std::make_unique<ProxyMediaInfoBody>();
    info->nFileFormat = 29;
    strcpy(info->szVideoCodec, "wmvvc1dmo");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.probed);
        info->fFrameRate = c.probed;
        struCSourceInfo item;
        FillSourceItemFromProbe(item, L"C:\\in\\a.wmv", *info, L"C:\\out\\a.mp4", L"", L"Ready");
        EXPECT_FLOAT_EQ(item.fFps, c.stored);
    }
    // Other codecs keep their rate.
    strcpy(info->szVideoCodec, "wmv3");
    info->fFrameRate = 27.0f;
    struCSourceInfo other;
    FillSourceItemFromProbe(other, L"C:\\in\\a.wmv", *info, L"C:\\out\\a.mp4", L"", L"Ready");
    EXPECT_FLOAT_EQ(other.fFps, 27.0f);
}

TEST(ReplyRouting, EditorRepliesGoToItsPoolOnlyWhileItIsOpen)
{
    // No editor: the main pool.
    EXPECT_EQ(RouteOfReply(EditorReplyRoute()), REPLY_TO_MAIN_POOL);

    apptest::RecordingHost editorWindow({}, 0, 0, 100, 100);
    EncoderProxyPool editorPool(&editorWindow);
    volatile int closing = 0;
    EditorReplyRoute route;
    route.hWindow = editorWindow.GetSafeHwnd();
    route.pPool = &editorPool;
    route.pClosing = &closing;
    EXPECT_EQ(RouteOfReply(route), REPLY_TO_EDITOR_POOL);
    // Closing, or its window gone: dropped, and never given to the main pool.
    closing = 1;
    EXPECT_EQ(RouteOfReply(route), REPLY_DROPPED);
    closing = 0;
    editorWindow.DestroyWindow();
    EXPECT_EQ(RouteOfReply(route), REPLY_DROPPED);
}
