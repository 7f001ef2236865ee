// Bytes that end exactly where an inaccessible page begins: a read past the
// end faults instead of passing silently. Header only, so test programs that
// do not link the support library can use it too.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

class GuardedBytes {
public:
    explicit GuardedBytes(const std::vector<BYTE>& bytes) : GuardedBytes(bytes.data(), bytes.size()) {}
    GuardedBytes(const void* bytes, size_t count)
    {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        const size_t page = info.dwPageSize;
        const size_t pages = (count + page - 1) / page + 1;
        m_base = static_cast<BYTE*>(VirtualAlloc(nullptr, pages * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        BYTE* guard = m_base + (pages - 1) * page;
        DWORD old = 0;
        VirtualProtect(guard, page, PAGE_NOACCESS, &old);
        data = guard - count;
        if (count)
            memcpy(data, bytes, count);
        size = static_cast<UINT>(count);
    }
    ~GuardedBytes() { VirtualFree(m_base, 0, MEM_RELEASE); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    BYTE* data;
    UINT size;

private:
    BYTE* m_base;
};

// A wide text whose terminator is the last character before the guard page.
class GuardedText {
public:
    explicit GuardedText(const std::wstring& text) : m_bytes(text.c_str(), (text.size() + 1) * sizeof(wchar_t)) {}
    const wchar_t* c_str() const { return reinterpret_cast<const wchar_t*>(m_bytes.data); }

private:
    GuardedBytes m_bytes;
};

}  // namespace testsupport
