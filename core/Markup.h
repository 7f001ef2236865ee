// CMarkup: the program's read-only XML document.
//
// SetDocument parses the text once and records where every element's tags
// are; navigation then moves over those positions, and attributes are read by
// scanning one start tag again. Element text content is never read and the
// document is never changed. Every failure is a result: false, or an empty
// string; GetError says why a document did not parse.
#pragma once

#include <windows.h>

#include "framework/coll.h"
#include "framework/str.h"

class CMarkup {
public:
    // Positions of one element: character indexes into the document, and
    // array indexes of its relatives (0 means none; entry 0 is the root).
    struct ElemPos {
        int startTagOpen = 0;
        int startTagClose = 0;
        int endTagOpen = 0;
        int endTagClose = 0;
        int parent = 0;
        int firstChild = 0;
        int nextSibling = 0;
    };

    // Deeper nesting than this is refused as an error instead of exhausting
    // the stack of the recursive parser.
    static const int kMaxDepth = 256;

    CMarkup();
    virtual ~CMarkup();

    // Replaces the document (NULL means empty) and parses it. True when a top
    // element was found and parsed without error.
    bool SetDocument(const wchar_t* text);

    // Finds the next element among the current parent's children after the
    // current one whose name is `name` (NULL or "" matches any element).
    bool FindElement(const wchar_t* name = nullptr);
    // Makes the current element the parent; FindElement then searches its
    // children from the first.
    bool EnterElement();
    // Back to the parent's level; FindElement continues after the element left.
    bool LeaveElement();

    CString GetElementName() const;
    // The attribute's value as an XML processor reports it (references
    // replaced, line ends and tabs read as spaces); empty when missing or
    // unquoted.
    CString GetAttribute(const wchar_t* name) const;
    // Why the last SetDocument failed; empty after a success.
    CString GetError() const { return m_strError; }

private:
    // A scanned token: characters first..last (inclusive) and the position to
    // scan from next.
    struct Token {
        int first = 0;
        int last = -1;
        int next = 0;
        bool quoted = false;
    };

    int Length() const { return m_strDoc.GetLength(); }
    wchar_t At(int index) const;
    int FindChar(wchar_t ch, int from) const;
    int FindText(const wchar_t* text, int from) const;
    int SkipWhitespace(int from) const;
    bool NextToken(Token& token) const;
    bool TokenMatches(const Token& token, const wchar_t* name) const;
    bool TokenIsChar(const Token& token, wchar_t ch) const;
    CString GetTokenText(const Token& token) const;
    int FindTagClose(int from) const;
    int SkipSpecialNode(int position) const;
    int ParseElement(int parent, int depth);
    int SetParseError(const wchar_t* format, const CString& name = CString());
    int FindElementAt(int parent, int current, const wchar_t* name) const;
    bool FindAttribute(Token& token, const wchar_t* name) const;
    CString GetAttributeAt(int index, const wchar_t* name) const;
    CString GetTagNameAt(int index) const;
    CString DecodeText(int from, int to) const;
    void ResetNavigation();
    bool ValidIndex(int index) const { return index >= 0 && index < m_aPos.GetSize(); }

    CString m_strDoc;
    CString m_strError;
    CArray<ElemPos> m_aPos;
    int m_iPosParent = 0;
    int m_iPos = 0;
    int m_iPosChild = 0;
    int m_iPosFree = 1;
    int m_nNodeType = 0;  // 1 when the current node is an element
};
