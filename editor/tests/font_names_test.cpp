// The font-name reader on font files made here, byte by byte, and on every
// font file of the test prefix. Every parse runs on bytes that end right at
// an inaccessible page, so a read past the file's end would fault.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/FontFileNames.h"

namespace {

// One entry of the naming table that FontFile writes. The bytes are stored exactly as given, so a
// test picks the encoding itself: plain characters for a single-byte record, Utf16Be output for a
// Windows one.
struct NameRecord {
    unsigned platform, encoding, language, nameId;
    std::string bytes;
    // Only the written offset moves; the string itself stays where it was. A shift of 4000 on a
    // string that follows the six bytes of "Rights" writes offset 4006, far beyond the end of the
    // file.
    long offsetShift = 0;  // added to the string's offset (a damaged record)
};

// Font files are big-endian, so the high byte goes first: 0x409 becomes 04 09. Bits above the low
// sixteen are dropped.
void Put16(std::string& out, unsigned v)
{
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}

void Put32(std::string& out, unsigned long v)
{
    Put16(out, (v >> 16) & 0xFFFF);
    Put16(out, v & 0xFFFF);
}

// Takes ASCII only: each character becomes a zero byte followed by itself, which is its big-endian
// UTF-16 form.
std::string Utf16Be(const char* ascii)
{
    std::string s;
    for (const char* p = ascii; *p; ++p) {
        s += '\0';
        s += *p;
    }
    return s;
}

// An offset table with a "head" record and a "name" record, then the naming
// table; `nameOffsetShift` moves the name record's offset.
std::string FontFile(const std::vector<NameRecord>& records, const char* version = "\x00\x01\x00\x00",
                     long nameOffsetShift = 0)
{
    std::string names;
    Put16(names, 0);
    Put16(names, static_cast<unsigned>(records.size()));
    // The strings start after the 6-byte table header and 12 bytes for each record, so two records
    // give 30.
    const unsigned stringOffset = 6 + 12 * static_cast<unsigned>(records.size());
    Put16(names, stringOffset);
    std::string strings;
    for (const NameRecord& r : records) {
        Put16(names, r.platform);
        Put16(names, r.encoding);
        Put16(names, r.language);
        Put16(names, r.nameId);
        Put16(names, static_cast<unsigned>(r.bytes.size()));
        // Offsets count from the start of the string area. The size of `strings` is read before
        // this record's bytes are appended, so it is the position where they will begin.
        Put16(names, static_cast<unsigned>(static_cast<long>(strings.size()) + r.offsetShift));
        strings += r.bytes;
    }
    names += strings;

    // The length is explicit because the default version starts with a zero byte, where a plain
    // C-string constructor would stop. A caller's version must therefore supply four bytes.
    std::string file(version, 4);
    Put16(file, 2);
    // The search fields that follow from two tables: 32 is two 16-byte records, 1 is the base-2
    // logarithm of two, and 0 is what remains beyond those 32 bytes.
    Put16(file, 32);
    Put16(file, 1);
    Put16(file, 0);
    // 12 bytes of offset table, two 16-byte records and the 8-byte "head" table put the naming
    // table at 52. The layout appended below must keep to this sum.
    const unsigned long nameOffset = 12 + 2 * 16 + 8;
    file += "head";
    Put32(file, 0);
    Put32(file, 12 + 2 * 16);
    Put32(file, 8);
    file += "name";
    Put32(file, 0);
    Put32(file, static_cast<unsigned long>(static_cast<long>(nameOffset) + nameOffsetShift));
    Put32(file, static_cast<unsigned long>(names.size()));
    file += std::string(8, '\0');  // the "head" table
    file += names;
    return file;
}

// The bytes copied to the end of a committed page that a no-access page follows.
class FencedBytes {
public:
    // Rounds the size up to whole pages and adds one for the fence. For 100 bytes that is two
    // pages, with the data starting at 3996 and its last byte at 4095. Empty input gets the fence
    // page alone, so reading even one byte faults. Only reads past the end are caught this way;
    // bytes just before the data are readable.
    explicit FencedBytes(const std::string& bytes)
    {
        const SIZE_T page = 4096;
        const SIZE_T pages = (bytes.size() + page - 1) / page + 1;
        m_base = static_cast<unsigned char*>(
            ::VirtualAlloc(nullptr, pages * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        ::VirtualProtect(m_base + (pages - 1) * page, page, PAGE_NOACCESS, &old);
        m_data = m_base + (pages - 1) * page - bytes.size();
        memcpy(m_data, bytes.data(), bytes.size());
        m_size = bytes.size();
    }
    // MEM_RELEASE requires a size of 0 and the base address of the reservation, which is why
    // m_base is kept apart from m_data.
    ~FencedBytes() { ::VirtualFree(m_base, 0, MEM_RELEASE); }
    const unsigned char* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    unsigned char* m_base = nullptr;
    unsigned char* m_data = nullptr;
    size_t m_size = 0;
};

struct Parsed {
    int result;
    std::string names[FONT_NAME_SLOTS];
};

// Copies the names into strings, so the result outlives the fenced memory, which is freed on
// return. `raw` starts uninitialised: the parser has to fill every slot even when it returns 0, or
// the comparisons would see leftover stack bytes.
Parsed Parse(const std::string& bytes)
{
    FencedBytes fenced(bytes);
    char raw[FONT_NAME_SLOTS][FONT_NAME_SLOT_CHARS];
    Parsed parsed;
    parsed.result = ParseFontFileNames(fenced.data(), fenced.size(), raw);
    for (int i = 0; i < FONT_NAME_SLOTS; ++i)
        parsed.names[i] = std::string(raw[i], strnlen(raw[i], FONT_NAME_SLOT_CHARS));
    return parsed;
}

// Replaces a file left by an earlier run and closes the handle before returning, since the file is
// opened with no sharing and a reader could not open it otherwise.
std::wstring TempFile(const wchar_t* name, const std::string& bytes)
{
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    std::wstring path = std::wstring(folder) + name;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
    return path;
}

}  // namespace

TEST(FontNames, SingleByteRecordsAreTakenAndTheFirstFamilyWins)
{
    struct Case {
        const char* name;
        std::string file;
        int result;
        // Expected in both the face slot and the family slot.
        const char* face;
        const char* copyright;
        const char* trademark;
    };
    const Case cases[] = {
        {"a Macintosh family name", FontFile({{1, 0, 0, 1, "SimHei"}, {1, 0, 0, 4, "SimHei Regular"}}), 1, "SimHei", "",
         ""},
        {"Windows-only names in UTF-16",
         FontFile({{3, 1, 0x409, 0, Utf16Be("(c) Someone")}, {3, 1, 0x409, 1, Utf16Be("Plain Sans")}}), 0, "", "", ""},
        {"two family records keep the first",
         FontFile({{1, 0, 0, 0, "(c) One"}, {1, 0, 0, 1, "First"}, {1, 0, 0, 1, "Second"}, {1, 0, 0, 7, "TM"}}), 1,
         "First", "(c) One", "TM"},
        {"a CFF font (OTTO)", FontFile({{1, 0, 0, 1, "Outline"}}, "OTTO"), 0, "", "", ""},
        {"not a font", std::string("This is a text file, not a font at all."), 0, "", "", ""},
        {"a string running past the end of the file", FontFile({{1, 0, 0, 0, "Rights"}, {1, 0, 0, 1, "Cut", 4000}}), 0,
         "", "Rights", ""},
        {"a naming table past the end of the file", FontFile({{1, 0, 0, 1, "Lost"}}, "\x00\x01\x00\x00", 100000), 0, "",
         "", ""},
        {"a file that ends inside the table records", FontFile({{1, 0, 0, 1, "Short"}}).substr(0, 30), 0, "", "", ""},
        {"a file that ends inside the name records", FontFile({{1, 0, 0, 1, "Short"}}).substr(0, 50), 0, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed parsed = Parse(c.file);
        EXPECT_EQ(parsed.result, c.result);
        EXPECT_EQ(parsed.names[FONT_NAME_FACE], c.face);
        EXPECT_EQ(parsed.names[FONT_NAME_FAMILY], c.face);
        EXPECT_EQ(parsed.names[FONT_NAME_COPYRIGHT], c.copyright);
        EXPECT_EQ(parsed.names[FONT_NAME_TRADEMARK], c.trademark);
    }
}

TEST(FontNames, AFileIsReadThroughItsMappingAndLeftAsItWas)
{
    const std::string bytes = FontFile({{1, 0, 0, 1, "SimHei"}});
    const std::wstring path = TempFile(L"editor_font_names.ttf", bytes);
    wchar_t names[FONT_NAME_SLOTS][FONT_NAME_SLOT_CHARS];
    EXPECT_EQ(ReadFontFileNames(path.c_str(), names), 1);
    EXPECT_STREQ(names[FONT_NAME_FACE], L"SimHei");
    EXPECT_STREQ(names[FONT_NAME_FAMILY], L"SimHei");
    // The handles are closed: the file can be deleted at once.
    EXPECT_TRUE(::DeleteFileW(path.c_str()));

    // `names` still holds "SimHei" from the first call, so the empty face checked next shows that
    // a failed read clears it.
    EXPECT_EQ(ReadFontFileNames(path.c_str(), names), 0) << "a missing file";
    EXPECT_STREQ(names[FONT_NAME_FACE], L"");
    EXPECT_EQ(::GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing was made";
    const std::wstring empty = TempFile(L"editor_font_empty.ttf", std::string());
    EXPECT_EQ(ReadFontFileNames(empty.c_str(), names), 0) << "an empty file cannot be mapped";
    ::DeleteFileW(empty.c_str());
}

TEST(FontNames, EveryFontOfThePrefixGivesTheSameNamesFromTheFileAsFromFencedBytes)
{
    wchar_t windows[MAX_PATH];
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring fonts = std::wstring(windows) + L"\\Fonts\\";
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((fonts + L"*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    int files = 0;
    int named = 0;
    do {
        // In a do-while loop `continue` goes to the condition, so FindNextFileW still advances
        // past skipped entries, "." and ".." among them.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const std::wstring path = fonts + found.cFileName;
        // Narrows each character just for the failure message; the file is opened through the wide
        // path.
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        std::string bytes(::GetFileSize(file, nullptr), '\0');
        DWORD read = 0;
        if (!bytes.empty())
            ::ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr);
        ::CloseHandle(file);
        ++files;
        const Parsed parsed = Parse(bytes);
        wchar_t names[FONT_NAME_SLOTS][FONT_NAME_SLOT_CHARS];
        const int result = ReadFontFileNames(path.c_str(), names);
        EXPECT_EQ(result, parsed.result);
        EXPECT_EQ(parsed.names[FONT_NAME_FACE], parsed.names[FONT_NAME_FAMILY]);
        // Ties the two outputs together: 1 is returned exactly when a family name was found.
        EXPECT_EQ(result == 1, !parsed.names[FONT_NAME_FAMILY].empty());
        // wcsnlen returns the limit itself when it meets no terminator, so a smaller value proves
        // that the slot is terminated.
        for (const auto& slot : names)
            EXPECT_LT(wcsnlen(slot, FONT_NAME_SLOT_CHARS), static_cast<size_t>(FONT_NAME_SLOT_CHARS));
        named += result;
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    // Without these two counts the test would pass having compared nothing, or having seen only
    // fonts that yield no name.
    EXPECT_GT(files, 0) << "the prefix has no font files";
    EXPECT_GT(named, 0) << "no font of the prefix has a single-byte family name";
}
