// CUGCtrl: in-place editing, find and replace, paste, the popup menu and the
// cell-type message.
#include "grid/UGCtrl.h"

#include <cwchar>
#include <set>
#include <utility>

// Carries out in-place editing, paste, find and replace, and the popup menu. BeginEdit places an
// editor over a cell and records the edit in the m_edit fields; FinishEdit stores the text and may
// call BeginEdit again for the next cell. m_editInProgress ties the two together: BeginEdit
// refuses while it is set and clears it on each later failure. Paste and replace write to cells
// directly, without an editor. ShowPopupMenu remembers the clicked place, which OnCommand later
// passes on with the chosen item.
int CUGCtrl::BeginEdit(int col, long row, UINT firstChar)
{
    CUGGridInfo* s = m_sheet;
    if (m_editInProgress)
        return UG_ERROR;
    m_editInProgress = 1;
    m_editCol = col;
    m_editRow = row;
    m_editCell.ResetAll();

    int left, right;
    long top, bottom;
    // The selected range is fetched before ClearBlocks forgets it, so that its cells can be
    // redrawn without the highlight. With no selection the current cell stands in.
    if (s->m_multiSelect->GetBoundingRange(&left, &top, &right, &bottom) != UG_SUCCESS) {
        left = right = s->m_currentCol;
        top = bottom = s->m_currentRow;
    }
    s->m_multiSelect->ClearBlocks();
    s->m_dragCol = s->m_currentCol;
    s->m_dragRow = s->m_currentRow;
    if (left != right || top != bottom)
        m_grid->RedrawRange(left, top, right, bottom);

    // Heading cells are edited where they are; only a body cell becomes the
    // current cell first.
    if (col >= 0 && row >= 0 && (col != s->m_currentCol || row != s->m_currentRow)) {
        if (SetCurrentCell(col, row) != UG_SUCCESS) {
            m_editInProgress = 0;
            return 2;
        }
    }

    // Read after the move to the cell, as the cell's type, mask, font and text decide all that
    // follows.
    GetCell(col, row, &m_editCell);
    CUGCellType* type = GetCellTypeByIndex(m_editCell.GetCellType());
    if (!type->m_canTextEdit) {
        m_editInProgress = 0;
        return UG_ERROR;
    }

    RECT rect = {0, 0, 0, 0};
    CWnd* parent;
    if (col >= 0 && row >= 0) {
        // GetCellRect takes the position by pointer, so copies keep col and row as the caller gave
        // them.
        int c = col;
        long r = row;
        GetCellRect(&c, &r, &rect);
        // The editor becomes a child of the window that draws the cell, and the rectangle is in
        // that window's coordinates.
        parent = m_grid;
    } else if (col >= 0) {
        m_topHdg->GetCellRect(col, row, &rect);
        parent = m_topHdg;
    } else if (row >= 0) {
        m_sideHdg->GetCellRect(col, row, &rect);
        parent = m_sideHdg;
    } else {
        // The corner cell has no place of its own to edit in.
        m_editInProgress = 0;
        return UG_ERROR;
    }
    rect.right -= 1;
    rect.bottom -= 1;
    type->GetEditArea(&rect);

    if (m_editCell.GetReadOnly()) {
        m_editInProgress = 0;
        return UG_ERROR;
    }

    LPCWSTR mask = m_editCell.GetMask();
    // A cell with a mask needs the masked editor. The sheet's own editor takes precedence over the
    // control's built-in one, and the mask is set here just for the built-in one.
    CWnd* editor = (mask && *mask) ? s->m_maskedEditCtrl : s->m_editCtrl;
    if (!editor)
        editor = (mask && *mask) ? static_cast<CWnd*>(&m_maskedEditCtrl) : static_cast<CWnd*>(&m_editCtrl);
    if (editor == &m_maskedEditCtrl)
        m_maskedEditCtrl.SetMask(mask);

    // The data source is asked first, then the control. Either can refuse or put another editor in
    // place through the pointer, and a null editor counts as a refusal. The control's hook is not
    // called once the source has refused.
    if (!s->m_dataSource->OnEditStart(col, row, &editor) || !OnEditStart(col, row, &editor) || !editor) {
        m_editInProgress = 0;
        RedrawCell(col, row);
        return UG_ERROR;
    }
    // Recorded after the hooks, since they may have exchanged the editor. FinishEdit needs both
    // values.
    m_editCtrlInUse = editor;
    m_editParent = parent;

    LPCWSTR text = m_editCell.GetText();
    editor->SetWindowText(text ? text : L"");
    CFont* font = m_editCell.GetFont() ? m_editCell.GetFont() : s->m_defaultFont;
    editor->SendMessage(WM_SETFONT, (WPARAM)(font ? font->GetSafeHandle() : nullptr), TRUE);
    editor->SetParent(parent);
    editor->SetWindowPos(&CWnd::wndTop, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                         SWP_SHOWWINDOW);
    editor->ShowWindow(SW_SHOW);
    editor->SetFocus();
    // The key that started the edit is passed on last; sent earlier, its character would be
    // overwritten by SetWindowText.
    if (firstChar > 0)
        editor->SendMessage(WM_CHAR, firstChar, 0);
    return UG_SUCCESS;
}

// Returns 1 when the edit is over and 0 when a hook refused to let it end. The text is stored only
// if the edit was not cancelled.
int CUGCtrl::FinishEdit(LPCWSTR text, BOOL cancelled, BOOL continueEdit, int newCol, long newRow)
{
    CUGGridInfo* s = m_sheet;
    // With no edit running there is nothing to store, so the call is treated as a cancelled one.
    if (!m_editInProgress)
        cancelled = TRUE;
    const int col = m_editCol;
    const long row = m_editRow;
    CWnd* editor = m_editCtrlInUse;

    // The control's hook runs only if the data source has returned 1.
    if (s->m_dataSource->OnEditFinish(col, row, editor, text, cancelled) == 1 &&
        OnEditFinish(col, row, editor, text, cancelled)) {
        if (editor)
            editor->ShowWindow(SW_HIDE);
        if (!cancelled) {
            CUGCell cell;
            GetCell(col, row, &cell);
            // The type is remembered before SetText and put back afterwards, so that a cell in the
            // range from number to currency stays in it although text was written.
            const short type = cell.GetDataType();
            cell.SetText(text);
            if (type >= UG_DATA_NUMBER && type <= UG_DATA_CURRENCY)
                cell.SetDataType(type);
            SetCell(col, row, &cell);

            // Text wider than its column runs on into an empty neighbour:
            // everything is repainted so the neighbour shows it.
            if (editor && editor->GetSafeHwnd() && s->m_textOverflow && col >= 0 && col < s->m_numberCols - 1) {
                CRect editRect;
                editor->GetWindowRect(&editRect);
                const LPCWSTR next = GetTextAt(col + 1, row);
                // Overflow matters only if the editor was no wider than the column and the cell to
                // the right has no text.
                if (editRect.Width() <= GetColWidth(col) && (!next || !*next)) {
                    CClientDC dc(editor);
                    CFont* font = editor->GetFont();
                    CFont* old = font ? dc.SelectObject(font) : nullptr;
                    RECT measure = {0, 0, GetColWidth(col), GetRowHeight(row)};
                    // DT_CALCRECT measures without drawing and adjusts the rectangle. DT_NOPREFIX
                    // makes an ampersand count as a character.
                    dc.DrawText(text ? text : L"", -1, &measure, DT_CALCRECT | DT_NOPREFIX);
                    if (old)
                        dc.SelectObject(old);
                    if (measure.right - measure.left > GetColWidth(col))
                        RedrawAll();
                }
            }
        }
        // Must be cleared before BeginEdit is called below, which refuses while an edit is in
        // progress.
        m_editInProgress = 0;

        // Editing moves on from cells in the grid body, not from headings.
        if (continueEdit && m_editParent == m_grid) {
            if (s->m_joinsEnabled && newCol >= 0 && newCol < s->m_numberCols && newRow >= 0 &&
                newRow < s->m_numberRows) {
                int startCol = newCol;
                long startRow = newRow;
                int endCol;
                long endRow;
                if (GetJoinRange(&startCol, &startRow, &endCol, &endRow) == UG_SUCCESS) {
                    // A target inside a joined range goes to the range's start. If the edit is
                    // already in that starting column, it steps past the range instead: with
                    // columns 2 to 4 joined and column 2 edited, a target of 3 becomes 3 + (4 - 2)
                    // = 5. Rows work the same way.
                    if (startCol != col)
                        newCol = startCol;
                    else if (newCol > startCol)
                        newCol += endCol - startCol;
                    if (startRow != row)
                        newRow = startRow;
                    else if (newRow > startRow)
                        newRow += endRow - startRow;
                }
            }
            // Leaving the sheet at one side enters it at the other: column -1 becomes the last
            // column, and one past the end becomes column 0. The row is not changed by this.
            if (newCol < 0)
                newCol = s->m_numberCols - 1;
            else if (newCol >= s->m_numberCols)
                newCol = 0;
            if (newRow < 0)
                newRow = s->m_numberRows - 1;
            else if (newRow >= s->m_numberRows)
                newRow = 0;
            // Both hooks may change the target or stop the edit from moving on.
            if (s->m_dataSource->OnEditContinue(col, row, &newCol, &newRow) == 1 &&
                OnEditContinue(col, row, &newCol, &newRow)) {
                BeginEdit(newCol, newRow, 0);
                return 1;
            }
        }
    }
    // A refusing hook keeps the editor open so the user can correct the text.
    if (m_editInProgress)
        return 0;
    RedrawCell(col, row);
    return 1;
}

// --- paste -------------------------------------------------------------------

int CUGCtrl::PasteText(const CString& text)
{
    // Tabs separate columns and line breaks separate rows, starting at the current cell. Pasting
    // "a", tab, "b", line break, "c" at column 2, row 5 fills columns 2 and 3 of row 5 and column
    // 2 of row 6, and then selects columns 2 to 3 of rows 5 to 6.
    CUGGridInfo* s = m_sheet;
    const int startCol = s->m_currentCol;
    const long startRow = s->m_currentRow;
    int maxCol = startCol;
    long maxRow = startRow;
    int col = startCol;
    long row = startRow;
    CString field;
    CUGCell cell;

    auto store = [&]() {
        // Fields outside the sheet are dropped, and read-only cells keep their text. The field is
        // emptied in either case, so nothing leaks into the next cell.
        if (col >= 0 && col < s->m_numberCols && row >= 0 && row < s->m_numberRows) {
            GetCell(col, row, &cell);
            if (!cell.GetReadOnly()) {
                GetCellRaw(col, row, &cell);
                cell.SetText(field);
                SetCell(col, row, &cell);
            }
            // An empty field clears its cell but does not extend the selection made at the end.
            if (!field.IsEmpty()) {
                if (col > maxCol)
                    maxCol = col;
                if (row > maxRow)
                    maxRow = row;
            }
        }
        field.Empty();
    };

    const int length = text.GetLength();
    for (int i = 0; i < length; i++) {
        const wchar_t ch = text[i];
        if (ch == L'\t') {
            store();
            col++;
        } else if (ch == L'\r' || ch == L'\n') {
            store();
            // A carriage return with a line feed is one break; counted as two it would skip a row.
            if (ch == L'\r' && i + 1 < length && text[i + 1] == L'\n')
                i++;
            col = startCol;
            row++;
        } else {
            field += ch;
        }
    }
    // The field after a final line break is not a field: the text ended
    // there, and writing it would clear a cell the paste never reached.
    const bool endsWithLineBreak = length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r');
    if (!endsWithLineBreak)
        store();

    s->m_multiSelect->ClearBlocks();
    s->m_dragCol = s->m_currentCol;
    s->m_dragRow = s->m_currentRow;
    SelectRange(startCol, startRow, maxCol, maxRow);
    RedrawAll();
    return UG_SUCCESS;
}

// --- find and replace ------------------------------------------------------

namespace {

// The data source's matching rule for one cell text (search lowered already
// when the case is ignored).
bool TextMatches(const CString& cellText, const CString& search, int flags)
{
    const bool partial = (flags & UG_FIND_PARTIAL) != 0;
    const bool noCase = (flags & UG_FIND_NOCASE) != 0;
    if (partial && noCase) {
        CString lowered = cellText;
        lowered.MakeLower();
        return lowered.Find(search) >= 0;
    }
    // _wcsicmp ignores case by itself, so an already lowered search text does no harm. An empty
    // cell never matches a whole-cell search.
    if (noCase)
        return !cellText.IsEmpty() && _wcsicmp(cellText, search) == 0;
    if (partial)
        return cellText.Find(search) >= 0;
    return !cellText.IsEmpty() && cellText == search;
}

// The cell text with what matched replaced: the whole text for a whole-cell
// search, each occurrence of the search text for a partial one.
CString ReplaceMatch(const CString& cellText, const CString& find, const CString& replacement, int flags)
{
    // An empty search text must not reach the loop: it would be found at the same place again and
    // again without moving on.
    if (!(flags & UG_FIND_PARTIAL) || find.IsEmpty())
        return replacement;
    // Matches are looked for in the lowered copy but cut from the original, so the text around
    // them keeps its case. Replacing "cat" by "dog" in "My Cat" finds position 3 and gives "My
    // dog".
    CString lowered = cellText;
    CString needle = find;
    if (flags & UG_FIND_NOCASE) {
        lowered.MakeLower();
        needle.MakeLower();
    }
    CString out;
    int from = 0;
    for (;;) {
        const int at = lowered.Find(needle, from);
        if (at < 0)
            break;
        out += cellText.Mid(from, at - from);
        out += replacement;
        // The search resumes after the match in the old text, so a replacement that contains the
        // search text is not replaced again.
        from = at + needle.GetLength();
    }
    out += cellText.Mid(from);
    return out;
}

}  // namespace

LRESULT CUGCtrl::OnFindReplace(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    // The dialog handed over by the application, else the one that sent this.
    CFindReplaceDialog* dialog = m_findDialog ? m_findDialog : CFindReplaceDialog::GetNotifier(lParam);
    if (!dialog || !dialog->GetSafeHwnd())
        return 1;
    // The dialog is closing, so its pointer is dropped and not used for later messages.
    if (dialog->IsTerminating()) {
        m_findDialogRunning = 0;
        m_findDialogStarted = 0;
        m_findDialog = nullptr;
        Invalidate();
        return 1;
    }
    CUGGridInfo* s = m_sheet;
    CString find = dialog->GetFindString();
    const CString replacement = dialog->GetReplaceString();
    int flags = 0;
    if (!dialog->MatchCase())
        flags |= UG_FIND_NOCASE;
    // The whole-word box is taken to mean the whole cell text; without it a part of the text is
    // enough.
    if (!dialog->MatchWholeWord())
        flags |= UG_FIND_PARTIAL;
    if (!dialog->SearchDown())
        flags |= UG_FIND_UP;
    if (m_findInAllCols)
        flags |= UG_FIND_ALLCOLUMNS;
    // TextMatches wants the lowered text, while FindNext and ReplaceMatch get it as typed.
    CString search = find;
    if (flags & UG_FIND_NOCASE)
        search.MakeLower();

    // The data source finds data columns, but moved columns sit elsewhere on screen. With
    // translations 1, 2, 0, 3, data column 0 is screen column 2. A column without a match is used
    // unchanged.
    auto screenColOf = [&](int dataCol) {
        for (int c = 0; c < s->m_numberCols; c++)
            if (s->m_cols[(size_t)c].translation == dataCol)
                return c;
        return dataCol;
    };
    // Replaces in one cell when it matches; true when it did.
    auto replaceIn = [&](int screenCol, long row) {
        LPCWSTR t = GetTextAt(screenCol, row);
        const CString cellText = t ? t : L"";
        if (!TextMatches(cellText, search, flags))
            return false;
        SetTextAt(screenCol, row, ReplaceMatch(cellText, find, replacement, flags));
        RedrawCell(screenCol, row);
        return true;
    };

    // Replace: only a current cell that matches, and only what matched.
    if (dialog->ReplaceCurrent() && s->m_currentCol >= 0 && s->m_currentRow >= 0)
        replaceIn(s->m_currentCol, s->m_currentRow);

    // The search starts from the current cell, given as a data column because that is what
    // FindNext works with.
    int col = s->m_currentCol >= 0 && s->m_currentCol < s->m_numberCols ? s->m_cols[(size_t)s->m_currentCol].translation
                                                                        : s->m_currentCol;
    long row = s->m_currentRow;

    if (dialog->ReplaceAll()) {
        // One bounded pass: every cell is visited at most once, so a
        // replacement that still matches cannot make it go round for ever.
        std::set<std::pair<int, long>> seen;
        while (s->m_dataSource->FindNext(&find, &col, &row, flags) == UG_SUCCESS) {
            // insert reports false for a cell that was found before, which means the search has
            // come round.
            if (!seen.insert(std::make_pair(col, row)).second)
                break;
            const int screenCol = screenColOf(col);
            SetCurrentCell(screenCol, row);
            replaceIn(screenCol, row);
        }
        return 0;
    }

    // Plain find ends up here, and so does a single replace, which thereby moves on to the next
    // match.
    if (s->m_dataSource->FindNext(&find, &col, &row, flags) != UG_SUCCESS) {
        dialog->MessageBox(L"Item not found", L"Not Found", MB_OK);
        dialog->SetFocus();
        return 0;
    }
    SetCurrentCell(screenColOf(col), row);
    return 0;
}

// --- popup menu --------------------------------------------------------------

int CUGCtrl::ClearPopupMenu()
{
    // Deleting at position 0 moves the others up. The loop stops if a deletion fails, as the count
    // would then never reach 0.
    while (m_menu->GetMenuItemCount() > 0) {
        if (!m_menu->DeleteMenu(0, MF_BYPOSITION))
            break;
    }
    return UG_SUCCESS;
}

// An id of -1 or an empty text adds a separator. An item's id must be at least UG_FIRST_MENU_ID
// for OnCommand to report it to OnMenuCommand.
int CUGCtrl::AddPopupMenuItem(int id, LPCWSTR text)
{
    BOOL ok;
    if (id == -1 || !text || !*text)
        ok = m_menu->AppendMenu(MF_SEPARATOR);
    else
        ok = m_menu->AppendMenu(MF_STRING, (UINT_PTR)id, text);
    return ok ? UG_SUCCESS : UG_ERROR;
}

int CUGCtrl::ShowPopupMenu(int col, long row, POINT point, int section)
{
    if (!m_sheet->m_popupMenuEnabled)
        return UG_ERROR;
    // A click anywhere in a joined range counts as one on its first cell. Tabs are not cells, so
    // their values stay as given.
    if (section != UG_SECTION_TAB)
        GetJoinStart(&col, &row);
    if (!OnCanShowPopup(col, row, section))
        return 2;
    // Stored before the menu opens, because the choice arrives later as a command carrying just
    // the item's id.
    m_popupCol = col;
    m_popupRow = row;
    m_popupSection = section;
    if (!m_menu->TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, this))
        return 3;
    return UG_SUCCESS;
}

BOOL CUGCtrl::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word holds the item's id. The command goes on to the base class whether or not it
    // was reported.
    const UINT id = LOWORD(wParam);
    if (id >= UG_FIRST_MENU_ID)
        OnMenuCommand(m_popupCol, m_popupRow, m_popupSection, (int)id);
    return CWnd::OnCommand(wParam, lParam);
}

LRESULT CUGCtrl::OnCellTypeMessage(WPARAM wParam, LPARAM lParam)
{
    // wParam is the index of the cell type that is to handle the message, and lParam is passed to
    // it unchanged.
    return GetCellTypeByIndex((int)wParam)->OnCellTypeMessage(lParam);
}
