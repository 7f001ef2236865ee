// COXCoolToolBar's customisation by the user: the switches, the selected
// button, the customise menu and its commands, and the answers to the
// toolbar control's customisation notifications.
#include "oxctl/toolbar/OXCoolToolBar.h"

// ---- customisation ----

BOOL COXCoolToolBar::IsCustomizable(BOOL stored) const
{
    // The stored flag covers the bar's own customising; the style bit read below covers the
    // toolbar control's built-in one. SetCustomizable never leaves both on, so a bar in built-in
    // mode answers FALSE here and TRUE for stored == FALSE.
    if (stored)
        return m_bCustomizable;
    return GetSafeHwnd() && (GetStyle() & CCS_ADJUSTABLE) != 0;
}

// The ids are copied, so the caller's array may go away afterwards; a negative count gives an
// empty list. The switch is not re-evaluated here, so fill the list before calling
// SetCustomizable.
void COXCoolToolBar::SetCustomizableCommands(const UINT* commands, int count)
{
    m_customizableCommands.assign(commands, commands + std::max(count, 0));
}

void COXCoolToolBar::SetCustomizable(BOOL customizable, BOOL own)
{
    // Without listed commands customising cannot be turned on: both the style and the flag are
    // cleared, whatever the arguments.
    if (m_customizableCommands.empty()) {
        if (GetSafeHwnd())
            ModifyStyle(CCS_ADJUSTABLE, 0);
        m_bCustomizable = FALSE;
        return;
    }
    // Built-in mode: CCS_ADJUSTABLE lets the control itself handle dragging and its dialog, so the
    // own flag must be off.
    if (customizable && !own) {
        if (GetSafeHwnd())
            ModifyStyle(0, CCS_ADJUSTABLE);
        m_bCustomizable = FALSE;
        return;
    }
    if (GetSafeHwnd())
        ModifyStyle(CCS_ADJUSTABLE, 0);
    m_bCustomizable = customizable && own;
}

// Moves the selection and returns the previous index; -1 selects nothing. The notification goes
// out even when the index is unchanged.
int COXCoolToolBar::SetSelectedButton(int index)
{
    const int previous = m_nSelectedButton;
    // Stored before any redraw, so painting already sees the new selection.
    m_nSelectedButton = index;
    if (previous != index)
        RedrawButton(previous);
    if (index != -1 && GetSafeHwnd()) {
        TBBUTTON button = {};
        if (SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button))) {
            // The state is looked up by command id, not index; -1 means the control finds no such
            // button. Clearing the pressed bit makes the control repaint the button, so only the
            // other branch redraws explicitly.
            const LRESULT state = SendMessage(TB_GETSTATE, static_cast<WPARAM>(button.idCommand));
            if (state != -1 && (state & TBSTATE_PRESSED))
                SendMessage(TB_SETSTATE, static_cast<WPARAM>(button.idCommand), MAKELONG(state & ~TBSTATE_PRESSED, 0));
            else
                RedrawButton(index);
        }
    }
    NotifyCustomizeCommand(ID_OXCUSTOMIZE_SELECTION, 0);
    return previous;
}

// Zero means nobody took the command, which is also the answer when there is no receiver;
// DoCustomizeCommand then carries it out itself.
LRESULT COXCoolToolBar::NotifyCustomizeCommand(int command, int value)
{
    HWND receiver = m_hwndNotify;
    if (!receiver && GetSafeHwnd())
        receiver = ::GetParent(m_hWnd);
    if (!receiver)
        return 0;
    // The record lives on the stack and is valid only during the synchronous send, so a receiver
    // must not keep its address.
    NMCOOLTOOLBARCOMMAND record = {};
    record.hdr.hwndFrom = m_hWnd;
    record.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    record.hdr.code = NOTIFY_COOLTOOLBAR_COMMAND;
    record.nCommand = command;
    record.nValue = value;
    return ::SendMessageW(receiver, WM_NOTIFY, record.hdr.idFrom, reinterpret_cast<LPARAM>(&record));
}

HMENU COXCoolToolBar::BuildCustomizeMenu(int index)
{
    const int count = GetCount();
    if (index < 0 || index >= count)
        return nullptr;
    HMENU menu = ::CreatePopupMenu();
    if (!menu)
        return nullptr;
    TBBUTTON button = {};
    SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button));
    const CString text = CToolBar::GetButtonText(index);
    auto label = [](UINT id) {
        CString s;
        if (!s.LoadString(id))
            s.Empty();
        return s;
    };
    // Hosted windows sit in separator-style buttons too, hence the extra test to tell real gaps
    // from them.
    auto isPlainSeparator = [&](int i) {
        TBBUTTON b = {};
        SendMessage(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
        return (b.fsStyle & TBSTYLE_SEP) != 0 && !IsCustomButton(i);
    };
    ::AppendMenuW(menu, MF_STRING, ID_OXCUSTOMIZE_DELETE, label(IDS_OXCUSTOMIZE_DELETE));
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, ID_OXCUSTOMIZE_APPEARANCE, label(IDS_OXCUSTOMIZE_APPEARANCE));
    // The text choices make sense only for real buttons. A button with text but no image (iBitmap
    // -1) gets neither check mark.
    if (!(button.fsStyle & TBSTYLE_SEP) && !IsCustomButton(index)) {
        ::AppendMenuW(menu, MF_STRING | (text.IsEmpty() ? MF_CHECKED : 0), ID_OXCUSTOMIZE_IMAGEONLY,
                      label(IDS_OXCUSTOMIZE_IMAGEONLY));
        ::AppendMenuW(menu, MF_STRING | (!text.IsEmpty() && button.iBitmap != -1 ? MF_CHECKED : 0),
                      ID_OXCUSTOMIZE_IMAGETEXT, label(IDS_OXCUSTOMIZE_IMAGETEXT));
    }
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    // A separator is refused at either end of the bar and next to an existing one. With 5 buttons,
    // index 4 greys "after"; index 2 greys "before" only if button 1 is a plain separator.
    const bool before = index == 0 || isPlainSeparator(index - 1);
    const bool after = index == count - 1 || isPlainSeparator(index + 1);
    ::AppendMenuW(menu, MF_STRING | (before ? MF_GRAYED : 0), ID_OXCUSTOMIZE_SEPBEFORE,
                  label(IDS_OXCUSTOMIZE_SEPBEFORE));
    ::AppendMenuW(menu, MF_STRING | (after ? MF_GRAYED : 0), ID_OXCUSTOMIZE_SEPAFTER, label(IDS_OXCUSTOMIZE_SEPAFTER));
    return menu;
}

// Takes screen coordinates. The choice arrives later as a WM_COMMAND to this window, so TRUE says
// only that a menu was built, not that something was chosen.
BOOL COXCoolToolBar::DisplayCustomizeMenu(int index, int x, int y)
{
    HMENU menu = BuildCustomizeMenu(index);
    if (!menu)
        return FALSE;
    ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, x, y, 0, m_hWnd, nullptr);
    ::DestroyMenu(menu);
    return TRUE;
}

// Looks up a text put away by the image-only command, keyed by command id. The button's current
// text by index comes from the CToolBar overload, which is why callers here qualify it.
CString COXCoolToolBar::GetButtonText(UINT command) const
{
    auto it = m_hiddenTexts.find(command);
    return it == m_hiddenTexts.end() ? CString() : it->second;
}

BOOL COXCoolToolBar::DoCustomizeCommand(UINT command)
{
    if (command < ID_OXCUSTOMIZE_DELETE || command > ID_OXCUSTOMIZE_SEPAFTER)
        return FALSE;
    // The owner is asked first, even when no button is selected; a nonzero answer ends the command
    // here.
    if (NotifyCustomizeCommand(static_cast<int>(command), 0))
        return TRUE;
    const int index = m_nSelectedButton;
    // Still TRUE: the id was a customise command, there was just nothing to apply it to.
    if (index < 0 || index >= GetCount())
        return TRUE;
    const UINT id = GetItemID(index);
    switch (command) {
    case ID_OXCUSTOMIZE_DELETE:
        SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(index));
        m_nSelectedButton = -1;
        break;
    case ID_OXCUSTOMIZE_IMAGEONLY: {
        const CString text = CToolBar::GetButtonText(index);
        // Running the command again on a button already without text must not overwrite the saved
        // text with an empty one.
        if (!text.IsEmpty())
            m_hiddenTexts[id] = text;
        CToolBar::SetButtonText(index, L"");
        RedrawToolBar(TRUE, TRUE);
        break;
    }
    case ID_OXCUSTOMIZE_IMAGETEXT: {
        if (!CToolBar::GetButtonText(index).IsEmpty())
            break;
        // The text hidden earlier wins; otherwise the command string's part after the line feed is
        // used. "Open a file\nOpen" has its feed at 11, so Mid(12) gives "Open"; without a feed
        // the whole string is taken.
        CString text = GetButtonText(id);
        if (text.IsEmpty()) {
            const CString resource = CommandString(id);
            const int feed = resource.Find(L'\n');
            text = feed < 0 ? resource : resource.Mid(feed + 1);
        }
        if (!text.IsEmpty()) {
            CToolBar::SetButtonText(index, text);
            RedrawToolBar(TRUE, TRUE);
        }
        break;
    }
    case ID_OXCUSTOMIZE_SEPBEFORE:
    case ID_OXCUSTOMIZE_SEPAFTER: {
        TBBUTTON sep = {};
        sep.iBitmap = -1;
        sep.fsStyle = TBSTYLE_SEP;
        sep.iString = -1;
        const int at = command == ID_OXCUSTOMIZE_SEPBEFORE ? index : index + 1;
        SendMessage(TB_INSERTBUTTONA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&sep));
        // Inserting in front pushes the selected button one place right, so the selection follows
        // it: 3 becomes 4. Inserting behind leaves its index alone.
        if (command == ID_OXCUSTOMIZE_SEPBEFORE)
            m_nSelectedButton = index + 1;
        RedrawToolBar(TRUE, TRUE);
        break;
    }
    default: break;
    }
    return TRUE;
}

int COXCoolToolBar::ButtonAtPoint(POINT point) const
{
    // For a hit of -4 the loop below tries 3, then 4, and accepts only a hosted button whose
    // rectangle contains the point. Plain separators and empty areas thus end as -1.
    const int hit = static_cast<int>(SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&point)));
    if (hit >= 0 && hit < GetCount())
        return hit;
    // A separator answers a negative index: -1 - its index, or on some
    // controls minus its index. A hosted window's button is the one of the
    // two whose rectangle holds the point.
    for (int index : {-1 - hit, -hit}) {
        CRect rect;
        if (IsCustomButton(index) &&
            SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect)) &&
            rect.PtInRect(point))
            return index;
    }
    return -1;
}
