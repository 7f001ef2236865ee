#include "editor/FontFileNames.h"

#include <cstring>

namespace {

// Font files are big-endian; joining single bytes works for any host order and alignment.
unsigned Be16(const unsigned char* p)
{
    return static_cast<unsigned>(p[0]) << 8 | p[1];
}

unsigned long Be32(const unsigned char* p)
{
    return static_cast<unsigned long>(p[0]) << 24 | static_cast<unsigned long>(p[1]) << 16 |
           static_cast<unsigned long>(p[2]) << 8 | p[3];
}

// Whether `count` bytes from `offset` lie inside a buffer of `size` bytes.
bool Inside(size_t size, size_t offset, size_t count)
{
    // Subtracting after the first test avoids offset + count, which could wrap around and pass.
    return offset <= size && count <= size - offset;
}

int SlotOfNameId(unsigned nameId)
{
    switch (nameId) {
    case 0: return FONT_NAME_COPYRIGHT;
    case 1: return FONT_NAME_FAMILY;
    case 7: return FONT_NAME_TRADEMARK;
    default: return -1;
    }
}

// Every mapping and handle goes on every path out.
struct MappedFile {
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE mapping = nullptr;
    const unsigned char* view = nullptr;
    size_t size = 0;

    explicit MappedFile(LPCWSTR path)
    {
        // Share mode 0 makes the open fail while another handle to the file is in use.
        file = ::CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return;
        LARGE_INTEGER length = {};
        // An empty file cannot be mapped, and anything above 0x7FFFFFFF bytes is refused.
        if (!::GetFileSizeEx(file, &length) || length.QuadPart <= 0 || length.QuadPart > 0x7FFFFFFF)
            return;
        mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping == nullptr)
            return;
        view = static_cast<const unsigned char*>(::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
        if (view != nullptr)
            size = static_cast<size_t>(length.QuadPart);
    }
    ~MappedFile()
    {
        if (view != nullptr)
            ::UnmapViewOfFile(view);
        if (mapping != nullptr)
            ::CloseHandle(mapping);
        if (file != INVALID_HANDLE_VALUE)
            ::CloseHandle(file);
    }
    // A copy would close the same handles twice.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
};

}  // namespace

int ParseFontFileNames(const unsigned char* data, size_t size, char (*names)[FONT_NAME_SLOT_CHARS])
{
    for (int i = 0; i < FONT_NAME_SLOTS; ++i)
        memset(names[i], 0, FONT_NAME_SLOT_CHARS);
    if (data == nullptr || !Inside(size, 0, 12))
        return 0;
    // Accepts only the 0x00010000 signature, so collections ("ttcf") and CFF fonts ("OTTO") yield
    // no names.
    if (Be32(data) != 0x00010000UL)
        return 0;

    const unsigned tables = Be16(data + 4);
    size_t nameTable = 0;
    bool found = false;
    for (unsigned i = 0; i < tables; ++i) {
        // Directory records of 16 bytes follow a 12-byte header: record 2 starts at 44.
        const size_t record = 12 + static_cast<size_t>(i) * 16;
        if (!Inside(size, record, 16) || data[record] == 0)
            break;
        if (memcmp(data + record, "name", 4) == 0) {
            nameTable = Be32(data + record + 8);
            found = true;
            break;
        }
    }
    if (!found || !Inside(size, nameTable, 6))
        return 0;

    int result = 0;
    const unsigned count = Be16(data + nameTable + 2);
    const size_t strings = nameTable + Be16(data + nameTable + 4);
    for (unsigned i = 0; i < count; ++i) {
        const size_t record = nameTable + 6 + static_cast<size_t>(i) * 12;
        if (!Inside(size, record, 12))
            break;
        const int slot = SlotOfNameId(Be16(data + record + 6));
        // The first non-empty string wins. One starting with a zero byte, as Latin text in
        // UTF-16BE does, takes nothing and leaves the slot open for a later record.
        if (slot < 0 || names[slot][0] != 0)
            continue;
        // The naming table's strings are packed without terminators: the
        // record's length ends the string as much as a zero byte does.
        const size_t length = Be16(data + record + 8);
        const size_t start = strings + Be16(data + record + 10);
        size_t taken = 0;
        while (taken < length && taken < FONT_NAME_SLOT_CHARS - 1 && Inside(size, start + taken, 1) &&
               data[start + taken] != 0)
            ++taken;
        if (taken == 0)
            continue;
        memcpy(names[slot], data + start, taken);
        if (slot == FONT_NAME_FAMILY)
            result = 1;
    }
    // The face slot is a copy of the family name, and stays empty without one.
    memcpy(names[FONT_NAME_FACE], names[FONT_NAME_FAMILY], FONT_NAME_SLOT_CHARS);
    return result;
}

int ReadFontFileNames(LPCWSTR path, wchar_t (*names)[FONT_NAME_SLOT_CHARS])
{
    for (int i = 0; i < FONT_NAME_SLOTS; ++i)
        memset(names[i], 0, sizeof names[i]);
    char raw[FONT_NAME_SLOTS][FONT_NAME_SLOT_CHARS];
    int result = 0;
    {
        // The inner block unmaps and closes the file before the conversion starts.
        MappedFile file(path != nullptr ? path : L"");
        if (file.view == nullptr)
            return 0;
        result = ParseFontFileNames(file.view, file.size, raw);
    }
    for (int i = 0; i < FONT_NAME_SLOTS; ++i) {
        if (raw[i][0] != 0)
            ::MultiByteToWideChar(CP_ACP, 0, raw[i], -1, names[i], FONT_NAME_SLOT_CHARS - 1);
        names[i][FONT_NAME_SLOT_CHARS - 1] = 0;
    }
    return result;
}
