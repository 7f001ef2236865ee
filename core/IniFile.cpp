#include "core/IniFile.h"

#include <map>
#include <string>
#include <vector>

namespace {

// Settings and language files are small; anything larger is not one of ours.
const LONGLONG kMaxIniBytes = 16 * 1024 * 1024;

volatile LONG g_readCount = 0;

bool ReadBytes(const CString& path, std::string& bytes)
{
    InterlockedIncrement(&g_readCount);
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= kMaxIniBytes;
    if (ok) {
        bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
        DWORD read = 0;
        ok = bytes.empty() || ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, NULL);
        bytes.resize(ok ? read : 0);
    }
    CloseHandle(file);
    return ok;
}

std::wstring Widen(const std::string& bytes, size_t skip, UINT codePage, DWORD flags, bool* valid)
{
    const char* data = bytes.data() + skip;
    const int count = static_cast<int>(bytes.size() - skip);
    if (count == 0)
        return std::wstring();
    const int chars = MultiByteToWideChar(codePage, flags, data, count, NULL, 0);
    if (chars <= 0) {
        if (valid != nullptr)
            *valid = false;
        return std::wstring();
    }
    std::wstring text(static_cast<size_t>(chars), L'\0');
    MultiByteToWideChar(codePage, flags, data, count, &text[0], chars);
    return text;
}

std::wstring Decode(const std::string& bytes)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        const bool swap = b[0] == 0xFE;
        std::wstring text;
        text.reserve((n - 2) / 2);
        for (size_t i = 2; i + 1 < n; i += 2)
            text += static_cast<wchar_t>(swap ? (b[i] << 8 | b[i + 1]) : (b[i + 1] << 8 | b[i]));
        return text;
    }
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return Widen(bytes, 3, CP_UTF8, 0, nullptr);
    bool utf8 = true;
    std::wstring text = Widen(bytes, 0, CP_UTF8, MB_ERR_INVALID_CHARS, &utf8);
    return utf8 ? text : Widen(bytes, 0, CP_ACP, 0, nullptr);
}

std::wstring Trim(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return std::wstring();
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

bool SameName(const std::wstring& a, const wchar_t* b)
{
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), static_cast<int>(a.size()), b, -1) ==
           CSTR_EQUAL;
}

struct Entry {
    std::wstring key;
    std::wstring value;
    bool bare;  // a line without "=": it holds the name but gives no value
};

struct Section {
    std::wstring name;
    std::vector<Entry> entries;
};

// The lines as the profile functions take them: a header is "[" up to the
// last "]" on its line (an unclosed one is no header); every other line that
// is not blank is a key, ";" and "#" lines too, and one without "=" is a key
// without a value. Lines before the first header form a section without a
// name.
std::vector<Section> Parse(const std::wstring& text)
{
    std::vector<Section> sections(1);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of(L"\r\n", at);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring line = Trim(text.substr(at, end - at));
        at = end + 1;
        if (line.empty())
            continue;
        const size_t close = line[0] == L'[' ? line.rfind(L']') : std::wstring::npos;
        if (close != std::wstring::npos) {
            sections.push_back(Section{Trim(line.substr(1, close - 1)), {}});
            continue;
        }
        const size_t equals = line.find(L'=');
        if (equals == std::wstring::npos) {
            sections.back().entries.push_back(Entry{line, std::wstring(), true});
            continue;
        }
        std::wstring value = Trim(line.substr(equals + 1));
        if (value.size() >= 2 && (value[0] == L'"' || value[0] == L'\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        sections.back().entries.push_back(Entry{Trim(line.substr(0, equals)), value, false});
    }
    return sections;
}

struct CachedFile {
    bool read = false;
    std::string bytes;
    std::vector<Section> sections;
};

SRWLOCK g_cacheLock = SRWLOCK_INIT;

std::map<std::wstring, CachedFile>& Cache()
{
    static std::map<std::wstring, CachedFile> cache;
    return cache;
}

thread_local IniReadScope* t_readScope = nullptr;

}  // namespace

LONG IniFileReadCount()
{
    return InterlockedCompareExchange(&g_readCount, 0, 0);
}

IniReadScope::IniReadScope() : m_active(t_readScope == nullptr)
{
    if (m_active)
        t_readScope = this;
}

IniReadScope::~IniReadScope()
{
    if (m_active)
        t_readScope = nullptr;
}

const std::string* IniReadScope::Bytes(const CString& path)
{
    auto& file = m_files[std::wstring(path)];
    if (!file.first) {
        file.first = true;
        if (!ReadBytes(path, file.second))
            return nullptr;
    }
    return &file.second;
}

BOOL ReadIniValue(const CString& path, const wchar_t* section, const wchar_t* key, CString& value)
{
    if (section == nullptr || key == nullptr)
        return FALSE;
    std::string ownBytes;
    const std::string* read = nullptr;
    if (t_readScope != nullptr)
        read = t_readScope->Bytes(path);
    else if (ReadBytes(path, ownBytes))
        read = &ownBytes;
    if (read == nullptr)
        return FALSE;
    const std::string& bytes = *read;
    AcquireSRWLockExclusive(&g_cacheLock);
    // Parsed again only when the bytes changed (a time stamp could miss a
    // rewrite within its resolution).
    if (Cache().size() > 16)
        Cache().clear();
    CachedFile& file = Cache()[std::wstring(path)];
    if (!file.read || file.bytes != bytes) {
        file.read = true;
        file.bytes = bytes;
        file.sections = Parse(Decode(bytes));
    }
    // Only the first section and the first key of a name count, even when
    // that key has no value.
    BOOL found = FALSE;
    for (const Section& s : file.sections) {
        if (!SameName(s.name, section))
            continue;
        for (const Entry& entry : s.entries) {
            if (SameName(entry.key, key)) {
                if (!entry.bare) {
                    value = entry.value.c_str();
                    found = TRUE;
                }
                break;
            }
        }
        break;
    }
    ReleaseSRWLockExclusive(&g_cacheLock);
    return found;
}

void MakeIniFileUtf16(const CString& path)
{
    std::string bytes;
    if (!ReadBytes(path, bytes))
        return;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
        return;
    const std::wstring text = Decode(bytes);
    // Written beside it and then put in its place: a failed write leaves the
    // file as it was.
    const CString temporary = path + L".new";
    HANDLE file = CreateFileW(temporary, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return;
    static const BYTE mark[2] = {0xFF, 0xFE};
    const DWORD textBytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    DWORD written = 0;
    bool ok = WriteFile(file, mark, sizeof mark, &written, NULL) && written == sizeof mark;
    if (ok && textBytes > 0)
        ok = WriteFile(file, text.data(), textBytes, &written, NULL) && written == textBytes;
    ok = CloseHandle(file) && ok;
    if (!ok || !MoveFileExW(temporary, path, MOVEFILE_REPLACE_EXISTING))
        DeleteFileW(temporary);
}
