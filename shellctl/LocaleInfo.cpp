/*
 * Turns the user's Windows date and time pictures into strftime formats and prints dates with
 * them. The first Instance call runs Load, which copies the locale's strings into owned buffers.
 * FormatDateTime has LocaleToStrftime cut each picture into runs of delimiters and of other
 * characters, and MapToken replaces the runs it knows. Pictures are translated afresh on each
 * call, so a value changed by Set or Load shows in the next output.
 */
#include "shellctl/LocaleInfo.h"

#include <cstring>

namespace {

// Runs are compared whole and by case, so M is a month while mm is minutes, and the order of the
// entries does not matter. The # flag of the Microsoft runtime drops the leading zero: %#H gives 7
// where %H gives 07.
const struct {
    LPCWSTR picture;
    LPCWSTR format;
} kTokens[] = {
    {L"M", L"%#m"},   {L"MM", L"%m"}, {L"MMM", L"%b"},  {L"MMMM", L"%B"}, {L"d", L"%#d"}, {L"dd", L"%d"},
    {L"dddd", L"%A"}, {L"yy", L"%y"}, {L"yyyy", L"%Y"}, {L"H", L"%#H"},   {L"HH", L"%H"}, {L"h", L"%#I"},
    {L"hh", L"%I"},   {L"mm", L"%M"}, {L"ss", L"%S"},   {L"tt", L"%p"},
};

const WCHAR kDelimiters[] = L" -/,.:";

}  // namespace

// ---------------------------------------------------------------------------
// CPictureTokenizer

void CPictureTokenizer::Start(LPCWSTR text)
{
    m_text = text;
    m_pos = 0;
    m_token[0] = L'\0';
}

BOOL CPictureTokenizer::IsDelimiter(LPCWSTR delimiters) const
{
    // wcschr also finds the terminating null, so without the AtEnd test the end of the text would
    // count as a delimiter.
    return !AtEnd() && wcschr(delimiters, m_text[m_pos]) != nullptr;
}

LPCWSTR CPictureTokenizer::Take(LPCWSTR delimiters, bool wantDelimiters)
{
    int length = 0;
    // A run longer than kMaxToken comes out in pieces over several calls; m_token has one more
    // place for the null.
    while (!AtEnd() && length < kMaxToken && (wcschr(delimiters, m_text[m_pos]) != nullptr) == wantDelimiters)
        m_token[length++] = m_text[m_pos++];
    m_token[length] = L'\0';
    // Points into m_token, so the next call overwrites it; LocaleToStrftime copies it into a
    // CString at once.
    return m_token;
}

LPCWSTR CPictureTokenizer::TakeDelimiters(LPCWSTR delimiters)
{
    return Take(delimiters, true);
}

LPCWSTR CPictureTokenizer::TakeOthers(LPCWSTR delimiters)
{
    return Take(delimiters, false);
}

CString LocaleToStrftime(LPCWSTR picture)
{
    CString result;
    if (picture == nullptr)
        return result;
    CPictureTokenizer tokenizer;
    tokenizer.Start(picture);
    while (!tokenizer.AtEnd()) {
        // Asking IsDelimiter first picks the method that can take at least one character, so each
        // pass moves on and the loop ends. "H:mm" yields "%#H", ":" and "%M", joined to "%#H:%M".
        CString token = tokenizer.IsDelimiter(kDelimiters) ? tokenizer.TakeDelimiters(kDelimiters)
                                                           : tokenizer.TakeOthers(kDelimiters);
        const CString picturePart = token;
        CLocaleInfo::MapToken(token);
        // Text copied as it stands must not read as a conversion: the
        // runtime rejects unknown ones.
        if (token == picturePart)
            token.Replace(L"%", L"%%");
        result += token;
    }
    return result;
}

COleDateTime FileTimeToOleDate(const FILETIME& time)
{
    COleDateTime date;
    FILETIME local;
    SYSTEMTIME system;
    if (!::FileTimeToLocalFileTime(&time, &local) || !::FileTimeToSystemTime(&local, &system)) {
        date.SetStatus(COleDateTime::invalid);
        return date;
    }
    return COleDateTime(system);
}

// ---------------------------------------------------------------------------
// CLocaleInfo

CLocaleInfo::CLocaleInfo()
{
    wcscpy(m_defaultTime, L"H:mm");
}

CLocaleInfo::~CLocaleInfo() = default;

CLocaleInfo& CLocaleInfo::Instance()
{
    static CLocaleInfo* instance = [] {
        static CLocaleInfo info;
        info.Load();
        return &info;
    }();
    return *instance;
}

void CLocaleInfo::Set(Value value, LPCWSTR text)
{
    if (text == nullptr) {
        m_values[value].reset();
        return;
    }
    // The copy is made before the old buffer goes, so text may be the very pointer that Get
    // returned for this value.
    const size_t chars = wcslen(text) + 1;
    std::unique_ptr<WCHAR[]> copy(new WCHAR[chars]);
    std::memcpy(copy.get(), text, chars * sizeof(WCHAR));
    m_values[value] = std::move(copy);
}

void CLocaleInfo::Load()
{
    wcscpy(m_defaultTime, L"H:mm");
    const struct {
        Value value;
        LCTYPE type;
    } order[] = {
        {TimeFormat, LOCALE_STIMEFORMAT},    {ShortDate, LOCALE_SSHORTDATE},
        {LongDate, LOCALE_SLONGDATE},        {DateSeparator, LOCALE_SDATE},
        {TimeSeparator, LOCALE_STIME},       {NegativeSign, LOCALE_SNEGATIVESIGN},
        {DecimalSeparator, LOCALE_SDECIMAL}, {ThousandSeparator, LOCALE_STHOUSAND},
    };
    for (const auto& entry : order) {
        // Dropped first, so that a failed query leaves null and not the earlier setting. Pointers
        // taken from Get before this are dead.
        m_values[entry.value].reset();
        // With size 0 the call returns the length needed, null included: 2 for ".".
        const int chars = ::GetLocaleInfoW(LOCALE_USER_DEFAULT, entry.type, nullptr, 0);
        if (chars <= 0)
            continue;
        std::unique_ptr<WCHAR[]> buffer(new WCHAR[static_cast<size_t>(chars)]);
        if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, entry.type, buffer.get(), chars) <= 0)
            continue;
        buffer[static_cast<size_t>(chars) - 1] = L'\0';
        m_values[entry.value] = std::move(buffer);
    }
}

void CLocaleInfo::MapToken(CString& token)
{
    for (const auto& entry : kTokens) {
        if (token == entry.picture) {
            token = entry.format;
            return;
        }
    }
}

CString CLocaleInfo::FormatDateTime(const COleDateTime& date) const
{
    const CString dateFormat = LocaleToStrftime(Get(ShortDate));
    const CString timeFormat = LocaleToStrftime(Get(TimeFormat));
    // With "dd/MM/yyyy" and "HH:mm", 5 March 2024 at 14:07 gives "05/03/2024 14:07".
    return date.Format(dateFormat) + L" " + date.Format(timeFormat);
}

CString CLocaleInfo::FormatFileTime(const FILETIME& time) const
{
    return FormatDateTime(FileTimeToOleDate(time));
}
