// The drawer's passes: flow parts and tables, lines, wrapping, alignment,
// justification, tab stops, line breaks, rules and resource strings.
#include "widgets/tooltip/PPHtmlDrawer.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <cwctype>

namespace {

// Callers do their sums in 64 bits and narrow them here, so an extreme coordinate stops at plus or
// minus kMaxLayout instead of overflowing an int.
int ClampLayout(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, -CPPHtmlDrawer::kMaxLayout, CPPHtmlDrawer::kMaxLayout));
}

// Counts U+0020 only; tabs and other white space get no share when a line is justified.
int CountSpaces(const CString& text)
{
    int n = 0;
    for (int i = 0; i < text.GetLength(); ++i)
        n += text[i] == L' ';
    return n;
}

bool IsBreakChar(wchar_t c)
{
    // wcschr also finds the terminating null of the list, so a null character has to be ruled out
    // separately.
    return std::wcschr(L" -.,!:;)}]?", c) != nullptr && c != L'\0';
}

}  // namespace

// ---------------------------------------------------------------------------
// Passes

void CPPHtmlDrawer::MeasureHtml(HDC hdc, LPCWSTR text, SIZE& size)
{
    // Results of an earlier call go first, so the early return below leaves a zero size and no
    // stale records.
    size = {0, 0};
    m_lines.clear();
    m_flows.clear();
    m_tables.clear();
    m_links.clear();
    m_animations.clear();
    m_source = ReplaceEntities(CString(text));
    if (m_source.IsEmpty() || !hdc)
        return;
    m_hdc = hdc;
    // Extra spacing left in the device context would be counted into text widths.
    SetTextJustification(hdc, 0, 0);
    m_measuring = 1;
    // A maximum width of 0 gives an area without width, which PlaceRun takes as "do not wrap".
    DrawBody(size, RECT{0, 0, m_maxWidth, 0});
    // Content without extent is dropped, so DrawMeasuredHtml returns at once for it.
    if (size.cx == 0 && size.cy == 0)
        m_source.Empty();
    if (m_maxWidth != 0 && m_maxWidth < size.cx)
        size.cx = m_maxWidth;
    // One pixel is added even to a zero extent: text that lays out to nothing reports 1 by 1,
    // while empty text has already returned 0 by 0.
    ++size.cx;
    ++size.cy;
    m_hdc = nullptr;
}

void CPPHtmlDrawer::DrawMeasuredHtml(HDC hdc, const RECT& rect)
{
    // Drawing works on the source and line records that MeasureHtml stored, so that call has to
    // come first.
    if (m_source.IsEmpty() || !hdc)
        return;
    m_hdc = hdc;
    m_measuring = 0;
    SIZE size;
    DrawBody(size, rect);
    m_hdc = nullptr;
}

void CPPHtmlDrawer::DrawBody(SIZE& size, RECT area)
{
    // Splits the source into stretches of flow text and tables, and stacks them downwards. Both
    // passes split the same source, so the n-th flow part of the drawing pass finds the record
    // made for the n-th part when measuring.
    size = {0, 0};
    m_work = 0;
    // Link areas belong to the pass that drew them: every pass starts anew,
    // so repaints of a tip that stays up do not pile them up.
    m_links.clear();
    // Line and flow records are rebuilt only when measuring; the drawing pass needs them as they
    // are.
    if (m_measuring) {
        m_animations.clear();
        m_lines.clear();
        m_flows.clear();
    }
    m_lineIndex = 0;
    // DrawFlow increments m_flowIndex before using it, so -1 makes the first part number 0. The
    // line index is used first and advanced afterwards, so it starts at 0.
    m_tableIndex = m_linkCounter = m_animationIndex = m_flowIndex = -1;
    m_tableDepth = 0;
    m_styleStack.clear();
    SetDefaultStyle(m_style);
    // The rule for body goes over the defaults and before the font selection, so the first font
    // already reflects it.
    ApplyStyleRule(L"body", m_style);
    SelectFirstFont();

    const int n = m_source.GetLength();
    int pos = 0;
    while (pos < n) {
        const int table = FindTag(m_source, L"<table", pos);
        const int flowEnd = table < 0 ? n : table;
        RECT part = area;
        // Only drawing needs true positions. With area.top at 100 and 40 pixels of content so far,
        // the next part is drawn from 140; when measuring, each part starts at area.top and only
        // the sizes add up.
        if (!m_measuring)
            part.top = ClampLayout(static_cast<long long>(area.top) + size.cy);
        SIZE partSize = {0, 0};
        if (flowEnd > pos) {
            DrawFlow(partSize, m_source.Mid(pos, flowEnd - pos), part);
            size.cx = std::max(size.cx, partSize.cx);
            size.cy = ClampLayout(static_cast<long long>(size.cy) + partSize.cy);
        }
        if (table < 0)
            break;
        const int end = FindTableEnd(m_source, table);
        if (!m_measuring)
            part.top = ClampLayout(static_cast<long long>(area.top) + size.cy);
        DrawTable(partSize, m_source.Mid(table, end - table), part);
        size.cx = std::max(size.cx, partSize.cx);
        size.cy = ClampLayout(static_cast<long long>(size.cy) + partSize.cy);
        // The flow that follows starts with "</table", which it skips.
        pos = end;
    }
    RestorePassDC();
}

// ---------------------------------------------------------------------------
// Flow parts

void CPPHtmlDrawer::DrawFlow(SIZE& size, const CString& text, RECT area)
{
    size = {0, 0};
    ++m_flowIndex;
    if (m_measuring) {
        if (static_cast<int>(m_flows.size()) <= m_flowIndex)
            m_flows.resize(m_flowIndex + 1);
        m_flows[m_flowIndex].firstLine = m_lineIndex;
        m_flowEnd = INT_MAX;
    } else {
        // The lines this part had when it was measured; lines past them are
        // laid out without a record.
        FlowRecord flow;
        // Without a record the range is empty, so LineStartX falls back to unrecorded lines for
        // the whole part.
        flow.firstLine = flow.endLine = m_lineIndex;
        if (m_flowIndex < static_cast<int>(m_flows.size()))
            flow = m_flows[m_flowIndex];
        m_lineIndex = flow.firstLine;
        m_flowEnd = flow.endLine;
    }

    const CString body = L"<body>" + text + L"</body>";
    // LineStartX, EndLine and AdvanceTab read m_area, so it must be set before the first line
    // starts.
    m_area = area;
    int x = LineStartX(area.left);
    int y = area.top;
    const int firstLine = m_lineIndex;
    int pos = 0;
    while (pos < body.GetLength()) {
        CString run, tag;
        NextToken(body, pos, run, tag);
        // A token can carry text and a tag together; the text is placed first, while the style
        // from before the tag still holds.
        if (!run.IsEmpty())
            PlaceRun(run, x, y, size);
        if (!tag.IsEmpty())
            HandleTag(tag, x, y, size);
    }
    // Closes a line that still has content. After a trailing line break x is back at the line
    // start, so no extra empty line is added. Clearing notLast before EndLine records this line as
    // one that is not stretched.
    if (x != m_lineStartX) {
        m_line.notLast = 0;
        EndLine(x, y, 1, size);
    }
    SetTextJustification(m_hdc, 0, 0);
    size.cy = ClampLayout(static_cast<long long>(y) - area.top);

    if (m_measuring) {
        for (int i = firstLine; i < m_lineIndex && i < static_cast<int>(m_lines.size()); ++i) {
            HtmlLineInfo& line = m_lines[i];
            if (line.percent != 0) {
                line.width = ClampLayout(static_cast<long long>(line.width) + MulDiv(line.percent, size.cx, 100));
                size.cx = std::max<LONG>(size.cx, line.width);
            }
        }
        m_flows[m_flowIndex].endLine = m_lineIndex;
    } else {
        // For a recorded part, the index ends where measuring left it, even if drawing broke the
        // lines differently; a deviation does not shift the records of later parts.
        m_lineIndex = m_flowEnd;
    }
}

void CPPHtmlDrawer::HandleTag(const CString& tag, int& x, int& y, SIZE& size)
{
    CString name, attributes, styleName;
    SplitTagName(tag, name, attributes);
    BOOL closing = FALSE;
    m_style.name.Empty();
    const int id = LookupTag(name, closing, styleName);
    // Unknown tags are ignored without touching the style stack.
    if (id == TAG_NONE)
        return;
    if (styleName.IsEmpty()) {
        // No closing form: a leading "/" makes no difference.
        RunTag(id, attributes, x, y, size);
    } else if (closing) {
        if (PushOrPopStyle(TRUE))
            ApplyFont();
    } else {
        // The push precedes the effect, so the style without the effect is what gets saved. The
        // font is applied last, because the effect may have changed it.
        PushOrPopStyle(FALSE);
        ApplyTagEffect(id, name, attributes);
        ApplyFont();
    }
}

void CPPHtmlDrawer::PlaceRun(CString run, int& x, int& y, SIZE& size)
{
    switch (m_style.textTransform) {
    case 1: run.MakeUpper(); break;
    case 2: run.MakeLower(); break;
    case 3:
        // Capitals go to a-z at the start of the run or after a space: "hELLO wORLD" becomes
        // "Hello World", while "well-known" becomes "Well-known".
        run.MakeLower();
        for (int i = 0; i < run.GetLength(); ++i)
            if (run[i] >= L'a' && run[i] <= L'z' && (i == 0 || run[i - 1] == L' '))
                run.SetAt(i, static_cast<wchar_t>(run[i] - L'a' + L'A'));
        break;
    default: break;
    }
    const int areaWidth = m_area.right - m_area.left;
    const bool wraps = m_maxWidth != 0 && areaWidth != 0;
    // The run is read in place: each line takes its piece from `pos` on, so a
    // long run is not copied again for every line it wraps to.
    const wchar_t* s = run;
    const int n = run.GetLength();
    int pos = 0;
    while (pos < n) {
        // The previous piece may have left justification on, which would falsify the measurements
        // for this one.
        SetTextJustification(m_hdc, 0, 0);
        // This goes negative once x is past the right edge, for example after a wide image or tab;
        // nothing more fits on the line then.
        const int free = ClampLayout(static_cast<long long>(m_area.left) + areaWidth - x);
        CString piece;
        int pieceWidth = 0;
        int height = 0;
        int next = n;
        if (!wraps) {
            const SIZE whole = TextSize(s + pos, n - pos);
            piece = CString(s + pos, n - pos);
            pieceWidth = whole.cx;
            height = whole.cy;
        } else {
            SIZE measured = {0, 0};
            const int fit = CountFitting(s + pos, n - pos, free, measured);
            height = measured.cy;
            if (free >= 0 && fit == n - pos) {
                // All of it fits: the last measurement was the whole rest.
                piece = CString(s + pos, n - pos);
                pieceWidth = measured.cx;
            } else {
                // pieceWidth goes in as the room available and comes back as the width of the
                // piece.
                pieceWidth = free;
                piece = BreakRun(s + pos, n - pos, fit, pieceWidth, x == m_lineStartX, next);
                // BreakRun counts from the start of the rest. It may take nothing if the line
                // already has content; EndLine then starts a fresh line, on which at least one
                // character is taken, so the loop ends.
                next += pos;
            }
        }
        pos = next;
        const int top = TextTop(y, height);

        if (m_measuring) {
            // Each piece overwrites the alignment, so the last one placed on a line decides for
            // the whole line.
            m_line.align = m_style.hAlign;
            m_line.spaces += CountSpaces(piece);
        } else if (pieceWidth != 0) {
            // Equal widths mean that nothing else follows on this line. Its trailing blanks are
            // cut from the width and the space count, so a justified line ends with visible text
            // at the right edge. A nonzero width implies that the piece is not empty, so reading
            // its last character is valid.
            if (pieceWidth == m_remainingWidth && piece[piece.GetLength() - 1] == L' ') {
                CString trimmed = piece;
                trimmed.TrimRight();
                const int trimmedWidth = TextSize(trimmed).cx;
                m_remainingSpaces = CountSpaces(trimmed);
                m_remainingWidth -= pieceWidth - trimmedWidth;
                piece = trimmed;
                pieceWidth = trimmedWidth;
            }
            // Only justified lines that wrapped are stretched. The slack is spread over the spaces
            // still to come: with 200 free, 170 of text left and 6 spaces, 30 pixels give 5 per
            // space. If the first piece is 100 wide with 4 spaces, it takes 120; then 80 are free
            // for 70 of text with 2 spaces, which is 5 each again.
            if (m_line.align == 3 && m_line.notLast == 1 && m_remainingSpaces > 0 && free > m_remainingWidth)
                SetTextJustification(m_hdc, free - m_remainingWidth, m_remainingSpaces);
            // The unstretched width is subtracted here, before the next measurement, because the
            // recorded line width is unstretched too.
            m_remainingWidth -= pieceWidth;
            // Measured after justification is set, so that x, the link area and the overline
            // follow the stretched text.
            const SIZE drawn = TextSize(piece);
            pieceWidth = drawn.cx;
            AddLinkArea(x, top, x + pieceWidth, top + drawn.cy);
            int lead = 0;
            while (lead < piece.GetLength() && std::iswspace(piece[lead]))
                ++lead;
            if (lead < piece.GetLength())
                TextOutW(m_hdc, x, top, static_cast<const wchar_t*>(piece) + lead, piece.GetLength() - lead);
            m_remainingSpaces -= CountSpaces(piece);
            if (m_style.overline) {
                HPEN pen = CreatePen(PS_SOLID, m_style.fontWeight >= 700 ? 2 : 1, m_style.textColor);
                const HGDIOBJ old = SelectObject(m_hdc, pen);
                MoveToEx(m_hdc, x, top, nullptr);
                LineTo(m_hdc, x + pieceWidth, top);
                // GDI does not delete a pen that is still selected, so the old one goes back
                // first.
                SelectObject(m_hdc, old);
                DeleteObject(pen);
            }
        }
        x = ClampLayout(static_cast<long long>(x) + pieceWidth);
        if (pos < n) {
            // More text follows, so this line wrapped and may be stretched. The flag must be set
            // before EndLine, which stores the record and begins the next line.
            m_line.notLast = 1;
            EndLine(x, y, 1, size);
        }
    }
}

// Returns how many leading characters fit into `limit`. `measured` is the extent of the last
// window tried, not of the fitting part, so its width is usable only when the result is n.
int CPPHtmlDrawer::CountFitting(const wchar_t* s, int n, int limit, SIZE& measured)
{
    // Windows of doubling length: the text a line takes is measured about
    // twice over, never the rest of a long run.
    int window = std::min(n, 32);
    for (;;) {
        int fit = 0;
        GetTextExtentExPointW(WorkDC(), s, window, std::max(limit, 0), &fit, nullptr, &measured);
        ++m_work;
        // A fit smaller than the window is final. With n = 100 and room for 50, the window of 32
        // fits completely and the one of 64 returns 50.
        if (fit < window || window == n)
            return fit;
        // Comparing with n / 2 keeps the doubling from overflowing and from passing n: for n =
        // 100, a window of 64 is followed by 100.
        window = window > n / 2 ? n : 2 * window;
    }
}

CString CPPHtmlDrawer::BreakRun(const wchar_t* s, int n, int fit, int& available, BOOL lineEmpty, int& next)
{
    // The text before a break character fits exactly when the character lies
    // within the first `fit` + 1: the last such is the break.
    int fits = -1;
    if (available >= 0)
        for (int i = std::min(fit, n - 1); i >= 0 && fits < 0; --i)
            if (IsBreakChar(s[i]))
                fits = i;
    CString piece;
    if (fits >= 0) {
        piece = CString(s, fits + 1);
        piece.TrimRight();
        next = fits + 1;
        // White space at the break belongs to neither line, so the next one does not begin with
        // blanks.
        while (next < n && std::iswspace(s[next]))
            ++next;
    } else if (lineEmpty) {
        // An empty line holds at least one character of the run.
        next = std::clamp(fit, 1, n);
        piece = CString(s, next);
    } else {
        // Something is on the line already: the whole run moves on.
        next = 0;
    }
    // The piece is empty if only blanks stood before the break. Its width of 0 makes PlaceRun skip
    // the drawing.
    available = piece.IsEmpty() ? 0 : TextSize(piece).cx;
    return piece;
}

// ---------------------------------------------------------------------------
// Lines

int CPPHtmlDrawer::LineStartX(int left)
{
    const int areaWidth = m_area.right - m_area.left;
    // While measuring, the width of the line is not known yet, so lines start at the left whatever
    // their alignment. The record is created here and filled in by EndLine.
    if (m_measuring) {
        m_line = HtmlLineInfo();
        m_line.align = m_style.hAlign;
        if (static_cast<int>(m_lines.size()) <= m_lineIndex)
            m_lines.resize(m_lineIndex + 1);
        m_lines[m_lineIndex] = m_line;
        m_lineStartX = ClampLayout(static_cast<long long>(left) + m_style.indent);
        return m_lineStartX;
    }
    if (m_lineIndex < m_flowEnd && m_lineIndex < static_cast<int>(m_lines.size())) {
        m_line = m_lines[m_lineIndex];
    } else {
        // A line the measuring pass did not make: no record to follow.
        m_line = HtmlLineInfo();
        m_line.ascent = m_textMetric.tmHeight;
        m_line.align = m_style.hAlign;
    }
    if (m_line.percent != 0)
        m_line.width = ClampLayout(static_cast<long long>(m_line.width) + MulDiv(areaWidth, m_line.percent, 100));
    // PlaceRun counts these down piece by piece to find out what is left on the line.
    m_remainingWidth = m_line.width;
    m_remainingSpaces = m_line.spaces;
    long long x = static_cast<long long>(left) + m_style.indent;
    // With an area of 200 and a line of 120, centering adds 40 and right alignment adds 80. Left
    // and justified lines start at the left edge.
    if (m_line.align == 1)
        x += (areaWidth - m_line.width) / 2;
    else if (m_line.align == 2)
        x += areaWidth - m_line.width;
    m_lineStartX = ClampLayout(x);
    return m_lineStartX;
}

void CPPHtmlDrawer::EndLine(int& x, int& y, int count, SIZE& size)
{
    if (m_measuring) {
        // A line without content takes the height of the current font, so consecutive breaks leave
        // visible blank lines.
        if (m_line.ascent == 0)
            m_line.ascent = m_textMetric.tmHeight;
        size.cx = std::max<LONG>(size.cx, ClampLayout(static_cast<long long>(x) - m_area.left));
        // From here on the record's ascent holds the full line height: 12 above and 4 below the
        // baseline are stored as 16. The drawing pass relies on this in TextTop and ImageTop.
        m_line.ascent = ClampLayout(static_cast<long long>(m_line.ascent) + m_line.descent);
        m_line.width = ClampLayout(static_cast<long long>(x) - m_area.left);
        if (m_lineIndex < static_cast<int>(m_lines.size()))
            m_lines[m_lineIndex] = m_line;
    }
    ++m_lineIndex;
    // The height must be added before LineStartX replaces m_line with the next line. A count below
    // 1 still ends one line; a count of 3 with a height of 16 moves down 48 but uses a single
    // record.
    y = ClampLayout(static_cast<long long>(y) + static_cast<long long>(std::max(count, 1)) * m_line.ascent);
    x = LineStartX(m_area.left);
}

int CPPHtmlDrawer::TextTop(int y, int textHeight)
{
    if (m_measuring) {
        // Collects the largest extent below and above the baseline over all pieces of the line. A
        // text height of 16 with a font ascent of 13 needs 3 below.
        m_line.descent = std::max<int>(m_line.descent, textHeight - m_textMetric.tmAscent);
        m_line.ascent = std::max<int>(m_line.ascent, m_textMetric.tmAscent);
        return y;
    }
    // When drawing, h is the full line height and d the part below the baseline.
    const int h = m_line.ascent, d = m_line.descent;
    switch (m_style.vAlign) {
    case 1: return y + (h - m_textMetric.tmHeight) / 2;
    case 2: return y + h - m_textMetric.tmAscent;
    // Fonts of different sizes share one baseline: with h = 20, d = 4 and a font ascent of 10, the
    // text starts at y + 6 and its baseline lies at y + 16.
    case 3: return y + h - m_textMetric.tmAscent - d;
    default: return y;
    }
}

int CPPHtmlDrawer::ImageTop(int y, int imageHeight)
{
    if (m_measuring) {
        // An image counts as standing on the baseline, so text descent adds to it: an image of 32
        // and a descent of 4 make a line of 36. Case 3 below then puts the image at y + 36 - 4 -
        // 32, the top of the line.
        m_line.ascent = std::max(m_line.ascent, imageHeight);
        return y;
    }
    const int h = m_line.ascent, d = m_line.descent;
    switch (m_style.vAlign) {
    case 1: return y + (h - imageHeight) / 2;
    case 2: return y + h - imageHeight;
    case 3: return y + h - d - imageHeight;
    default: return y;
    }
}

void CPPHtmlDrawer::AdvanceTab(int& x, int count)
{
    if (count <= 0)
        count = 1;
    // The tab size is a divisor below and must not be 0.
    const int tab = m_tabSize;
    const long long offset = static_cast<long long>(x) - m_area.left;
    long long next = offset;
    // Reaching the next stop uses up one tab. At offset 50 with stops every 40, two tabs go to 80
    // and then 120. Integer division truncates toward zero, so for a negative offset the quotient
    // is already the stop to the right: -50 goes to -40.
    if (offset % tab != 0) {
        next = offset >= 0 ? (offset / tab + 1) * tab : (offset / tab) * tab;
        --count;
    }
    x = ClampLayout(m_area.left + next + static_cast<long long>(count) * tab);
}

// ---------------------------------------------------------------------------
// Tags

void CPPHtmlDrawer::ApplyTagEffect(int id, const CString& name, const CString& attributes)
{
    HtmlStyle& s = m_style;
    switch (id) {
    // Doubling turns 400 into 800; heavier weights and nested tags stop at 900.
    case TAG_BOLD: s.fontWeight = std::min(s.fontWeight * 2, 900); break;
    case TAG_INDENT: {
        // The indent replaces the current one rather than adding to it, and it takes effect when
        // LineStartX begins the next line.
        s.indent = 10;
        ForEachAttribute(attributes, [&](const CString& attr, const CString& value) {
            if (attr == L"size")
                s.indent = std::clamp(ParseLength(value, 10, TRUE), 0, kMaxExtent);
        });
        break;
    }
    // These three toggle, so the tag inside text that is already italic switches italics off.
    case TAG_ITALIC: s.italic = !s.italic; break;
    case TAG_UNDERLINE: s.underline = !s.underline; break;
    case TAG_STRIKEOUT: s.strikeout = !s.strikeout; break;
    case TAG_FONT:
        ForEachAttribute(attributes, [&](const CString& attr, const CString& value) {
            if (attr == L"face") {
                if (!value.IsEmpty())
                    s.fontFace = value;
            } else if (attr == L"size") {
                s.fontSize = std::clamp(ParseLength(value, s.fontSize, TRUE), -kMaxFontSize, kMaxFontSize);
            } else if (attr == L"color") {
                s.textColor = ParseColor(value, s.textColor);
            } else if (attr == L"style") {
                ParseFontFlags(value, s);
            } else if (attr == L"weight") {
                s.fontWeight = ParseFontWeight(value, s.fontWeight);
            } else if (attr == L"bkgnd") {
                ParseDeclarations(L"background-color:" + value, s);
            }
        });
        break;
    case TAG_LEFT:
    case TAG_CENTER:
    case TAG_RIGHT:
    // Needs the four tag ids to be consecutive in this order: the difference yields 0 for left, 1
    // for center, 2 for right and 3 for justify, the codes that LineStartX and PlaceRun test.
    case TAG_JUSTIFY: s.hAlign = id - TAG_LEFT; break;
    case TAG_BASELINE: s.vAlign = 3; break;
    case TAG_TOP: s.vAlign = 0; break;
    case TAG_VCENTER: s.vAlign = 1; break;
    case TAG_BOTTOM: s.vAlign = 2; break;
    case TAG_STYLE: ApplyStyleRule(name, s); break;
    case TAG_SPAN:
        ForEachAttribute(attributes, [&](const CString& attr, const CString& value) {
            if (attr == L"class")
                ApplyStyleRule(L"." + value, s);
        });
        break;
    case TAG_LINK: StartLink(attributes); break;
    default: break;
    }
}

void CPPHtmlDrawer::RunTag(int id, const CString& attributes, int& x, int& y, SIZE& size)
{
    switch (id) {
    case TAG_BR: {
        const CString bare = BareValue(attributes);
        const int count = bare.IsEmpty() ? 1 : std::clamp(ParseLength(bare, 1, FALSE), 0, kMaxRepeat);
        // The line before an explicit break is treated like the last of a paragraph and keeps its
        // natural spacing.
        m_line.notLast = 0;
        EndLine(x, y, count, size);
        break;
    }
    case TAG_TAB: {
        const CString bare = BareValue(attributes);
        AdvanceTab(x, bare.IsEmpty() ? 1 : std::clamp(ParseLength(bare, 1, FALSE), 0, kMaxRepeat));
        break;
    }
    case TAG_HR: DrawRule(attributes, x, y); break;
    case TAG_STRING: DrawResourceString(attributes, x, y); break;
    case TAG_BMP:
    case TAG_ICON:
    case TAG_ILST: DrawImage(id, attributes, x, y, size); break;
    default: break;
    }
}

void CPPHtmlDrawer::DrawRule(const CString& attributes, int& x, int& y)
{
    HtmlStyle rule = m_style;
    // The default precedes the hr rule, which may override it; attributes of the tag in turn
    // override the rule.
    rule.borderWidth = 1;
    ApplyStyleRule(L"hr", rule);
    int percent = 100, pixels = 0;
    BOOL isPercent = TRUE;
    int thickness = rule.borderWidth;
    COLORREF color = rule.textColor;
    ForEachAttribute(attributes, [&](const CString& attr, const CString& value) {
        if (attr == L"width") {
            isPercent = !value.IsEmpty() && value[value.GetLength() - 1] == L'%';
            // wcstol stops at the percent sign, so "50%" gives 50; a value without leading digits
            // gives 0.
            if (isPercent)
                percent = std::clamp(static_cast<int>(std::wcstol(value, nullptr, 10)), 0, 1000);
            else
                pixels = std::clamp(ParseLength(value, 0, FALSE), 0, kMaxExtent);
        } else if (attr == L"size") {
            thickness = ParseLength(value, rule.borderWidth, FALSE);
        } else if (attr == L"color") {
            color = ParseColor(value, rule.textColor);
        }
    });
    thickness = std::clamp(thickness, 0, kMaxBorder);
    const int areaWidth = m_area.right - m_area.left;
    if (m_measuring) {
        // Percentages of several rules on one line add up, and DrawFlow turns the sum into pixels
        // once the part's width is known.
        if (isPercent)
            m_line.percent = std::min(m_line.percent + percent, 100000);
        m_line.ascent = std::max(m_line.ascent, thickness + 8);
        y += 2;
        // A percentage has no pixel width yet. The single pixel moves x off the line start, so
        // DrawFlow sees a line with content and closes it.
        x = ClampLayout(static_cast<long long>(x) + (isPercent ? 1 : pixels));
        m_line.align = m_style.hAlign;
        return;
    }
    const int width = isPercent ? MulDiv(areaWidth, percent, 100) : pixels;
    y += 2;
    const int middle = y + m_line.ascent / 2;
    m_drawManager.StrokeLine(m_hdc, x, middle, x + width, middle, color, CPPDrawManager::PEN_SOLID, thickness);
    // The white stroke one pixel lower gives the rule an engraved look.
    m_drawManager.StrokeLine(m_hdc, x, middle + 1, x + width, middle + 1, RGB(255, 255, 255), CPPDrawManager::PEN_SOLID,
                             thickness);
    y += 1;
    x = ClampLayout(static_cast<long long>(x) + width);
}

void CPPHtmlDrawer::DrawResourceString(const CString& attributes, int& x, int& y)
{
    int id = 0;
    ForEachAttribute(attributes, [&](const CString& attr, const CString& value) {
        if (attr == L"idres" || attr == L"iddll")
            id = ParseLength(value, 0, FALSE);
    });
    if (id <= 0)
        return;
    const CString text = LoadResourceString(static_cast<UINT>(id));
    if (text.IsEmpty())
        return;
    // The string is placed as one piece at the current position, without wrapping or text
    // transformation.
    const SIZE extent = TextSize(text);
    const int top = TextTop(y, extent.cy);
    if (m_measuring) {
        m_line.align = m_style.hAlign;
    } else {
        AddLinkArea(x, top, x + extent.cx, top + extent.cy);
        TextOutW(m_hdc, x, top, text, text.GetLength());
        // Keeps the slack right for justified text that follows on the same line.
        m_remainingWidth -= extent.cx;
    }
    x = ClampLayout(static_cast<long long>(x) + extent.cx);
}

CString CPPHtmlDrawer::LoadResourceString(UINT id)
{
    CString text;
    if (id != 0)
        text.LoadString(id);
    return text;
}

CString CPPHtmlDrawer::LoadResourceStringLine(UINT id, int line)
{
    if (line < 0)
        return CString();
    const CString text = LoadResourceString(id);
    int start = 0;
    for (int i = 0; i < line; ++i) {
        const int feed = text.Find(L'\n', start);
        if (feed < 0)
            return CString();
        start = feed + 1;
    }
    const int end = text.Find(L'\n', start);
    // The last line needs no line feed and runs to the end of the text.
    return end < 0 ? text.Mid(start) : text.Mid(start, end - start);
}
