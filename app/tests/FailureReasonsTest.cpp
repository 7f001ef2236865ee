// The reasons an item failed are kept in the log's English words and shown in
// the language of the moment: the program's own and the encoder's, which
// come over the wire as English text, with their names and numbers put in.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "app/FailureReasons.h"
#include "app/TaskOutputFiles.h"
#include "app/tests/AppTestSupport.h"
#include "common/SourceInfo.h"
#include "core/LanguageFile.h"
#include "external/wire/EncoderReasons.h"

namespace {

using apptest::Utf8;

// The numbers of the parts a text names ("%1" ... "%9").
std::multiset<int> Parts(const std::wstring& text)
{
    std::multiset<int> parts;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == L'%' && text[i + 1] >= L'1' && text[i + 1] <= L'9')
            parts.insert(text[i + 1] - L'0');
    return parts;
}

std::wstring Value(const std::wstring& file, int key)
{
    wchar_t value[1024] = L"\x01";
    ::GetPrivateProfileStringW(L"Failure Reasons", std::to_wstring(key).c_str(), L"\x01", value, 1024,
                               (apptest::DataFolder() + L"language\\" + file).c_str());
    return value;
}

TEST(FailureReasons, EveryFormIsInEveryLanguageFileWithTheSameParts)
{
    size_t count = 0;
    const FailureReasonForm* forms = FailureReasonForms(&count);
    ASSERT_GT(count, 20u);
    std::set<int> keys;
    for (size_t i = 0; i < count; ++i) {
        const std::wstring english = forms[i].english;
        SCOPED_TRACE(Utf8(english));
        EXPECT_TRUE(keys.insert(forms[i].key).second) << "key " << forms[i].key << " twice";
        // The parts are numbered in the order the English names them, and
        // two never stand side by side (they could not be told apart).
        int next = 1;
        for (size_t c = 0; c + 1 < english.size(); ++c) {
            if (english[c] != L'%' || english[c + 1] < L'1' || english[c + 1] > L'9')
                continue;
            EXPECT_EQ(english[c + 1] - L'0', next++);
            EXPECT_FALSE(c + 3 < english.size() && english[c + 2] == L'%') << "parts side by side";
        }
        EXPECT_EQ(Utf8(english), Utf8(Value(L"English.ini", forms[i].key))) << "English.ini differs";
        for (const std::wstring& file : apptest::ShippedLanguageFiles()) {
            const std::wstring words = Value(file, forms[i].key);
            EXPECT_NE(words, L"\x01") << Utf8(file) << " lacks [Failure Reasons] " << forms[i].key;
            EXPECT_EQ(Parts(words), Parts(english)) << Utf8(file) << ": " << Utf8(words);
        }
    }
}

class ShownReasons : public ::testing::Test {
protected:
    void Use(const wchar_t* file) { ::lstrcpynW(g_szLanguageFile, file, 512); }
    apptest::ShippedDataFolder m_data;
};

TEST_F(ShownReasons, EachReasonIsShownInDeutschWithItsNamesAndNumbers)
{
    struct Case {
        std::wstring english;
        std::wstring deutsch;
    };
    const Case cases[] = {
        // The program's own.
        {L"no encoder process runs: EncoderProxy.exe could not be started",
         L"kein Encoder-Prozess läuft: EncoderProxy.exe konnte nicht gestartet werden"},
        {L"no encoder process came free for it", L"kein Encoder-Prozess wurde dafür frei"},
        {L"no output profile is chosen", L"es ist kein Ausgabeprofil gewählt"},
        {L"the encoder process ended during the task (exit code 3221225477)",
         L"der Encoder-Prozess endete während der Aufgabe (Exit-Code 3221225477)"},
        {L"the encoder reported a failure and said no more", L"der Encoder meldete einen Fehler ohne nähere Angaben"},
        {L"it was converted, but is on no DVD", L"die Datei wurde konvertiert, ist aber auf keiner DVD"},
        {L"the source is no longer there (it was 20.00 s long when it was added)",
         L"die Quelle ist nicht mehr vorhanden (sie war beim Hinzufügen 20,00 s lang)"},
        {L"b.mp4 is no longer there (it was 3.50 s long when it was added)",
         L"b.mp4 ist nicht mehr vorhanden (die Datei war beim Hinzufügen 3,50 s lang)"},
        {L"C:\\out\\a.mp4 holds 10 bytes, the encoder wrote 20",
         L"C:\\out\\a.mp4 hat 10 Bytes, der Encoder hat 20 geschrieben"},
        // The encoder's, nested: each part that is a known reason is shown too.
        {L"source C:\\in\\a b.mp4: cannot open: No such file or directory",
         L"Quelle C:\\in\\a b.mp4: kann nicht geöffnet werden: Datei oder Ordner nicht gefunden"},
        {L"cannot write C:\\out\\a.mp4: the disk is full",
         L"C:\\out\\a.mp4 kann nicht geschrieben werden: der Datenträger ist voll"},
        {L"cannot write the mp4 header of C:\\out\\a.mp4: the disk is full",
         L"der mp4-Kopf von C:\\out\\a.mp4 kann nicht geschrieben werden: der Datenträger ist voll"},
        {L"a.mp4 ended at 1.25 s of its 20.00 s: it was cut from 900 to 100 bytes while it was converted",
         L"a.mp4 endete bei 1,25 von 20,00 s: Die Datei wurde während der Konvertierung von 900 auf 100 Bytes "
         L"gekürzt"},
        {L"the trim 5.000 to 9.000 s lies outside the 2.000 s of a.mp4",
         L"der Schnitt von 5,000 bis 9,000 s liegt außerhalb der 2,000 s von a.mp4"},
        {L"no encoder for the video codec \"xvid\" in this FFmpeg (wanted libxvid)",
         L"dieses FFmpeg hat keinen Encoder für den Videocodec \"xvid\" (gesucht: libxvid)"},
        // A file without a picture in a profile that makes video: the
        // program's words, and the encoder's where it was not told first.
        {L"it has no picture, and the chosen profile makes video: choose a sound profile for it",
         L"die Datei hat kein Bild, und das gewählte Profil erzeugt Video: Wählen Sie dafür ein Audioprofil"},
        {L"the output size 0x0 makes no picture", L"die Ausgabegröße 0x0 ergibt kein Bild"},
        // FFmpeg's own words too.
        {L"cannot decode a.mp4: Resource temporarily unavailable",
         L"a.mp4 kann nicht dekodiert werden: Ressource vorübergehend nicht verfügbar"},
        // An unknown reason, or words of no form in a part, stay as they
        // came: nothing is lost.
        {L"the split piece could not be renamed", L"the split piece could not be renamed"},
        {L"cannot decode a.mp4: a text of no form", L"a.mp4 kann nicht dekodiert werden: a text of no form"},
        {L"source a.mp4:", L"source a.mp4:"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.english));
        Use(L"English.ini");
        EXPECT_EQ(Utf8(c.english), Utf8(std::wstring(ShownFailureReason(c.english.c_str()))));
        Use(L"Deutsch.ini");
        EXPECT_EQ(Utf8(c.deutsch), Utf8(std::wstring(ShownFailureReason(c.english.c_str()))));
    }
}

// Every reason the encoder can give, made from its form with parts of its
// own, is found as that form and shown in Deutsch's words for it with the
// parts in: none shows in English in a German box, and none is taken for a
// more general form listed before it.
TEST_F(ShownReasons, EveryReasonOfTheEncoderIsShownInDeutschWithItsParts)
{
    Use(L"Deutsch.ini");
    const auto withParts = [](std::wstring form) {
        for (size_t at = form.find(L'%'); at != std::wstring::npos; at = form.find(L'%', at + 1))
            if (at + 1 < form.size() && form[at + 1] >= L'1' && form[at + 1] <= L'9')
                form.replace(at, 2, L"<" + std::wstring(1, form[at + 1]) + L">");
        return form;
    };
    for (const EncoderReasonForm& form : kEncoderReasonForms) {
        const std::wstring english(form.english, form.english + strlen(form.english));
        SCOPED_TRACE(Utf8(english));
        const std::wstring deutsch = Value(L"Deutsch.ini", form.key);
        EXPECT_NE(deutsch, english) << "Deutsch.ini has it in English";
        EXPECT_EQ(Utf8(withParts(deutsch)), Utf8(std::wstring(ShownFailureReason(withParts(english).c_str()))));
    }
}

TEST_F(ShownReasons, TheProgramsOwnReasonsAsItWritesThemAreShownInDeutsch)
{
    // The texts as their makers write them, so a changed wording of the
    // program shows here rather than as English in a German box.
    Use(L"Deutsch.ini");
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring gone = std::wstring(temp) + L"failure_reasons_gone.mp4";
    ::DeleteFileW(gone.c_str());
    struCSourceInfo item;
    item.strSourceFile = gone.c_str();
    item.dDuration = 20;
    item.sourceState.bKnown = true;
    CString why;
    ASSERT_FALSE(SourceIsAsAdded(item, &why));
    EXPECT_EQ(Utf8(L"die Quelle ist nicht mehr vorhanden (sie war beim Hinzufügen 20,00 s lang)"),
              Utf8(std::wstring(ShownFailureReason(L"the source " + why))));

    const std::wstring changed = std::wstring(temp) + L"failure_reasons_changed.mp4";
    HANDLE file = ::CreateFileW(changed.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, "12345", 5, &written, nullptr);
    ::CloseHandle(file);
    item.strSourceFile = changed.c_str();
    item.sourceState.nBytes = 1;
    ASSERT_FALSE(SourceIsAsAdded(item, &why));
    ::DeleteFileW(changed.c_str());
    const std::wstring shown = static_cast<LPCWSTR>(ShownFailureReason(L"the source " + why));
    EXPECT_EQ(shown.rfind(L"die Quelle wurde nach dem Hinzufügen geändert: Sie hatte 1 Bytes (Stand ", 0), 0u)
        << Utf8(shown);
    EXPECT_NE(shown.find(L"und war 20,00 s lang, jetzt hat sie 5 Bytes (Stand "), std::wstring::npos) << Utf8(shown);

    struCSourceInfo output;
    output.strOutputFile = gone.c_str();
    ASSERT_FALSE(TaskOutputIsWhole(output, &why));
    EXPECT_EQ(Utf8(gone + L" fehlt"), Utf8(std::wstring(ShownFailureReason(why))));
}

}  // namespace
