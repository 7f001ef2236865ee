// Adding files to the real program: dropped and opened clips are probed by the
// encoder process and listed with their information; a file that is no video
// is reported and not listed; the settings are written back on close.
#include "tests/e2e/ProgramFixture.h"

#include <gtest/gtest.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>

using namespace e2e;

namespace {

std::vector<std::wstring> Inputs(HWND main)
{
    std::vector<std::wstring> names;
    for (int row = 0; row < RowCount(main); ++row)
        names.push_back(CellText(main, 1, row));
    return names;
}

class AddFiles : public ProgramTest {};

}  // namespace

// A picture is listed at the size it has, odd or not (an output may round it);
// sound alone has no size to list.
TEST_F(AddFiles, APictureIsListedAtItsOwnSizeAndSoundAloneAtNone)
{
    StartProgram(L"addfiles_sizes");
    const std::wstring clips = ClipsFolder();
    DropFiles(main, {clips + L"av1_odd_size.mkv", clips + L"sound.mp3"});
    ASSERT_TRUE(WaitFor([&] { return RowCount(main) == 2; }, kAddLimitMs)) << RowCount(main) << " rows";
    for (int row = 0; row < 2; ++row) {
        const std::wstring information = CellText(main, 2, row);
        if (CellText(main, 1, row) == L"sound.mp3")
            EXPECT_EQ(information.find(L"Size:"), std::wstring::npos) << Narrow(information);
        else
            EXPECT_NE(information.find(L"; Size: 853x479;"), std::wstring::npos) << Narrow(information);
    }
    SaveScreenshot(main, ShotFolder() + L"addfiles_sizes.png");
    CloseProgram();
}

TEST_F(AddFiles, DroppedAndOpenedClipsAreListedWithTheirInformation)
{
    StartProgram(L"addfiles_list");
    const std::wstring clips = ClipsFolder();
    EXPECT_EQ(RowCount(main), 0);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(main, 1000))) << "the grid shows while the list is empty";
    SaveScreenshot(main, ShotFolder() + L"addfiles_empty_list.png");

    // A second drop while the first is still being probed is added too.
    DropFiles(main, {clips + L"clip_one.mp4", clips + L"clip_two.avi"});
    DropFiles(main, {clips + L"clip_three.mpg"});
    ASSERT_TRUE(WaitFor([&] { return RowCount(main) == 3; }, kAddLimitMs)) << RowCount(main) << " rows";
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(main, 1000)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(main, 1167)));

    struct Expected {
        const wchar_t* input;
        const wchar_t* information;
    };
    const Expected expected[] = {
        {L"clip_one.mp4", L"Total: 00:00:02; Not Trimmed; Size: 320x240; Output File: "},
        {L"clip_two.avi", L"Total: 00:00:03; Not Trimmed; Size: 352x288; Output File: "},
        {L"clip_three.mpg", L"Total: 00:00:04; Not Trimmed; Size: 320x240; Output File: "},
    };
    std::wstring ext;
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(CellText(main, 0, row), L"1");
        EXPECT_EQ(CellText(main, 1, row), expected[row].input);
        EXPECT_EQ(CellText(main, 2, row).rfind(expected[row].information, 0), 0u) << CellText(main, 2, row);
        std::wstring out = CellText(main, 3, row);
        std::wstring base = expected[row].input;
        base = base.substr(0, base.rfind(L'.'));
        EXPECT_EQ(out.rfind(base + L".", 0), 0u) << out;
        ext = out.substr(out.rfind(L'.'));
        EXPECT_EQ(CellText(main, 4, row), L"0|Ready");
    }

    // The open dialog adds one more; its output name is kept apart from the first.
    PostCommand(main, 1001);
    HWND open = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (open = FindDialogWith(app.Id(), main, 0x47C)) != nullptr; }, kStartLimitMs))
        << "no open dialog";
    SetDlgItemTextW(open, 0x47C, (clips + L"clip_one.mp4").c_str());
    PostMessageW(open, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return RowCount(main) == 4; }, kAddLimitMs)) << RowCount(main) << " rows";
    EXPECT_EQ(CellText(main, 1, 3), L"clip_one.mp4");
    EXPECT_EQ(CellText(main, 3, 3), L"clip_one (2)" + ext);

    // Not a video: the notice saying why, and no row.
    DropFiles(main, {clips + L"notes.mp4"});
    HWND box = WaitUnsupportNotice(app.Id(), main, kAddLimitMs);
    ASSERT_NE(box, nullptr) << "no notice for a file that is no video";
    EXPECT_EQ(UnsupportNoticeText(box), L"1 of 1 files could not be added:\n" + clips +
                                            L"notes.mp4: the encoder cannot read it: it is a text file, not a video "
                                            L"or sound file");
    SaveScreenshot(box, ShotFolder() + L"addfiles_notice.png");
    PressButton(box, IDOK);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(box) && IsWindowEnabled(main); }, kStartLimitMs));
    EXPECT_EQ(RowCount(main), 4);

    // Up, Down and Del act on the row the user clicked; the ends stay put.
    typedef std::vector<std::wstring> Names;
    ClickRow(main, 1);
    SendCommand(main, 1003);
    EXPECT_EQ(Inputs(main), (Names{L"clip_two.avi", L"clip_one.mp4", L"clip_three.mpg", L"clip_one.mp4"}));
    EXPECT_EQ(CellText(main, 3, 0).rfind(L"clip_two.", 0), 0u) << "the row shows another item's output";
    ClickRow(main, 0);
    SendCommand(main, 1003);
    ClickRow(main, 3);
    SendCommand(main, 1004);
    EXPECT_EQ(Inputs(main), (Names{L"clip_two.avi", L"clip_one.mp4", L"clip_three.mpg", L"clip_one.mp4"}));
    ClickRow(main, 2);
    SendCommand(main, 1002);
    EXPECT_EQ(Inputs(main), (Names{L"clip_two.avi", L"clip_one.mp4", L"clip_one.mp4"}));
    EXPECT_EQ(CellText(main, 3, 2), L"clip_one (2)" + ext);

    SaveScreenshot(main, ShotFolder() + L"addfiles_main_window.png");

    DWORD code = 1234;
    CloseProgram(&code);
    EXPECT_EQ(code, 0u);
    // The settings were written back, with the output folder the test gave.
    EXPECT_EQ(SettingsValue(L"General Setting", L"Output Folder"), output);

    // The log process received the program's lines and wrote them down.
    const std::string log = LogText();
    EXPECT_NE(log.find("clip_two.avi Successful"), std::string::npos) << "log: " << log.substr(0, 2000);
    EXPECT_NE(log.find("notes.mp4 Failed"), std::string::npos);
}

namespace {

// The decoder add-on counts as installed while its registry value names an
// existing file.
void SetAddOnInstalled(bool installed, const std::wstring& file)
{
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Movalto\\codec\\path");
    if (!installed)
        return;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Movalto\\codec\\path", 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, L"path", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                   static_cast<DWORD>((file.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// Settings lines that start the program in `language` (its language file's
// name without ".ini").
std::wstring InLanguage(const std::wstring& language)
{
    return L"\r\n[MultiLanguage]\r\nMultiLanguage=" + language + L".ini\r\n";
}

}  // namespace

// A drop of which some files cannot be added ends with one box that names
// each of them with its reason, whatever the reason: a file that is no media
// at all, media whose picture no decoder reads, a file that is not there, a
// good clip whose path is too long for the encoder on a volume where no
// shorter name of it can be made. The files that can be added are listed.
// Media that only lacks a decoder is offered the add-on once, after the box,
// unless the add-on is there already. A path too long for the screen is
// shortened in the box, and whole in the log.
TEST_F(AddFiles, ADropEndsWithOneBoxThatNamesEachRefusedFileWithItsReason)
{
    // Neither short names nor links: the volume the long path lies on.
    struct NoShorterNames {
        NoShorterNames() { SetEnvironmentVariableW(L"MOVALTO_PATH_ALIAS_WAYS", L"0"); }
        ~NoShorterNames() { SetEnvironmentVariableW(L"MOVALTO_PATH_ALIAS_WAYS", nullptr); }
    } noShorterNames;
    StartProgram(L"addfiles_notices");
    std::wstring deep = folder + L"deep\\";
    CreateDirectoryW(deep.c_str(), nullptr);
    for (wchar_t letter : {L'a', L'b', L'c', L'd', L'e'}) {
        deep += std::wstring(60, letter) + L"\\";
        CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr);
    }
    const std::wstring longPath = deep + L"clip_one.mp4";
    ASSERT_GT(longPath.size(), 300u);
    ASSERT_TRUE(CopyFileW((ClipsFolder() + L"clip_one.mp4").c_str(), (L"\\\\?\\" + longPath).c_str(), FALSE));

    const int kDecoderOffer = 1232;
    const std::wstring clips = ClipsFolder();
    // The encoder's words for what each file is.
    const std::wstring notMedia = L": the encoder cannot read it: it is a text file, not a video or sound file";
    const std::wstring empty = L": the encoder cannot read it: it is empty";
    const std::wstring cut = L": the encoder cannot read it: it is a damaged or incomplete QuickTime / MOV file";
    const std::wstring noDecoder = L": its picture is of a kind that no decoder here knows";
    ASSERT_NO_FATAL_FAILURE(SetAddOnInstalled(false, L""));
    DropFiles(main, {clips + L"notes.mp4", clips + L"clip_one.mp4", clips + L"empty.mp4", clips + L"truncated.mp4",
                     clips + L"nodecoder.avi", clips + L"no such clip.mp4", longPath});
    HWND box = WaitUnsupportNotice(app.Id(), main, kAddLimitMs);
    ASSERT_NE(box, nullptr) << "no notice";
    EXPECT_EQ(WindowText(box), L"Information");
    EXPECT_TRUE(GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_TOPMOST);
    const std::wstring boxText = UnsupportNoticeText(box);
    const std::wstring before = L"6 of 7 files could not be added:\n" + clips + L"notes.mp4" + notMedia + L"\n" +
                                clips + L"empty.mp4" + empty + L"\n" + clips + L"truncated.mp4" + cut + L"\n" + clips +
                                L"nodecoder.avi" + noDecoder + L"\n" + clips +
                                L"no such clip.mp4: the file is not there\n";
    const std::wstring tooLong =
        L"\\clip_one.mp4: its path is too long to be opened here: move it to a folder with a shorter path, or give "
        L"it a shorter name";
    EXPECT_EQ(boxText.substr(0, before.size()), before);
    // The long path shortened in its middle: its drive and its name kept,
    // and the box within the screen.
    const std::wstring shortened = boxText.substr(std::min(before.size(), boxText.size()));
    EXPECT_EQ(shortened.substr(0, 3), longPath.substr(0, 3)) << Narrow(shortened);
    EXPECT_GT(shortened.size(), tooLong.size());
    EXPECT_EQ(shortened.substr(shortened.size() - std::min(shortened.size(), tooLong.size())), tooLong)
        << Narrow(shortened);
    EXPECT_NE(shortened.find(L"\\...\\"), std::wstring::npos) << Narrow(shortened);
    EXPECT_LT(shortened.size(), longPath.size()) << Narrow(shortened);
    MONITORINFO screen = {};
    screen.cbSize = sizeof(screen);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(box, MONITOR_DEFAULTTOPRIMARY), &screen));
    RECT boxRect = {};
    GetWindowRect(box, &boxRect);
    EXPECT_LE(boxRect.right - boxRect.left, screen.rcWork.right - screen.rcWork.left);
    EXPECT_GE(boxRect.left, screen.rcWork.left);
    EXPECT_LE(boxRect.right, screen.rcWork.right);
    SaveScreenshot(box, ShotFolder() + L"addfiles_refused_box.png");
    PressButton(box, IDOK);
    HWND offer = WaitWindow([&] { return FindDialogWith(app.Id(), main, kDecoderOffer); }, kAddLimitMs);
    ASSERT_NE(offer, nullptr) << "no decoder offer";
    wchar_t offered[MAX_PATH] = {};
    GetDlgItemTextW(offer, 1123, offered, MAX_PATH);
    EXPECT_EQ(clips + L"nodecoder.avi", offered);
    PostMessageW(offer, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(offer) && IsWindowEnabled(main); }, kStartLimitMs));
    ASSERT_TRUE(WaitFor([&] { return RowCount(main) == 1; }, kAddLimitMs)) << RowCount(main) << " rows";
    EXPECT_EQ(CellText(main, 1, 0), L"clip_one.mp4");

    // With the add-on there, the box alone: the next drop's row comes with
    // no offer in between.
    ASSERT_NO_FATAL_FAILURE(SetAddOnInstalled(true, folder + L"link.ini"));
    DropFiles(main, {clips + L"nodecoder.avi"});
    box = WaitUnsupportNotice(app.Id(), main, kAddLimitMs);
    ASSERT_NE(box, nullptr) << "no notice with the add-on";
    EXPECT_EQ(UnsupportNoticeText(box), L"1 of 1 files could not be added:\n" + clips + L"nodecoder.avi" + noDecoder);
    PressButton(box, IDOK);
    DropFiles(main, {clips + L"clip_two.avi"});
    ASSERT_TRUE(WaitFor([&] { return RowCount(main) == 2; }, kAddLimitMs)) << RowCount(main) << " rows";
    EXPECT_EQ(FindDialogWith(app.Id(), main, kDecoderOffer), nullptr) << "the add-on was offered";
    SetAddOnInstalled(false, L"");
    CloseProgram();
    const std::string log = LogText();
    // Each refusal with its reason, which the box may leave out.
    for (const char* line :
         {"notes.mp4 Failed the file is not supported", "empty.mp4 Failed the file is not supported",
          "truncated.mp4 Failed the file is not supported", "nodecoder.avi Failed the file is not supported",
          "no such clip.mp4 Failed the file was not found", "clip_one.mp4 Failed the path is too long for the encoder",
          "too long for the encoder, and no other name"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // The log has the long path whole.
    EXPECT_NE(log.find(Narrow(longPath) + " Failed the path is too long"), std::string::npos);
}

// A refusal says what each file is, in the language of the moment: a text
// file with a video's name, an empty file, a MIDI file and a tracker module
// (sound the encoder cannot convert), an MP4 cut in half, and AV1 video whose
// decoder is taken away (MOVALTO_NO_DECODERS), which is told by its codec's
// name. The boxes are kept as screenshots.
TEST_F(AddFiles, ARefusalSaysWhatEachFileIsInEnglishAndInDeutsch)
{
    struct NoAv1Decoder {
        NoAv1Decoder() { SetEnvironmentVariableW(L"MOVALTO_NO_DECODERS", L"av1"); }
        ~NoAv1Decoder() { SetEnvironmentVariableW(L"MOVALTO_NO_DECODERS", nullptr); }
    } noAv1Decoder;
    const int kDecoderOffer = 1232;
    const std::wstring clips = ClipsFolder();
    const wchar_t* names[] = {L"notes.mp4", L"empty.mp4", L"song.mid", L"tune.mod", L"truncated.mp4", L"av1.mkv"};
    const struct {
        const wchar_t* language;
        const wchar_t* heading;
        const wchar_t* reasons[6];
    } cases[] = {
        {L"English",
         L"6 of 6 files could not be added:",
         {L"the encoder cannot read it: it is a text file, not a video or sound file",
          L"the encoder cannot read it: it is empty",
          L"the encoder cannot read it: it is a MIDI file: it holds notes for an instrument to play, not recorded "
          L"sound",
          L"the encoder cannot read it: it is a tracker module: it holds notes and instrument samples for a player "
          L"to mix, not recorded sound",
          L"the encoder cannot read it: it is a damaged or incomplete QuickTime / MOV file",
          L"its picture is AV1, which no decoder here reads"}},
        {L"Deutsch",
         L"6 von 6 Dateien konnten nicht hinzugefügt werden:",
         {L"der Encoder kann die Datei nicht lesen: sie ist eine Textdatei, keine Video- oder Audiodatei",
          L"der Encoder kann die Datei nicht lesen: sie ist leer",
          L"der Encoder kann die Datei nicht lesen: sie ist eine MIDI-Datei: Sie enthält Noten für ein Instrument, "
          L"keinen aufgenommenen Ton",
          L"der Encoder kann die Datei nicht lesen: sie ist ein Tracker-Modul: Sie enthält Noten und "
          L"Instrumentenklänge, die ein Player zusammenmischt, keinen aufgenommenen Ton",
          L"der Encoder kann die Datei nicht lesen: sie ist eine beschädigte oder unvollständige Datei im Format "
          L"QuickTime / MOV",
          L"das Bild der Datei ist im Format AV1, das keiner der hier vorhandenen Decoder lesen kann"}},
    };
    ASSERT_NO_FATAL_FAILURE(SetAddOnInstalled(false, L""));
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.language));
        const std::wstring language = c.language;
        ASSERT_NO_FATAL_FAILURE(StartProgram((L"addfiles_refusal_" + language).c_str(), InLanguage(language)));
        std::vector<std::wstring> dropped;
        std::wstring expected = c.heading;
        for (size_t i = 0; i < 6; ++i) {
            dropped.push_back(clips + names[i]);
            expected += L"\n" + clips + names[i] + L": " + c.reasons[i];
        }
        DropFiles(main, dropped);
        HWND box = WaitUnsupportNotice(app.Id(), main, kAddLimitMs);
        ASSERT_NE(box, nullptr) << "no notice";
        EXPECT_EQ(Narrow(UnsupportNoticeText(box)), Narrow(expected));
        SaveScreenshot(box, ShotFolder() + L"addfiles_refusal_" + language + L".png");
        PressButton(box, IDOK);
        // The AV1 video only lacks a decoder: the add-on is offered.
        HWND offer = WaitWindow([&] { return FindDialogWith(app.Id(), main, kDecoderOffer); }, kAddLimitMs);
        ASSERT_NE(offer, nullptr) << "no decoder offer";
        PostMessageW(offer, WM_CLOSE, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(offer) && IsWindowEnabled(main); }, kStartLimitMs));
        EXPECT_EQ(RowCount(main), 0);
        CloseProgram();
        // The log keeps FFmpeg's own words for what stopped its reading.
        const std::string log = LogText();
        EXPECT_NE(log.find("notes.mp4: not supported, it is a text file, not a video or sound file; FFmpeg: cannot "
                           "open: Invalid data found when processing input"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("av1.mkv: not supported, its picture is AV1, which no decoder here reads; FFmpeg: no "
                           "decoder for av1"),
                  std::string::npos);
    }
}

// Still pictures and sound files of kinds the encoder cannot convert are
// refused in plain words in either language, whatever FFmpeg said of them
// (its words stay in the log): a picture by its kind, whatever its name (a
// JPEG named as an MP4, a camera's CR3 that FFmpeg reads as a picture of no
// known kind), a tag with no sound, a module, chip music, damaged sound
// files, a file of six bytes. A picture is never offered the decoder add-on.
TEST_F(AddFiles, PicturesAndSoundFilesOfOtherKindsAreRefusedInPlainWords)
{
    const int kDecoderOffer = 1232;
    const std::wstring clips = ClipsFolder();
    struct Drop {
        std::vector<const wchar_t*> names;
        std::vector<const wchar_t*> english;
        std::vector<const wchar_t*> deutsch;
    };
    const Drop drops[] = {
        {{L"still.png", L"still_jpeg.mp4", L"still.webp", L"still.avif", L"photo.heic", L"photo.cr3"},
         {L"it is a picture (PNG), not a video", L"it is a picture (JPEG), not a video",
          L"it is a picture (WebP), not a video", L"it is a picture (AVIF), not a video",
          L"it is a picture (HEIF), not a video", L"it is a picture (CR3), not a video"},
         {L"sie ist ein Bild (PNG), kein Video", L"sie ist ein Bild (JPEG), kein Video",
          L"sie ist ein Bild (WebP), kein Video", L"sie ist ein Bild (AVIF), kein Video",
          L"sie ist ein Bild (HEIF), kein Video", L"sie ist ein Bild (CR3), kein Video"}},
        {{L"tag_only.mp3", L"tag.id3", L"damaged.wav", L"tune.s3m", L"damaged.ape", L"damaged.mpc", L"sound.aac",
          L"chip.vgm", L"six.ogg"},
         {L"it holds only a tag, no sound", L"it holds only a tag, no sound",
          L"it is a damaged or incomplete WAV / WAVE (Waveform Audio) file",
          L"it is a tracker module: it holds notes and instrument samples for a player to mix, not recorded sound",
          L"it is a damaged or incomplete Monkey's Audio file", L"it is a damaged or incomplete Musepack SV8 file",
          L"its sound is AAC stored as ADIF, which nothing here reads",
          L"it is chip music (VGM): it holds commands for a sound chip to play, not recorded sound",
          L"it holds only 6 bytes, too few for any video or sound"},
         {L"sie enthält nur ein Tag mit Angaben zum Titel, keinen Ton",
          L"sie enthält nur ein Tag mit Angaben zum Titel, keinen Ton",
          L"sie ist eine beschädigte oder unvollständige Datei im Format WAV / WAVE (Waveform Audio)",
          L"sie ist ein Tracker-Modul: Sie enthält Noten und Instrumentenklänge, die ein Player zusammenmischt, "
          L"keinen aufgenommenen Ton",
          L"sie ist eine beschädigte oder unvollständige Datei im Format Monkey's Audio",
          L"sie ist eine beschädigte oder unvollständige Datei im Format Musepack SV8",
          L"der Ton der Datei ist AAC, gespeichert als ADIF, was hier nichts lesen kann",
          L"sie ist Chipmusik (VGM): Sie enthält Befehle für einen Soundchip, keinen aufgenommenen Ton",
          L"sie enthält nur 6 Bytes, zu wenige für Video oder Ton"}},
    };
    const struct {
        const wchar_t* language;
        const wchar_t* cannotRead;
        const wchar_t* of;  // the heading: how many of how many files
        const wchar_t* notAdded;
    } languages[] = {
        {L"English", L"the encoder cannot read it: ", L" of ", L" files could not be added:"},
        {L"Deutsch", L"der Encoder kann die Datei nicht lesen: ", L" von ",
         L" Dateien konnten nicht hinzugefügt werden:"},
    };
    ASSERT_NO_FATAL_FAILURE(SetAddOnInstalled(false, L""));
    for (const auto& l : languages) {
        SCOPED_TRACE(Narrow(l.language));
        const std::wstring language = l.language;
        ASSERT_NO_FATAL_FAILURE(StartProgram((L"addfiles_kinds_" + language).c_str(), InLanguage(language)));
        for (size_t d = 0; d < 2; ++d) {
            const Drop& drop = drops[d];
            const std::wstring count = std::to_wstring(drop.names.size());
            std::vector<std::wstring> dropped;
            std::wstring expected = count + l.of + count + l.notAdded;
            for (size_t i = 0; i < drop.names.size(); ++i) {
                dropped.push_back(clips + drop.names[i]);
                expected += L"\n" + clips + drop.names[i] + L": " + l.cannotRead +
                            (language == L"English" ? drop.english[i] : drop.deutsch[i]);
            }
            DropFiles(main, dropped);
            HWND box = WaitUnsupportNotice(app.Id(), main, kAddLimitMs);
            ASSERT_NE(box, nullptr) << "no notice";
            EXPECT_EQ(Narrow(UnsupportNoticeText(box)), Narrow(expected));
            SaveScreenshot(
                box, ShotFolder() + L"addfiles_kinds_" + language + (d == 0 ? L"_pictures" : L"_sounds") + L".png");
            PressButton(box, IDOK);
            // No add-on is offered: the next drop's row comes with no offer.
            DropFiles(main, {clips + L"clip_one.mp4"});
            ASSERT_TRUE(WaitFor([&] { return RowCount(main) == int(d) + 1; }, kAddLimitMs)) << RowCount(main);
            EXPECT_EQ(FindDialogWith(app.Id(), main, kDecoderOffer), nullptr) << "the add-on was offered";
        }
        CloseProgram();
        // FFmpeg's own words stay in the log.
        const std::string log = LogText();
        for (const char* line : {"tag_only.mp3: not supported, it holds only a tag, no sound; FFmpeg: cannot open: "
                                 "Invalid argument",
                                 "damaged.ape: not supported, it is a damaged or incomplete Monkey's Audio file; "
                                 "FFmpeg: cannot open: Not yet implemented in FFmpeg, patches welcome",
                                 "damaged.mpc: not supported, it is a damaged or incomplete Musepack SV8 file; FFmpeg: "
                                 "cannot open the mpc8 decoder: Invalid argument"})
            EXPECT_NE(log.find(line), std::string::npos) << line;
    }
}

// A sound file is for the sound profiles only. In every profile that makes
// video its status says so from the moment it is listed and no output size is
// estimated for it; Start leaves it out: beside a clip the run converts the
// clip and counts no failure, alone it is refused with what to do. In a sound
// profile it is Ready.
TEST_F(AddFiles, ASoundFileIsForSoundProfilesOnlyAndARunLeavesItOut)
{
    const struct {
        const wchar_t* run;
        int profile;
        bool makesVideo;
    } cases[] = {
        {L"addfiles_sound_console", 0, true},
        {L"addfiles_sound_mp4_original", 30, true},
        {L"addfiles_sound_mp4_square", 32, true},
        {L"addfiles_sound_mp3", 302, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        StartProgram(c.run, L"Profiles Index=" + std::to_wstring(c.profile) + L"\r\n");
        ASSERT_NO_FATAL_FAILURE(DropAndWait({ClipsFolder() + L"sound.mp3"}));
        EXPECT_EQ(CellText(main, 1, 0), L"sound.mp3");
        const std::wstring information = CellText(main, 2, 0);
        EXPECT_EQ(information.rfind(L"Total: 00:00:03;", 0), 0u) << Narrow(information);
        if (!c.makesVideo) {
            EXPECT_EQ(information.find(L"-- MB"), std::wstring::npos) << Narrow(information);
            EXPECT_EQ(CellText(main, 4, 0), L"0|Ready");
            ASSERT_NO_FATAL_FAILURE(CloseProgram());
            continue;
        }
        EXPECT_NE(information.find(L"Output File: -- MB;"), std::wstring::npos) << Narrow(information);
        EXPECT_EQ(CellText(main, 4, 0), L"0|Sound profiles only");
        PostCommand(main, 1031);
        EXPECT_EQ(AnswerMessageBox(app.Id(), kAddLimitMs),
                  L"None of the checked items can be converted in this profile: they have no picture. Choose a "
                  L"sound profile for them.");
        EXPECT_EQ(StatusOf(main, 0), L"Sound profiles only");
        if (c.profile == 30) {
            DropFiles(main, {ClipsFolder() + L"clip_one.mp4"});
            ASSERT_TRUE(WaitFor([&] { return RowCount(main) == 2; }, kAddLimitMs)) << RowCount(main) << " rows";
            SaveScreenshot(main, ShotFolder() + L"addfiles_sound_in_video_profile.png");
            PostCommand(main, 1031);
            EXPECT_EQ(AnswerEndOfRun(), L"Mission accomplished!");
            EndFolderWindows(app.Id(), 3000);
            EXPECT_EQ(StatusOf(main, 0), L"Sound profiles only");
            EXPECT_EQ(StatusOf(main, 1), L"Completed");
        }
        ASSERT_NO_FATAL_FAILURE(CloseProgram());
    }
}
