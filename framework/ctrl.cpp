/*
 * Wraps the Windows standard controls, the common controls and image lists, mostly by turning a
 * method call into one window message or Win32 call on the held handle. Short overloads fill a
 * zeroed record and pass it to a wider one, and the record's mask tells the control which fields
 * to read. Windows that a control makes for itself, such as a label edit or a header, come back
 * through TypedFromHandle, which keeps one wrapper per handle and class under a lock. Owner-draw
 * messages arrive in OnChildNotify and end in virtuals that do nothing until a derived class
 * overrides them. Image lists are either owned (attached or created) or borrowed (FromHandle), and
 * m_bTemporary decides whether the destructor frees the handle.
 */
#include "framework/ctrl.h"

#include <map>
#include <utility>

namespace {

// Typed wrappers of windows without a permanent object of that type (a
// scroll message's bar, a tree's label edit): like FromHandle's wrappers they
// live until exit, one per handle and class.
SRWLOCK g_typedLock = SRWLOCK_INIT;
// Call this with g_typedLock held, and keep the lock while using a reference into the map. The
// class is part of the key, so one window asked for as two classes gets two separate wrappers.
std::map<std::pair<HWND, const CRuntimeClass*>, CWnd*>& TypedTemporaries()
{
    // The map is allocated once and never deleted, so no static destructor can tear it down while
    // other exit code still looks up a wrapper.
    static auto* map = new std::map<std::pair<HWND, const CRuntimeClass*>, CWnd*>();
    return *map;
}

// Prefers the permanent object when it really is a T; a permanent object of another type falls
// through to the typed map. T needs a default constructor and its own GetThisClass, since the
// record is the second half of the key. The result belongs to the map, so callers must not delete
// it.
template <class T>
T* TypedFromHandle(HWND hWnd)
{
    if (hWnd == nullptr)
        return nullptr;
    if (T* permanent = dynamic_cast<T*>(CWnd::FromHandlePermanent(hWnd)))
        return permanent;
    AcquireSRWLockExclusive(&g_typedLock);
    // Indexing inserts a null slot for a new key, and the reference then lets the wrapper be
    // stored without a second search.
    CWnd*& slot = TypedTemporaries()[std::make_pair(hWnd, static_cast<const CRuntimeClass*>(T::GetThisClass()))];
    if (slot == nullptr) {
        T* wrapper = new T();
        // Only the handle is stored: nothing here creates or subclasses the window.
        wrapper->m_hWnd = hWnd;
        slot = wrapper;
    }
    // The downcast is exact because the slot was found under T's own class record.
    T* result = static_cast<T*>(slot);
    ReleaseSRWLockExclusive(&g_typedLock);
    return result;
}

}  // namespace

// Gives other translation units access to the template, which is private to this one. A null
// handle gives a null result.
CScrollBar* FwScrollBarFromHandle(HWND hWnd)
{
    return TypedFromHandle<CScrollBar>(hWnd);
}

// ---------------------------------------------------------------------------
// CButton

IMPLEMENT_DYNAMIC(CButton, CWnd)

BOOL CButton::Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"BUTTON", caption, style, rect, parent, id);
}

// An owner-drawn button paints nothing here; a derived class overrides this to draw.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return FwReflectDrawItem(this, message, wParam, lParam, pResult);
}

// ---------------------------------------------------------------------------
// CStatic, CEdit

IMPLEMENT_DYNAMIC(CStatic, CWnd)

BOOL CStatic::Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"STATIC", text, style, rect, parent, id);
}

IMPLEMENT_DYNAMIC(CEdit, CWnd)

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"EDIT", nullptr, style, rect, parent, id);
}

// ---------------------------------------------------------------------------
// CComboBox

IMPLEMENT_DYNAMIC(CComboBox, CWnd)

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"COMBOBOX", nullptr, style, rect, parent, id);
}

// Asks for the length first and then copies into a buffer of that length. The text is emptied
// before anything can fail, so a bad index yields an empty string and not the caller's old
// content.
void CComboBox::GetLBText(int index, CString& text) const
{
    text.Empty();
    const int length = GetLBTextLen(index);
    if (length == CB_ERR || length < 0)
        return;
    const int got = GetLBText(index, text.GetBuffer(length));
    // A failed copy reports a negative count, which must not reach ReleaseBuffer as a length; 0
    // makes the result empty.
    text.ReleaseBuffer(got >= 0 ? got : 0);
}

BOOL CComboBox::GetComboBoxInfo(PCOMBOBOXINFO info) const
{
    if (m_hWnd == nullptr)
        return FALSE;
    // Windows rejects the record unless cbSize is set, so it is filled in here and callers need
    // not do it.
    info->cbSize = sizeof(COMBOBOXINFO);
    return ::GetComboBoxInfo(m_hWnd, info);
}

void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// 0 means the two items rank equal, so a sorted owner-draw box without strings needs an override
// to get a real order.
int CComboBox::CompareItem(LPCOMPAREITEMSTRUCT)
{
    return 0;
}
void CComboBox::DeleteItem(LPDELETEITEMSTRUCT) {}

namespace {
// The four owner-draw messages of list and combo boxes, handed to the
// control's virtuals when no reflect entry took them.
template <class T>
BOOL OwnerDrawNotify(T* control, UINT message, LPARAM lParam, LRESULT* pResult)
{
    // TRUE is the answer for draw, measure and delete. WM_COMPAREITEM replaces it with the
    // comparison, where -1 puts the first item before the second, 0 ranks them equal and 1 puts it
    // after.
    LRESULT result = TRUE;
    switch (message) {
    case WM_DRAWITEM: control->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); break;
    case WM_MEASUREITEM: control->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)); break;
    case WM_COMPAREITEM: result = control->CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam)); break;
    case WM_DELETEITEM: control->DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam)); break;
    // Other messages leave *pResult untouched, and FALSE tells the caller that nobody handled
    // them.
    default: return FALSE;
    }
    if (pResult != nullptr)
        *pResult = result;
    return TRUE;
}
}  // namespace

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // The base must go first: if it answers TRUE the virtuals are skipped, so a message is not
    // handled twice.
    if (CWnd::OnChildNotify(message, wParam, lParam, pResult))
        return TRUE;
    return OwnerDrawNotify(this, message, lParam, pResult);
}

// ---------------------------------------------------------------------------
// CListBox

IMPLEMENT_DYNAMIC(CListBox, CWnd)

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"LISTBOX", nullptr, style, rect, parent, id);
}

// Works like CComboBox::GetLBText: length first, then the copy, with an empty string for a bad
// index.
void CListBox::GetText(int index, CString& text) const
{
    text.Empty();
    const int length = GetTextLen(index);
    if (length == LB_ERR || length < 0)
        return;
    const int got = GetText(index, text.GetBuffer(length));
    text.ReleaseBuffer(got >= 0 ? got : 0);
}

UINT CListBox::ItemFromPoint(CPoint point, BOOL& outside) const
{
    // The reply packs the nearest item's index in the low word and an outside flag in the high
    // word. For example 0x00010007 means item 7 is nearest but the point lies outside the client
    // area. The point is in client coordinates.
    const LRESULT r = SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
    outside = HIWORD(r) != 0;
    return LOWORD(r);
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT)
{
    return 0;
}
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (CWnd::OnChildNotify(message, wParam, lParam, pResult))
        return TRUE;
    return OwnerDrawNotify(this, message, lParam, pResult);
}

// ---------------------------------------------------------------------------
// Slider, progress, scroll bar, spin, animation

IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(TRACKBAR_CLASSW, nullptr, style, rect, parent, id);
}

IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(PROGRESS_CLASSW, nullptr, style, rect, parent, id);
}

IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"SCROLLBAR", nullptr, style, rect, parent, id);
}

int CScrollBar::GetScrollPos() const
{
    // SB_CTL says that the handle is the scroll bar control itself and not a window with a
    // standard bar. Without a window the position reads as 0, which is also a valid position.
    return m_hWnd != nullptr ? ::GetScrollPos(m_hWnd, SB_CTL) : 0;
}

int CScrollBar::SetScrollPos(int pos, BOOL redraw)
{
    return m_hWnd != nullptr ? ::SetScrollPos(m_hWnd, SB_CTL, pos, redraw) : 0;
}

void CScrollBar::GetScrollRange(LPINT minPos, LPINT maxPos) const
{
    // The qualified name is needed: this class's shorter overload hides the CWnd method that takes
    // the bar as its first argument. The methods below that forward to CWnd do the same.
    CWnd::GetScrollRange(SB_CTL, minPos, maxPos);
}
void CScrollBar::SetScrollRange(int minPos, int maxPos, BOOL redraw)
{
    CWnd::SetScrollRange(SB_CTL, minPos, maxPos, redraw);
}
BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO info, BOOL redraw)
{
    return CWnd::SetScrollInfo(SB_CTL, info, redraw);
}
BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) const
{
    return CWnd::GetScrollInfo(SB_CTL, info, mask);
}
int CScrollBar::GetScrollLimit() const
{
    // The cast lets this const method call the base one through a non-const object.
    return const_cast<CScrollBar*>(this)->CWnd::GetScrollLimit(SB_CTL);
}
void CScrollBar::ShowScrollBar(BOOL show)
{
    CWnd::ShowScrollBar(SB_CTL, show);
}
BOOL CScrollBar::EnableScrollBar(UINT arrows)
{
    return CWnd::EnableScrollBar(SB_CTL, arrows);
}

IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(UPDOWN_CLASSW, nullptr, style, rect, parent, id);
}

IMPLEMENT_DYNAMIC(CAnimateCtrl, CWnd)

BOOL CAnimateCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(ANIMATE_CLASSW, nullptr, style, rect, parent, id);
}

// ---------------------------------------------------------------------------
// CToolTipCtrl

IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style)
{
    // A tooltip is a popup and not a child, so the parent's handle serves as its owner window. The
    // topmost style lets it show above other windows, and it works out its own size and place when
    // shown.
    const BOOL created = CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, FwHwndOf(parent), nullptr);
    if (created)
        SetOwner(parent);
    return created;
}

// Builds the identity by which the control finds a tool: the window plus an id. Id 0 stands for
// the whole window, whose handle then serves as the id. Adding, updating and deleting all go
// through here, so they must be given the same pair: a tool added with id 5 is not found by
// DelTool with id 0.
void CToolTipCtrl::FillInfo(TOOLINFOW& info, CWnd* wnd, UINT_PTR id) const
{
    // Zeroing also clears the text, rectangle and instance fields, so callers set just what their
    // message needs.
    info = TOOLINFOW{};
    info.cbSize = sizeof(TOOLINFOW);  // never a fixed number: the record is larger on x86_64
    info.hwnd = FwHwndOf(wnd);
    if (id == 0) {
        info.uFlags = TTF_IDISHWND;
        info.uId = reinterpret_cast<UINT_PTR>(FwHwndOf(wnd));
    } else {
        info.uId = id;
    }
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCWSTR text, LPCRECT rect, UINT_PTR id)
{
    TOOLINFOW info;
    FillInfo(info, wnd, id);
    // An explicit rectangle wins. Otherwise a tool with a nonzero id covers the client area as it
    // is now and does not follow later resizing. A whole-window tool needs no rectangle, as the
    // control ignores it under TTF_IDISHWND.
    if (rect != nullptr)
        info.rect = *rect;
    else if (id != 0 && wnd != nullptr)
        wnd->GetClientRect(&info.rect);
    // With this flag the tooltip watches the window's mouse messages itself. Tools with a nonzero
    // id do not get it here, so their window's mouse messages have to be relayed to the tooltip.
    if (id == 0)
        info.uFlags |= TTF_SUBCLASS;
    // No instance is given because the text is a string pointer and not a string resource id.
    info.hinst = nullptr;
    info.lpszText = const_cast<LPWSTR>(text);  // LPSTR_TEXTCALLBACK passes through
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, UINT textId, LPCRECT rect, UINT_PTR id)
{
    CString text;
    text.LoadString(textId);
    // The local string may die after this call because the control copies plain text while
    // handling the message.
    return AddTool(wnd, static_cast<LPCWSTR>(text), rect, id);
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR id)
{
    TOOLINFOW info;
    FillInfo(info, wnd, id);
    SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR id)
{
    TOOLINFOW info;
    FillInfo(info, wnd, id);
    info.lpszText = const_cast<LPWSTR>(text);
    SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(UINT textId, CWnd* wnd, UINT_PTR id)
{
    CString text;
    text.LoadString(textId);
    UpdateTipText(static_cast<LPCWSTR>(text), wnd, id);
}

// Overwrites the whole record, including anything the caller had put in it. The text pointer is
// left null, so the tool's text is not fetched; GetText does that.
BOOL CToolTipCtrl::GetToolInfo(TOOLINFOW& info, CWnd* wnd, UINT_PTR id) const
{
    FillInfo(info, wnd, id);
    return static_cast<BOOL>(SendMessage(TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)));
}

// Only the size is filled in. The caller must already have set the window, flags and id that name
// the tool, as a successful GetToolInfo does.
void CToolTipCtrl::SetToolInfo(TOOLINFOW* info)
{
    info->cbSize = sizeof(TOOLINFOW);
    SendMessage(TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(info));
}

void CToolTipCtrl::SetToolRect(CWnd* wnd, UINT_PTR id, LPCRECT rect)
{
    TOOLINFOW info;
    FillInfo(info, wnd, id);
    // The rectangle is read without a check, so it must not be null.
    info.rect = *rect;
    SendMessage(TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::GetText(CString& text, CWnd* wnd, UINT_PTR id) const
{
    text.Empty();
    if (m_hWnd == nullptr)
        return;
    // TTM_GETTEXTW takes the buffer size in wParam; the tooltip never writes
    // more than that.
    const int capacity = 4096;
    TOOLINFOW info;
    FillInfo(info, wnd, id);
    info.lpszText = text.GetBuffer(capacity);
    // Terminating the buffer first makes it a valid empty string if the control writes nothing,
    // for instance when the tool is unknown.
    info.lpszText[0] = L'\0';
    SendMessage(TTM_GETTEXTW, capacity, reinterpret_cast<LPARAM>(&info));
    text.ReleaseBuffer();
}

// ---------------------------------------------------------------------------
// CTreeCtrl

IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(WC_TREEVIEWW, nullptr, style, rect, parent, id);
}

// The full form to which the two shorter overloads lead. The control reads only the fields named
// in mask, so the other arguments are ignored whatever they hold. A null parent inserts at the
// root.
HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCWSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                                LPARAM param, HTREEITEM parent, HTREEITEM after)
{
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = mask;
    insert.item.pszText = const_cast<LPWSTR>(text);
    insert.item.iImage = image;
    insert.item.iSelectedImage = selectedImage;
    insert.item.state = state;
    insert.item.stateMask = stateMask;
    insert.item.lParam = param;
    return InsertItem(&insert);
}

HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, HTREEITEM parent, HTREEITEM after)
{
    return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
}

HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after)
{
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0, parent, after);
}

// SetItemText, SetItemData, SetItemState and SetItemImage are all this call with a narrow mask.
// Fields outside the mask keep their value in the control, so a null text is harmless unless
// TVIF_TEXT is set.
BOOL CTreeCtrl::SetItem(HTREEITEM item, UINT mask, LPCWSTR text, int image, int selectedImage, UINT state,
                        UINT stateMask, LPARAM param)
{
    TVITEMW tv{};
    tv.hItem = item;
    tv.mask = mask;
    tv.pszText = const_cast<LPWSTR>(text);
    tv.iImage = image;
    tv.iSelectedImage = selectedImage;
    tv.state = state;
    tv.stateMask = stateMask;
    tv.lParam = param;
    return SetItem(&tv);
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const
{
    // Grow the buffer until the text fits: the control cuts silently.
    CString text;
    // Capacities run 256, 1024, 4096 and so on up to 1048576. A text that fills even the last
    // buffer is returned cut.
    for (int capacity = 256; capacity <= (1 << 20); capacity *= 4) {
        TVITEMW tv{};
        tv.hItem = item;
        tv.mask = TVIF_TEXT;
        tv.pszText = text.GetBuffer(capacity);
        // Gives ReleaseBuffer a terminated string even if the control writes nothing.
        tv.pszText[0] = L'\0';
        tv.cchTextMax = capacity;
        const BOOL ok = GetItem(&tv);
        text.ReleaseBuffer();
        if (!ok) {
            text.Empty();
            break;
        }
        // A full buffer may mean a cut text, so only a shorter one counts as complete. A text of
        // 300 characters arrives as 255 in the first pass, which is not below 255, and then whole
        // in the 1024 pass. A text of exactly 255 also takes a second pass.
        if (text.GetLength() < capacity - 1)
            break;
    }
    return text;
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCWSTR text)
{
    return SetItem(item, TVIF_TEXT, text, 0, 0, 0, 0, 0);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const
{
    TVITEMW tv{};
    tv.hItem = item;
    tv.mask = TVIF_PARAM;
    // A failed read and a stored value of 0 give the same answer.
    return GetItem(&tv) ? static_cast<DWORD_PTR>(tv.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data)
{
    return SetItem(item, TVIF_PARAM, nullptr, 0, 0, 0, 0, static_cast<LPARAM>(data));
}

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask)
{
    // Only the bits in mask change. Passing TVIS_BOLD as both state and mask makes the item bold;
    // state 0 with the same mask makes it normal again.
    return SetItem(item, TVIF_STATE, nullptr, 0, 0, state, mask, 0);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const
{
    TVITEMW tv{};
    tv.hItem = item;
    tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    const BOOL ok = GetItem(&tv);
    // The outputs are assigned even on failure, so check the result before using them.
    image = tv.iImage;
    selectedImage = tv.iSelectedImage;
    return ok;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage)
{
    return SetItem(item, TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, image, selectedImage, 0, 0, 0);
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const
{
    TVITEMW tv{};
    tv.hItem = item;
    tv.mask = TVIF_CHILDREN;
    // This reads the item's children flag and does not count children. An application can set the
    // flag early to show an expand button before it inserts anything.
    return GetItem(&tv) && tv.cChildren != 0;
}

HTREEITEM CTreeCtrl::HitTest(CPoint point, UINT* flags) const
{
    TVHITTESTINFO info{};
    info.pt = point;
    // The call fills info.flags as well. They tell where the point lies even when no item is hit
    // and the result is null.
    const HTREEITEM item = HitTest(&info);
    if (flags != nullptr)
        *flags = info.flags;
    return item;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const
{
    // TVM_GETITEMRECT takes the item handle in the rectangle's place.
    *reinterpret_cast<HTREEITEM*>(rect) = item;
    // On a 64-bit build the handle's eight bytes cover left and top. The control answers FALSE for
    // an item that is not visible, such as one under a collapsed parent, so read the rectangle
    // only after TRUE.
    return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(rect)));
}

CEdit* CTreeCtrl::EditLabel(HTREEITEM item)
{
    // The tree creates this edit window and destroys it when editing ends, so do not keep the
    // pointer beyond that. If editing cannot start, the null handle gives a null result.
    return TypedFromHandle<CEdit>(
        reinterpret_cast<HWND>(SendMessage(TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(item))));
}

CEdit* CTreeCtrl::GetEditControl() const
{
    return TypedFromHandle<CEdit>(reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL)));
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int kind)
{
    // Returns the list that was set before, as a borrowed wrapper, or null if there was none.
    // Passing a null list removes the current one.
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(kind),
                    reinterpret_cast<LPARAM>(list != nullptr ? list->m_hImageList : nullptr))));
}

CImageList* CTreeCtrl::GetImageList(int kind) const
{
    return CImageList::FromHandle(
        reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(kind))));
}

CToolTipCtrl* CTreeCtrl::GetToolTips() const
{
    return TypedFromHandle<CToolTipCtrl>(reinterpret_cast<HWND>(SendMessage(TVM_GETTOOLTIPS)));
}

namespace {
// A new image list holding a control's drag image, or NULL.
CImageList* OwnedImageList(HIMAGELIST handle)
{
    if (handle == nullptr)
        return nullptr;
    // Attaching makes the new object the owner: the caller deletes it, and its destructor then
    // destroys the image list. FromHandle would be wrong here, since its wrappers never free the
    // handle and the drag image would leak.
    auto* list = new CImageList();
    list->Attach(handle);
    return list;
}

// For lists that a control merely reports: the wrapper is borrowed and must not be deleted by the
// caller.
CImageList* ImageListOf(LRESULT handle)
{
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(handle));
}

// A null list becomes a null handle, which tells the control to drop its image list.
LPARAM ImageListHandle(CImageList* list)
{
    return reinterpret_cast<LPARAM>(list != nullptr ? list->m_hImageList : nullptr);
}
}  // namespace

CImageList* CTreeCtrl::CreateDragImage(HTREEITEM item)
{
    // The control makes a fresh image list for each request, hence the owning wrapper; the caller
    // must delete it.
    return OwnedImageList(
        reinterpret_cast<HIMAGELIST>(SendMessage(TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(item))));
}

// ---------------------------------------------------------------------------
// CHeaderCtrl

IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)

BOOL CHeaderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(WC_HEADERW, nullptr, style, rect, parent, id);
}

CImageList* CHeaderCtrl::SetImageList(CImageList* list)
{
    return ImageListOf(SendMessage(HDM_SETIMAGELIST, 0, ImageListHandle(list)));
}

CImageList* CHeaderCtrl::GetImageList() const
{
    return ImageListOf(SendMessage(HDM_GETIMAGELIST));
}

void CHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return FwReflectDrawItem(this, message, wParam, lParam, pResult);
}

// ---------------------------------------------------------------------------
// CListCtrl

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(WC_LISTVIEWW, nullptr, style, rect, parent, id);
}

BOOL CListCtrl::CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // WS_CHILD is forced because Windows treats the id as a child identifier only for child
    // windows; for others that argument is a menu handle.
    return CWnd::CreateEx(exStyle, WC_LISTVIEWW, nullptr, style | WS_CHILD, rect, parent, id);
}

int CListCtrl::InsertItem(int index, LPCWSTR text)
{
    return InsertItem(LVIF_TEXT, index, text, 0, 0, 0, 0);
}

int CListCtrl::InsertItem(int index, LPCWSTR text, int image)
{
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, index, text, 0, 0, image, 0);
}

// Keep the returned index, not the requested one: a list with a sorting style may place the row
// elsewhere. The subitem stays 0, as the control requires for a new row.
int CListCtrl::InsertItem(UINT mask, int index, LPCWSTR text, UINT state, UINT stateMask, int image, LPARAM param)
{
    LVITEMW item{};
    item.mask = mask;
    item.iItem = index;
    item.pszText = const_cast<LPWSTR>(text);
    item.state = state;
    item.stateMask = stateMask;
    item.iImage = image;
    item.lParam = param;
    return InsertItem(&item);
}

BOOL CListCtrl::SetItem(int index, int subItem, UINT mask, LPCWSTR text, int image, UINT state, UINT stateMask,
                        LPARAM param)
{
    LVITEMW item{};
    item.mask = mask;
    item.iItem = index;
    item.iSubItem = subItem;
    item.pszText = const_cast<LPWSTR>(text);
    item.iImage = image;
    item.state = state;
    item.stateMask = stateMask;
    item.lParam = param;
    return SetItem(&item);
}

CString CListCtrl::GetItemText(int index, int subItem) const
{
    // Grow the buffer until the text fits: the control cuts silently.
    CString text;
    for (int capacity = 256; capacity <= (1 << 20); capacity *= 4) {
        const int got = GetItemText(index, subItem, text.GetBuffer(capacity), capacity);
        // The count comes from the overload below, which never reports more than capacity - 1. A
        // failed read reports 0, so the loop ends at once with an empty string.
        text.ReleaseBuffer(got);
        if (got < capacity - 1)
            break;
    }
    return text;
}

int CListCtrl::GetItemText(int index, int subItem, LPWSTR buffer, int capacity) const
{
    if (buffer == nullptr || capacity <= 0)
        return 0;
    // The buffer is a valid empty string even if the control leaves it alone.
    buffer[0] = L'\0';
    LVITEMW item{};
    item.iSubItem = subItem;
    item.pszText = buffer;
    item.cchTextMax = capacity;
    const int got =
        static_cast<int>(SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
    // The control may point the record at its own storage instead.
    if (item.pszText != buffer && item.pszText != nullptr && item.pszText != LPSTR_TEXTCALLBACKW)
        lstrcpynW(buffer, item.pszText, capacity);
    // Keeps the count within the buffer. With capacity 256, a report of 300 becomes 255, which the
    // growing overload above takes as full and retries with 1024.
    return got < 0 ? 0 : (got < capacity ? got : capacity - 1);
}

BOOL CListCtrl::SetItemText(int index, int subItem, LPCWSTR text)
{
    // No mask or row is set: this message implies text and takes the row in wParam.
    LVITEMW item{};
    item.iSubItem = subItem;
    item.pszText = const_cast<LPWSTR>(text);
    return static_cast<BOOL>(
        SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

DWORD_PTR CListCtrl::GetItemData(int index) const
{
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CListCtrl::SetItemData(int index, DWORD_PTR data)
{
    // The data belongs to the row as a whole, so the subitem is 0.
    return SetItem(index, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(data));
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask)
{
    LVITEMW item{};
    item.state = state;
    item.stateMask = mask;
    return SetItemState(index, &item);
}

int CListCtrl::InsertColumn(int index, LPCWSTR heading, int format, int width, int subItem)
{
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.pszText = const_cast<LPWSTR>(heading);
    column.fmt = format;
    // -1 for width or subItem means not given: the mask bit stays clear and the control uses its
    // default. Width 80 with subItem -1 thus sends the text, format and width bits but not
    // LVCF_SUBITEM.
    if (width != -1) {
        column.mask |= LVCF_WIDTH;
        column.cx = width;
    }
    if (subItem != -1) {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = subItem;
    }
    return InsertColumn(index, &column);
}

// With count -1 the header's column count is used, so the array must have room for that many
// entries. A list without a header or columns answers FALSE and leaves the array untouched.
BOOL CListCtrl::GetColumnOrderArray(LPINT order, int count) const
{
    if (count == -1) {
        const CHeaderCtrl* header = GetHeaderCtrl();
        count = header != nullptr ? header->GetItemCount() : 0;
    }
    if (count <= 0)
        return FALSE;
    return static_cast<BOOL>(
        SendMessage(LVM_GETCOLUMNORDERARRAY, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(order)));
}

BOOL CListCtrl::GetItemRect(int index, LPRECT rect, UINT code) const
{
    // The message reads the wanted part (an LVIR_ code) from left and then overwrites it with the
    // coordinate. On failure the rectangle is emptied, so the code cannot be mistaken for a
    // position.
    rect->left = static_cast<LONG>(code);
    if (SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)))
        return TRUE;
    ::SetRectEmpty(rect);
    return FALSE;
}

BOOL CListCtrl::GetSubItemRect(int index, int subItem, int area, LPRECT rect) const
{
    // Both inputs travel inside the rectangle, the subitem in top and the LVIR_ code in left, so
    // they must be written before the send.
    rect->top = subItem;
    rect->left = area;
    if (SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)))
        return TRUE;
    ::SetRectEmpty(rect);
    return FALSE;
}

int CListCtrl::HitTest(CPoint point, UINT* flags) const
{
    LVHITTESTINFO info{};
    info.pt = point;
    const int index = HitTest(&info);
    if (flags != nullptr)
        *flags = info.flags;
    return index;
}

CImageList* CListCtrl::GetImageList(int kind) const
{
    return ImageListOf(SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(kind)));
}

CImageList* CListCtrl::SetImageList(CImageList* list, int kind)
{
    // Without LVS_SHAREIMAGELISTS a list view destroys its image lists along with itself. A
    // CImageList that still owns the handle would then destroy it a second time, so use the style
    // or Detach the list.
    return ImageListOf(SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(kind), ImageListHandle(list)));
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const
{
    return TypedFromHandle<CHeaderCtrl>(reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER)));
}

CEdit* CListCtrl::GetEditControl() const
{
    return TypedFromHandle<CEdit>(reinterpret_cast<HWND>(SendMessage(LVM_GETEDITCONTROL)));
}

CEdit* CListCtrl::EditLabel(int index)
{
    return TypedFromHandle<CEdit>(reinterpret_cast<HWND>(SendMessage(LVM_EDITLABELW, static_cast<WPARAM>(index))));
}

CToolTipCtrl* CListCtrl::GetToolTips() const
{
    return TypedFromHandle<CToolTipCtrl>(reinterpret_cast<HWND>(SendMessage(LVM_GETTOOLTIPS)));
}

// The callback receives the lParam values of two items, so rows need distinct data (SetItemData)
// to be told apart. The message wants data in wParam and the callback in lParam, the reverse of
// the parameter order here.
BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR data)
{
    return compare != nullptr &&
           SendMessage(LVM_SORTITEMS, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(compare)) != 0;
}

// Here the callback receives the current row indices instead of the items' lParam values, so it
// can compare by displayed text.
BOOL CListCtrl::SortItemsEx(PFNLVCOMPARE compare, DWORD_PTR data)
{
    return compare != nullptr &&
           SendMessage(LVM_SORTITEMSEX, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(compare)) != 0;
}

CImageList* CListCtrl::CreateDragImage(int index, LPPOINT upperLeft)
{
    // The message writes the image's position through its pointer, so a caller who does not want
    // it still needs a real target.
    POINT ignored{};
    return OwnedImageList(reinterpret_cast<HIMAGELIST>(
        SendMessage(LVM_CREATEDRAGIMAGE, static_cast<WPARAM>(index),
                    reinterpret_cast<LPARAM>(upperLeft != nullptr ? upperLeft : &ignored))));
}

void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return FwReflectDrawItem(this, message, wParam, lParam, pResult);
}

// ---------------------------------------------------------------------------
// CTabCtrl, CComboBoxEx

IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(WC_TABCONTROLW, nullptr, style, rect, parent, id);
}

int CTabCtrl::InsertItem(int index, LPCWSTR text, int image)
{
    TCITEMW item{};
    // A negative image leaves TCIF_IMAGE out, so the tab is created without an icon and the stored
    // iImage is ignored.
    item.mask = TCIF_TEXT | (image >= 0 ? TCIF_IMAGE : 0);
    item.pszText = const_cast<LPWSTR>(text);
    item.iImage = image;
    return InsertItem(index, &item);
}

DWORD CTabCtrl::GetItemState(int index, DWORD mask) const
{
    TCITEMW item{};
    item.mask = TCIF_STATE;
    item.dwStateMask = mask;
    // 0 can mean a failed read as well as none of the masked bits being set.
    return GetItem(index, &item) ? item.dwState : 0;
}

// The mask comes before the state here, the reverse of the tree's and list's SetItemState. Both
// are DWORD, so the compiler will not notice a swap.
BOOL CTabCtrl::SetItemState(int index, DWORD mask, DWORD state)
{
    TCITEMW item{};
    item.mask = TCIF_STATE;
    item.dwStateMask = mask;
    item.dwState = state;
    return SetItem(index, &item);
}

CSize CTabCtrl::SetItemSize(CSize size)
{
    // Width and height are packed into 16 bits each, and the previous size returns the same way:
    // 80 by 20 is 0x00140050, low word 80 and high word 20.
    const DWORD old = static_cast<DWORD>(SendMessage(TCM_SETITEMSIZE, 0, MAKELPARAM(size.cx, size.cy)));
    return CSize(LOWORD(old), HIWORD(old));
}

CImageList* CTabCtrl::GetImageList() const
{
    return ImageListOf(SendMessage(TCM_GETIMAGELIST));
}

CImageList* CTabCtrl::SetImageList(CImageList* list)
{
    return ImageListOf(SendMessage(TCM_SETIMAGELIST, 0, ImageListHandle(list)));
}

CToolTipCtrl* CTabCtrl::GetToolTips() const
{
    return TypedFromHandle<CToolTipCtrl>(reinterpret_cast<HWND>(SendMessage(TCM_GETTOOLTIPS)));
}

void CTabCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CTabCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return FwReflectDrawItem(this, message, wParam, lParam, pResult);
}

IMPLEMENT_DYNAMIC(CComboBoxEx, CComboBox)

BOOL CComboBoxEx::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // Calls CWnd::Create directly, since the inherited CComboBox::Create would make a plain
    // COMBOBOX window.
    return CWnd::Create(WC_COMBOBOXEXW, nullptr, style, rect, parent, id);
}

CComboBox* CComboBoxEx::GetComboBoxCtrl() const
{
    // The extended control is a container around an ordinary combo box, and this wraps that inner
    // window.
    return TypedFromHandle<CComboBox>(reinterpret_cast<HWND>(SendMessage(CBEM_GETCOMBOCONTROL)));
}

CEdit* CComboBoxEx::GetEditCtrl() const
{
    // A style without an edit field has no such window, and the null handle then gives null.
    return TypedFromHandle<CEdit>(reinterpret_cast<HWND>(SendMessage(CBEM_GETEDITCONTROL)));
}

CImageList* CComboBoxEx::GetImageList() const
{
    return ImageListOf(SendMessage(CBEM_GETIMAGELIST));
}

CImageList* CComboBoxEx::SetImageList(CImageList* list)
{
    return ImageListOf(SendMessage(CBEM_SETIMAGELIST, 0, ImageListHandle(list)));
}

// ---------------------------------------------------------------------------
// CImageList

IMPLEMENT_DYNCREATE(CImageList, CObject)

void FwReleaseTemporaryImageList(CObject* object)
{
    CImageList* list = static_cast<CImageList*>(object);
    // A temporary wrapper never owns its handle, so it is cleared before the delete and the image
    // list lives on.
    list->m_hImageList = nullptr;
    delete list;
}

// Frees the list only for an owner; a borrowed one belongs to a control or to another object.
CImageList::~CImageList()
{
    if (m_hImageList != nullptr && !m_bTemporary)
        ::ImageList_Destroy(m_hImageList);
}

// Returns the wrapper already registered for this handle, or registers a new borrowed one. Its
// release is left to the temporary table through FwReleaseTemporaryImageList, so callers neither
// delete it nor store it for long.
CImageList* PASCAL CImageList::FromHandle(HIMAGELIST list)
{
    if (list == nullptr)
        return nullptr;
    if (CObject* temp = FwLookupTemporary(FwTempImageList, list))
        return static_cast<CImageList*>(temp);
    CImageList* wrapper = new CImageList();
    wrapper->m_hImageList = list;
    wrapper->m_bTemporary = TRUE;
    FwAddTemporary(FwTempImageList, list, wrapper, &FwReleaseTemporaryImageList);
    return wrapper;
}

// Takes over ownership. An object that already holds a list refuses, because overwriting the
// handle would lose the old one; call Detach or DeleteImageList first.
BOOL CImageList::Attach(HIMAGELIST list)
{
    if (list == nullptr || m_hImageList != nullptr)
        return FALSE;
    m_hImageList = list;
    m_bTemporary = FALSE;
    return TRUE;
}

// Ownership passes to the caller, who must destroy the list or hand it on.
HIMAGELIST CImageList::Detach()
{
    const HIMAGELIST list = m_hImageList;
    m_hImageList = nullptr;
    return list;
}

BOOL CImageList::DeleteImageList()
{
    if (m_hImageList == nullptr || m_bTemporary)
        return FALSE;
    // Detach clears the member before the list is destroyed, so the destructor finds nothing left
    // to free.
    return ::ImageList_Destroy(Detach());
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow)
{
    // The object must be empty when any Create overload is called, as Attach accepts only one
    // list.
    return Attach(::ImageList_Create(cx, cy, flags, initial, grow));
}

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask)
{
    return Create(MAKEINTRESOURCEW(bitmapId), cx, grow, mask);
}

BOOL CImageList::Create(LPCWSTR bitmapName, int cx, int grow, COLORREF mask)
{
    // Cuts one bitmap resource into images cx wide, so a bitmap 64 pixels wide with cx 16 gives
    // four images. The bitmap comes from the framework's resource module.
    return Attach(
        ::ImageList_LoadImageW(FwGetResourceHandle(), bitmapName, cx, grow, mask, IMAGE_BITMAP, LR_CREATEDIBSECTION));
}

int CImageList::Add(CBitmap* bitmap, CBitmap* mask)
{
    if (m_hImageList == nullptr || bitmap == nullptr)
        return -1;
    // The image list copies the pixels, so both bitmaps stay the caller's. A wide bitmap adds
    // several images, and the result is the index of the first, or -1 on failure.
    return ::ImageList_Add(m_hImageList, static_cast<HBITMAP>(bitmap->m_hObject),
                           mask != nullptr ? static_cast<HBITMAP>(mask->m_hObject) : nullptr);
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask)
{
    if (m_hImageList == nullptr || bitmap == nullptr)
        return -1;
    return ::ImageList_AddMasked(m_hImageList, static_cast<HBITMAP>(bitmap->m_hObject), mask);
}

int CImageList::Add(HICON icon)
{
    // Index -1 tells ImageList_ReplaceIcon to append. The icon is copied and remains the caller's
    // to destroy.
    return m_hImageList != nullptr ? ::ImageList_ReplaceIcon(m_hImageList, -1, icon) : -1;
}

BOOL CImageList::Replace(int index, CBitmap* bitmap, CBitmap* mask)
{
    if (m_hImageList == nullptr || bitmap == nullptr)
        return FALSE;
    return ::ImageList_Replace(m_hImageList, index, static_cast<HBITMAP>(bitmap->m_hObject),
                               mask != nullptr ? static_cast<HBITMAP>(mask->m_hObject) : nullptr);
}

int CImageList::Replace(int index, HICON icon)
{
    return m_hImageList != nullptr ? ::ImageList_ReplaceIcon(m_hImageList, index, icon) : -1;
}

BOOL CImageList::Remove(int index)
{
    // Later images move down by one: after removing 1 from 0 to 3, the old 2 and 3 become 1 and 2.
    // Indices stored elsewhere must be adjusted. Index -1 removes all images.
    return m_hImageList != nullptr && ::ImageList_Remove(m_hImageList, index);
}

BOOL CImageList::Draw(CDC* dc, int index, POINT point, UINT style)
{
    if (m_hImageList == nullptr || dc == nullptr)
        return FALSE;
    return ::ImageList_Draw(m_hImageList, index, dc->m_hDC, point.x, point.y, style);
}

BOOL CImageList::DrawIndirect(IMAGELISTDRAWPARAMS* params)
{
    if (m_hImageList == nullptr)
        return FALSE;
    // The size and list handle are always set here, replacing whatever the caller put in those
    // fields.
    params->cbSize = sizeof(IMAGELISTDRAWPARAMS);
    params->himl = m_hImageList;
    return ::ImageList_DrawIndirect(params);
}

HICON CImageList::ExtractIcon(int index)
{
    // Creates a new icon, which the caller must free with DestroyIcon.
    return m_hImageList != nullptr ? ::ImageList_GetIcon(m_hImageList, index, ILD_NORMAL) : nullptr;
}

int CImageList::GetImageCount() const
{
    return m_hImageList != nullptr ? ::ImageList_GetImageCount(m_hImageList) : 0;
}

BOOL CImageList::GetImageInfo(int index, IMAGEINFO* info) const
{
    return m_hImageList != nullptr && ::ImageList_GetImageInfo(m_hImageList, index, info);
}

BOOL CImageList::GetIconSize(int& cx, int& cy) const
{
    // Both outputs are defined even when there is no list.
    cx = cy = 0;
    return m_hImageList != nullptr && ::ImageList_GetIconSize(m_hImageList, &cx, &cy);
}

COLORREF CImageList::SetBkColor(COLORREF colour)
{
    // Returns the previous colour. CLR_NONE also means a transparent background, so it is not a
    // sure sign of a missing list.
    return m_hImageList != nullptr ? ::ImageList_SetBkColor(m_hImageList, colour) : CLR_NONE;
}

COLORREF CImageList::GetBkColor() const
{
    return m_hImageList != nullptr ? ::ImageList_GetBkColor(m_hImageList) : CLR_NONE;
}

BOOL CImageList::SetOverlayImage(int image, int overlay)
{
    // Overlay numbers start at 1, and drawing selects one with INDEXTOOVERLAYMASK(overlay) in the
    // style.
    return m_hImageList != nullptr && ::ImageList_SetOverlayImage(m_hImageList, image, overlay);
}

// Starts a drag: then come DragEnter, DragMove for each mouse move, DragLeave, and last EndDrag.
// Those are static because Windows keeps a single current drag image, not one per list. The hot
// spot is relative to the image's upper left corner.
BOOL CImageList::BeginDrag(int image, CPoint hotSpot)
{
    return m_hImageList != nullptr && ::ImageList_BeginDrag(m_hImageList, image, hotSpot.x, hotSpot.y);
}

BOOL PASCAL CImageList::DragEnter(CWnd* lockWnd, CPoint point)
{
    // The point is relative to the window's upper left corner, not its client area, so borders and
    // caption count. Updates to the window are locked until DragLeave.
    return ::ImageList_DragEnter(FwHwndOf(lockWnd), point.x, point.y);
}

BOOL PASCAL CImageList::DragMove(CPoint point)
{
    return ::ImageList_DragMove(point.x, point.y);
}
BOOL PASCAL CImageList::DragLeave(CWnd* lockWnd)
{
    // Pass the window given to DragEnter, so that its lock is the one released.
    return ::ImageList_DragLeave(FwHwndOf(lockWnd));
}
void PASCAL CImageList::EndDrag()
{
    ::ImageList_EndDrag();
}
BOOL PASCAL CImageList::DragShowNolock(BOOL show)
{
    // Hides or shows the drag image without touching the window lock, for example around a repaint
    // under the image.
    return ::ImageList_DragShowNolock(show);
}

BOOL CImageList::SetDragCursorImage(int image, CPoint hotSpot)
{
    // Merges the given image, usually a cursor, with the current drag image, so it belongs after
    // BeginDrag.
    return m_hImageList != nullptr && ::ImageList_SetDragCursorImage(m_hImageList, image, hotSpot.x, hotSpot.y);
}

CImageList* PASCAL CImageList::GetDragImage(LPPOINT point, LPPOINT hotSpot)
{
    POINT ignoredPoint{}, ignoredHotSpot{};
    const HIMAGELIST list = ::ImageList_GetDragImage(point != nullptr ? point : &ignoredPoint,
                                                     hotSpot != nullptr ? hotSpot : &ignoredHotSpot);
    // The result is a borrowed wrapper and is null when there is no drag image; the caller must
    // not destroy it.
    return list != nullptr ? FromHandle(list) : nullptr;
}
