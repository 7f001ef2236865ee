// The ini reader against the system's own: files of odd shapes from a seeded
// generator, every lookup answered as GetPrivateProfileStringW answers it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "core/tests/TestFiles.h"

using namespace coretest;

namespace {

const wchar_t* const kSections[] = {L"General Setting", L"Main", L"a", L"B b"};
const wchar_t* const kKeys[] = {L"Output Folder", L"key", L"x", L"Y"};
// Also asked for: the lines before the first header, a header with two "]",
// and a line that starts with "=".
const wchar_t* const kLookupSections[] = {L"General Setting", L"Main", L"a", L"B b", L"", L"a]", L"main]"};
const wchar_t* const kLookupKeys[] = {L"Output Folder", L"key", L"x", L"Y", L""};

// One line of an ini file as people and programs leave them.
std::wstring RandomLine(std::mt19937& random)
{
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto section = [&] {
        std::wstring name = kSections[pick(4)];
        if (pick(3) == 0)
            name[0] = towupper(name[0]) == name[0] ? towlower(name[0]) : towupper(name[0]);
        return name;
    };
    const wchar_t* const blanks[] = {L"", L" ", L"  ", L"\t"};
    const wchar_t* const values[] = {L"v", L"C:\\Out", L"a b", L"\"q\"", L"'s'", L"\"open", L"x=y", L"]", L"[z]", L""};
    auto blank = [&] { return std::wstring(blanks[pick(4)]); };
    auto key = [&] { return std::wstring(kKeys[pick(4)]); };
    switch (pick(14)) {
    case 0:
    case 1: return blank() + L"[" + blank() + section() + blank() + L"]" + blank();
    case 2: return L"[" + section() + blank();                          // unclosed
    case 3: return L"[" + section() + L"]" + (pick(2) ? L"]" : L"x]");  // two "]"
    case 4: return L"[" + section() + L"]" + values[pick(10)];          // text after the header
    case 5: return blank() + key() + blank();                           // a bare key
    case 6: return blank();
    case 7: return (pick(2) ? L";" : L"#") + key() + L"=" + values[pick(10)];
    case 8: return L"=" + std::wstring(values[pick(10)]);
    case 9: return L"[]";
    default: return blank() + key() + blank() + L"=" + blank() + values[pick(10)] + blank();
    }
}

std::wstring RandomFile(std::mt19937& random)
{
    std::wstring text;
    const int lines = 1 + static_cast<int>(random() % 14);
    const wchar_t* const ends[] = {L"\r\n", L"\n"};
    for (int i = 0; i < lines; ++i)
        text += RandomLine(random) + ends[random() % 2];
    if (random() % 4 == 0)
        text += RandomLine(random);  // no line end at the end
    return text;
}

std::string Printable(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c == L'\r' ? std::string("\\r") : c == L'\n' ? std::string("\\n\n") : std::string(1, char(c));
    return out;
}

// Every section and key of the generator looked up in every file, each as
// ReadIniValue and the system's reader see it: found or not, and the value.
TEST(IniFile, ReadsEveryLookupAsTheSystemsReaderDoes)
{
    TempFolder folder;
    std::mt19937 random(20261214);
    const int kFiles = 400;
    int lookups = 0;
    int differing = 0;
    for (int f = 0; f < kFiles; ++f) {
        // A new name per file: the system's reader keeps the last file it read.
        const std::wstring path = folder + L"f" + std::to_wstring(f) + L".ini";
        const std::wstring text = RandomFile(random);
        WriteAnsi(path, text);
        for (const wchar_t* section : kLookupSections) {
            for (const wchar_t* key : kLookupKeys) {
                wchar_t system[512] = L"";
                const wchar_t kMissing[] = L"<missing>";
                GetPrivateProfileStringW(section, key, kMissing, system, 512, path.c_str());
                const bool systemFound = wcscmp(system, kMissing) != 0;
                CString ours;
                const bool oursFound = ReadIniValue(path.c_str(), section, key, ours) != FALSE;
                ++lookups;
                if (systemFound != oursFound || (systemFound && ours != system)) {
                    if (++differing <= 5)
                        ADD_FAILURE() << "[" << Narrow(section) << "] " << Narrow(key) << ": system "
                                      << (systemFound ? "\"" + Narrow(system) + "\"" : "missing") << ", ours "
                                      << (oursFound ? "\"" + Narrow((LPCWSTR)ours) + "\"" : "missing") << " in\n"
                                      << Printable(text);
                }
            }
        }
    }
    EXPECT_EQ(0, differing) << "of " << lookups << " lookups in " << kFiles << " files";
}

// A value the system's writer saves into a file of odd shape is the value
// read back: the writer and the reader agree on where it lives.
TEST(IniFile, AValueSavedIntoAnOddFileIsReadBack)
{
    const wchar_t* const files[] = {
        L"[General Setting\r\nOutput Folder=C:\\Old\\\r\n",                    // unclosed: no section of that name
        L"[General Setting]]\r\nOutput Folder=C:\\Old\\\r\n",                  // two "]": another name
        L"[General Setting]\r\nOutput Folder\r\nOutput Folder=C:\\Old\\\r\n",  // a bare key first
        L"Output Folder=C:\\Old\\\r\n[General Setting]\r\n",
    };
    TempFolder folder;
    int n = 0;
    for (const wchar_t* text : files) {
        const std::wstring path = folder + L"saved" + std::to_wstring(n++) + L".ini";
        WriteAnsi(path, text);
        ASSERT_TRUE(WritePrivateProfileStringW(L"General Setting", L"Output Folder", L"D:\\New\\", path.c_str()));
        CString value;
        EXPECT_TRUE(ReadIniValue(path.c_str(), L"General Setting", L"Output Folder", value)) << Printable(text);
        EXPECT_EQ(std::wstring(L"D:\\New\\"), std::wstring(value)) << Printable(text);
    }
}

}  // namespace
