/*
 * Reads a whole font file into memory and walks its big-endian tables to the name records, from
 * which it picks one family name. ReadWholeFile fills the buffer, and the Be16 and Be32 helpers
 * then read numbers from it by offset. Offsets come from the file itself, so each is compared with
 * the buffer's size before it is followed. A failed read or a missing name table gives an empty
 * string.
 */
#include "external/encoderproxy/FontName.h"

#include <vector>

#include "external/encoderproxy/Bytes.h"
#include "external/encoderproxy/Text.h"

namespace {

// Checks no bounds: the caller makes sure that four bytes exist at `at`. The :: inside is needed,
// since the bare name would find only this vector version.
uint32_t Be32(const std::vector<uint8_t>& d, size_t at)
{
    return ::Be32(d.data() + at);
}
uint16_t Be16(const std::vector<uint8_t>& d, size_t at)
{
    return ::Be16(d.data() + at);
}

bool ReadWholeFile(const WCHAR* path, std::vector<uint8_t>* data)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    // The lower bound lets the caller read the first tag unchecked; the upper one, 64 MiB, keeps
    // the size within a DWORD.
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart > 12 && size.QuadPart < (64 << 20);
    if (ok) {
        data->resize(size_t(size.QuadPart));
        DWORD read = 0;
        ok = ReadFile(file, data->data(), DWORD(data->size()), &read, nullptr) && read == data->size();
    }
    CloseHandle(file);
    return ok;
}

}  // namespace

std::string FontFamilyName(const WCHAR* fontFile)
{
    std::vector<uint8_t> d;
    if (!ReadWholeFile(fontFile, &d))
        return std::string();
    size_t font = 0;
    if (Be32(d, 0) == 0x74746366) {  // "ttcf": a collection; its first font
        if (d.size() < 16)
            return std::string();
        font = Be32(d, 12);
    }
    if (font + 12 > d.size())
        return std::string();
    unsigned tables = Be16(d, font + 4);
    size_t nameTable = 0, nameLength = 0;
    for (unsigned i = 0; i < tables; ++i) {
        // Table records are 16 bytes each after a 12-byte header: with font 0, record 2 starts at
        // 44.
        size_t rec = font + 12 + size_t(i) * 16;
        if (rec + 16 > d.size())
            return std::string();
        if (Be32(d, rec) == 0x6E616D65) {  // "name"
            nameTable = Be32(d, rec + 8);
            nameLength = Be32(d, rec + 12);
        }
    }
    // Zero means no such table was listed; the 6 bytes cover the count and strings offset read
    // next.
    if (!nameTable || nameTable + 6 > d.size() || nameTable + nameLength > d.size())
        return std::string();
    unsigned count = Be16(d, nameTable + 2);
    size_t strings = nameTable + Be16(d, nameTable + 4);
    std::string mac;
    for (unsigned i = 0; i < count; ++i) {
        size_t rec = nameTable + 6 + size_t(i) * 12;
        if (rec + 12 > d.size())
            break;
        unsigned platform = Be16(d, rec), language = Be16(d, rec + 4), nameId = Be16(d, rec + 6);
        size_t length = Be16(d, rec + 8), offset = strings + Be16(d, rec + 10);
        if (nameId != 1 || offset + length > d.size())
            continue;
        if (platform == 3 && (language == 0x409 || language == 0x804 || language == 0x404)) {
            // One element more than the text needs, left zero to end the string: 10 bytes give 5
            // units in 6 elements.
            std::vector<WCHAR> wide(length / 2 + 1, 0);
            for (size_t k = 0; k < length / 2; ++k)
                wide[k] = WCHAR(Be16(d, offset + 2 * k));
            std::string name = WideToUtf8(wide.data());
            // Language 0x409 wins at once; otherwise the first name found stays, so an earlier
            // platform 1 name outranks a later 0x804 one.
            if (language == 0x409 || mac.empty())
                mac = name;
            if (language == 0x409)
                return name;
        } else if (platform == 1 && mac.empty()) {
            mac.assign(reinterpret_cast<const char*>(&d[offset]), length);
        }
    }
    return mac;
}
