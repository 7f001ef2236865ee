#include "app/ProbeTexts.h"

#include <cwchar>

#include "common/SourceInfo.h"
#include "core/LanguageFile.h"

namespace {

const wchar_t kSection[] = L"Media Info";

CString Word(int key, const wchar_t* english)
{
    return GetLanguageSectionString(kSection, key, english);
}

bool IsDigit(wchar_t ch)
{
    return ch >= L'0' && ch <= L'9';
}

// The length of the number at `text`: digits, with a decimal part when
// `decimals`; 0 when none starts there.
size_t NumberLength(const wchar_t* text, bool decimals)
{
    size_t n = 0;
    while (IsDigit(text[n]))
        ++n;
    if (n > 0 && decimals && text[n] == L'.' && IsDigit(text[n + 1])) {
        ++n;
        while (IsDigit(text[n]))
            ++n;
    }
    return n;
}

// A whole number followed by exactly `suffix`: the number's text, or empty.
CString NumberBefore(const CString& text, const wchar_t* suffix)
{
    const wchar_t* s = text;
    const size_t n = NumberLength(s, false);
    return n > 0 && std::wcscmp(s + n, suffix) == 0 ? CString(s, static_cast<int>(n)) : CString();
}

// The place of the point in "<hours>:<mm>:<ss>.<mmm>", the encoder's form of
// a length (hours in two digits or more); -1 for any other text.
int ClockPoint(const wchar_t* text)
{
    size_t n = NumberLength(text, false);
    if (n < 2)
        return -1;
    for (int field = 0; field < 2; ++field, n += 3)
        if (text[n] != L':' || !IsDigit(text[n + 1]) || !IsDigit(text[n + 2]))
            return -1;
    const bool millis =
        text[n] == L'.' && IsDigit(text[n + 1]) && IsDigit(text[n + 2]) && IsDigit(text[n + 3]) && text[n + 4] == 0;
    return millis ? static_cast<int>(n) : -1;
}

}  // namespace

CString ShownProbeText(const CString& text)
{
    // Whole values, in the encoder's words.
    const struct {
        const wchar_t* english;
        int key;
    } words[] = {
        {L"Progressive", kMediaProgressive},
        {L"Interlaced", kMediaInterlaced},
        {L"Unknown", kMediaUnknown},
        {L"Top field first", kMediaTopFieldFirst},
        {L"Bottom field first", kMediaBottomFieldFirst},
    };
    for (const auto& word : words)
        if (text == word.english)
            return Word(word.key, word.english);

    // A count and its word: the encoder's singular and plural are kept
    // apart, since languages differ in which counts take which.
    const struct {
        const wchar_t* suffix;
        int key;
        const wchar_t* english;
    } counts[] = {
        {L" pixels", kMediaPixels, L"pixels"},
        {L" channel", kMediaOneChannel, L"channel"},
        {L" channels", kMediaChannels, L"channels"},
    };
    for (const auto& count : counts) {
        const CString number = NumberBefore(text, count.suffix);
        if (!number.IsEmpty())
            return number + L" " + Word(count.key, count.english);
    }

    // "<MiB> MiB (<bytes> bytes)".
    const wchar_t* s = text;
    const size_t mib = NumberLength(s, true);
    const wchar_t kOpen[] = L" MiB (";
    const size_t open = sizeof kOpen / sizeof kOpen[0] - 1;
    if (mib > 0 && std::wcsncmp(s + mib, kOpen, open) == 0) {
        const CString bytes = NumberBefore(CString(s + mib + open), L" bytes)");
        if (!bytes.IsEmpty())
            return ShownDecimal(CString(s, static_cast<int>(mib))) + CString(s + mib, static_cast<int>(open)) + bytes +
                   L" " + Word(kMediaBytes, L"bytes") + L")";
    }

    // A length: its seconds' fraction is written as any other fraction.
    const int point = ClockPoint(s);
    if (point >= 0) {
        CString shown = text;
        shown.SetAt(point, GetDecimalSeparator());
        return shown;
    }

    // "<rate> fps": the unit is the same in every language, the number's
    // separator is not.
    const size_t rate = NumberLength(s, true);
    if (rate > 0 && std::wcscmp(s + rate, L" fps") == 0)
        return ShownDecimal(CString(s, static_cast<int>(rate))) + L" fps";
    return text;
}

CString ShownLanguageCode(const CString& code)
{
    CString trimmed = code;
    trimmed.Trim();
    for (const wchar_t* none : {L"und", L"unk", L"zxx", L"mis"})
        if (trimmed.CompareNoCase(none) == 0)
            return CString();
    return trimmed;
}

CString AudioTrackText(const ProxyAudioDetail& audio, const wchar_t* separator)
{
    const CString parts[] = {DetailText(audio.szFormat), ShownProbeText(DetailText(audio.szChannels)),
                             ShownLanguageCode(DetailText(audio.szLanguage))};
    CString joined;
    for (const CString& part : parts) {
        if (part.IsEmpty())
            continue;
        if (!joined.IsEmpty())
            joined += separator;
        joined += part;
    }
    return joined;
}
