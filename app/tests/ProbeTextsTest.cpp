// The encoder's detail values in the program's language: its fixed English
// forms are read and shown in the words of the language file, and anything
// else it writes is shown as it came.
#include <gtest/gtest.h>

#include <cwctype>
#include <map>
#include <string>

#include "app/DialogMediaInfo.h"
#include "app/ItemInformation.h"
#include "app/ProbeTexts.h"
#include "common/SourceInfo.h"
#include "app/tests/AppTestSupport.h"
#include "core/AVOutputProfile.h"
#include "core/LanguageFile.h"
#include "oxctl/tree/OXPropertiesWnd.h"

namespace {

using apptest::Utf8;

// Copies text into a fixed WireChar array whose size N is deduced from the argument, so the bound
// always matches the field. Text that is too long is cut to N - 1 characters, and the result is
// always terminated: with N = 4, "abcdef" becomes "abc" and a zero. Characters after the
// terminator keep their old values.
template <size_t N>
void SetWire(WireChar (&target)[N], const wchar_t* text)
{
    // Declared outside the loop because the terminator goes where the copying stopped.
    size_t i = 0;
    // i + 1 < N keeps the last element free for the terminator.
    for (; text[i] != 0 && i + 1 < N; ++i)
        target[i] = static_cast<WireChar>(text[i]);
    target[i] = 0;
}

// The shipped language files, in the language of a test.
class InLanguage : public ::testing::Test {
protected:
    // Switches the language by changing the global file name, so call it before producing the text
    // under test. lstrcpynW cuts and terminates within the 512 characters given.
    void Use(const wchar_t* file) { ::lstrcpynW(g_szLanguageFile, file, 512); }
    apptest::ShippedDataFolder m_data;
};

class ProbeTexts : public InLanguage {};

// Runs each text through ShownProbeText in both languages. Near misses stand beside the accepted
// forms, so a looser match, such as one that ignores case or a trailing blank, fails here.
TEST_F(ProbeTexts, TheEncodersFormsShowInTheLanguageAndOtherTextsAsTheyCame)
{
    struct Case {
        const wchar_t* probe;
        const wchar_t* deutsch;  // null: shown as it came in every language
    };
    // In German the decimal point becomes a comma and the words change, while the digits stay:
    // "1.23 MiB (1290240 bytes)" gives "1,23 MiB (1290240 Bytes)", with no grouping in the byte
    // count. "30 fps" has no point to replace and so stays the same.
    const Case cases[] = {
        {L"320 pixels", L"320 Pixel"},
        {L"1 channel", L"1 Kanal"},
        {L"2 channels", L"2 Kanäle"},
        {L"0 channels", L"0 Kanäle"},
        {L"1.23 MiB (1290240 bytes)", L"1,23 MiB (1290240 Bytes)"},
        {L"0.00 MiB (0 bytes)", L"0,00 MiB (0 Bytes)"},
        {L"25.000 fps", L"25,000 fps"},
        {L"00:01:40.000", L"00:01:40,000"},
        {L"100:00:06.250", L"100:00:06,250"},
        {L"30 fps", nullptr},
        {L"Progressive", L"Progressiv"},
        {L"Interlaced", L"Zeilensprung"},
        {L"Unknown", L"Unbekannt"},
        {L"Top field first", L"Oberes Halbbild zuerst"},
        {L"Bottom field first", L"Unteres Halbbild zuerst"},
        // Names, numbers and units, and forms the encoder does not write.
        {L"", nullptr},
        {L"aac", nullptr},
        {L"und", nullptr},
        {L"25.000 fps ", nullptr},
        {L"1.2.3 fps", nullptr},
        {L"48000 Hz", nullptr},
        {L"128 kb/s", nullptr},
        {L"0 ms", nullptr},
        {L"16:9", nullptr},
        {L"00:01:40", nullptr},
        {L"0:01:40.000", nullptr},
        {L"00:1:40.000", nullptr},
        {L"00:01:40.00", nullptr},
        {L"00:01:40.000 ", nullptr},
        {L"00:01:40.0000", nullptr},
        {L"00:01.40.000", nullptr},
        {L"QuickTime / MOV", nullptr},
        {L"pixels", nullptr},
        {L" 2 channels", nullptr},
        {L"-2 channels", nullptr},
        {L"2.5 channels", nullptr},
        {L"2 Channels", nullptr},
        {L"2 channels (stereo)", nullptr},
        {L"2 channels ", nullptr},
        {L"progressive", nullptr},
        {L"Unknown format", nullptr},
        {L"1.23 MiB (1290240 bytes", nullptr},
        {L"1.23 MiB (many bytes)", nullptr},
        {L". MiB (1 bytes)", nullptr},
        {L"MiB (1 bytes)", nullptr},
    };
    for (const Case& c : cases) {
        // All cases share the same two checks, so the trace tells which text failed.
        SCOPED_TRACE(Utf8(c.probe));
        // In English even the recognised forms must come back unchanged, so the words in
        // English.ini have to equal the encoder's own.
        Use(L"English.ini");
        EXPECT_EQ(Utf8(std::wstring(ShownProbeText(c.probe))), Utf8(c.probe));
        Use(L"Deutsch.ini");
        EXPECT_EQ(Utf8(std::wstring(ShownProbeText(c.probe))), Utf8(c.deutsch != nullptr ? c.deutsch : c.probe));
    }
}

TEST_F(ProbeTexts, AnAudioTrackLeavesOutThePartsTheProbeLeftEmpty)
{
    struct Case {
        const wchar_t* format;
        const wchar_t* channels;
        const wchar_t* language;
        const wchar_t* shown;  // in Deutsch, joined by "/"
    };
    const Case cases[] = {
        {L"aac", L"2 channels", L"eng", L"aac/2 Kanäle/eng"},
        {L"aac", L"2 channels", L"", L"aac/2 Kanäle"},
        {L"ac3", L"", L"deu", L"ac3/deu"},
        {L"", L"1 channel", L"", L"1 Kanal"},
        {L"mp3", L"", L"", L"mp3"},
        {L"", L"", L"", L""},
        // Codes that name no language are no part of the line.
        {L"aac", L"2 channels", L"und", L"aac/2 Kanäle"},
        {L"aac", L"2 channels", L"UND", L"aac/2 Kanäle"},
        {L"aac", L"2 channels", L"unk", L"aac/2 Kanäle"},
        {L"aac", L"2 channels", L"zxx", L"aac/2 Kanäle"},
        {L"mp3", L"", L" ", L"mp3"},
        {L"mp3", L"", L"fra", L"mp3/fra"},
    };
    // German makes the channel text differ from its input, so one comparison checks both the
    // translation and the joining.
    Use(L"Deutsch.ini");
    for (const Case& c : cases) {
        // Made anew for each case, so no field of the previous row carries over.
        ProxyAudioDetail audio{};
        SetWire(audio.szFormat, c.format);
        SetWire(audio.szChannels, c.channels);
        SetWire(audio.szLanguage, c.language);
        // The visible separator exposes an empty part that was not left out: "ac3" and "deu"
        // without channels would read "ac3//deu".
        EXPECT_EQ(Utf8(std::wstring(AudioTrackText(audio, L"/"))), Utf8(c.shown));
    }
}

TEST_F(ProbeTexts, TheItemsNoteNamesChannelsInTheLanguageAndEndsATrackWithoutLanguageAtItsChannels)
{
    // Any shipped profile: the note's tracks do not depend on it.
    AVOutputProfile profile((apptest::DataFolder() + L"profile\\15_Game_Consoles\\xbox360_wmv.xml").c_str());
    struCSourceInfo item;
    item.dDuration = item.dDecodeLength = 100;
    item.nWidth = 640;
    item.nHeight = 480;
    // Both counts are set to the two tracks filled in below.
    item.nAudioStreams = item.mediaInfo.nAudioEntries = 2;
    // Track 0 gets no language, so its text must end with ";" right after the channels; track 1
    // has one and shows the longer form.
    SetWire(item.mediaInfo.audio[0].szFormat, L"aac");
    SetWire(item.mediaInfo.audio[0].szChannels, L"2 channels");
    SetWire(item.mediaInfo.audio[1].szFormat, L"mp3");
    SetWire(item.mediaInfo.audio[1].szChannels, L"1 channel");
    SetWire(item.mediaInfo.audio[1].szLanguage, L"deu");
    const struct {
        const wchar_t* language;
        const wchar_t* tracks;
    } cases[] = {
        {L"English.ini",
         L"  Audio Stream #0: aac, \n    2 channels;\n  Audio Stream #1: mp3, \n    1 channel, \n    deu;\n"},
        {L"Deutsch.ini", L"  Audiospur #0: aac, \n    2 Kanäle;\n  Audiospur #1: mp3, \n    1 Kanal, \n    deu;\n"},
    };
    for (const auto& c : cases) {
        Use(c.language);
        BuildItemInformation(item, &profile);
        const std::wstring note = static_cast<LPCWSTR>(item.strMediaInfoNote);
        // Only this passage of the note is checked. Both tracks are in one search string, so an
        // extra line between them, such as an empty language, would fail.
        EXPECT_NE(note.find(c.tracks), std::wstring::npos) << Utf8(note);
    }
}

TEST_F(ProbeTexts, TheMediaInformationShowsTheValuesInTheLanguageAndThePathAsItIs)
{
    struCSourceInfo item;
    // The path ends in a word that is translated when it is a value of its own ("Unknown" becomes
    // "Unbekannt"); here it must stay.
    item.strSourceFile = L"C:\\Clips\\Unknown";
    // A reference into item, so the values set below reach FillMediaProperties through item.
    ProxyMediaDetail& info = item.mediaInfo;
    SetWire(info.szType, L"QuickTime / MOV");
    SetWire(info.szSize, L"1.23 MiB (1290240 bytes)");
    SetWire(info.szLength, L"00:00:06.000");
    info.nVideoEntries = 1;
    SetWire(info.video[0].szWidth, L"320 pixels");
    SetWire(info.video[0].szFrameRate, L"25.000 fps");
    SetWire(info.video[0].szScanType, L"Progressive");
    SetWire(info.video[0].szScanOrder, L"Top field first");
    info.nAudioEntries = 1;
    SetWire(info.audio[0].szChannels, L"2 channels");
    SetWire(info.audio[0].szLanguage, L"und");

    Use(L"Deutsch.ini");
    CWnd host;
    // A popup without WS_VISIBLE: it only serves as parent and gives the property window its size.
    ASSERT_TRUE(host.CreateEx(0, L"STATIC", L"host", WS_POPUP, CRect(0, 0, 400, 600), nullptr, 0));
    COXPropertiesWnd window;
    CRect client;
    host.GetClientRect(&client);
    ASSERT_TRUE(window.Create(&host, client));
    CDialogMediaInfo::FillMediaProperties(window, item);
    COXPropertyTree* tree = window.GetTree();
    // Keyed by name, so if two rows had the same name the later value would replace the earlier.
    std::map<std::wstring, std::wstring> shown;  // the rows' names without their numbers
    for (int row = 0; row < tree->GetItemCount(); ++row) {
        const HTREEITEM h = tree->GetItemAtRow(row)->Handle();
        std::wstring name = static_cast<LPCWSTR>(tree->GetItemText(h, 0));
        // A property: its number right-aligned in two places, its point, a
        // blank, the name. A category is named alone.
        const bool property = !name.empty() && (name[0] == L' ' || std::iswdigit(name[0]));
        // The size test comes first so that the indexes up to 4 are valid. " 1. Pfad" passes:
        // blank, digit, point, blank, name. A category passes through !property.
        EXPECT_TRUE(!property || (name.size() > 4 && std::iswdigit(name[1]) && name[2] == L'.' && name[3] == L' ' &&
                                  name[4] != L' '))
            << Utf8(name);
        // In " 1. Pfad" the point is at 2, so four characters go and "Pfad" remains. Without ". "
        // nothing is erased.
        const size_t dot = name.find(L". ");
        name.erase(0, dot == std::wstring::npos ? 0 : dot + 2);
        shown[name] = static_cast<LPCWSTR>(tree->GetItemText(h, 1));
    }
    // The child window goes before its host; the texts were already copied into shown.
    window.DestroyWindow();
    host.DestroyWindow();
    const std::pair<const wchar_t*, const wchar_t*> expected[] = {
        {L"Pfad", L"C:\\Clips\\Unknown"},
        {L"Typ", L"QuickTime / MOV"},
        {L"Größe", L"1,23 MiB (1290240 Bytes)"},
        {L"Dauer", L"00:00:06,000"},
        {L"Breite", L"320 Pixel"},
        {L"Bildrate", L"25,000 fps"},
        {L"Bildaufbau", L"Progressiv"},
        {L"Halbbildfolge", L"Oberes Halbbild zuerst"},
        {L"Kanäle", L"2 Kanäle"},
    };
    // shown[] adds an empty entry for a missing row, which then fails the comparison. The absence
    // check after the loop therefore uses count(), which adds nothing.
    for (const auto& e : expected)
        EXPECT_EQ(Utf8(shown[e.first]), Utf8(e.second)) << Utf8(e.first);
    // "und" names no language: no row says "Sprache: und".
    EXPECT_EQ(shown.count(L"Sprache"), 0u);
}

}  // namespace
