// The shipped English.ini must hold every text the program looks up, with the
// English text of its call site. The test reads the program's sources, finds
// every call of the three lookups whose arguments are literals or key names of
// core/LanguageIds.h, and compares each (section, key, English text) with the
// file. A key name must belong to the section it is looked up in.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/tests/TestFiles.h"

using namespace coretest;

namespace {

struct CallSite {
    std::wstring file;
    int line = 0;
    std::wstring section;
    std::wstring key;
    std::wstring english;     // as the language file must hold it ("\n" for a line feed)
    bool bareNumber = false;  // the key is written as a number
    std::string keyName;      // the key's name when it is given by name, else empty
    std::wstring keySection;  // the section the name belongs to
};

// A key name of core/LanguageIds.h: the section its enum names and its value.
struct NamedKey {
    std::wstring section;
    std::wstring key;
};
using KeyNames = std::map<std::string, NamedKey>;

std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

std::vector<std::wstring> CppFilesUnder(const std::wstring& folder)
{
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return files;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Tests call the lookups with made-up texts of their own.
            if (name == L"tests")
                continue;
            for (const std::wstring& file : CppFilesUnder(folder + L"\\" + name))
                files.push_back(file);
        } else if (name.size() > 4 && name.compare(name.size() - 4, 4, L".cpp") == 0) {
            files.push_back(folder + L"\\" + name);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return files;
}

// The source with comments blanked out (line breaks kept, so line numbers
// stay right) and string and character literals left as they are.
std::string WithoutComments(const std::string& source)
{
    std::string out = source;
    size_t i = 0;
    while (i < out.size()) {
        const char ch = out[i];
        if (ch == '"' || ch == '\'') {
            for (++i; i < out.size() && out[i] != ch; ++i) {
                if (out[i] == '\\')
                    ++i;
            }
            ++i;
        } else if (ch == '/' && i + 1 < out.size() && out[i + 1] == '/') {
            while (i < out.size() && out[i] != '\n')
                out[i++] = ' ';
        } else if (ch == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            while (i < out.size() && !(out[i] == '*' && i + 1 < out.size() && out[i + 1] == '/')) {
                if (out[i] != '\n')
                    out[i] = ' ';
                ++i;
            }
            if (i < out.size())
                out[i] = out[i + 1] = ' ';
            i += 2;
        } else {
            ++i;
        }
    }
    return out;
}

// Reads the arguments of a call from the '(' at `open`: each argument as its
// source text. False when the parentheses do not close.
bool SplitArguments(const std::string& text, size_t open, std::vector<std::string>& arguments, size_t& end)
{
    int depth = 0;
    std::string current;
    for (size_t i = open; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '"' || ch == '\'') {
            const size_t start = i;
            for (++i; i < text.size() && text[i] != ch; ++i) {
                if (text[i] == '\\')
                    ++i;
            }
            current += text.substr(start, i - start + 1);
            continue;
        }
        if (ch == '(') {
            if (depth++ == 0)
                continue;
        } else if (ch == ')') {
            if (--depth == 0) {
                arguments.push_back(current);
                end = i;
                return true;
            }
        } else if (ch == ',' && depth == 1) {
            arguments.push_back(current);
            current.clear();
            continue;
        }
        current += ch;
    }
    return false;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// One or more adjacent (wide) string literals, decoded the way the language
// file writes them: a line feed becomes the two characters backslash and n.
bool DecodeStringLiteral(const std::string& argument, std::wstring& text)
{
    std::string rest = Trim(argument);
    if (rest.empty())
        return false;
    text.clear();
    while (!rest.empty()) {
        if (rest[0] == 'L')
            rest = rest.substr(1);
        if (rest.empty() || rest[0] != '"')
            return false;
        size_t i = 1;
        std::string bytes;
        for (; i < rest.size() && rest[i] != '"'; ++i) {
            if (rest[i] != '\\') {
                bytes += rest[i];
                continue;
            }
            ++i;
            if (i >= rest.size())
                return false;
            const char escape = rest[i];
            // Flush plain bytes before a decoded character.
            if (!bytes.empty()) {
                const int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), NULL, 0);
                std::wstring wide(static_cast<size_t>(n), L'\0');
                MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &wide[0], n);
                text += wide;
                bytes.clear();
            }
            switch (escape) {
            case 'n': text += L"\\n"; break;
            case 't': text += L'\t'; break;
            case 'r': text += L'\r'; break;
            case '\\': text += L'\\'; break;
            case '"': text += L'"'; break;
            case '\'': text += L'\''; break;
            case 'u':
            case 'x': {
                const size_t digits = escape == 'u' ? 4 : 2;
                if (i + digits >= rest.size())
                    return false;
                text += static_cast<wchar_t>((std::stoul(rest.substr(i + 1, digits), nullptr, 16)));
                i += digits;
                break;
            }
            default: return false;
            }
        }
        if (i >= rest.size())
            return false;
        if (!bytes.empty()) {
            const int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), NULL, 0);
            std::wstring wide(static_cast<size_t>(n), L'\0');
            MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &wide[0], n);
            text += wide;
        }
        rest = Trim(rest.substr(i + 1));
    }
    return true;
}

// Each enum of the header follows a comment that names its section; each of
// its lines "kName = 1234," names one key.
KeyNames ReadKeyNames(const std::wstring& header)
{
    KeyNames names;
    std::istringstream lines(ReadBytes(header));
    const std::string marker = "// Section \"";
    std::wstring section;
    std::string line;
    while (std::getline(lines, line)) {
        const size_t at = line.find(marker);
        if (at != std::string::npos) {
            const size_t start = at + marker.size();
            section = Widen(line.substr(start, line.find('"', start) - start));
            continue;
        }
        const std::string text = Trim(line);
        if (text == "};") {
            section.clear();
            continue;
        }
        const size_t equals = text.find(" = ");
        if (section.empty() || text.empty() || text[0] != 'k' || equals == std::string::npos)
            continue;
        const std::string value = text.substr(equals + 3, text.find(',') - equals - 3);
        names[text.substr(0, equals)] = NamedKey{section, Widen(value)};
    }
    return names;
}

// A key given as a number, or by its name in core/LanguageIds.h.
bool DecodeKey(const std::string& argument, const KeyNames& names, CallSite& site)
{
    const std::string text = Trim(argument);
    if (text.empty())
        return false;
    if (text.find_first_not_of("0123456789") == std::string::npos) {
        site.key = Widen(text);
        site.bareNumber = true;
        return true;
    }
    auto named = names.find(text);
    if (named == names.end())
        return false;
    site.key = named->second.key;
    site.keyName = text;
    site.keySection = named->second.section;
    return true;
}

bool IsIdentifierChar(char ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
}

// Every call of the three lookups with literal arguments; calls built from
// variables are counted in `others`.
void CollectCallSites(const std::wstring& path, const KeyNames& names, std::vector<CallSite>& sites, int& others)
{
    const std::string source = WithoutComments(ReadBytes(path));
    static const char* const kNames[] = {"GetLanguageString", "GetLanguageSectionString", "GetLanguageValue"};
    for (const char* name : kNames) {
        const std::string needle = std::string(name) + "(";
        size_t at = 0;
        while ((at = source.find(needle, at)) != std::string::npos) {
            const size_t open = at + needle.size() - 1;
            const bool partOfName = at > 0 && (IsIdentifierChar(source[at - 1]) || source[at - 1] == ':');
            at = open + 1;
            if (partOfName)
                continue;
            std::vector<std::string> arguments;
            size_t end = 0;
            if (!SplitArguments(source, open, arguments, end))
                continue;
            CallSite site;
            site.file = path;
            site.line = 1 + static_cast<int>(std::count(source.begin(), source.begin() + open, '\n'));
            bool literal = false;
            if (std::string(name) == "GetLanguageString" && arguments.size() == 2) {
                site.section = L"StringTable";
                literal = DecodeKey(arguments[0], names, site) && DecodeStringLiteral(arguments[1], site.english);
            } else if (std::string(name) == "GetLanguageSectionString" && arguments.size() == 3) {
                literal = DecodeStringLiteral(arguments[0], site.section) && DecodeKey(arguments[1], names, site) &&
                          DecodeStringLiteral(arguments[2], site.english);
            } else if (std::string(name) == "GetLanguageValue" && arguments.size() == 3) {
                literal = DecodeStringLiteral(arguments[0], site.section) &&
                          DecodeStringLiteral(arguments[1], site.key) &&
                          DecodeStringLiteral(arguments[2], site.english);
            }
            if (literal)
                sites.push_back(site);
            else
                ++others;
        }
    }
}

TEST(LanguageCatalogue, EnglishIniHoldsTheTextOfEveryCallSite)
{
    const std::wstring root = SourceFolder();
    const std::wstring english = root + L"data\\language\\English.ini";
    ASSERT_TRUE(FileExists(english)) << Narrow(english);

    const KeyNames names = ReadKeyNames(root + L"core\\LanguageIds.h");
    ASSERT_FALSE(names.empty());
    std::vector<CallSite> sites;
    int others = 0;
    for (const wchar_t* folder : {L"core", L"common", L"app", L"editor", L"dvd", L"device"}) {
        for (const std::wstring& file : CppFilesUnder(root + folder))
            CollectCallSites(file, names, sites, others);
    }
    // The lookups' own callers in core exist already, so a scanner that finds
    // nothing is broken, not done.
    ASSERT_FALSE(sites.empty());

    static const wchar_t kMissing[] = L"\x01missing\x01";
    std::map<std::pair<std::wstring, std::wstring>, std::wstring> seen;
    for (const CallSite& site : sites) {
        wchar_t value[1024] = {};
        GetPrivateProfileStringW(site.section.c_str(), site.key.c_str(), kMissing, value, 1024, english.c_str());
        const std::string where =
            Narrow(site.file) + ":" + std::to_string(site.line) + " [" + Narrow(site.section) + "] " + Narrow(site.key);
        // Keys are named, so that a reader sees which text is meant.
        EXPECT_FALSE(site.bareNumber) << where << " gives its key as a bare number: name it in core/LanguageIds.h";
        if (!site.keyName.empty()) {
            EXPECT_EQ(Narrow(site.section), Narrow(site.keySection))
                << where << ": " << site.keyName << " is a key of another section";
        }
        EXPECT_STRNE(kMissing, value) << where << " is missing from English.ini; add: " << Narrow(site.key) << "="
                                      << Narrow(site.english);
        if (wcscmp(value, kMissing) != 0) {
            EXPECT_EQ(Narrow(site.english), Narrow(value)) << where << " differs from English.ini";
        }
        // Two call sites of one key must agree, or the file cannot serve both.
        const auto key = std::make_pair(site.section, site.key);
        auto found = seen.find(key);
        if (found == seen.end())
            seen[key] = site.english;
        else
            EXPECT_EQ(Narrow(found->second), Narrow(site.english)) << where << " disagrees with another call site";
    }
    std::cout << "[ catalogue ] " << sites.size() << " literal call sites checked, " << others
              << " call sites with computed arguments left out\n";
}

}  // namespace
