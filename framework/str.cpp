/*
 * Implements the wide and narrow string classes on top of std::wstring and std::string. Assignment
 * from a wide pointer first sorts it into text, resource id or marker; two static converters carry
 * text between UTF-16 and the ANSI code page, and formatting ends in FormatWideV. Lengths and
 * indexes are int at the interface and size_t inside, so methods check or clamp a value before
 * casting it. After GetBuffer the string has the buffer's length until ReleaseBuffer sets the real
 * one.
 */
#include "framework/str.h"

#include <cstdio>
#include <cwctype>

// ---------------------------------------------------------------------------
// Formatting

// The Windows CRT's _vsnwprintf keeps the Windows rule for %s/%S; mingw's
// unprefixed wide printf family does not (libstdc++ forces its C99 stdio). When
// the text does not fit, _vsnwprintf returns -1 and leaves no terminator, so
// we write one ourselves.
int FormatWideV(wchar_t* buffer, size_t capacity, const wchar_t* format, va_list args)
{
    // There is no room even for a terminator here, so nothing is written and the 0 does not mean
    // that the buffer holds an empty string.
    if (buffer == nullptr || capacity == 0)
        return 0;
    if (format == nullptr) {
        buffer[0] = L'\0';
        return 0;
    }
    // One slot is kept back for the terminator: with capacity 512 the formatter may write 511
    // characters, and index 511 stays free for the NUL.
    const size_t room = capacity - 1;
    const int written = _vsnwprintf(buffer, room, format, args);
    // A negative result and an exact fill end the same way, so a caller that gets capacity - 1
    // back cannot tell complete text from cut text. FormatV treats that value as "perhaps cut".
    if (written < 0 || static_cast<size_t>(written) >= room) {
        buffer[room] = L'\0';
        return static_cast<int>(room);
    }
    buffer[written] = L'\0';
    return written;
}

// Length of the formatted text, for results too long for the first try. It
// shares FormatWideV's rule (same CRT, same formatter).
static int MeasureWideV(const wchar_t* format, va_list args)
{
    // The count leaves out the terminator, and the call uses up args, so the caller passes a copy.
    return _vscwprintf(format, args);
}

void CString::Format(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(const wchar_t* format, va_list args)
{
    if (format == nullptr) {
        m_text.clear();
        return;
    }
    // Most results are short: one pass into a stack buffer. A result that
    // fills it is measured and formatted again at its exact length.
    wchar_t small[512];
    va_list first;
    // A va_list can be walked once, and up to three passes may be needed: the first try, the
    // measuring and the final formatting. The first two get copies; the last uses args itself.
    va_copy(first, args);
    const int written = FormatWideV(small, sizeof small / sizeof small[0], format, first);
    va_end(first);
    // Below 511 characters the text certainly fitted. A result of exactly 511 takes the longer
    // path as well, where it is measured and formatted again.
    if (written < static_cast<int>(sizeof small / sizeof small[0]) - 1) {
        m_text.assign(small, written);
        return;
    }
    va_list measure;
    va_copy(measure, args);
    const int length = MeasureWideV(format, measure);
    va_end(measure);
    if (length < 0) {
        // The formatter rejected the format; keep what fitted rather than nothing.
        m_text.assign(small, written);
        return;
    }
    m_text.resize(static_cast<size_t>(length));
    // The capacity includes the terminator, which falls on the string's own NUL at index length.
    // FormatWideV then sees room equal to length, takes its full-buffer branch and writes that
    // same NUL.
    FormatWideV(&m_text[0], static_cast<size_t>(length) + 1, format, args);
}

// ---------------------------------------------------------------------------
// Construction and assignment

static std::wstring WideFromAnsi(const char* text, int length)
{
    std::wstring out;
    if (text == nullptr || length == 0)
        return out;
    // The first call, with no output buffer, asks for the size and the second one fills it. For
    // "abc" with length -1 the size is 4, and the terminator is dropped again below to leave 3.
    const int needed = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    if (needed <= 0)
        return out;
    out.resize(static_cast<size_t>(needed));
    MultiByteToWideChar(CP_ACP, 0, text, length, &out[0], needed);
    if (length < 0 && !out.empty() && out.back() == L'\0')
        out.pop_back();  // length -1 counts the terminator
    return out;
}

static std::string AnsiFromWide(const wchar_t* text, int length)
{
    std::string out;
    if (text == nullptr || length == 0)
        return out;
    const int needed = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return out;
    out.resize(static_cast<size_t>(needed));
    WideCharToMultiByte(CP_ACP, 0, text, length, &out[0], needed, nullptr, nullptr);
    // A terminator was counted only for length -1. With an explicit length a trailing NUL belongs
    // to the text and stays.
    if (length < 0 && !out.empty() && out.back() == '\0')
        out.pop_back();
    return out;
}

// Pointers that are not text, and would fault if read: NULL, resource ids
// (below 0x10000) and the list and tooltip controls' text-callback marker
// (LPSTR_TEXTCALLBACKW, which is -1).
static const wchar_t* const kTextCallback = reinterpret_cast<const wchar_t*>(static_cast<INT_PTR>(-1));

// Looks at the pointer's value and never reads through it. NULL is caught by IS_INTRESOURCE, its
// value being below 0x10000.
static bool IsText(const wchar_t* text)
{
    return !IS_INTRESOURCE(text) && text != kTextCallback;
}

CString::CString(const wchar_t* text)
{
    *this = text;
}

CString::CString(const char* text) : m_text(WideFromAnsi(text, -1)) {}

CString::CString(const wchar_t* text, int length)
{
    // The pointer is taken as plain text, without the resource id test of the one-argument
    // constructor. NULs within the length are kept.
    if (text != nullptr && length > 0)
        m_text.assign(text, static_cast<size_t>(length));
}

CString::CString(wchar_t ch, int count)
{
    if (count > 0)
        m_text.assign(static_cast<size_t>(count), ch);
}

// The pointer's value picks the case: real text is copied, a small non-zero value is loaded from
// the string table, and NULL or the callback marker empties the string. MAKEINTRESOURCE(101), for
// example, becomes LoadString(101); if that id is missing the string ends up empty and no error is
// reported.
CString& CString::operator=(const wchar_t* text)
{
    if (IsText(text))
        m_text = text;  // std::wstring handles text pointing into itself
    else if (text != nullptr && text != kTextCallback)
        LoadString(static_cast<UINT>(reinterpret_cast<UINT_PTR>(text)));
    else
        m_text.clear();
    return *this;
}

CString& CString::operator=(wchar_t ch)
{
    m_text.assign(1, ch);
    return *this;
}

CString& CString::operator+=(const wchar_t* text)
{
    // Unlike assignment, this loads no resource: an id adds nothing, just as NULL does.
    if (IsText(text))
        m_text += text;
    return *this;
}

CString operator+(const CString& a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}
CString operator+(const CString& a, const wchar_t* b)
{
    CString r(a);
    r += b;
    return r;
}
CString operator+(const wchar_t* a, const CString& b)
{
    // The left operand goes through the pointer constructor, so a resource id is loaded here,
    // whereas the same id as a right operand would add nothing.
    CString r(a);
    r += b;
    return r;
}
CString operator+(const CString& a, wchar_t b)
{
    CString r(a);
    r += b;
    return r;
}
CString operator+(wchar_t a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

// ---------------------------------------------------------------------------
// Access and comparison

wchar_t CString::GetAt(int index) const
{
    // The index of the terminator, GetLength(), is rejected too. operator[] comes through here and
    // has the same limits.
    if (index < 0 || index >= GetLength())
        AfxThrowInvalidArgException();
    return m_text[static_cast<size_t>(index)];
}

void CString::SetAt(int index, wchar_t ch)
{
    if (index < 0 || index >= GetLength())
        AfxThrowInvalidArgException();
    m_text[static_cast<size_t>(index)] = ch;
}

int CString::Compare(const wchar_t* text) const
{
    // wcscmp stops at the first NUL, so characters behind an embedded NUL do not count. NULL
    // compares as an empty string.
    return std::wcscmp(m_text.c_str(), text != nullptr ? text : L"");
}

int CString::CompareNoCase(const wchar_t* text) const
{
    // CSTR_LESS_THAN, CSTR_EQUAL, CSTR_GREATER_THAN are 1, 2, 3.
    const int r = CompareStringOrdinal(m_text.c_str(), GetLength(), text != nullptr ? text : L"", -1, TRUE);
    // Subtracting CSTR_EQUAL turns 1, 2, 3 into -1, 0, 1. A result of 0 means that the call
    // failed, and the case-sensitive Compare decides instead.
    return r == 0 ? Compare(text) : r - CSTR_EQUAL;
}

// ---------------------------------------------------------------------------
// Extraction and search

static int Clamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

CString CString::Left(int count) const
{
    const int n = Clamp(count, 0, GetLength());
    return CString(m_text.c_str(), n);
}

CString CString::Mid(int start) const
{
    return Mid(start, GetLength());
}

CString CString::Mid(int start, int count) const
{
    // Clamping the start first keeps GetLength() - from at zero or above. In "hello", Mid(3, 10)
    // gives from 3 and n 2, so "lo"; Mid(9, 1) gives from 5 and n 0, so an empty string.
    const int from = Clamp(start, 0, GetLength());
    const int n = Clamp(count, 0, GetLength() - from);
    return CString(m_text.c_str() + from, n);
}

CString CString::Right(int count) const
{
    const int n = Clamp(count, 0, GetLength());
    return CString(m_text.c_str() + (GetLength() - n), n);
}

int CString::Find(wchar_t ch, int start) const
{
    if (start < 0)
        start = 0;
    if (start >= GetLength())
        return -1;
    const size_t at = m_text.find(ch, static_cast<size_t>(start));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const wchar_t* text, int start) const
{
    if (text == nullptr)
        return -1;
    if (start < 0)
        start = 0;
    // A start equal to the length is allowed, unlike in the character search, because an empty
    // text can still be found at the end.
    if (start > GetLength())
        return -1;
    const size_t at = m_text.find(text, static_cast<size_t>(start));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(wchar_t ch) const
{
    const size_t at = m_text.rfind(ch);
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

// ---------------------------------------------------------------------------
// Changes

int CString::Replace(wchar_t oldCh, wchar_t newCh)
{
    int count = 0;
    for (wchar_t& c : m_text) {
        if (c == oldCh) {
            c = newCh;
            ++count;
        }
    }
    return count;
}

int CString::Replace(const wchar_t* oldText, const wchar_t* newText)
{
    // An empty search text would match at every position without moving pos on, and the loop would
    // never end.
    if (oldText == nullptr || *oldText == L'\0')
        return 0;
    const std::wstring from(oldText);
    const std::wstring to(newText != nullptr ? newText : L"");
    std::wstring out;
    int count = 0;
    size_t pos = 0;
    for (;;) {
        const size_t hit = m_text.find(from, pos);
        if (hit == std::wstring::npos)
            break;
        out.append(m_text, pos, hit - pos);
        out += to;
        // The search goes on behind the hit in the old text, so inserted text is not searched
        // again. Replacing "aa" with "b" in "aaa" hits at 0, moves pos to 2, finds no more and
        // gives "ba" with a count of 1.
        pos = hit + from.size();
        ++count;
    }
    if (count > 0) {
        out.append(m_text, pos, std::wstring::npos);
        m_text.swap(out);
    }
    return count;
}

int CString::Remove(wchar_t ch)
{
    const size_t before = m_text.size();
    std::wstring out;
    out.reserve(before);
    for (wchar_t c : m_text)
        if (c != ch)
            out += c;
    m_text.swap(out);
    // The drop in size is the number removed: taking 'l' out of "hello" gives 5 - 3 = 2.
    return static_cast<int>(before - m_text.size());
}

int CString::Insert(int index, wchar_t ch)
{
    m_text.insert(static_cast<size_t>(Clamp(index, 0, GetLength())), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const wchar_t* text)
{
    if (text != nullptr) {
        const std::wstring copy(text);  // text may point into this string
        m_text.insert(static_cast<size_t>(Clamp(index, 0, GetLength())), copy);
    }
    return GetLength();
}

CString& CString::MakeLower()
{
    if (!m_text.empty())
        CharLowerBuffW(&m_text[0], static_cast<DWORD>(m_text.size()));
    return *this;
}

CString& CString::MakeUpper()
{
    if (!m_text.empty())
        CharUpperBuffW(&m_text[0], static_cast<DWORD>(m_text.size()));
    return *this;
}

// ---------------------------------------------------------------------------
// Trimming

namespace {
struct IsSpace {
    bool operator()(wchar_t c) const { return std::iswspace(c) != 0; }
};
struct IsChar {
    wchar_t ch;
    bool operator()(wchar_t c) const { return c == ch; }
};
struct InSet {
    const wchar_t* set;
    // wcschr also finds the set's own terminator, so without the NUL test an embedded NUL in the
    // string would be trimmed by any set. A null set matches nothing.
    bool operator()(wchar_t c) const { return set != nullptr && c != L'\0' && std::wcschr(set, c) != nullptr; }
};

template <class Pred>
void TrimLeftIf(std::wstring& s, Pred pred)
{
    size_t n = 0;
    while (n < s.size() && pred(s[n]))
        ++n;
    s.erase(0, n);
}

template <class Pred>
void TrimRightIf(std::wstring& s, Pred pred)
{
    // n is the length to keep. For "a  " it falls from 3 to 1; for an empty string the loop stops
    // before s[n - 1] is read.
    size_t n = s.size();
    while (n > 0 && pred(s[n - 1]))
        --n;
    s.erase(n);
}
}  // namespace

CString& CString::Trim()
{
    return TrimRight().TrimLeft();
}
CString& CString::Trim(wchar_t ch)
{
    return TrimRight(ch).TrimLeft(ch);
}
CString& CString::Trim(const wchar_t* set)
{
    return TrimRight(set).TrimLeft(set);
}
CString& CString::TrimLeft()
{
    TrimLeftIf(m_text, IsSpace{});
    return *this;
}
CString& CString::TrimLeft(wchar_t ch)
{
    TrimLeftIf(m_text, IsChar{ch});
    return *this;
}
CString& CString::TrimLeft(const wchar_t* set)
{
    TrimLeftIf(m_text, InSet{set});
    return *this;
}
CString& CString::TrimRight()
{
    TrimRightIf(m_text, IsSpace{});
    return *this;
}
CString& CString::TrimRight(wchar_t ch)
{
    TrimRightIf(m_text, IsChar{ch});
    return *this;
}
CString& CString::TrimRight(const wchar_t* set)
{
    TrimRightIf(m_text, InSet{set});
    return *this;
}

// ---------------------------------------------------------------------------
// Resources and buffers

BOOL CString::LoadString(UINT id)
{
    // With a zero buffer size LoadStringW hands out a read-only pointer into
    // the resource and its length, so any length works.
    const wchar_t* resource = nullptr;
    // A null module name means the executable, so string tables in DLLs are not searched.
    const int length = ::LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&resource), 0);
    if (length <= 0 || resource == nullptr) {
        m_text.clear();
        return FALSE;
    }
    // Strings in the resource are not NUL-terminated, so the returned length has to set the end.
    m_text.assign(resource, static_cast<size_t>(length));
    return TRUE;
}

wchar_t* CString::GetBuffer(int minLength)
{
    // The buffer grows but never shrinks here. Added characters are NULs, which lets
    // ReleaseBuffer(-1) find the end of shorter text.
    if (minLength > GetLength())
        m_text.resize(static_cast<size_t>(minLength));
    return &m_text[0];
}

void CString::ReleaseBuffer(int length)
{
    // If "abc" was written into an empty string's buffer of 10, -1 gives 3. A length of 20 gives
    // 10, since this call never lengthens the string.
    const size_t size = m_text.size();
    if (length < 0)
        m_text.resize(wcsnlen(m_text.c_str(), size));
    else
        m_text.resize(length < static_cast<int>(size) ? static_cast<size_t>(length) : size);
}

// ---------------------------------------------------------------------------
// CStringA

CStringA::CStringA(const char* text)
{
    if (text != nullptr)
        m_text = text;
}

CStringA::CStringA(const char* text, int length)
{
    if (text != nullptr && length > 0)
        m_text.assign(text, static_cast<size_t>(length));
}

// The explicit length carries embedded NULs across; the wide pointer constructor below stops at
// the first one.
CStringA::CStringA(const CString& text) : m_text(AnsiFromWide(text, text.GetLength())) {}

CStringA::CStringA(const wchar_t* text) : m_text(AnsiFromWide(text, -1)) {}

CStringA& CStringA::operator=(const char* text)
{
    if (text == nullptr)
        m_text.clear();
    else
        m_text = text;
    return *this;
}

char* CStringA::GetBuffer(int minLength)
{
    if (minLength > GetLength())
        m_text.resize(static_cast<size_t>(minLength));
    return &m_text[0];
}

void CStringA::ReleaseBuffer(int length)
{
    // Sizes here are bytes, so in a double-byte code page they can exceed the number of
    // characters.
    const size_t size = m_text.size();
    if (length < 0)
        m_text.resize(strnlen(m_text.c_str(), size));
    else
        m_text.resize(length < static_cast<int>(size) ? static_cast<size_t>(length) : size);
}
