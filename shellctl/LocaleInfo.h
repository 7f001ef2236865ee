// The user's number and date settings, and the translation of a Windows date
// or time picture ("dd.MM.yyyy") into a strftime format ("%d.%m.%Y").
#pragma once

#include "framework/ole.h"

#include <memory>

// Splits a picture into runs of delimiter characters and runs of others.
class CPictureTokenizer {
public:
    static const int kMaxToken = 4096;

    void Start(LPCWSTR text);
    BOOL AtEnd() const { return m_text == nullptr || m_text[m_pos] == L'\0'; }
    BOOL IsDelimiter(LPCWSTR delimiters) const;
    // The next run (at most kMaxToken characters) of delimiters, or of
    // anything else.
    LPCWSTR TakeDelimiters(LPCWSTR delimiters);
    LPCWSTR TakeOthers(LPCWSTR delimiters);

private:
    LPCWSTR Take(LPCWSTR delimiters, bool wantDelimiters);

    LPCWSTR m_text = nullptr;
    size_t m_pos = 0;
    WCHAR m_token[kMaxToken + 1] = {};
};

// One process-wide object, loaded on first use (from the UI thread).
class CLocaleInfo {
public:
    enum Value {
        NegativeSign,
        DecimalSeparator,
        ThousandSeparator,
        LongDate,
        ShortDate,
        TimeFormat,
        DateSeparator,
        TimeSeparator,
        ValueCount
    };

    CLocaleInfo();
    virtual ~CLocaleInfo();
    CLocaleInfo(const CLocaleInfo&) = delete;
    CLocaleInfo& operator=(const CLocaleInfo&) = delete;

    static CLocaleInfo& Instance();

    // Reads the user's values afresh.
    void Load();
    // A value as the locale gives it; null when it gives none.
    LPCWSTR Get(Value value) const { return m_values[value].get(); }
    // Replaces a value (null forgets it): for callers that format with
    // settings other than the user's.
    void Set(Value value, LPCWSTR text);
    LPCWSTR GetDefaultTimeFormat() const { return m_defaultTime; }

    // "<short date> <time>" in the locale's pictures.
    CString FormatDateTime(const COleDateTime& date) const;
    CString FormatFileTime(const FILETIME& time) const;

    // Replaces a picture token ("MMM") by its strftime format ("%b"); any
    // other token stays as it is.
    static void MapToken(CString& token);

private:
    std::unique_ptr<WCHAR[]> m_values[ValueCount];
    WCHAR m_defaultTime[MAX_PATH] = {};
};

CString LocaleToStrftime(LPCWSTR picture);

// A file time (UTC) as a local OLE date; invalid when any step fails.
COleDateTime FileTimeToOleDate(const FILETIME& time);
