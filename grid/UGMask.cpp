/*
 * Turns an input mask into two parallel templates and filters text through them. An index means
 * the same display position in both, and exactly one of them holds the marker there. UGMaskAccepts
 * judges a character by its rule, and UGReformatToMask walks both templates together.
 */
#include "grid/UGMask.h"

#include <cctype>
#include <cwctype>

namespace {

// Character classes of the default ("C") locale for codes up to 255, the
// wide classes of the runtime above.
bool IsDigit(wchar_t ch)
{
    return ch <= 255 ? std::isdigit((int)ch) != 0 : std::iswdigit(ch) != 0;
}

bool IsLetter(wchar_t ch)
{
    return ch <= 255 ? std::isalpha((int)ch) != 0 : std::iswalpha(ch) != 0;
}

bool IsMaskCharacter(wchar_t ch)
{
    // Keep in step with UGMaskAccepts: a rule character missing there would accept anything.
    switch (ch) {
    case L'0':
    case L'9':
    case L'#':
    case L'L':
    case L'?':
    case L'A':
    case L'a':
    case L'&':
    case L'C': return true;
    default: return false;
    }
}

}  // namespace

bool UGMaskIsPrintable(wchar_t ch)
{
    return ch <= 255 ? std::isprint((int)ch) != 0 : std::iswprint(ch) != 0;
}

// The mask (0)\A gives four places: the rules hold marker, 0, marker, marker and the literals hold
// (, marker, ), A.
bool UGBuildMaskTemplates(LPCWSTR mask, CString* rules, CString* literals)
{
    if (rules)
        rules->Empty();
    if (literals)
        literals->Empty();
    if (!mask || !*mask)
        return false;
    for (const wchar_t* p = mask; *p; p++) {
        wchar_t ch = *p;
        bool literal = !IsMaskCharacter(ch);
        // Testing p[1] keeps a backslash at the end from stepping past the terminator; it becomes
        // a literal itself.
        if (ch == L'\\' && p[1]) {
            ch = *++p;
            literal = true;
        }
        if (rules)
            *rules += literal ? UG_MASK_MARKER : ch;
        if (literals)
            *literals += literal ? ch : UG_MASK_MARKER;
    }
    return true;
}

bool UGMaskAccepts(wchar_t rule, wchar_t ch)
{
    switch (rule) {
    case L'0': return IsDigit(ch);
    case L'9': return IsDigit(ch) || ch == L' ';
    case L'#': return IsDigit(ch) || ch == L' ' || ch == L'+' || ch == L'-';
    case L'L': return IsLetter(ch);
    case L'?': return IsLetter(ch) || ch == L' ';
    case L'A': return IsLetter(ch) || IsDigit(ch);
    case L'a': return IsLetter(ch) || IsDigit(ch) || ch == L' ';
    case L'&':
    case L'C': return UGMaskIsPrintable(ch);
    default: return true;
    }
}

// With the mask 00-00, "12a34" becomes "12-34": the a is dropped at the third input place.
CString UGReformatToMask(const CString& rules, const CString& literals, const CString& text)
{
    CString out;
    int next = 0;
    const int length = text.GetLength();
    for (int pos = 0; pos < rules.GetLength(); pos++) {
        if (next >= length)
            break;
        // A literal uses up no text. A "-" already in "12-34" is dropped at the next digit place,
        // so that text comes out unchanged.
        if (rules[pos] == UG_MASK_MARKER) {
            out += literals[pos];
            continue;
        }
        while (next < length && !UGMaskAccepts(rules[pos], text[next]))
            next++;
        if (next >= length)
            break;
        out += text[next++];
    }
    return out;
}
