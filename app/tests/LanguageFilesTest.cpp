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

std::vector<std::wstring> SplitDoubleNull(const std::vector<wchar_t>& buffer)
{
    std::vector<std::wstring> parts;
    const wchar_t* p = buffer.data();
    while (*p != L'\0') {
        parts.emplace_back(p);
        p += parts.back().size() + 1;
    }
    return parts;
}

Keys ReadKeys(const std::wstring& path)
{
    Keys keys;
    std::vector<wchar_t> names(65536, L'\0');
    ::GetPrivateProfileSectionNamesW(names.data(), static_cast<DWORD>(names.size()), path.c_str());
    for (const std::wstring& section : SplitDoubleNull(names)) {
        std::vector<wchar_t> entries(65536, L'\0');
        ::GetPrivateProfileSectionW(section.c_str(), entries.data(), static_cast<DWORD>(entries.size()), path.c_str());
        for (const std::wstring& entry : SplitDoubleNull(entries)) {
            const size_t equals = entry.find(L'=');
            if (equals == std::wstring::npos)
                continue;
            // Read as the program reads it (quotes around a value removed).
            wchar_t value[1024] = L"";
            const std::wstring key = entry.substr(0, equals);
            ::GetPrivateProfileStringW(section.c_str(), key.c_str(), L"", value, 1024, path.c_str());
            keys[section][key] = value;
        }
    }
    return keys;
}

TEST(LanguageFiles, EveryShippedLanguageHasEveryEnglishKey)
{
    const std::wstring folder = apptest::DataFolder() + L"language\\";
    const Keys english = ReadKeys(folder + L"English.ini");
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
            ASSERT_TRUE(found != other.end()) << Utf8(file) << " lacks section [" << Utf8(section.first) << "]";
            for (const auto& key : section.second) {
                auto value = found->second.find(key.first);
                EXPECT_TRUE(value != found->second.end())
                    << Utf8(file) << " lacks [" << Utf8(section.first) << "] " << Utf8(key.first);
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
    apptest::LoadShippedProfiles();
    ASSERT_GT(g_ProfileManager.GetProfileCount(), 0);
    const Keys english = ReadKeys(apptest::DataFolder() + L"language\\English.ini");
    const auto section = english.find(L"Quick Settings");
    ASSERT_TRUE(section != english.end());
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
            EXPECT_EQ(Utf8(name), Utf8(found->second)) << "English.ini renames a quality";
        }
    }
    g_ProfileManager.RemoveAll();
}

}  // namespace
