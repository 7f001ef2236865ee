/*
 * Keeps the text of an edit control as three character arrays, the fixed text before, the input
 * and the fixed text after, and rebuilds the window text from them after a change. Typing and
 * deleting change the input array first, while cut and paste let the edit act on the window and
 * then bring the model into line. Changes that add characters pass CheckTextLimit before
 * UpdateWindowText shows the result. UpdateWindowText itself sends WM_SETTEXT, so a counter lets
 * OnSetText tell the control's own rebuild from text set by the program.
 */
#include "oxctl/edit/OXEdit.h"
#include "oxctl/edit/OXEditDelete.h"

namespace {

// One brush serves every control of the class; it is made anew on each call.
HBRUSH g_editBrush = nullptr;

// The high bit holds the key's state at this moment; the other bits are masked away.
BOOL KeyDown(int vk)
{
    return (::GetAsyncKeyState(vk) & 0x8000) != 0;
}

CString ArrayText(const CArray<WCHAR, WCHAR>& array)
{
    CString text;
    for (INT_PTR i = 0; i < array.GetSize(); ++i)
        text += array[i];
    return text;
}

}  // namespace

IMPLEMENT_DYNCREATE(COXEdit, CEdit)

BEGIN_MESSAGE_MAP(COXEdit, CEdit)
    ON_WM_CTLCOLOR_REFLECT()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_SETFOCUS()
    ON_WM_LBUTTONDOWN()
    ON_MESSAGE(WM_CUT, &COXEdit::OnCut)
    ON_MESSAGE(WM_COPY, &COXEdit::OnCopy)
    ON_MESSAGE(WM_PASTE, &COXEdit::OnPaste)
    ON_MESSAGE(WM_CLEAR, &COXEdit::OnClear)
    ON_MESSAGE(WM_SETTEXT, &COXEdit::OnSetText)
    ON_CONTROL_REFLECT_EX(EN_UPDATE, &COXEdit::OnOwnChange)
    ON_CONTROL_REFLECT_EX(EN_CHANGE, &COXEdit::OnOwnChange)
END_MESSAGE_MAP()

COXEdit::COXEdit()
    : m_clrText(::GetSysColor(COLOR_WINDOWTEXT)), m_clrBack(::GetSysColor(COLOR_WINDOW)), m_sMask(L"#"),
      m_clrReadOnlyBack(::GetSysColor(COLOR_BTNFACE)), m_clrReadOnlyText(::GetSysColor(COLOR_GRAYTEXT))
{
    // There is no window yet, so this fills only the model: the limit check and the window update
    // both pass over a null m_hWnd. Virtual calls made from here reach this class's versions, not
    // those of a subclass.
    SetMask(L"#");
}

COXEdit::~COXEdit() = default;

// ---------------------------------------------------------------------------
// The model

CString COXEdit::GetInputText() const
{
    return ArrayText(m_arrInputData);
}
CString COXEdit::GetLeftLiterals() const
{
    return ArrayText(m_arrLeftLiterals);
}
CString COXEdit::GetRightLiterals() const
{
    return ArrayText(m_arrRightLiterals);
}

// An index equal to the input's length appends. With input "abc", index 2 and text "XY", insert
// mode gives "abXYc"; overwrite mode replaces the "c", runs past the end and appends, giving
// "abXY". A null text counts as empty.
BOOL COXEdit::SetInputText(LPCWSTR text, int index)
{
    if (index < 0 || index > InputCount())
        return FALSE;
    const int length = text != nullptr ? static_cast<int>(::lstrlenW(text)) : 0;
    for (int i = 0; i < length; ++i) {
        const int at = index + i;
        if (m_bInsertMode)
            m_arrInputData.InsertAt(at, text[i]);
        else if (at < InputCount())
            m_arrInputData.SetAt(at, text[i]);
        else
            m_arrInputData.Add(text[i]);
    }
    // The limit is checked once, after the whole text is in. A text that is too long is therefore
    // not cut to fit: the last accepted input comes back whole, and the result is still TRUE.
    CheckTextLimit();
    UpdateWindowText(-1);
    return TRUE;
}

// Neither branch touches m_sLastAcceptedInput, so if the text that follows is over the limit, the
// input from before the emptying returns.
void COXEdit::EmptyData(BOOL inputOnly)
{
    if (inputOnly)
        m_arrInputData.RemoveAll();
    else
        EmptyAll();
    UpdateWindowText(0);
}

void COXEdit::NotifyBadInput()
{
    ::MessageBeep(MB_ICONEXCLAMATION);
}

BOOL COXEdit::UpdateSettings()
{
    return TRUE;
}

BOOL COXEdit::InitControl()
{
    UpdateSettings();
    CopyWindowFont();
    CString text;
    // The window's text must be read before EmptyData, which rebuilds the window from an empty
    // model.
    GetWindowText(text);
    EmptyData(FALSE);
    SetInputText(text, 0);
    m_bInitialized = TRUE;
    return TRUE;
}

int COXEdit::ReformatInput()
{
    // The plain model has nothing to rearrange, so the caret needs no shift. An override's result
    // travels through CheckTextLimit into the positions that InsertChar and ReplaceChar return.
    return 0;
}

void COXEdit::EmptyAll()
{
    m_arrLeftLiterals.RemoveAll();
    m_arrRightLiterals.RemoveAll();
    m_arrInputData.RemoveAll();
}

BOOL COXEdit::IsInputPosition(int position) const
{
    return position >= FixedBefore() && position < FixedBefore() + InputCount();
}

BOOL COXEdit::IsInsertPosition(int position) const
{
    return position >= FixedBefore() && position <= FixedBefore() + InputCount();
}

// Clamps to the input: with 2 fixed characters before and 3 of input, 0 gives 2 and 9 gives 5. The
// scan asks IsInsertPosition place by place, so an override that excludes places inside the input
// is respected.
int COXEdit::NextInsertPosition(int position) const
{
    if (IsInsertPosition(position))
        return position;
    const int last = FixedBefore() + InputCount();
    if (position >= last)
        return last;
    for (int p = position; p < last; ++p)
        if (IsInsertPosition(p))
            return p;
    return last;
}

// Searches downwards but never goes below the first input place: with 2 fixed characters before
// and 3 of input, 9 gives 5 and 1 gives 2.
int COXEdit::PrevInsertPosition(int position) const
{
    if (IsInsertPosition(position))
        return position;
    const int first = FixedBefore();
    if (position < first)
        return first;
    for (int p = position; p >= first; --p)
        if (IsInsertPosition(p))
            return p;
    return first;
}

// Literals within the range are skipped and do not count, so 0 means that nothing changed and the
// window was not rebuilt. `start` may come back one lower, and callers use it for the caret.
int COXEdit::DeleteRange(int& start, int& end)
{
    const int before = FixedBefore();
    int count = 0;
    wchar_t highest = 0;
    wchar_t lowest = 0;
    // Going from the back keeps the indexes still to be visited valid after each RemoveAt. The
    // first character removed is thus the highest and the last one the lowest, which the pair
    // checks below rely on.
    for (int p = end - 1; p >= start; --p) {
        if (!IsInputPosition(p))
            continue;
        const wchar_t ch = m_arrInputData[p - before];
        m_arrInputData.RemoveAt(p - before);
        if (count == 0)
            highest = ch;
        lowest = ch;
        ++count;
    }
    // Either half of a carriage-return/line-feed pair takes the other along.
    if (count > 0 && lowest == L'\r' && IsInputPosition(start) && m_arrInputData[start - before] == L'\n') {
        m_arrInputData.RemoveAt(start - before);
        ++count;
    }
    // In "a\r\nb" with no fixed text, deleting [2, 3) removes the line feed, then finds the
    // carriage return at 1 and removes it too: `start` becomes 1 and the count 2.
    if (count > 0 && highest == L'\n' && IsInputPosition(start - 1) && m_arrInputData[start - 1 - before] == L'\r') {
        m_arrInputData.RemoveAt(start - 1 - before);
        --start;
        ++count;
    }
    if (count > 0)
        UpdateWindowText(-1);
    return count;
}

int COXEdit::InsertChar(int position, wchar_t ch)
{
    // A position on a literal moves on to the next insert position, or back to the end of the
    // input when it lies beyond it. The index into the array is the window position less the fixed
    // text before.
    if (!IsInsertPosition(position))
        position = NextInsertPosition(position + 1);
    m_arrInputData.InsertAt(position - FixedBefore(), ch);
    const int shift = CheckTextLimit();
    UpdateWindowText(-1);
    return position + shift;
}

int COXEdit::ReplaceChar(int position, wchar_t ch)
{
    if (!IsInputPosition(position)) {
        position = NextInsertPosition(position + 1);
        // Overwrite mode never adds characters at the end of the input.
        if (!IsInputPosition(position))
            return -1;
    }
    m_arrInputData.SetAt(position - FixedBefore(), ch);
    const int shift = CheckTextLimit();
    UpdateWindowText(-1);
    return position + shift;
}

// Everything up to the first single "#" goes to the left literals, the rest to the right ones.
// "(##)#-x" gives "(#)" on the left and "-x" on the right; "###" is a literal "#" followed by the
// input mark. Later single marks add nothing. The old input is dropped in any case.
BOOL COXEdit::ApplyMask(LPCWSTR mask)
{
    EmptyAll();
    BOOL before = TRUE;
    BOOL found = FALSE;
    const int length = static_cast<int>(::lstrlenW(mask));
    for (int i = 0; i < length; ++i) {
        const wchar_t ch = mask[i];
        if (ch == L'#') {
            if (i + 1 < length && mask[i + 1] == L'#') {
                (before ? m_arrLeftLiterals : m_arrRightLiterals).Add(L'#');
                ++i;
            } else {
                before = FALSE;
                found = TRUE;
            }
            continue;
        }
        (before ? m_arrLeftLiterals : m_arrRightLiterals).Add(ch);
    }
    // The mask is stored only when it has an input mark. After a failure m_sMask still holds the
    // former mask, from which SetMask rebuilds the literals.
    if (found) {
        m_sMask = mask;
        CheckTextLimit();
        UpdateWindowText(0);
    }
    return found;
}

BOOL COXEdit::SetMask(LPCWSTR mask)
{
    // These refusals come before the model is touched, so the input survives them.
    if (mask == nullptr || *mask == L'\0' || ::wcschr(mask, L'#') == nullptr)
        return FALSE;
    // The copy keeps the characters valid while ApplyMask assigns m_sMask, even if the caller's
    // pointer leads into that string.
    const CString requested(mask);
    if (ApplyMask(requested))
        return TRUE;
    // Only "##" pairs: the stored mask comes back (with empty input).
    const CString stored(m_sMask);
    ApplyMask(stored);
    return FALSE;
}

// The colour is used by CtlColor at the next painting, and only while the control is enabled and
// writable.
void COXEdit::ChangeTextColor(COLORREF colour, BOOL redraw)
{
    if (colour == m_clrText)
        return;
    m_clrText = colour;
    if (redraw && m_hWnd != nullptr)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void COXEdit::ChangeBackColor(COLORREF colour, BOOL redraw)
{
    if (colour == m_clrBack)
        return;
    m_clrBack = colour;
    if (redraw && m_hWnd != nullptr)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void COXEdit::PlaceCaret(int position)
{
    // Equal ends collapse the selection into a caret.
    SendMessage(EM_SETSEL, static_cast<WPARAM>(position), position);
    SendMessage(EM_SCROLLCARET);
}

void COXEdit::UpdateWindowText(int caret)
{
    if (m_hWnd == nullptr)
        return;
    // Without the raised counter OnSetText would take the full text, literals included, for new
    // input and call back here without end.
    ++m_nSetTextSemaphor;
    SetWindowText(GetLeftLiterals() + GetInputText() + GetRightLiterals());
    --m_nSetTextSemaphor;
    // This follows each rebuild, so text set by the program marks the edit as modified too.
    SendMessage(EM_SETMODIFY, TRUE);
    if (caret >= 0)
        PlaceCaret(NextInsertPosition(caret));
}

// Only the input counts against the limit, not the literals. With a limit of 5 and "abcde"
// accepted, a sixth character makes 6 > 5 and "abcde" is put back. Without a window there is no
// limit to ask for, and the input is accepted as it is.
int COXEdit::CheckTextLimit()
{
    const int shift = ReformatInput();
    if (m_hWnd != nullptr) {
        const UINT limit = static_cast<UINT>(SendMessage(EM_GETLIMITTEXT));
        if (static_cast<UINT>(InputCount()) > limit) {
            const CString last = m_sLastAcceptedInput;
            m_arrInputData.RemoveAll();
            for (int i = 0; i < last.GetLength(); ++i)
                m_arrInputData.Add(last[i]);
        }
    }
    m_sLastAcceptedInput = GetInputText();
    return shift;
}

// Makes a font of the control's own from the description of the window's font, so m_font does not
// depend on who owns the handle. A window without a font leaves m_font empty and counts as
// success.
BOOL COXEdit::CopyWindowFont()
{
    const HFONT windowFont = m_hWnd != nullptr ? reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)) : nullptr;
    LOGFONTW logFont{};
    if (windowFont != nullptr && ::GetObjectW(windowFont, sizeof(logFont), &logFont) != sizeof(logFont))
        return FALSE;
    // The description has been read by now, which matters because after OnSetFocus the window's
    // font may be m_font itself. A failed read returns earlier and keeps the old font.
    if (m_font.GetSafeHandle() != nullptr)
        m_font.DeleteObject();
    if (windowFont == nullptr)
        return TRUE;
    return m_font.CreateFontIndirect(&logFont);
}

// Builds the WM_COMMAND an edit would send, with the control id in the low word and the notice
// code in the high word.
void COXEdit::NotifyParent(UINT code)
{
    const HWND parent = ::GetParent(m_hWnd);
    if (parent != nullptr)
        ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code), reinterpret_cast<LPARAM>(m_hWnd));
}

// ---------------------------------------------------------------------------
// Window

void COXEdit::PreSubclassWindow()
{
    CEdit::PreSubclassWindow();
    // A window still being created is left to WM_CREATE in WindowProc; m_bInitialized keeps the
    // setup from running twice.
    if (!IsCreatingThisWindow() && !m_bInitialized)
        InitControl();
}

BOOL COXEdit::PreTranslateMessage(MSG* msg)
{
    // The tooltip shows only under the mouse: its window (a few milliseconds
    // to make) waits for the first mouse message.
    if (m_bInitialized && m_ToolTip.GetSafeHwnd() == nullptr && msg->message >= WM_MOUSEFIRST &&
        msg->message <= WM_MOUSELAST && m_ToolTip.Create(this, 0)) {
        CRect client;
        GetClientRect(&client);
        // OnSize and OnDestroy find the tool again by this id, 1.
        m_ToolTip.AddTool(this, m_sToolTipText, &client, 1);
    }
    if (m_ToolTip.GetSafeHwnd() != nullptr) {
        m_ToolTip.Activate(TRUE);
        m_ToolTip.RelayEvent(msg);
    }
    return CEdit::PreTranslateMessage(msg);
}

LRESULT COXEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The base class runs first, so the handlers in the message map have finished before the steps
    // below.
    const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
    switch (message) {
    case WM_CREATE:
        // A control made with Create initialises here (subclassed ones did in
        // PreSubclassWindow), so it gets its tooltip and font copy too.
        if (result != -1 && !m_bInitialized)
            InitControl();
        break;
    case WM_SETTINGCHANGE: {
        // The input is taken out before UpdateSettings and put back afterwards, so it passes
        // through the model under the new settings. Into an emptied input both insert modes write
        // the same text.
        const CString text = GetInputText();
        UpdateSettings();
        EmptyData(TRUE);
        SetInputText(text, 0);
        break;
    }
    case WM_SETFONT:
        if (!m_bSettingFont)
            CopyWindowFont();
        break;
    default: break;
    }
    return result;
}

HBRUSH COXEdit::CtlColor(CDC* dc, UINT)
{
    COLORREF text;
    COLORREF back;
    // Disabled comes before read-only: a control that is both gets the system colours, not the
    // read-only ones.
    if (!IsWindowEnabled()) {
        text = ::GetSysColor(COLOR_GRAYTEXT);
        back = ::GetSysColor(COLOR_BTNFACE);
    } else if ((GetStyle() & ES_READONLY) != 0) {
        text = m_clrReadOnlyText;
        back = m_clrReadOnlyBack;
    } else {
        text = m_clrText;
        back = m_clrBack;
    }
    dc->SetTextColor(text);
    dc->SetBkColor(back);
    if (m_font.GetSafeHandle() != nullptr)
        dc->SelectObject(&m_font);
    if (g_editBrush != nullptr)
        ::DeleteObject(g_editBrush);
    g_editBrush = ::CreateSolidBrush(back);
    return g_editBrush;
}

void COXEdit::OnSize(UINT, int cx, int cy)
{
    // The tool's rectangle does not follow the window, so it is set anew after the edit has
    // handled the size.
    Default();
    if (m_ToolTip.GetSafeHwnd() == nullptr)
        return;
    TOOLINFOW info{};
    if (m_ToolTip.GetToolInfo(info, this, 1)) {
        info.rect = CRect(0, 0, cx, cy);
        info.lpszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(m_sToolTipText));
        m_ToolTip.SetToolInfo(&info);
    }
}

void COXEdit::OnDestroy()
{
    // The tool is removed while both windows still exist.
    if (m_ToolTip.GetSafeHwnd() != nullptr) {
        m_ToolTip.DelTool(this, 1);
        m_ToolTip.DestroyWindow();
    }
    Default();
}

void COXEdit::OnKeyDown(UINT ch, UINT, UINT)
{
    if ((GetStyle() & ES_READONLY) != 0) {
        Default();
        return;
    }
    const BOOL shift = KeyDown(VK_SHIFT);
    const BOOL control = KeyDown(VK_CONTROL);
    int start = 0;
    int end = 0;
    switch (ch) {
    case VK_DELETE: {
        if (shift) {
            Default();
            return;
        }
        GetSel(start, end);
        // The range slides over literals: with 2 fixed characters before and a caret at 0, it
        // tries [0, 1) and [1, 2), then removes the first input character at [2, 3). The edit does
        // not see the key.
        oxedit::DeleteForward(*this, start, end, FixedBefore() + InputCount());
        return;
    }
    case VK_HOME:
    case VK_END:
        Default();
        // The edit moves the caret first; if it landed on a literal, it is brought back into the
        // input. With Shift down the selection may reach over literals.
        if (!shift) {
            GetSel(start, end);
            if (!IsInsertPosition(start))
                PlaceCaret(ch == VK_HOME ? NextInsertPosition(start) : PrevInsertPosition(start));
        }
        return;
    case VK_LEFT:
    case VK_UP:
        Default();
        if (!shift) {
            GetSel(start, end);
            PlaceCaret(PrevInsertPosition(start));
        }
        return;
    case VK_RIGHT:
    case VK_DOWN:
        Default();
        if (!shift) {
            GetSel(start, end);
            PlaceCaret(NextInsertPosition(start));
        }
        return;
    case VK_INSERT:
        // Insert alone switches the mode; with Shift or Control it belongs to the edit's clipboard
        // keys.
        if (!shift && !control) {
            m_bInsertMode = !m_bInsertMode;
            return;
        }
        Default();
        return;
    default: Default(); return;
    }
}

void COXEdit::OnChar(UINT ch, UINT, UINT)
{
    const DWORD style = GetStyle();
    if ((style & ES_READONLY) != 0) {
        Default();
        return;
    }
    int start = 0;
    int end = 0;
    GetSel(start, end);
    wchar_t c = static_cast<wchar_t>(ch);

    if (c == L'\n') {
        if ((style & ES_MULTILINE) == 0) {
            Default();
            return;
        }
        // Both kinds of line break go on as a carriage return, and the line feed is added further
        // down.
        c = L'\r';
    } else if (c == L'\r') {
        if ((style & ES_MULTILINE) == 0 || (style & ES_WANTRETURN) == 0) {
            Default();
            return;
        }
    } else if (c == VK_BACK) {
        oxedit::DeleteBack(*this, start, end);
        // Other control codes, such as 3 for Ctrl+C, are not text and go to the edit.
        return;
    } else if (c < 0x20) {
        Default();
        return;
    }

    BOOL insert = m_bInsertMode;
    if (start != end) {
        // A count of 0 means that only literals were selected, so the key is refused.
        if (DeleteRange(start, end) == 0) {
            NotifyBadInput();
            PlaceCaret(NextInsertPosition(start));
            return;
        }
        // The selected characters are already gone, so overwriting would take one more: typing "x"
        // over "bc" in "abcd" must give "axd", not "ax".
        insert = TRUE;
    } else {
        // The digit filter of ES_NUMBER applies only at a caret.
        if ((style & ES_NUMBER) != 0 && c != L'\r' && (c < L'0' || c > L'9')) {
            Default();
            return;
        }
        if (!IsInsertPosition(start)) {
            NotifyBadInput();
            PlaceCaret(NextInsertPosition(start));
            return;
        }
    }

    int r = insert ? InsertChar(start, c) : ReplaceChar(start, c);
    // A line break takes two places in the input. `r` ends on the line feed so that the caret goes
    // behind both, and `start` marks the place after the carriage return in case the second
    // character is refused.
    if (c == L'\r' && r >= 0) {
        start = r + 1;
        r = insert ? InsertChar(r + 1, L'\n') : ReplaceChar(r + 1, L'\n');
    }
    if (r >= 0) {
        UpdateWindowText(r + 1);
    } else {
        NotifyBadInput();
        UpdateWindowText(start);
    }
}

void COXEdit::OnSetFocus(CWnd*)
{
    Default();
    int start = 0;
    int end = 0;
    GetSel(start, end);
    // A selection of the whole text, as a dialog makes on tabbing in, is replaced by a caret at
    // the first insert position.
    if (start == 0 && end == GetWindowTextLength())
        PlaceCaret(NextInsertPosition(0));
    // WM_SETFONT comes back through WindowProc; without the flag CopyWindowFont would delete the
    // very font being handed over here.
    m_bSettingFont = TRUE;
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), TRUE);
    m_bSettingFont = FALSE;
}

void COXEdit::OnLButtonDown(UINT, CPoint)
{
    Default();
    int start = 0;
    int end = 0;
    GetSel(start, end);
    // A click on a literal on either side sends the caret to the first insert position, while a
    // selection is left alone.
    if (start == end && !IsInsertPosition(start))
        PlaceCaret(NextInsertPosition(0));
}

LRESULT COXEdit::OnCut(WPARAM, LPARAM)
{
    int start = 0;
    int end = 0;
    // The selection is read first because Default removes it from the window. Default may take
    // literals out as well; DeleteRange removes only input from the model, and the rebuild brings
    // the literals back.
    GetSel(start, end);
    Default();
    DeleteRange(start, end);
    UpdateWindowText(start);
    return 0;
}

LRESULT COXEdit::OnClear(WPARAM, LPARAM)
{
    // Default works on the message being handled, here WM_CLEAR, so this path puts nothing on the
    // clipboard.
    return OnCut(0, 0);
}

LRESULT COXEdit::OnCopy(WPARAM, LPARAM)
{
    Default();
    return 0;
}

LRESULT COXEdit::OnPaste(WPARAM, LPARAM)
{
    int start = 0;
    int end = 0;
    GetSel(start, end);
    // The edit pastes into the window text, which is then read back and stripped of the literals.
    // With "(" and ")" around "12", pasting "9" at 1 gives "(912)" and the input "912".
    Default();
    CString text;
    GetWindowText(text);
    const CString before = GetLeftLiterals();
    const CString after = GetRightLiterals();
    if (!before.IsEmpty() && text.Left(before.GetLength()) == before)
        text = text.Mid(before.GetLength());
    if (!after.IsEmpty() && text.GetLength() >= after.GetLength() && text.Right(after.GetLength()) == after)
        text = text.Left(text.GetLength() - after.GetLength());
    EmptyData(TRUE);
    SetInputText(text, 0);
    PlaceCaret(NextInsertPosition(start));
    return 0;
}

LRESULT COXEdit::OnSetText(WPARAM, LPARAM lParam)
{
    // The edit's own notices are held back during Default and sent by hand afterwards, because a
    // multi-line edit sends no EN_CHANGE for WM_SETTEXT.
    if (m_nSetTextSemaphor > 0) {
        m_bDefaultSetText = TRUE;
        const LRESULT result = Default();
        m_bDefaultSetText = FALSE;
        NotifyParent(EN_UPDATE);
        if (m_bNotifyParent)
            NotifyParent(EN_CHANGE);
        return result;
    }
    // The program sets the text: it replaces only the input, and the parent
    // hears EN_UPDATE without EN_CHANGE.
    m_arrInputData.RemoveAll();
    // The flag is read in the nested OnSetText that SetInputText causes through UpdateWindowText.
    // The array was cleared directly because EmptyData would rebuild the window, and notify the
    // parent, once more.
    m_bNotifyParent = FALSE;
    SetInputText(reinterpret_cast<LPCWSTR>(lParam), 0);
    m_bNotifyParent = TRUE;
    return TRUE;
}

// TRUE tells MFC that a reflected notice is dealt with and must not go on to the parent.
BOOL COXEdit::OnOwnChange()
{
    // The edit's own notices for our own WM_SETTEXT stay here.
    return m_bDefaultSetText;
}
