// Text for the whole program: CString (UTF-16), CStringA (ANSI code page) and
// FormatWideV, the one door to the C runtime's wide formatter.
//
// CString keeps its characters in a std::wstring, so a copy never shares a
// buffer with its source: a copy may travel to another thread while the
// original goes on changing.
//
// Formatting follows the Windows printf rule (%s is a wide string in a wide
// format, %S and %hs narrow, %I64d accepted). mingw's own swprintf family uses
// the C99 rule instead, so nothing in the program may call it; everything goes
// through FormatWideV. Never pass a CString object through "..." (it is not the
// pointer the format expects; the build rejects it): pass (LPCWSTR)s.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstring>
#include <string>

// Thrown (as CInvalidArgException) by coll.cpp; declared here so that string
// accessors can reject a bad index without including the collection header.
[[noreturn]] void AfxThrowInvalidArgException();

// Formats into buffer[0 .. capacity - 1] and always terminates it. Returns the
// number of characters written; output that does not fit is cut at capacity - 1.
int FormatWideV(wchar_t* buffer, size_t capacity, const wchar_t* format, va_list args);

class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    // NULL gives an empty string, and so does LPSTR_TEXTCALLBACK (-1), which
    // is no text at all; a resource id (MAKEINTRESOURCE) loads that string.
    CString(const wchar_t* text);
    CString(const char* text);                 // from the ANSI code page; NULL gives empty
    CString(const wchar_t* text, int length);  // the first `length` characters
    explicit CString(wchar_t ch, int count = 1);

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const wchar_t* text);
    CString& operator=(wchar_t ch);

    CString& operator+=(const CString& text)
    {
        m_text += text.m_text;
        return *this;
    }
    CString& operator+=(const wchar_t* text);
    CString& operator+=(wchar_t ch)
    {
        m_text += ch;
        return *this;
    }

    // Access
    int GetLength() const { return static_cast<int>(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    wchar_t GetAt(int index) const;     // a bad index throws
    void SetAt(int index, wchar_t ch);  // a bad index throws
    wchar_t operator[](int index) const { return GetAt(index); }
    operator const wchar_t*() const { return m_text.c_str(); }

    // Comparison: ordinal; CompareNoCase folds case over all of Unicode.
    int Compare(const wchar_t* text) const;
    int CompareNoCase(const wchar_t* text) const;

    // Extraction: counts clamp to what is there, negative values count as 0.
    CString Left(int count) const;
    CString Mid(int start) const;
    CString Mid(int start, int count) const;
    CString Right(int count) const;

    // Search: -1 when not found or when start is past the end.
    int Find(wchar_t ch, int start = 0) const;
    int Find(const wchar_t* text, int start = 0) const;
    int ReverseFind(wchar_t ch) const;

    // Changes
    int Replace(wchar_t oldCh, wchar_t newCh);
    int Replace(const wchar_t* oldText, const wchar_t* newText);  // empty oldText: no change, 0
    int Remove(wchar_t ch);
    int Insert(int index, wchar_t ch);  // past the end appends; returns the new length
    int Insert(int index, const wchar_t* text);
    CString& MakeLower();
    CString& MakeUpper();

    // Trimming: white space (iswspace), one character, or any of a set.
    CString& Trim();
    CString& Trim(wchar_t ch);
    CString& Trim(const wchar_t* set);
    CString& TrimLeft();
    CString& TrimLeft(wchar_t ch);
    CString& TrimLeft(const wchar_t* set);
    CString& TrimRight();
    CString& TrimRight(wchar_t ch);
    CString& TrimRight(const wchar_t* set);

    // Formatting (Windows printf rule, no length limit).
    void Format(const wchar_t* format, ...);
    void FormatV(const wchar_t* format, va_list args);

    // Reads the executable's string table; a missing id gives FALSE and "".
    BOOL LoadString(UINT id);

    // A writable buffer of at least minLength characters (plus a terminator),
    // holding the current text. ReleaseBuffer(-1) takes the length up to the
    // first NUL; a larger value is clamped to the buffer.
    wchar_t* GetBuffer(int minLength = 0);
    void ReleaseBuffer(int length = -1);

private:
    std::wstring m_text;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const wchar_t* b);
CString operator+(const wchar_t* a, const CString& b);
CString operator+(const CString& a, wchar_t b);
CString operator+(wchar_t a, const CString& b);

inline bool operator==(const CString& a, const CString& b)
{
    return a.Compare(b) == 0;
}
inline bool operator==(const CString& a, const wchar_t* b)
{
    return a.Compare(b) == 0;
}
inline bool operator==(const wchar_t* a, const CString& b)
{
    return b.Compare(a) == 0;
}
inline bool operator!=(const CString& a, const CString& b)
{
    return a.Compare(b) != 0;
}
inline bool operator!=(const CString& a, const wchar_t* b)
{
    return a.Compare(b) != 0;
}
inline bool operator!=(const wchar_t* a, const CString& b)
{
    return b.Compare(a) != 0;
}
inline bool operator<(const CString& a, const CString& b)
{
    return a.Compare(b) < 0;
}
inline bool operator<(const CString& a, const wchar_t* b)
{
    return a.Compare(b) < 0;
}
inline bool operator<(const wchar_t* a, const CString& b)
{
    return b.Compare(a) > 0;
}
inline bool operator>(const CString& a, const CString& b)
{
    return a.Compare(b) > 0;
}
inline bool operator<=(const CString& a, const CString& b)
{
    return a.Compare(b) <= 0;
}
inline bool operator>=(const CString& a, const CString& b)
{
    return a.Compare(b) >= 0;
}

// 8-bit text in the ANSI code page, for file names and paths handed to ANSI
// interfaces.
class CStringA {
public:
    CStringA() = default;
    CStringA(const char* text);  // NULL gives empty
    CStringA(const char* text, int length);
    CStringA(const CString& text);  // converted to the ANSI code page
    CStringA(const wchar_t* text);

    CStringA& operator=(const char* text);
    CStringA& operator=(const CString& text) { return *this = CStringA(text); }

    int GetLength() const { return static_cast<int>(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    operator const char*() const { return m_text.c_str(); }

    char* GetBuffer(int minLength = 0);
    void ReleaseBuffer(int length = -1);

private:
    std::string m_text;
};

inline bool operator==(const CStringA& a, const char* b)
{
    return std::strcmp(a, b ? b : "") == 0;
}
inline bool operator!=(const CStringA& a, const char* b)
{
    return !(a == b);
}
