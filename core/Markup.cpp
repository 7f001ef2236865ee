/*
 * Parses an XML text once into an array of element positions, then answers navigation and
 * attribute queries from those positions and the stored text. SetDocument runs the recursive
 * ParseElement, which reads the text through NextToken and links entries by array index.
 * FindElement, EnterElement and LeaveElement then move three shared indexes over these links,
 * where 0 means none. Names and attribute values are not stored: each query scans the start tag
 * again, and DecodeText replaces the references in a value. A new SetDocument call overwrites the
 * entries and resets the navigation.
 */
#include "core/Markup.h"

#include <cwchar>

namespace {

bool IsWhitespace(wchar_t ch)
{
    return ch == L' ' || ch == L'\t' || ch == L'\n' || ch == L'\r';
}

bool IsDelimiter(wchar_t ch)
{
    return IsWhitespace(ch) || ch == L'<' || ch == L'>' || ch == L'=' || ch == L'\\' || ch == L'/' || ch == L'?' ||
           ch == L'!';
}

bool IsNameTerminator(wchar_t ch)
{
    // Besides the terminating zero these characters end the wanted name, so the name passed to
    // TokenMatches may be followed by further text: "item/x" matches a token "item".
    return ch == L'\0' || ch == L' ' || ch == L'=' || ch == L'/' || ch == L'[';
}

}  // namespace

CMarkup::CMarkup()
{
    // Parsing an empty document creates entry 0, the root, so navigation on a new object finds
    // valid indexes and simply no elements.
    SetDocument(nullptr);
}

CMarkup::~CMarkup() = default;

wchar_t CMarkup::At(int index) const
{
    // Out-of-range positions read as zero, so callers can look at a token's first character or a
    // neighbouring one without checking the bounds first.
    return (index >= 0 && index < Length()) ? static_cast<const wchar_t*>(m_strDoc)[index] : L'\0';
}

int CMarkup::FindChar(wchar_t ch, int from) const
{
    const wchar_t* text = m_strDoc;
    for (int i = from < 0 ? 0 : from; i < Length(); ++i) {
        if (text[i] == ch)
            return i;
    }
    return -1;
}

int CMarkup::FindText(const wchar_t* pattern, int from) const
{
    return m_strDoc.Find(pattern, from < 0 ? 0 : from);
}

int CMarkup::SkipWhitespace(int from) const
{
    while (from < Length() && IsWhitespace(At(from)))
        ++from;
    return from;
}

bool CMarkup::NextToken(Token& token) const
{
    // The scan starts at token.next, and the call moves that field past the token, so repeated
    // calls with the same Token walk the text.
    token.quoted = false;
    const int length = Length();
    const int i = SkipWhitespace(token.next);
    if (i >= length) {
        // At the end of the text, first lies behind the last character, so At yields zero and
        // GetTokenText an empty string for this token.
        token.first = token.last = token.next = length;
        return false;
    }
    const wchar_t ch = At(i);
    if (ch == L'"' || ch == L'\'') {
        token.quoted = true;
        // The quotes stay outside the range. An empty value "" therefore has last one below first,
        // which GetTokenText and DecodeText turn into an empty string.
        token.first = i + 1;
        const int close = FindChar(ch, token.first);
        if (close < 0) {
            // An unclosed quote takes the rest of the text. The next call then returns false, so
            // FindTagClose reports a tag without an end.
            token.last = length - 1;
            token.next = length;
        } else {
            token.last = close - 1;
            token.next = close + 1;
        }
        return true;
    }
    int j = i;
    while (j < length && !IsDelimiter(At(j)))
        ++j;
    token.first = i;
    if (j > i) {
        token.last = j - 1;
        token.next = j;
    } else {
        // A delimiter is a token of its own: in b="c" the scan yields b, then =, then the quoted
        // c.
        token.last = i;
        token.next = i + 1;
    }
    return true;
}

bool CMarkup::TokenIsChar(const Token& token, wchar_t ch) const
{
    // The quoted test matters for values of one character: in a=">" the value must not pass for
    // the end of the tag.
    return !token.quoted && token.first == token.last && At(token.first) == ch;
}

bool CMarkup::TokenMatches(const Token& token, const wchar_t* name) const
{
    if (name == nullptr)
        return false;
    const int count = token.last - token.first + 1;
    for (int k = 0; k < count; ++k) {
        if (name[k] == L'\0' || name[k] != At(token.first + k))
            return false;
    }
    // The wanted name must end where the token ends. Token "ab" against name "abc" passes the
    // loop, but name[2] is 'c' and no terminator, so it is refused. An empty token matches
    // nothing.
    return count > 0 && IsNameTerminator(name[count]);
}

CString CMarkup::GetTokenText(const Token& token) const
{
    int last = token.last;
    if (last >= Length())
        last = Length() - 1;
    if (last < token.first)
        return CString();
    return m_strDoc.Mid(token.first, last - token.first + 1);
}

// The '>' that closes the tag whose tokens start at `from`; a '>' (or "/>")
// inside a quoted attribute value belongs to the value. -1 when there is none.
int CMarkup::FindTagClose(int from) const
{
    Token token;
    token.next = from;
    while (NextToken(token)) {
        if (TokenIsChar(token, L'>'))
            return token.first;
    }
    return -1;
}

// Returns the position after a declaration, comment, CDATA section or
// document type starting at `position` (a '<'), or 0 when it is malformed.
int CMarkup::SkipSpecialNode(int position) const
{
    const int length = Length();
    // 0 can signal failure because a successful skip returns a position behind the '<', which is
    // at least 2.
    if (position + 2 >= length)
        return 0;
    const wchar_t second = At(position + 1);
    const wchar_t third = At(position + 2);
    if (second == L'?') {
        const int end = FindText(L"?>", position + 2);
        return end < 0 ? 0 : end + 2;
    }
    if (second != L'!')
        return 0;
    if (third == L'[') {
        const int end = FindText(L"]]>", position + 3);
        return end < 0 ? 0 : end + 3;
    }
    if (third == L'-') {
        const int end = FindText(L"-->", position + 2);
        return end < 0 ? 0 : end + 3;
    }
    // A document type: its internal subset in brackets may hold '>'.
    Token token;
    token.next = position + 1;
    // Only a '>' outside the brackets ends the document type. In <!DOCTYPE a [<!ENTITY b "c">]>
    // the first '>' is met at depth 1 and passed over, ']' brings the depth back to 0, and the
    // last '>' ends it. Quoted tokens are skipped so that brackets inside them do not count.
    int depth = 0;
    while (NextToken(token)) {
        if (token.quoted)
            continue;
        const wchar_t first = At(token.first);
        if (first == L'[') {
            ++depth;
        } else if (first == L']') {
            if (depth > 0)
                --depth;
        } else if (TokenIsChar(token, L'>') && depth == 0) {
            return token.next;
        }
    }
    return 0;
}

int CMarkup::SetParseError(const wchar_t* format, const CString& name)
{
    // Messages without %s ignore the name. The -1 travels up through every ParseElement call
    // unchanged, so the message set at the deepest level is the one GetError returns.
    m_strError.Format(format, (LPCWSTR)name);
    if (m_iPosFree > 1)
        --m_iPosFree;
    return -1;
}

int CMarkup::ParseElement(int parent, int depth)
{
    // Returns the new element's index, 0 when the parent has no further child, or -1 after an
    // error. The top element has depth 1, so 256 levels parse and the 257th is refused.
    if (depth > kMaxDepth)
        return SetParseError(L"Element nesting too deep");
    // Grows by half: with 8 entries in use the array gets 8 + 4 + 1 = 13. Growing may move the
    // entries, and the recursion below can grow the array again, so entries are addressed by index
    // and no reference to one is kept.
    if (m_iPosFree >= m_aPos.GetSize())
        m_aPos.SetSize(m_iPosFree + m_iPosFree / 2 + 1);
    const int index = m_iPosFree++;
    // The entry may hold data of an earlier document or of a search that found no child, so it is
    // cleared before use.
    m_aPos[index] = ElemPos();
    m_aPos[index].parent = parent;

    // Find the start tag, passing over text and special nodes.
    int scan = m_aPos[parent].endTagOpen;
    Token token;
    for (;;) {
        const int open = FindChar(L'<', scan);
        if (open < 0) {
            if (parent == 0)
                return SetParseError(L"Element tag not found");
            // Inside an element the text just ends: no further child, and the
            // element itself reports its missing end tag.
            --m_iPosFree;
            return 0;
        }
        m_aPos[index].startTagOpen = open;
        // While the parent is being parsed, its endTagOpen serves as the read position. Moving it
        // to each '<' found leaves it on the parent's end tag when no child follows, behind any
        // comments that were skipped.
        m_aPos[parent].endTagOpen = open;
        token.next = open + 1;
        if (!NextToken(token))
            return SetParseError(L"Abrupt end within tag");
        if (token.quoted)
            return SetParseError(L"Tag starts with quote");
        const wchar_t first = At(token.first);
        if (first == L'?' || first == L'!') {
            scan = SkipSpecialNode(open);
            if (scan == 0)
                return SetParseError(L"Invalid node");
            continue;
        }
        if (first == L'/') {
            // An end tag before any element closes nothing.
            if (parent == 0) {
                Token endName = token;
                NextToken(endName);
                return SetParseError(L"End tag %s without a start tag", GetTokenText(endName));
            }
            // The parent's end tag: no further child.
            --m_iPosFree;
            return 0;
        }
        break;
    }
    // The name is copied because the end tag is compared with it after the children have been
    // parsed.
    const CString name = GetTokenText(token);
    const int close = FindTagClose(token.next);
    if (close < 0)
        return SetParseError(L"End of tag not found");
    m_aPos[index].startTagClose = close;
    if (At(close - 1) == L'/') {
        // An empty element's end tag is its "/>". For <a/> at position 0, endTagOpen is 2 and
        // endTagClose is 3, so the parent goes on reading at 4.
        m_aPos[index].endTagOpen = close - 1;
        m_aPos[index].endTagClose = close;
        return index;
    }

    // Children, linked in document order.
    m_aPos[index].endTagOpen = close + 1;
    // 0 is the root's index and so never a child's; here it marks that firstChild is still to be
    // set.
    int previous = 0;
    for (;;) {
        const int child = ParseElement(index, depth + 1);
        if (child < 0)
            return -1;
        if (child == 0)
            break;
        if (previous == 0)
            m_aPos[index].firstChild = child;
        else
            m_aPos[previous].nextSibling = child;
        previous = child;
        // The next ParseElement call starts its search here. Without this step it would find the
        // same child again.
        m_aPos[index].endTagOpen = m_aPos[child].endTagClose + 1;
    }

    // The end tag: '/', the same name, then '>'.
    const int endOpen = FindChar(L'<', m_aPos[index].endTagOpen);
    if (endOpen < 0)
        return SetParseError(L"End tag of %s element not found", name);
    m_aPos[index].endTagOpen = endOpen;
    token = Token();
    token.next = endOpen + 1;
    // Counts the unquoted tokens: 1 must be '/', 2 the name of the start tag in the same case.
    // Anything after the name is passed over up to the '>'.
    int count = 0;
    bool closed = false;
    while (NextToken(token)) {
        if (token.quoted)
            continue;
        ++count;
        if (count == 1 && At(token.first) != L'/')
            return SetParseError(L"Expecting end tag of element %s", name);
        if (count == 2 && !TokenMatches(token, name))
            return SetParseError(L"End tag does not correspond to %s", name);
        if (TokenIsChar(token, L'>')) {
            closed = true;
            break;
        }
    }
    if (!closed || count < 2)
        return SetParseError(L"End tag not completed for element %s", name);
    m_aPos[index].endTagClose = token.first;
    return index;
}

void CMarkup::ResetNavigation()
{
    m_iPosParent = 0;
    m_iPos = 0;
    m_iPosChild = 0;
    m_nNodeType = 0;
}

bool CMarkup::SetDocument(const wchar_t* text)
{
    m_iPosFree = 1;
    ResetNavigation();
    m_strDoc = text;
    m_strError.Empty();
    // A first guess from the text length, such as 18 entries for 640 characters; ParseElement
    // grows the array when it is too small. The array is not shrunk for a shorter document.
    const INT_PTR wanted = Length() / 64 + 8;
    if (m_aPos.GetSize() < wanted)
        m_aPos.SetSize(wanted);
    m_aPos[0] = ElemPos();
    if (Length() > 0) {
        // One call parses the one top element; text after its end tag is not examined.
        const int top = ParseElement(0, 1);
        if (top > 0) {
            m_aPos[0].firstChild = top;
            ResetNavigation();
            return true;
        }
    }
    // After a failure the root has no child, so no partly parsed element can be reached. The error
    // text is kept; an empty document also ends here, but without one.
    m_aPos[0] = ElemPos();
    m_iPosFree = 1;
    ResetNavigation();
    return false;
}

int CMarkup::FindElementAt(int parent, int current, const wchar_t* name) const
{
    if (!ValidIndex(parent) || !ValidIndex(current))
        return 0;
    // A current index of 0 stands for the place before the first child, so the search starts at
    // the parent's first child; otherwise it starts behind the current element.
    int index = current != 0 ? m_aPos[current].nextSibling : m_aPos[parent].firstChild;
    if (name == nullptr || name[0] == L'\0')
        return index;
    while (index != 0 && ValidIndex(index)) {
        Token token;
        token.next = m_aPos[index].startTagOpen + 1;
        if (NextToken(token) && TokenMatches(token, name))
            return index;
        index = m_aPos[index].nextSibling;
    }
    return 0;
}

bool CMarkup::FindElement(const wchar_t* name)
{
    if (m_aPos.GetSize() == 0)
        return false;
    const int found = FindElementAt(m_iPosParent, m_iPos, name);
    // A failed search leaves the position as it was, so another name can be searched from the same
    // place.
    if (found == 0 || !ValidIndex(found))
        return false;
    m_iPos = found;
    m_iPosParent = m_aPos[found].parent;
    m_iPosChild = 0;
    m_nNodeType = 1;
    return true;
}

bool CMarkup::EnterElement()
{
    if (m_iPos == 0 || m_nNodeType != 1)
        return false;
    m_iPosParent = m_iPos;
    // m_iPosChild is 0 after FindElement, so the search starts at the first child. After
    // LeaveElement it holds the child that was current, and entering the same element again
    // resumes behind that child.
    m_iPos = m_iPosChild;
    m_iPosChild = 0;
    m_nNodeType = m_iPos != 0 ? 1 : 0;
    return true;
}

bool CMarkup::LeaveElement()
{
    if (m_iPosParent == 0 || !ValidIndex(m_iPosParent))
        return false;
    m_iPosChild = m_iPos;
    m_iPos = m_iPosParent;
    m_iPosParent = m_aPos[m_iPos].parent;
    m_nNodeType = 1;
    return true;
}

CString CMarkup::GetTagNameAt(int index) const
{
    if (index == 0 || !ValidIndex(index))
        return CString();
    Token token;
    token.next = m_aPos[index].startTagOpen + 1;
    if (!NextToken(token) || token.quoted)
        return CString();
    return GetTokenText(token);
}

CString CMarkup::GetElementName() const
{
    if (m_nNodeType != 1)
        return CString();
    return GetTagNameAt(m_iPos);
}

bool CMarkup::FindAttribute(Token& token, const wchar_t* name) const
{
    // In <a b="c"> the tokens are a (0), b (1), = (2) and the quoted c (3). Position 0 is the
    // element's name and never matches; a match at 1 expects its value at 1 + 2 = 3, and token is
    // left on that value. An unquoted value is not accepted. With an empty name the scan stops at
    // the first attribute's name instead.
    int count = 0;
    int marked = -1;
    while (NextToken(token)) {
        if (!token.quoted) {
            if (TokenIsChar(token, L'/') || TokenIsChar(token, L'>') || TokenIsChar(token, L'?'))
                return false;
            if (!TokenIsChar(token, L'=') && marked < 0 && count > 0) {
                if (name == nullptr || name[0] == L'\0')
                    return true;
                if (TokenMatches(token, name))
                    marked = count;
            }
        } else if (marked >= 0 && count == marked + 2) {
            return true;
        }
        ++count;
    }
    return false;
}

CString CMarkup::GetAttributeAt(int index, const wchar_t* name) const
{
    if (index == 0 || !ValidIndex(index) || m_nNodeType != 1 || name == nullptr)
        return CString();
    Token token;
    token.next = m_aPos[index].startTagOpen + 1;
    if (!FindAttribute(token, name))
        return CString();
    int last = token.last;
    if (last >= Length())
        last = Length() - 1;
    return DecodeText(token.first, last);
}

CString CMarkup::GetAttribute(const wchar_t* name) const
{
    return GetAttributeAt(m_iPos, name);
}

namespace {

// A character that a reference may stand for in XML 1.0.
bool IsXmlChar(unsigned long code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// The numeric character reference "&#...;" or "&#x...;" at text[i] (the '&'),
// read no further than text[to]: its character and its length, or 0 when
// there is none or it names no legal character.
int ReadCharReference(const wchar_t* text, int i, int to, unsigned long& code)
{
    // For "&#65;" the digits start at i + 2 and the result is 5 with code 65; for "&#x41;" they
    // start one later and the result is 6 with the same code. Only a lower-case x marks
    // hexadecimal.
    int j = i + 2;
    if (j > to || text[i + 1] != L'#')
        return 0;
    const bool hex = text[j] == L'x';
    if (hex)
        ++j;
    const int digitsStart = j;
    code = 0;
    for (; j <= to && text[j] != L';'; ++j) {
        const wchar_t ch = text[j];
        int digit = -1;
        if (ch >= L'0' && ch <= L'9')
            digit = ch - L'0';
        else if (hex && ch >= L'a' && ch <= L'f')
            digit = ch - L'a' + 10;
        else if (hex && ch >= L'A' && ch <= L'F')
            digit = ch - L'A' + 10;
        if (digit < 0)
            return 0;
        code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
        // Checked after each digit, so the code is at most 0x10FFFF before it is multiplied by 16
        // and cannot overflow 32 bits, however many digits follow.
        if (code > 0x10FFFF)
            return 0;
    }
    if (j > to || j == digitsStart || !IsXmlChar(code))
        return 0;
    return j - i + 1;
}

void AppendCodePoint(CString& result, unsigned long code)
{
    if (code >= 0x10000) {
        // Characters above 0xFFFF need a UTF-16 surrogate pair. For 0x1F600 the remainder is
        // 0xF600, which gives 0xD83D and 0xDE00.
        code -= 0x10000;
        result += static_cast<wchar_t>(0xD800 + (code >> 10));
        result += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
    } else {
        result += static_cast<wchar_t>(code);
    }
}

}  // namespace

// An attribute value as an XML processor reports it: entity and character
// references replaced, and each line end, tab or line feed written in the
// text read as one space (a reference to such a character keeps it).
CString CMarkup::DecodeText(int from, int to) const
{
    struct Entity {
        const wchar_t* name;  // the characters after '&'
        int length;
        wchar_t ch;
    };
    static const Entity kEntities[] = {
        {L"lt;", 3, L'<'}, {L"amp;", 4, L'&'}, {L"gt;", 3, L'>'}, {L"apos;", 5, L'\''}, {L"quot;", 5, L'"'},
    };
    CString result;
    if (to < from)
        return result;
    const wchar_t* text = m_strDoc;
    int i = from;
    while (i <= to) {
        const wchar_t ch = text[i];
        if (ch == L'&') {
            bool replaced = false;
            for (const Entity& entity : kEntities) {
                // The length includes the ';', which must lie within the value. The replacement is
                // not scanned again, so "&amp;lt;" becomes "&lt;" and not '<'.
                if (i + entity.length <= to && wcsncmp(text + i + 1, entity.name, entity.length) == 0) {
                    result += entity.ch;
                    i += entity.length + 1;
                    replaced = true;
                    break;
                }
            }
            if (replaced)
                continue;
            unsigned long code = 0;
            if (const int length = ReadCharReference(text, i, to, code)) {
                AppendCodePoint(result, code);
                i += length;
                continue;
            }
        } else if (ch == L'\r' || ch == L'\n' || ch == L'\t') {
            result += L' ';
            // A carriage return with its line feed counts as one line end and gives one space.
            i += (ch == L'\r' && i < to && text[i + 1] == L'\n') ? 2 : 1;
            continue;
        }
        // Ordinary characters arrive here, and so does the '&' of an unknown or malformed
        // reference, which stays in the result as written.
        result += ch;
        ++i;
    }
    return result;
}
