// Tables of the drawer: the grid, spans, column widths and row heights, and
// the drawing of frames, backgrounds and cells. "table", "tr" and "td" are
// read only here, never by the flow.
#include "widgets/tooltip/PPHtmlDrawer.h"

#include <algorithm>
#include <numeric>

namespace {

// Lays out and paints tables in two passes over the same markup. The measuring pass counts the
// grid, collects the cells' wanted sizes and spans, and turns them into column widths and row
// heights; the drawing pass finds that record again in m_tables and paints from it. A table runs
// its rows, a row its cells, and a cell alternates text with nested tables, which start the same
// path again. Records are matched by m_tableIndex, so both passes must meet the tables in the same
// order. A part's style is saved on opening and restored on closing, so those calls stay paired.
int ClampLayout(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, -CPPHtmlDrawer::kMaxLayout, CPPHtmlDrawer::kMaxLayout));
}

// A doubled "<" stands for plain text: in "<<table" the match at 1 follows another "<" and is
// refused. The test for 0 comes first, so text[-1] is not read.
bool IsTagAt(const CString& text, int at)
{
    return at == 0 || text[at - 1] != L'<';
}

// Sum of (values[i] + extra) over [first, last), kept in range.
long long SumPlus(const std::vector<int>& values, int first, int last, int extra)
{
    long long sum = 0;
    // Both ends are cut to the vector, so a range reaching outside it adds only the entries that
    // exist, and an empty range gives 0.
    for (int i = std::max(first, 0); i < last && i < static_cast<int>(values.size()); ++i)
        sum += static_cast<long long>(values[i]) + extra;
    return sum;
}

// A table's outer extent along one axis: a gap before every cell and after
// the last, one pixel between neighbours, and the frame on both sides. A
// table without cells has no pixel between them, so nothing comes out
// negative.
long long OuterExtent(const std::vector<int>& sizes, int spacing, int frame)
{
    const int count = static_cast<int>(sizes.size());
    // With sizes 50 and 30, spacing 2 and frame 1 this gives 1 + 2 + (52 + 32) + 2 = 89.
    // DrawTableRow places its cells by the same rule, so a change here has to be made there too.
    return std::max(count - 1, 0) + static_cast<long long>(spacing) + SumPlus(sizes, 0, count, spacing) + 2LL * frame;
}

}  // namespace

// ---------------------------------------------------------------------------
// Finding the parts

int CPPHtmlDrawer::FindTag(const CString& text, const wchar_t* tag, int from)
{
    // Returns the first real tag at or after from, or -1. m_work grows by the distance searched,
    // which keeps a running measure of the effort spent on the markup.
    const int n = text.GetLength();
    for (int at = text.Find(tag, from); at >= 0; at = text.Find(tag, at + 1)) {
        if (IsTagAt(text, at)) {
            m_work += at - from;
            return at;
        }
    }
    // Callers step past a closing tag without checking the length, so from may lie beyond the end;
    // the lower bound keeps the work count from shrinking.
    m_work += std::max(n - from, 0);
    return -1;
}

// Finds a tag that belongs to the table part being read and not to a table nested in it. In
// "<td><table><tr></tr></table></td></tr" a search for "</tr" passes the inner one and returns the
// outer one.
int CPPHtmlDrawer::FindOnLevel(const CString& text, int from, const wchar_t* tag)
{
    // Each search runs on from where the last one stopped, so stepping over
    // many nested tables stays one sweep of the text.
    int at = FindTag(text, tag, from);
    while (at >= 0) {
        const int table = FindTag(text, L"<table", from);
        if (table < 0 || at <= table)
            return at;
        // A nested table comes first: what it holds is not on this level.
        from = FindTableEnd(text, table) + 1;
        // The tag found earlier is kept while it still lies ahead; it is searched again only when
        // the nested table contained it. An unclosed nested table puts from past the end, so the
        // search then fails and the loop ends.
        if (at < from)
            at = FindTag(text, tag, from);
    }
    return -1;
}

// Expects start at a "<table" and returns the position of the "</table" that matches it, or the
// text length if the table is not closed. The result is the start of the closing tag, so that tag
// is not part of the table's text.
int CPPHtmlDrawer::FindTableEnd(const CString& text, int start)
{
    const int n = text.GetLength();
    int depth = 1;
    // Six characters are the length of "<table"; stepping over them keeps the table from being
    // counted as nested in itself.
    int pos = std::min(start + 6, n);
    int open = FindTag(text, L"<table", pos);
    int close = FindTag(text, L"</table", pos);
    while (close >= 0) {
        // Whichever tag comes first decides: an opening one goes a level deeper, a closing one
        // comes back up. For open, open, close, close the depth runs 1, 2, 1, 0, and the second
        // close is the answer.
        if (open >= 0 && open < close) {
            ++depth;
            pos = open + 6;
            open = FindTag(text, L"<table", pos);
            continue;
        }
        if (--depth == 0)
            return close;
        pos = close + 7;
        close = FindTag(text, L"</table", pos);
        if (open >= 0 && open < pos)
            open = FindTag(text, L"<table", pos);
    }
    return n;
}

// Starts behind "<tr" and skips the row ends of nested tables. Without a "</tr" on this level the
// row takes the rest of the text, including later "<tr" tags.
int CPPHtmlDrawer::FindRowEnd(const CString& text, int start)
{
    const int end = FindOnLevel(text, std::min(start + 3, text.GetLength()), L"</tr");
    return end < 0 ? text.GetLength() : end;
}

// Works as FindRowEnd does: a cell left open runs on to the next "</td" of its level, or to the
// end of the text given.
int CPPHtmlDrawer::FindCellEnd(const CString& text, int start)
{
    const int end = FindOnLevel(text, std::min(start + 3, text.GetLength()), L"</td");
    return end < 0 ? text.GetLength() : end;
}

// ---------------------------------------------------------------------------
// Attributes and the grid

void CPPHtmlDrawer::ParseTableAttributes(const CString& attributes, HtmlStyle& style, BOOL isTable, int& colspan,
                                         int& rowspan)
{
    // Both spans are set before the attributes are read, so a tag that names neither reports 1 and
    // nothing is carried over from the caller's variables.
    colspan = rowspan = 1;
    ForEachAttribute(attributes, [&](const CString& name, const CString& value) {
        if (isTable && name == L"cellpadding") {
            // cellpadding is kept in cssMargin and cellspacing in cssPadding; DrawTableCell and
            // DrawTableRow read them under those names. Only a table tag sets them, and the rows
            // and cells get them through the inherited style.
            style.cssMargin = std::clamp(ParseLength(value, style.cssMargin, FALSE), 0, kMaxExtent);
        } else if (isTable && name == L"cellspacing") {
            style.cssPadding = std::clamp(ParseLength(value, style.cssPadding, FALSE), 0, kMaxExtent);
        } else if (isTable && name == L"background") {
            style.bkImage = value;
        } else if (name == L"colspan") {
            colspan = ParseLength(value, 1, FALSE);
        } else if (name == L"rowspan") {
            rowspan = ParseLength(value, 1, FALSE);
        } else if (name == L"border") {
            SetBorderWidth(style, ParseLength(value, 1, FALSE));
        } else if (name == L"borderstyle") {
            SetBorderStyle(style, ParseBorderStyle(value, style.borderStyle));
        } else if (name == L"bordercolor") {
            style.borderLightColor = style.borderDarkColor = ParseColor(value, style.borderLightColor);
        } else if (name == L"bordercolorlight") {
            style.borderLightColor = ParseColor(value, style.borderLightColor);
        } else if (name == L"bordercolordark") {
            style.borderDarkColor = ParseColor(value, style.borderDarkColor);
        } else if (!m_enabled &&
                   (name == L"bgcolor" || name == L"bgmidcolor" || name == L"bgendcolor" || name == L"bgeffect")) {
            // A disabled drawer paints no backgrounds of markup.
        } else if (name == L"bgcolor") {
            style.bkColor = ParseColor(value, style.bkColor);
            // A negative fill effect means that no background is painted, so a colour on its own
            // has to switch the plain fill on. An effect that is already chosen stays. On a table
            // this also takes precedence over a background image.
            if (style.fillEffect < 0)
                style.fillEffect = 0;
        } else if (name == L"bgmidcolor") {
            style.bkMidColor = ParseColor(value, style.bkMidColor);
        } else if (name == L"bgendcolor") {
            style.bkEndColor = ParseColor(value, style.bkEndColor);
        } else if (name == L"bgeffect") {
            style.fillEffect = ParseFillEffect(value, style.fillEffect);
        } else if (name == L"align") {
            style.hAlign = ParseTextAlign(value, style.hAlign);
        } else if (name == L"valign") {
            style.vAlign = ParseVerticalAlign(value, style.vAlign);
        } else if (name == L"width") {
            style.width = std::clamp(ParseLength(value, style.width, FALSE), 0, kMaxExtent);
        } else if (name == L"height") {
            style.height = std::clamp(ParseLength(value, style.height, FALSE), 0, kMaxExtent);
        }
    });
    // Settled after the whole tag is read, on the final values. Style and width become zero
    // together, so the layout does not reserve room for a frame that is not drawn. Only style 1
    // keeps a width above one pixel.
    if (style.borderStyle == 0 || style.borderWidth == 0)
        style.borderStyle = style.borderWidth = 0;
    else if (style.borderStyle != 1)
        style.borderWidth = 1;
    // Rows and cells have a border of at most one pixel, which matches the fixed width that
    // DrawTableCell passes when it draws the frame.
    if (!isTable && style.borderWidth != 0)
        style.borderWidth = 1;
    // Spans are at least one slot; the grid limits them further.
    colspan = std::clamp(colspan, 1, kMaxColumns);
    rowspan = std::clamp(rowspan, 1, kMaxRows);
}

// The text must begin with the part's own opening tag. Its attributes go into style on top of what
// is there already, and the returned position is where the contents start.
int CPPHtmlDrawer::ReadPartTag(const CString& text, HtmlStyle& style, BOOL isTable, int& colspan, int& rowspan)
{
    int pos = 0;
    CString run, tag, name, attributes;
    NextToken(text, pos, run, tag);
    SplitTagName(tag, name, attributes);
    ParseTableAttributes(attributes, style, isTable, colspan, rowspan);
    return pos;
}

int CPPHtmlDrawer::OpenTablePart(const wchar_t* name)
{
    m_style.name = name;
    // The depth is taken before the push, so it is the index of the entry that the push adds.
    // CloseTablePart needs exactly this number.
    const int depth = StyleDepth();
    PushOrPopStyle(FALSE);
    ApplyStyleRule(name, m_style);
    return depth;
}

void CPPHtmlDrawer::CloseTablePart(int depth)
{
    // The style saved when the part opened comes back, and whatever its
    // contents left open goes with it: unbalanced markup in a cell does not
    // leak into the next cell.
    if (depth < StyleDepth()) {
        // Cutting the stack down to depth also drops entries that the contents opened and did not
        // close. If the contents have already popped this entry, there is nothing at that index to
        // read, hence the test.
        m_style = m_styleStack[depth];
        m_styleStack.resize(depth);
    }
    m_style.name.Empty();
    ApplyFont();
}

// Finds the size of the grid before a cell is measured. The columns are the largest sum of
// colspans in one row: rows with spans 2 + 1 and 1 give 3 columns. Slots that a rowspan takes from
// a later row are not added to that row's sum.
void CPPHtmlDrawer::CountTableGrid(const CString& text, int& columns, int& rows)
{
    columns = rows = 0;
    // Takes up the styles that ReadPartTag writes, so that counting leaves m_style alone. The
    // spans are reset at every call, so reusing it does not affect the count.
    HtmlStyle scratch;
    int colspan, rowspan;
    int pos = ReadPartTag(text, scratch, TRUE, colspan, rowspan);
    while (rows < kMaxRows) {
        const int tr = FindOnLevel(text, pos, L"<tr");
        if (tr < 0)
            break;
        ++rows;
        const int rowEnd = FindRowEnd(text, tr);
        const CString row = text.Mid(tr, rowEnd - tr);
        int sum = 0;
        int cellPos = 0;
        for (;;) {
            const int td = FindOnLevel(row, cellPos, L"<td");
            if (td < 0)
                break;
            // The cell's own text, read as DrawTableCell reads it.
            const int cellEnd = FindCellEnd(row, td);
            int colspan, rowspan;
            ReadPartTag(row.Mid(td, cellEnd - td), scratch, FALSE, colspan, rowspan);
            sum = std::min(sum + colspan, kMaxColumns);
            cellPos = cellEnd + 1;
        }
        columns = std::max(columns, sum);
        // Five characters are the length of "</tr>". After an unclosed row this lies past the end,
        // and the next search finds nothing.
        pos = rowEnd + 5;
    }
}

void CPPHtmlDrawer::ShareSpans(HtmlTableInfo& table, bool columns)
{
    // Narrow spans first, cells in reading order. A span of one sets its
    // column's width (row's height) to at least the cell's; a wider span
    // shares what its columns (rows) lack equally, the remainder going to the
    // last column (the first row).
    std::vector<int>& sizes = columns ? table.colWidths : table.rowHeights;
    const int count = static_cast<int>(sizes.size());
    auto spanOf = [columns](const HtmlTableCell& cell) { return columns ? cell.colspan : cell.rowspan; };
    std::vector<std::pair<int, int>> cells;  // (row, column)
    for (int r = 0; r < table.Rows(); ++r)
        for (int c = 0; c < table.Columns(); ++c)
            if (spanOf(table.rows[r][c]) > 0)
                cells.emplace_back(r, c);
    // The order matters: single cells fix the basic sizes first, so a wide cell adds only what is
    // still lacking. The sort is stable, which keeps reading order among equal spans and makes the
    // result repeatable.
    std::stable_sort(cells.begin(), cells.end(), [&](const auto& a, const auto& b) {
        return spanOf(table.rows[a.first][a.second]) < spanOf(table.rows[b.first][b.second]);
    });
    for (const auto& rc : cells) {
        const HtmlTableCell& cell = table.rows[rc.first][rc.second];
        const int first = columns ? rc.second : rc.first;
        const int span = std::min(spanOf(cell), count - first);
        const int wanted = columns ? cell.width : cell.height;
        if (span == 1) {
            sizes[first] = std::max(sizes[first], wanted);
        } else {
            const long long sum = SumPlus(sizes, first, first + span, 0);
            if (sum < wanted) {
                // Columns of 40 and 30 under a span that wants 75 lack 5: both get 2 and the last
                // gets the remainder 1, giving 42 and 33. For rows the first takes the remainder,
                // giving 43 and 32.
                const int excess = static_cast<int>(wanted - sum);
                for (int i = 0; i < span; ++i)
                    sizes[first + i] += excess / span;
                sizes[columns ? first + span - 1 : first] += excess % span;
            }
        }
        // Every column under a cell with a declared width counts as fixed, so DrawTable does not
        // hand it any of the free width.
        if (columns && cell.fixedWidth)
            for (int i = 0; i < span; ++i)
                table.fixedCols[first + i] = 1;
    }
}

void CPPHtmlDrawer::PaintArea(const RECT& rect)
{
    // Only what the DC shows is painted: a huge table costs no more than its
    // visible part. (A tip's DC is as large as the tip.)
    RECT clip, paint;
    // Stops when the clip box cannot be read or when the area lies wholly outside it.
    if (GetClipBox(m_hdc, &clip) == ERROR || !IntersectRect(&paint, &rect, &clip))
        return;
    m_drawManager.PaintBackground(m_hdc, m_style.fillEffect, paint, m_style.bkColor, m_style.bkMidColor,
                                  m_style.bkEndColor, 5, 0);
}

// ---------------------------------------------------------------------------
// A table

void CPPHtmlDrawer::DrawTable(SIZE& size, const CString& text, RECT area)
{
    size = {0, 0};
    // Deeper tables are skipped by both passes alike.
    if (m_tableDepth >= kMaxTableDepth)
        return;
    const int index = ++m_tableIndex;
    if (m_measuring) {
        int columns = 0, rows = 0;
        CountTableGrid(text, columns, rows);
        HtmlTableInfo info;
        info.rows.assign(rows, std::vector<HtmlTableCell>(columns));
        info.colWidths.assign(columns, 0);
        info.fixedCols.assign(columns, 0);
        info.rowHeights.assign(rows, 0);
        m_work += static_cast<long long>(rows) * columns;
        if (static_cast<int>(m_tables.size()) <= index)
            m_tables.resize(index + 1);
        m_tables[index] = std::move(info);
    }
    // A table that was not measured has no record, and drawing leaves it out.
    if (index >= static_cast<int>(m_tables.size()))
        return;
    // A copy and not a reference: a nested table met in a cell may resize m_tables and move its
    // contents, which would leave a reference dangling. The copy goes back at the end, so there
    // must be no return in between; m_tableDepth and the style depend on that as well.
    HtmlTableInfo table = m_tables[index];
    ++m_tableDepth;

    const int depth = OpenTablePart(L"table");
    int colspan, rowspan;
    int pos = ReadPartTag(text, m_style, TRUE, colspan, rowspan);
    ApplyFont();

    const int columns = table.Columns(), rows = table.Rows();
    const int spacing = m_style.cssPadding;
    const bool isDouble = m_style.borderStyle == CPPDrawManager::PEN_DOUBLE;
    const int frame = isDouble ? 3 * m_style.borderWidth : m_style.borderWidth;
    RECT inner = {};
    if (!m_measuring) {
        long long width = OuterExtent(table.colWidths, spacing, frame);
        const long long height = OuterExtent(table.rowHeights, spacing, frame);
        const long long areaWidth = area.right - area.left;
        if (width < areaWidth) {
            // The free width goes to the columns without a fixed width.
            long long left = areaWidth - width;
            int serve = static_cast<int>(std::count(table.fixedCols.begin(), table.fixedCols.end(), 0));
            for (int i = 0; i < columns && serve > 0; ++i) {
                if (table.fixedCols[i])
                    continue;
                // Dividing what is left by the columns still to serve hands out every pixel. Free
                // width 10 over three columns gives 3, 3 and 4.
                const long long share = left / serve--;
                table.colWidths[i] = ClampLayout(table.colWidths[i] + share);
                left -= share;
                width += share;
            }
        }
        // A shift arises only if free width remains, that is, when there was no column without a
        // fixed width to take it.
        long long shift = 0;
        if (width < areaWidth) {
            if (m_style.hAlign == 1)
                shift = (areaWidth - width) / 2;
            else if (m_style.hAlign == 2)
                shift = areaWidth - width;
        }
        const RECT outer = {ClampLayout(area.left + shift), area.top, ClampLayout(area.left + shift + width),
                            ClampLayout(area.top + height)};
        if (m_style.fillEffect < 0 && !m_style.bkImage.IsEmpty())
            DrawBackgroundImage(m_hdc, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
                                m_style.bkImage);
        else if (m_style.fillEffect >= 0)
            PaintArea(outer);
        if (m_style.borderWidth >= 1)
            m_drawManager.FrameRectangle(m_hdc, outer, ShownColor(m_style.borderLightColor),
                                         ShownColor(m_style.borderDarkColor), m_style.borderStyle, m_style.borderWidth);
        const int inset = isDouble ? 3 : m_style.borderWidth;
        inner = {outer.left + inset, outer.top + inset, outer.right - inset, outer.bottom - inset};
        size = {outer.right - outer.left, outer.bottom - outer.top};
    }

    if (columns > 0 && rows > 0) {
        for (int row = 0; row < rows; ++row) {
            const int tr = FindOnLevel(text, pos, L"<tr");
            if (tr < 0)
                break;
            const int end = FindRowEnd(text, tr);
            DrawTableRow(text.Mid(tr, end - tr), inner, table, row);
            pos = end + 5;
        }
    }

    if (m_measuring) {
        // Spans can be shared only now, when the cells of all rows have been measured; a rowspan
        // reaches into rows below its own.
        ShareSpans(table, true);
        ShareSpans(table, false);
        size.cx = ClampLayout(OuterExtent(table.colWidths, spacing, frame));
        size.cy = ClampLayout(OuterExtent(table.rowHeights, spacing, frame));
    }

    m_tables[index] = std::move(table);
    CloseTablePart(depth);
    --m_tableDepth;
}

void CPPHtmlDrawer::DrawTableRow(const CString& text, const RECT& inner, HtmlTableInfo& table, int row)
{
    const int depth = OpenTablePart(L"tr");
    int colspan, rowspan;
    int pos = ReadPartTag(text, m_style, FALSE, colspan, rowspan);
    ApplyFont();

    const int columns = table.Columns(), rows = table.Rows();
    const int spacing = m_style.cssPadding;
    int column = 0;
    // The row number does not change here; the condition only guards the index. The loop ends when
    // the cells or the columns run out.
    while (row < rows) {
        const int td = FindOnLevel(text, pos, L"<td");
        if (td < 0)
            break;
        // Slots marked by a colspan or by a rowspan from above are stepped over, so the next cell
        // lands in the first free column. The marks stay in the table, and drawing therefore
        // places cells as measuring did.
        while (column < columns && table.rows[row][column].colspan < 0)
            ++column;
        // A row with more cells than the grid has columns: the rest is not laid out.
        if (column >= columns)
            break;
        const int end = FindCellEnd(text, td);
        HtmlTableCell& cell = table.rows[row][column];
        RECT cellRect = {};
        if (!m_measuring) {
            const int spanC = std::clamp(cell.colspan, 1, columns - column);
            const int spanR = std::clamp(cell.rowspan, 1, rows - row);
            // Every earlier column takes its width, the spacing and one pixel. With inner.left 1,
            // spacing 2 and a first column of 50, the second cell starts at 1 + 2 + 53 = 56.
            const long long left = inner.left + spacing + SumPlus(table.colWidths, 0, column, spacing + 1);
            const long long top = inner.top + spacing + SumPlus(table.rowHeights, 0, row, spacing + 1);
            cellRect.left = ClampLayout(left);
            cellRect.top = ClampLayout(top);
            // A spanning cell also covers the gaps between its columns: widths 50 and 30 with
            // spacing 2 make it 83 wide.
            cellRect.right = ClampLayout(left + SumPlus(table.colWidths, column, column + spanC, 0) +
                                         static_cast<long long>(spanC - 1) * (spacing + 1));
            cellRect.bottom = ClampLayout(top + SumPlus(table.rowHeights, row, row + spanR, 0) +
                                          static_cast<long long>(spanR - 1) * (spacing + 1));
        }
        DrawTableCell(text.Mid(td, end - td), cellRect, cell);
        if (m_measuring) {
            // Spans stay inside the grid, and the slots they cover are marked.
            cell.colspan = std::clamp(cell.colspan, 1, columns - column);
            cell.rowspan = std::clamp(cell.rowspan, 1, rows - row);
            for (int r = row; r < row + cell.rowspan; ++r)
                for (int c = column; c < column + cell.colspan; ++c)
                    if (r != row || c != column)
                        table.rows[r][c].colspan = table.rows[r][c].rowspan = -1;
            m_work += static_cast<long long>(cell.rowspan) * cell.colspan;
        }
        column += std::max(cell.colspan, 1);
        pos = end + 1;
    }

    CloseTablePart(depth);
}

void CPPHtmlDrawer::DrawTableCell(const CString& text, const RECT& cellRect, HtmlTableCell& cell)
{
    if (m_measuring)
        cell.contentWidth = cell.contentHeight = 0;
    const int depth = OpenTablePart(L"td");
    // The style is inherited, so a width or height of the table or row would otherwise count as
    // the cell's own and make its column fixed.
    m_style.width = m_style.height = 0;
    int colspan, rowspan;
    int pos = ReadPartTag(text, m_style, FALSE, colspan, rowspan);

    const int inset = m_style.cssMargin + m_style.borderWidth;
    RECT content;
    if (m_measuring) {
        cell.colspan = colspan;
        cell.rowspan = rowspan;
        cell.contentWidth = m_style.width;
        cell.fixedWidth = m_style.width > 0 ? 1 : 0;
        content = {0, 0, m_style.width, 0};
    } else {
        if (m_style.fillEffect >= 0)
            PaintArea(cellRect);
        // The two colours go in the opposite order to the table's own frame.
        if (m_style.borderStyle != 0 && m_style.borderWidth > 0)
            m_drawManager.FrameRectangle(m_hdc, cellRect, ShownColor(m_style.borderDarkColor),
                                         ShownColor(m_style.borderLightColor), m_style.borderStyle, 1);
        content = {cellRect.left + inset, cellRect.top + inset, cellRect.right - inset, cellRect.bottom - inset};
        // Uses the content height kept from the measuring pass. With 60 pixels of room and 20 of
        // content, middle alignment moves the top down by 20, and bottom alignment by 40.
        if (m_style.vAlign == 1)
            content.top += (content.bottom - content.top - cell.contentHeight) / 2;
        else if (m_style.vAlign == 2)
            content.top = content.bottom - cell.contentHeight;
    }

    const int n = text.GetLength();
    // Runs at least once, even for an empty cell. Each turn lays out the text up to the next
    // nested table, then that table, and moves content.top down by both heights, so the parts
    // stack up.
    while (pos <= n) {
        const int table = FindTag(text, L"<table", pos);
        const int flowEnd = table < 0 ? n : table;
        SIZE part = {0, 0};
        DrawFlow(part, text.Mid(pos, flowEnd - pos), content);
        content.top = ClampLayout(static_cast<long long>(content.top) + part.cy);
        if (m_measuring) {
            cell.contentHeight = ClampLayout(static_cast<long long>(cell.contentHeight) + part.cy);
            cell.contentWidth = std::max<int>(cell.contentWidth, part.cx);
        }
        if (table < 0)
            break;
        const int end = FindTableEnd(text, table);
        DrawTable(part, text.Mid(table, end - table), content);
        content.top = ClampLayout(static_cast<long long>(content.top) + part.cy);
        if (m_measuring) {
            cell.contentHeight = ClampLayout(static_cast<long long>(cell.contentHeight) + part.cy);
            cell.contentWidth = std::max<int>(cell.contentWidth, part.cx);
        }
        if (end >= n)
            break;
        // The rest begins at the nested table's closing tag, which the search for "<table" does
        // not match, so the loop moves forward.
        pos = end;
    }

    if (m_measuring) {
        // Padding and border count on both sides: a declared width of 70 over 40 of content, with
        // padding 4 and border 1, gives 70 + 8 + 2 = 80.
        cell.width = ClampLayout(static_cast<long long>(std::max(cell.contentWidth, m_style.width)) +
                                 2LL * m_style.cssMargin + 2LL * m_style.borderWidth);
        cell.height = ClampLayout(static_cast<long long>(std::max(cell.contentHeight, m_style.height)) +
                                  2LL * m_style.cssMargin + 2LL * m_style.borderWidth);
    }
    CloseTablePart(depth);
}
