// Every shipped language file holds exactly the sections and keys of
// English.ini, each with a text where English has one, so switching the
// language never leaves an English text behind.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/tests/AppTestSupport.h"
#include "core/AVOutputProfileManager.h"

namespace {

using apptest::Utf8;
using Keys = std::map<std::wstring, std::map<std::wstring, std::wstring>>;

// The profile functions return a list as strings that each end in a null, with one extra null
// after the last. "a\0bc\0\0" gives "a" and "bc". A buffer of nulls alone gives an empty list. The
// buffer must hold that extra null, because nothing else stops the loop.
std::vector<std::wstring> SplitDoubleNull(const std::vector<wchar_t>& buffer)
{
    std::vector<std::wstring> parts;
    const wchar_t* p = buffer.data();
    while (*p != L'\0') {
        parts.emplace_back(p);
        // Steps over the text and its own null: after "bc" the pointer moves on by three.
        p += parts.back().size() + 1;
    }
    return parts;
}

// Reads in three steps: the section names, the entries of each section, then each value by its
// key. A section is stored only once a key is found in it, so one without keys leaves no trace in
// the result, and a file that can't be read gives an empty map. The maps compare names with their
// case, so a key written with other capitals in another language counts as a different key.
Keys ReadKeys(const std::wstring& path)
{
    Keys keys;
    // The API cuts a list that doesn't fit and still ends it with two nulls, so the split stops
    // inside the buffer.
    std::vector<wchar_t> names(65536, L'\0');
    ::GetPrivateProfileSectionNamesW(names.data(), static_cast<DWORD>(names.size()), path.c_str());
    for (const std::wstring& section : SplitDoubleNull(names)) {
        std::vector<wchar_t> entries(65536, L'\0');
        ::GetPrivateProfileSectionW(section.c_str(), entries.data(), static_cast<DWORD>(entries.size()), path.c_str());
        for (const std::wstring& entry : SplitDoubleNull(entries)) {
            // Splits at the first equals sign, so a value may hold more of them: "a=b=c" has the
            // key "a". A line without one is no key and is skipped.
            const size_t equals = entry.find(L'=');
            if (equals == std::wstring::npos)
                continue;
            // Read as the program reads it (quotes around a value removed).
            wchar_t value[1024] = L"";
            const std::wstring key = entry.substr(0, equals);
            ::GetPrivateProfileStringW(section.c_str(), key.c_str(), L"", value, 1024, path.c_str());
            // A key written twice in a section is looked up by name both times, which gives the
            // same value, so the second pass changes nothing.
            keys[section][key] = value;
        }
    }
    return keys;
}

TEST(LanguageFiles, EveryShippedLanguageHasEveryEnglishKey)
{
    const std::wstring folder = apptest::DataFolder() + L"language\\";
    const Keys english = ReadKeys(folder + L"English.ini");
    // An unreadable English.ini would give an empty map, and the loops below would then pass
    // without comparing anything.
    ASSERT_GT(english.size(), 5u);
    const std::vector<std::wstring> files = apptest::ShippedLanguageFiles();
    // A second language ships with the program.
    ASSERT_GE(files.size(), 2u);
    for (const std::wstring& file : files) {
        if (_wcsicmp(file.c_str(), L"English.ini") == 0)
            continue;
        const Keys other = ReadKeys(folder + file);
        for (const auto& section : english) {
            auto found = other.find(section.first);
            // Fatal, because the iterator is dereferenced right below. It ends the test at the
            // first file that lacks a section.
            ASSERT_TRUE(found != other.end()) << Utf8(file) << " lacks section [" << Utf8(section.first) << "]";
            for (const auto& key : section.second) {
                auto value = found->second.find(key.first);
                // Not fatal, so one run reports every missing key of a section. That is why the
                // iterator is tested again before it is used.
                EXPECT_TRUE(value != found->second.end())
                    << Utf8(file) << " lacks [" << Utf8(section.first) << "] " << Utf8(key.first);
                // A key whose English text is empty may be empty in the other language too.
                if (value != found->second.end() && !key.second.empty()) {
                    EXPECT_FALSE(value->second.empty())
                        << Utf8(file) << " has no text for [" << Utf8(section.first) << "] " << Utf8(key.first);
                }
            }
            for (const auto& key : found->second) {
                EXPECT_TRUE(section.second.count(key.first) == 1)
                    << Utf8(file) << " has [" << Utf8(section.first) << "] " << Utf8(key.first)
                    << ", which English.ini does not";
            }
        }
        // The loop above walks only English sections, so a section found only in the other file
        // has to be looked for from this side.
        for (const auto& section : other) {
            EXPECT_TRUE(english.count(section.first) == 1)
                << Utf8(file) << " has section [" << Utf8(section.first) << "], which English.ini does not";
        }
    }
}

}  // namespace

namespace {

// The quality names come from the profiles, in English; the language files
// name each under its English name, so that every shipped one has its text.
TEST(LanguageFiles, EveryQualityNameOfTheShippedProfilesIsInEnglishIni)
{
    // Fills the global profile manager, which the rest of the test reads.
    apptest::LoadShippedProfiles();
    ASSERT_GT(g_ProfileManager.GetProfileCount(), 0);
    const Keys english = ReadKeys(apptest::DataFolder() + L"language\\English.ini");
    const auto section = english.find(L"Quick Settings");
    ASSERT_TRUE(section != english.end());
    // Several profiles can share a quality name; the set checks and reports each name once.
    std::set<std::wstring> names;
    for (int i = 0; i < g_ProfileManager.GetProfileCount(); ++i) {
        const AVOutputProfile* profile = g_ProfileManager.GetProfileAt(i);
        for (int q = 0; q < profile->quicksettings.GetCount(); ++q)
            names.insert(static_cast<LPCWSTR>(profile->quicksettings.GetItem(q)->name));
    }
    ASSERT_FALSE(names.empty());
    for (const std::wstring& name : names) {
        const auto found = section->second.find(name);
        EXPECT_TRUE(found != section->second.end()) << "no [Quick Settings] " << Utf8(name);
        if (found != section->second.end()) {
            // In English.ini a name must map to itself, as the key is the name the profile
            // carries.
            EXPECT_EQ(Utf8(name), Utf8(found->second)) << "English.ini renames a quality";
        }
    }
    // The manager is global, so it is emptied to keep these profiles out of later tests.
    g_ProfileManager.RemoveAll();
}

}  // namespace

namespace {

// Misspellings that once showed on screen. The keys and file names that
// carry them stay; every text a user reads (the language files' values and
// the dialog templates the program falls back on) spells them right.
TEST(LanguageFiles, NoShownTextCarriesAKnownMisspelling)
{
    // Matched as case-sensitive parts of a text. The space at the end of "unknow " and "grab imag
    // " keeps the correct "unknown" and "grab image" from matching.
    const std::vector<std::wstring> misspelt = {
        L"Trimed",     L"Asepct",     L"Showdown",  L"Broswer", L"Build-in",  L"Aviable",  L"unknow ",   L"greately",
        L"DVD Driver", L"grab imag ", L"Exist DVD", L"Manger",  L"more then", L"a output", L"blank dvd", L"Using MAX"};
    // Broken English that once showed.
    const std::vector<std::wstring> broken = {L"Format should install", L"Please download Windows"};
    // The added space lets an entry that ends in one match at the end of a text too: a text ending
    // in "unknow" is searched as "unknow ".
    auto check = [&](const std::wstring& where, const std::wstring& text) {
        const std::wstring padded = text + L" ";
        for (const std::vector<std::wstring>* list : {&misspelt, &broken}) {
            for (const std::wstring& word : *list)
                EXPECT_EQ(std::wstring::npos, padded.find(word)) << Utf8(where) << ": " << Utf8(text);
        }
    };
    const std::wstring folder = apptest::DataFolder() + L"language\\";
    // Only the value is searched. The key goes into the location text, so a misspelt key shows up
    // in a message without causing a failure.
    for (const std::wstring& file : apptest::ShippedLanguageFiles()) {
        for (const auto& section : ReadKeys(folder + file))
            for (const auto& key : section.second)
                check(file + L" [" + section.first + L"] " + key.first, key.second);
    }
    // The dialog templates' texts, as the resource scripts hold them.
    const std::wstring resources = apptest::DataFolder() + L"..\\resources\\";
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((resources + L"*.rc").c_str(), &data);
    ASSERT_NE(INVALID_HANDLE_VALUE, find) << "no resource scripts";
    int scripts = 0;
    do {
        HANDLE file = ::CreateFileW((resources + data.cFileName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file) << Utf8(data.cFileName);
        std::string bytes(::GetFileSize(file, nullptr), '\0');
        DWORD read = 0;
        ::ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr);
        ::CloseHandle(file);
        size_t line = 0;
        // Walks the bytes line by line. For "a\nb" the lines start at 0 and 2, and the last one,
        // without a line break, ends at the size 3; the next start, 4, ends the loop.
        for (size_t from = 0; from < bytes.size(); ++line) {
            size_t end = bytes.find('\n', from);
            if (end == std::string::npos)
                end = bytes.size();
            // Only the quoted texts: the rest names resources and files.
            const std::string text = bytes.substr(from, end - from);
            const size_t open = text.find('"');
            // The searched part runs from the first quote to the end of the line. Include lines
            // are left out because their quotes hold file names. The bytes are widened one at a
            // time, which is enough to find the plain ASCII words in the lists. The counter starts
            // at 0, hence the added 1.
            if (open != std::string::npos && text.find("#include") == std::string::npos)
                check(std::wstring(data.cFileName) + L":" + std::to_wstring(line + 1),
                      std::wstring(text.begin() + static_cast<std::ptrdiff_t>(open), text.end()));
            from = end + 1;
        }
        ++scripts;
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    // The search must have read at least two scripts, or the check would have covered too little.
    EXPECT_GT(scripts, 1);
}

}  // namespace
