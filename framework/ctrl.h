// Control wrappers: thin classes over the common and standard controls, each
// member one control message. The owner-draw virtuals (DrawItem, MeasureItem,
// CompareItem, DeleteItem) are reached through reflection from the parent.
// Every wrapper is safe on an object without a window (it answers 0).
#pragma once

#include "framework/wnd.h"

// The image list wrapper is defined at the end of this header. Classes above it use only pointers
// to it, so this declaration is enough.
class CImageList;

// ---------------------------------------------------------------------------

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    BOOL Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    // Takes BST_UNCHECKED (0), BST_CHECKED (1) or, for three-state buttons, BST_INDETERMINATE (2).
    // The parent gets no click notification, and checking one radio button this way does not clear
    // the others of its group.
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
    // A set of bits, not a single value: the low two hold the check state, then come BST_PUSHED
    // (4) and BST_FOCUS (8). A checked box with the focus answers 9, so mask the result before
    // comparing it.
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
    // Changes just the pressed look. The check state stays as it is and no click is sent.
    void SetState(BOOL highlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(highlight)); }
    // The high word of a window style holds the WS_ bits common to all windows, the low word those
    // of the control's class. A visible child check box with style 0x50000003 therefore answers 3,
    // BS_AUTOCHECKBOX.
    UINT GetButtonStyle() const { return static_cast<UINT>(GetStyle() & 0xFFFF); }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
    // Answers the icon it replaces, NULL the first time. The button does not take ownership, so
    // the caller keeps the new icon alive while it is shown and disposes of the old one if it owns
    // it.
    HICON SetIcon(HICON icon)
    {
        return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
    }
    HBITMAP SetBitmap(HBITMAP bitmap)
    {
        return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    }

    // Owner-drawn buttons (BS_OWNERDRAW).
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);

protected:
    // Entry point for messages that the control sends to its parent and the parent hands back. A
    // derived class that wants to paint overrides DrawItem; one that overrides this method should
    // pass what it does not handle to the base.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// Shows text, an icon or a bitmap, depending on the style given at creation. The image setters
// have a visible effect just when that style (SS_ICON, SS_BITMAP) matches the kind of image.
class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    // The default id is the 16-bit form of -1, the usual id of labels that nobody looks up.
    // Several statics may share it, so pass a distinct id when the control must be found by id or
    // its notifications told apart.
    BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);

    // STM_SETICON carries the icon in wParam, unlike STM_SETIMAGE below, where wParam is the image
    // type and lParam the handle. The answer is the previous icon.
    HICON SetIcon(HICON icon)
    {
        return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon)));
    }
    HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }
    // Answers the previous bitmap. For a bitmap with alpha pixels the themed static control keeps
    // a copy of its own, so the handle that comes back may differ from the one once passed in. The
    // caller must delete such a copy too, or it leaks.
    HBITMAP SetBitmap(HBITMAP bitmap)
    {
        return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    }
    HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP)); }
};

// Positions are zero-based character indexes into the whole text, with the line breaks counted,
// and line numbers are zero-based as well. LineIndex and LineFromChar translate between the two.
class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // SetSel(0, -1) selects the whole text, and a start of -1 removes the selection. EM_SETSEL
    // does not scroll by itself, hence the second message, which brings the caret into view unless
    // the caller declines it.
    void SetSel(int start, int end, BOOL noScroll = FALSE)
    {
        SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
        if (!noScroll)
            SendMessage(EM_SCROLLCARET);
    }
    // Takes start in the low word and end in the high word. The casts to short keep -1 intact:
    // 0xFFFF0000 becomes start 0, end -1, which selects everything. Positions above 32767 would
    // turn negative here, so they need the overload with two integers.
    void SetSel(DWORD selection, BOOL noScroll = FALSE)
    {
        SetSel(static_cast<short>(LOWORD(selection)), static_cast<short>(HIWORD(selection)), noScroll);
    }
    // Packs start into the low word and end into the high word, which works just while both fit in
    // 16 bits. For longer texts use the overload below.
    DWORD GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }
    // Passing addresses makes the control write full 32-bit positions, free of the limit of the
    // packed form. Both locals start at 0, so the caller gets 0, 0 if the message fills in
    // nothing.
    void GetSel(int& start, int& end) const
    {
        DWORD s = 0, e = 0;
        SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        start = static_cast<int>(s);
        end = static_cast<int>(e);
    }
    // A limit of 0 asks for the largest the control supports; it does not forbid input. The limit
    // applies to what the user enters, not to text already there or set by the program.
    void LimitText(int max = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(max)); }
    // EM_SETLIMITTEXT is a second name for the same message as EM_LIMITTEXT, so this and LimitText
    // do the same, and 0 has the same meaning.
    void SetLimitText(UINT max) { SendMessage(EM_SETLIMITTEXT, max); }
    UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
    BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
    // The control raises this flag when the user edits the text. Code that has stored the text
    // calls SetModify(FALSE), so that GetModify reports later edits only.
    void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, modified); }
    BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
    // Without a selection the text is inserted at the caret. Unless canUndo is TRUE, Undo cannot
    // take the replacement back.
    void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE)
    {
        SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
    }
    // Deletes the selected text without touching the clipboard. It does not empty the control.
    void Clear() { SendMessage(WM_CLEAR); }
    void Copy() { SendMessage(WM_COPY); }
    void Cut() { SendMessage(WM_CUT); }
    void Paste() { SendMessage(WM_PASTE); }
    BOOL Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO)); }
    BOOL CanUndo() const { return static_cast<BOOL>(SendMessage(EM_CANUNDO)); }
    void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
    int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
    int LineIndex(int line = -1) const
    {
        return static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(line)));
    }
    // The reverse of LineIndex: in the same example index 4 answers 1. With -1 it takes the line
    // of the caret, or the line where the selection begins.
    int LineFromChar(int index = -1) const
    {
        return static_cast<int>(SendMessage(EM_LINEFROMCHAR, static_cast<WPARAM>(index)));
    }
    // The argument is a character index, not a line number. For the length of line n pass
    // LineIndex(n); in the example above LineLength(4) answers 2. With -1 the control counts the
    // unselected characters on the lines the selection touches.
    int LineLength(int index = -1) const
    {
        return static_cast<int>(SendMessage(EM_LINELENGTH, static_cast<WPARAM>(index)));
    }
    // Both EC_ flags are sent, so both margins change in one message. Widths are in pixels, left
    // in the low word and right in the high one: margins of 4 and 6 travel as 0x00060004.
    void SetMargins(UINT left, UINT right)
    {
        SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(left, right));
    }
    DWORD GetMargins() const { return static_cast<DWORD>(SendMessage(EM_GETMARGINS)); }
    void SetPasswordChar(wchar_t ch) { SendMessage(EM_SETPASSWORDCHAR, ch); }
    // Characters scrolled out to the left or above have negative coordinates. Each word is cast to
    // short to keep the sign: 0xFFFB becomes -5 rather than 65531.
    CPoint PosFromChar(UINT index) const
    {
        const LRESULT r = SendMessage(EM_POSFROMCHAR, index);
        return CPoint(static_cast<short>(LOWORD(r)), static_cast<short>(HIWORD(r)));
    }
    int CharFromPos(CPoint point) const
    {
        return static_cast<int>(SendMessage(EM_CHARFROMPOS, 0, MAKELPARAM(point.x, point.y)));
    }
};

// Items are addressed by zero-based index. Messages that fail answer CB_ERR (-1), or CB_ERRSPACE
// (-2) when memory for a new item runs out, so test for a negative result before using it as an
// index.
class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Appends the text, or with CBS_SORT files it in order. Use the returned index for a following
    // SetItemData instead of assuming the last position. In an owner-drawn box without
    // CBS_HASSTRINGS the pointer itself becomes the item data, so what it points to must outlive
    // the item.
    int AddString(LPCWSTR text)
    {
        return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    }
    // Puts the item exactly at the index, even in a box with CBS_SORT, which can leave the list
    // out of order. An index of -1 appends.
    int InsertString(int index, LPCWSTR text)
    {
        return static_cast<int>(
            SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
    }
    // Answers the number of items left, not the index. Items behind the deleted one move down by
    // one.
    int DeleteString(UINT index) { return static_cast<int>(SendMessage(CB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    // An index of -1 clears the selection, and the answer is then -1 although nothing failed. The
    // parent gets no CBN_SELCHANGE, so the caller updates whatever depends on the selection.
    int SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
    // The message carries no buffer size, so the buffer must hold GetLBTextLen(index) + 1
    // characters. The CString overload spares the caller that calculation.
    int GetLBText(int index, LPWSTR buffer) const
    {
        return static_cast<int>(
            SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
    }
    // Empty for a bad index.
    void GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const
    {
        return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)));
    }
    // Finds an item that begins with the text, ignoring case. The search starts behind startAfter
    // and wraps round to the top, ending with startAfter itself; -1 searches from the first item.
    int FindString(int startAfter, LPCWSTR text) const
    {
        return static_cast<int>(
            SendMessage(CB_FINDSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
    }
    // Same search order as FindString, but the whole item text must match. Case is still ignored.
    int FindStringExact(int startAfter, LPCWSTR text) const
    {
        return static_cast<int>(
            SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
    }
    // Selects the first item that FindString would find and answers its index. If nothing matches,
    // the selection stays as it was.
    int SelectString(int startAfter, LPCWSTR text)
    {
        return static_cast<int>(
            SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
    }
    // The value is one the program attached with SetItemData. A bad index answers CB_ERR, which
    // looks the same as a stored -1.
    DWORD_PTR GetItemData(int index) const
    {
        return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
    }
    int SetItemData(int index, DWORD_PTR data)
    {
        return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    // The pointer is the item data under another type, so the box does not own what it points to.
    // A bad index gives the error value -1 cast to a pointer rather than null; check the index
    // first.
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    int SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
    // In the extended interface the Down arrow opens the list and F4 no longer does. The answer is
    // CB_OKAY, which is 0, on success.
    int SetExtendedUI(BOOL extended = TRUE) { return static_cast<int>(SendMessage(CB_SETEXTENDEDUI, extended)); }
    BOOL GetExtendedUI() const { return static_cast<BOOL>(SendMessage(CB_GETEXTENDEDUI)); }
    // Sets a minimum in pixels. The list does not get narrower than the combo box itself.
    int SetDroppedWidth(UINT width) { return static_cast<int>(SendMessage(CB_SETDROPPEDWIDTH, width)); }
    int GetDroppedWidth() const { return static_cast<int>(SendMessage(CB_GETDROPPEDWIDTH)); }
    BOOL GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
    void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, show); }
    // The rectangle is in screen coordinates and describes the list in its dropped state, even
    // while it is closed.
    void GetDroppedControlRect(LPRECT rect) const
    {
        SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(rect));
    }
    // Reserves memory ahead of a long run of AddString calls, so that the list need not grow step
    // by step. The numbers are estimates: too small a value still works, too large a one wastes
    // memory.
    int InitStorage(int items, UINT bytes)
    {
        return static_cast<int>(SendMessage(CB_INITSTORAGE, static_cast<WPARAM>(items), bytes));
    }
    // -1 is the selection field.
    int GetItemHeight(int index) const
    {
        return static_cast<int>(SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(index)));
    }
    // With CBS_OWNERDRAWVARIABLE the height applies to the one item. Otherwise the list items
    // share a height and the index must be 0, or -1 for the selection field.
    int SetItemHeight(int index, UINT height)
    {
        return static_cast<int>(SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(index), height));
    }
    // The positions travel as 16-bit words, start low and end high. SetEditSel(0, -1) sends
    // 0xFFFF0000 and selects the whole edit text; a start of -1 removes the selection.
    BOOL SetEditSel(int start, int end)
    {
        return static_cast<BOOL>(SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(start, end)));
    }
    DWORD GetEditSel() const { return static_cast<DWORD>(SendMessage(CB_GETEDITSEL)); }
    BOOL LimitText(int max) { return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(max))); }
    int GetTopIndex() const { return static_cast<int>(SendMessage(CB_GETTOPINDEX)); }
    int SetTopIndex(int index) { return static_cast<int>(SendMessage(CB_SETTOPINDEX, static_cast<WPARAM>(index))); }
    BOOL GetComboBoxInfo(PCOMBOBOXINFO info) const;

    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    // Called so that the owner can supply the item height through the structure, once for a
    // fixed-height box and for each item of a variable-height one.
    virtual void MeasureItem(LPMEASUREITEMSTRUCT mis);
    // Decides the order in a sorted owner-drawn box that holds no strings. Answer -1, 0 or 1 as
    // the first item sorts before, with or after the second.
    virtual int CompareItem(LPCOMPAREITEMSTRUCT cis);
    // Called when items go away, also when the box is emptied or destroyed. This is the place to
    // free memory that the item data points to.
    virtual void DeleteItem(LPDELETEITEMSTRUCT dis);

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// Works like the list of a combo box, with LB_ERR (-1) for failure. Single-selection boxes use
// GetCurSel and SetCurSel; boxes with multiple selection use GetSel, SetSel and GetSelCount.
class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int AddString(LPCWSTR text)
    {
        return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    }
    int InsertString(int index, LPCWSTR text)
    {
        return static_cast<int>(
            SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
    }
    int DeleteString(UINT index) { return static_cast<int>(SendMessage(LB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetText(int index, LPWSTR buffer) const
    {
        return static_cast<int>(SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
    }
    // Empty for a bad index.
    void GetText(int index, CString& text) const;
    int GetTextLen(int index) const { return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index))); }
    int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
    int SetCurSel(int index) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index))); }
    int GetSel(int index) const { return static_cast<int>(SendMessage(LB_GETSEL, static_cast<WPARAM>(index))); }
    // For boxes with multiple selection. LB_SETSEL takes the flag in wParam and the index in
    // lParam, the reverse of its neighbours. An index of -1 applies the flag to the whole list.
    int SetSel(int index, BOOL select = TRUE) { return static_cast<int>(SendMessage(LB_SETSEL, select, index)); }
    // Meant for boxes with multiple selection; a single-selection box answers LB_ERR (-1) instead
    // of 0 or 1.
    int GetSelCount() const { return static_cast<int>(SendMessage(LB_GETSELCOUNT)); }
    // Moves the focus rectangle without selecting. The box scrolls either way: TRUE is content
    // once the item is partly visible, FALSE scrolls until all of it shows.
    int SetCaretIndex(int index, BOOL scroll = TRUE)
    {
        return static_cast<int>(SendMessage(LB_SETCARETINDEX, static_cast<WPARAM>(index), scroll));
    }
    int GetCaretIndex() const { return static_cast<int>(SendMessage(LB_GETCARETINDEX)); }
    int GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
    int SetTopIndex(int index) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index))); }
    // The rectangle is in client coordinates. An item scrolled out of view still has one, lying
    // outside the visible area.
    int GetItemRect(int index, LPRECT rect) const
    {
        return static_cast<int>(
            SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
    }
    // The item nearest the point; `outside` tells whether the point lies
    // outside every item.
    UINT ItemFromPoint(CPoint point, BOOL& outside) const;
    int GetItemHeight(int index) const
    {
        return static_cast<int>(SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(index)));
    }
    int SetItemHeight(int index, UINT height)
    {
        return static_cast<int>(SendMessage(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), MAKELPARAM(height, 0)));
    }
    int GetHorizontalExtent() const { return static_cast<int>(SendMessage(LB_GETHORIZONTALEXTENT)); }
    // The box does not measure its texts. The program sets the widest one in pixels, and a box
    // with WS_HSCROLL can then scroll that far sideways.
    void SetHorizontalExtent(int extent) { SendMessage(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent)); }
    DWORD_PTR GetItemData(int index) const
    {
        return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)));
    }
    int SetItemData(int index, DWORD_PTR data)
    {
        return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    int SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
    int FindString(int startAfter, LPCWSTR text) const
    {
        return static_cast<int>(
            SendMessage(LB_FINDSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
    }
    int FindStringExact(int startAfter, LPCWSTR text) const
    {
        return static_cast<int>(
            SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
    }
    // Finds by prefix like FindString and then selects. It is for single-selection boxes.
    int SelectString(int startAfter, LPCWSTR text)
    {
        return static_cast<int>(
            SendMessage(LB_SELECTSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
    }

    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT mis);
    virtual int CompareItem(LPCOMPAREITEMSTRUCT cis);
    virtual void DeleteItem(LPDELETEITEMSTRUCT dis);

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CSliderCtrl : public CWnd {
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // The two limits go in separate messages, since the combined TBM_SETRANGE would squeeze them
    // into 16 bits each. wParam is the redraw flag, FALSE for the first, so that the slider
    // repaints at most once, with both limits in place.
    void SetRange(int minPos, int maxPos, BOOL redraw = FALSE)
    {
        SendMessage(TBM_SETRANGEMIN, FALSE, minPos);
        SendMessage(TBM_SETRANGEMAX, redraw, maxPos);
    }
    void GetRange(int& minPos, int& maxPos) const
    {
        minPos = static_cast<int>(SendMessage(TBM_GETRANGEMIN));
        maxPos = static_cast<int>(SendMessage(TBM_GETRANGEMAX));
    }
    int GetRangeMin() const { return static_cast<int>(SendMessage(TBM_GETRANGEMIN)); }
    int GetRangeMax() const { return static_cast<int>(SendMessage(TBM_GETRANGEMAX)); }
    int GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
    // TRUE here means redraw. A position outside the range is moved to the nearer end, and the
    // parent is not notified as it is when the user drags.
    void SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, pos); }
    // How far Page Up, Page Down or a click beside the thumb moves it; SetLineSize does the same
    // for the arrow keys. Both answer the previous size.
    int SetPageSize(int size) { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, size)); }
    int GetPageSize() const { return static_cast<int>(SendMessage(TBM_GETPAGESIZE)); }
    int SetLineSize(int size) { return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, size)); }
    // Takes effect just with TBS_AUTOTICKS. With a range of 0 to 100 and a frequency of 10 there
    // is a mark at each tenth position.
    void SetTicFreq(int frequency) { SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(frequency)); }
    // The marks at the two ends of the range stay.
    void ClearTics(BOOL redraw = FALSE) { SendMessage(TBM_CLEARTICS, redraw); }
};

class CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Both limits are packed into one lParam, which is why the parameters are short and end at
    // 32767. Larger totals need SetRange32.
    void SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
    void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
    // The structure form of the message returns both limits at full width. The structure starts
    // zeroed, so the caller gets 0, 0 if nothing is filled in.
    void GetRange(int& lower, int& upper) const
    {
        PBRANGE range{};
        SendMessage(PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
        lower = range.iLow;
        upper = range.iHigh;
    }
    // Answers the previous position, as OffsetPos and StepIt do. Values outside the range are
    // brought to the nearer limit.
    int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
    int OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta))); }
    int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
    // Advances by the amount of SetStep, 10 if it was not called. On passing the upper limit the
    // bar starts over from the low end instead of stopping there.
    int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};

// A scroll bar that is a window of its own, not one that another window shows through WS_HSCROLL
// or WS_VSCROLL. It reports the user's actions to the parent but does not keep its thumb at a new
// place; the parent's handler has to call SetScrollPos.
class CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar)
public:
    // SBS_VERT for a vertical bar, else horizontal.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int GetScrollPos() const;
    int SetScrollPos(int pos, BOOL redraw = TRUE);
    void GetScrollRange(LPINT minPos, LPINT maxPos) const;
    void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE);
    // The caller sets cbSize and names in fMask the fields that count. Range, page and position
    // can so change together, without intermediate states on screen.
    BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) const;
    // Once a page size is set, the thumb cannot reach the range maximum. With a range of 0 to 99
    // and a page of 10 the last position is 90, because that page ends at 99.
    int GetScrollLimit() const;
    void ShowScrollBar(BOOL show = TRUE);
    BOOL EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH);
};

// The wrapper only: an up-down counts as a buddy when it has a permanent object.
class CSpinButtonCtrl : public CWnd {
    DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // The message deals in window handles both ways: the new buddy's object is turned into its
    // handle, and the handle of the previous buddy comes back as an object.
    CWnd* SetBuddy(CWnd* buddy)
    {
        return CWnd::FromHandle(
            reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(FwHwndOf(buddy)))));
    }
    CWnd* GetBuddy() const { return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }
    // Carries full 32-bit limits. The lower value may exceed the upper one; the arrows then work
    // in reverse.
    void SetRange32(int lower, int upper) { SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
    // Answers the previous position and brings values outside the range to the nearer limit. With
    // UDS_SETBUDDYINT the buddy's text follows.
    int SetPos32(int pos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, pos)); }
    int GetPos32() const { return static_cast<int>(SendMessage(UDM_GETPOS32)); }
};

// Plays simple silent AVI clips. Open loads one, Play and Seek work on it, and Close releases it.
class CAnimateCtrl : public CWnd {
    DECLARE_DYNAMIC(CAnimateCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    BOOL Open(LPCWSTR file) { return static_cast<BOOL>(SendMessage(ACM_OPENW, 0, reinterpret_cast<LPARAM>(file))); }
    // A clip in the resources needs the module that holds it, passed in wParam, and its id
    // disguised as a name pointer. The overload above passes 0 as module and a real string.
    BOOL Open(UINT resourceId)
    {
        return static_cast<BOOL>(SendMessage(ACM_OPENW, reinterpret_cast<WPARAM>(FwGetResourceHandle()),
                                             reinterpret_cast<LPARAM>(MAKEINTRESOURCEW(resourceId))));
    }
    // Frames are packed as 16-bit words, so they end at 65535; as `to` that value means the last
    // frame. A repeat of 0xFFFFFFFF (-1) plays until stopped, so Play(0, 0xFFFF, 0xFFFFFFFF) loops
    // the whole clip.
    BOOL Play(UINT from, UINT to, UINT repeat)
    {
        return static_cast<BOOL>(SendMessage(ACM_PLAY, repeat, MAKELPARAM(from, to)));
    }
    BOOL Stop() { return static_cast<BOOL>(SendMessage(ACM_STOP)); }
    // There is no message for closing: opening without a name drops the current clip.
    BOOL Close() { return static_cast<BOOL>(SendMessage(ACM_OPENW)); }
    // Plays the stretch from the frame to itself, once, which leaves the control standing on that
    // frame.
    BOOL Seek(UINT frame) { return Play(frame, frame, 1); }
};

// A tool is identified by its window together with its id. Calls that change, query or remove a
// tool must name the same pair that AddTool was given.
class CToolTipCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolTipCtrl)
public:
    // A top-most popup tooltip owned by `parent`.
    BOOL Create(CWnd* parent, DWORD style = 0);

    // FALSE suppresses the display but keeps the registered tools, so TRUE brings them back
    // without adding them again.
    void Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, activate); }
    // `text` may be LPSTR_TEXTCALLBACK; it is passed on untouched.
    BOOL AddTool(CWnd* wnd, LPCWSTR text = LPSTR_TEXTCALLBACKW, LPCRECT rect = nullptr, UINT_PTR id = 0);
    // The text is the string resource `textId`.
    BOOL AddTool(CWnd* wnd, UINT textId, LPCRECT rect = nullptr, UINT_PTR id = 0);
    void DelTool(CWnd* wnd, UINT_PTR id = 0);
    void UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR id = 0);
    void UpdateTipText(UINT textId, CWnd* wnd, UINT_PTR id = 0);
    BOOL GetToolInfo(TOOLINFOW& info, CWnd* wnd, UINT_PTR id = 0) const;
    void SetToolInfo(TOOLINFOW* info);
    // The rectangle is in client coordinates of the tool's window. It has to be set again when the
    // area moves or the window is laid out anew.
    void SetToolRect(CWnd* wnd, UINT_PTR id, LPCRECT rect);
    int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
    // The tool's text, read into a buffer of known size.
    void GetText(CString& text, CWnd* wnd, UINT_PTR id = 0) const;
    // The tooltip notices the mouse through these messages, unless a tool was registered with
    // TTF_SUBCLASS. Call it with the mouse messages before they are dispatched.
    void RelayEvent(LPMSG msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
    // Setting a width also lets the tip break its text into several lines; -1 allows any width and
    // keeps it on one. Answers the previous width.
    int SetMaxTipWidth(int width) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width)); }
    int GetMaxTipWidth() const { return static_cast<int>(SendMessage(TTM_GETMAXTIPWIDTH)); }
    // One number sets all three times in fixed proportion: the tip appears after `delay`, stays
    // ten times as long, and reappears on the next tool after a fifth. A delay of 500 gives 500,
    // 5000 and 100 milliseconds.
    void SetDelayTime(UINT delay) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, delay); }
    // Sets a single time, chosen by a TTDT_ value, in milliseconds. A time of -1 restores the
    // default for it.
    void SetDelayTime(DWORD which, int time) { SendMessage(TTM_SETDELAYTIME, which, time); }
    int GetDelayTime(DWORD which) const { return static_cast<int>(SendMessage(TTM_GETDELAYTIME, which)); }
    void Pop() { SendMessage(TTM_POP); }
    void Update() { SendMessage(TTM_UPDATE); }
    void SetTipBkColor(COLORREF colour) { SendMessage(TTM_SETTIPBKCOLOR, colour); }
    void SetTipTextColor(COLORREF colour) { SendMessage(TTM_SETTIPTEXTCOLOR, colour); }
    // The structure is not a position here: its four fields are the distances between the text and
    // the tip's edges, in pixels.
    void SetMargin(LPRECT rect) { SendMessage(TTM_SETMARGIN, 0, reinterpret_cast<LPARAM>(rect)); }

private:
    void FillInfo(TOOLINFOW& info, CWnd* wnd, UINT_PTR id) const;
};

// Items are known by handles that stay valid until the item is deleted, whatever is inserted or
// sorted around them. To walk the tree, start with GetRootItem, go down with GetChildItem and
// along with GetNextSiblingItem until NULL.
class CTreeCtrl : public CWnd {
    DECLARE_DYNAMIC(CTreeCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // The structure names the parent and the place among its children as well as the item itself.
    // The answer is NULL on failure.
    HTREEITEM InsertItem(LPTVINSERTSTRUCTW insert)
    {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(insert)));
    }
    HTREEITEM InsertItem(UINT mask, LPCWSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                         LPARAM param, HTREEITEM parent, HTREEITEM after);
    HTREEITEM InsertItem(LPCWSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    // Takes the whole branch below the item with it. The parent is notified of each deletion,
    // which is the moment to free what lParam points to. In a loop, fetch the next sibling before
    // deleting.
    BOOL DeleteItem(HTREEITEM item)
    {
        return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
    }
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    // The base of the navigation methods: `code` picks the relation to follow. The root, the
    // selection, the drop target and the first visible item do not depend on a starting item, so
    // those callers pass NULL.
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const
    {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
    HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
    // Visible means that no ancestor is collapsed, not that the item is inside the window. The
    // starting item must be visible itself.
    HTREEITEM GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
    HTREEITEM GetPrevVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUSVISIBLE); }
    // The caller sets hItem and, in mask, the fields wanted. To read the text it also supplies a
    // buffer and its size in pszText and cchTextMax.
    BOOL GetItem(TVITEMW* item) const
    {
        return static_cast<BOOL>(SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItem(TVITEMW* item)
    {
        return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItem(HTREEITEM item, UINT mask, LPCWSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                 LPARAM param);
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, LPCWSTR text);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    // The state image index sits in bits 12 to 15 and must be shifted down. With TVS_CHECKBOXES a
    // ticked item answers 0x2000 under TVIS_STATEIMAGEMASK, which is image 2; an empty box is
    // image 1.
    UINT GetItemState(HTREEITEM item, UINT mask) const
    {
        return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), mask));
    }
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
    BOOL ItemHasChildren(HTREEITEM item) const;
    // Expanding an item without children answers FALSE. The parent hears of an expansion by this
    // call just the first time, while TVIS_EXPANDEDONCE is not yet set, so code that fills
    // branches on demand cannot count on later notifications.
    BOOL Expand(HTREEITEM item, UINT code)
    {
        return static_cast<BOOL>(SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)));
    }
    BOOL Select(HTREEITEM item, UINT code)
    {
        return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    // Notifies the parent as a change by the user does, so its handler can run before this
    // returns. NULL removes the selection.
    BOOL SelectItem(HTREEITEM item) { return Select(item, TVGN_CARET); }
    // Only draws the item as a drop target and leaves the selection alone. Pass NULL when the drag
    // ends, or the highlight stays.
    BOOL SelectDropTarget(HTREEITEM item) { return Select(item, TVGN_DROPHILITE); }
    BOOL SelectSetFirstVisible(HTREEITEM item) { return Select(item, TVGN_FIRSTVISIBLE); }
    // Expands collapsed ancestors and scrolls as needed. The answer is TRUE just when it scrolled
    // without expanding anything, so FALSE does not mean failure.
    BOOL EnsureVisible(HTREEITEM item)
    {
        return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item)));
    }
    HTREEITEM HitTest(CPoint point, UINT* flags = nullptr) const;
    // The caller fills in the point, in client coordinates. The control adds the item and the
    // flags that tell which part of it was hit.
    HTREEITEM HitTest(TVHITTESTINFO* info) const
    {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
    }
    // Answers FALSE, with no usable rectangle, for an item hidden in a collapsed branch.
    BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const;
    // The control makes this edit for one label and destroys it when editing ends, so do not keep
    // the pointer. The tree needs TVS_EDITLABELS and the focus.
    CEdit* EditLabel(HTREEITEM item);
    CEdit* GetEditControl() const;
    // Sorts the direct children by text and leaves deeper levels as they are, because the
    // recursion flag in wParam is 0.
    BOOL SortChildren(HTREEITEM item)
    {
        return static_cast<BOOL>(SendMessage(TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(item)));
    }
    // The structure names the parent, the callback and a value for it. The callback receives the
    // lParam values of two children, not their handles.
    BOOL SortChildrenCB(LPTVSORTCB sort)
    {
        return static_cast<BOOL>(SendMessage(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(sort)));
    }
    // `kind` chooses between the normal images and the state images. The tree does not destroy
    // either list, so the caller keeps it alive as long as the tree uses it.
    CImageList* SetImageList(CImageList* list, int kind);
    CImageList* GetImageList(int kind) const;
    UINT GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }
    UINT GetVisibleCount() const { return static_cast<UINT>(SendMessage(TVM_GETVISIBLECOUNT)); }
    UINT GetIndent() const { return static_cast<UINT>(SendMessage(TVM_GETINDENT)); }
    void SetIndent(UINT indent) { SendMessage(TVM_SETINDENT, indent); }
    int GetItemHeight() const { return static_cast<int>(SendMessage(TVM_GETITEMHEIGHT)); }
    // Answers the previous height. A value of -1 restores the default, and odd heights are rounded
    // down to even ones unless the tree has TVS_NONEVENHEIGHT.
    int SetItemHeight(int height)
    {
        return static_cast<int>(SendMessage(TVM_SETITEMHEIGHT, static_cast<WPARAM>(height)));
    }
    // Answers the previous colour. The value -1 stands for the system colour, both as argument and
    // as answer.
    COLORREF SetBkColor(COLORREF colour) { return static_cast<COLORREF>(SendMessage(TVM_SETBKCOLOR, 0, colour)); }
    COLORREF SetTextColor(COLORREF colour) { return static_cast<COLORREF>(SendMessage(TVM_SETTEXTCOLOR, 0, colour)); }
    CToolTipCtrl* GetToolTips() const;
    // The item's drag image in a new list that the caller deletes; NULL
    // when the control makes none.
    CImageList* CreateDragImage(HTREEITEM item);
};

// ---------------------------------------------------------------------------
// List view and its header

class CHeaderCtrl : public CWnd {
    DECLARE_DYNAMIC(CHeaderCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
    BOOL GetItem(int index, HDITEMW* item) const
    {
        return static_cast<BOOL>(SendMessage(HDM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItem(int index, HDITEMW* item)
    {
        return static_cast<BOOL>(SendMessage(HDM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    // Answers the index the item received, or -1. An index at or beyond the count appends.
    int InsertItem(int index, HDITEMW* item)
    {
        return static_cast<int>(
            SendMessage(HDM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    BOOL DeleteItem(int index) { return static_cast<BOOL>(SendMessage(HDM_DELETEITEM, static_cast<WPARAM>(index))); }
    BOOL GetItemRect(int index, LPRECT rect) const
    {
        return static_cast<BOOL>(
            SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
    }
    int HitTest(LPHDHITTESTINFO info) const
    {
        return static_cast<int>(SendMessage(HDM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
    }
    // Fills the array from left to right with item indexes. If the last of three columns was
    // dragged to the front, it reads 2, 0, 1. `count` must equal the number of items.
    BOOL GetOrderArray(LPINT order, int count) const
    {
        return static_cast<BOOL>(
            SendMessage(HDM_GETORDERARRAY, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(order)));
    }
    BOOL SetOrderArray(int count, LPINT order)
    {
        return static_cast<BOOL>(
            SendMessage(HDM_SETORDERARRAY, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(order)));
    }
    // Looks up a single position: in the example above OrderToIndex(0) answers 2.
    int OrderToIndex(int order) const
    {
        return static_cast<int>(SendMessage(HDM_ORDERTOINDEX, static_cast<WPARAM>(order)));
    }
    // Works out the size and place the header should take within a given rectangle. The header
    // does not move itself; the caller applies the result with SetWindowPos.
    BOOL Layout(HDLAYOUT* layout)
    {
        return static_cast<BOOL>(SendMessage(HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(layout)));
    }
    CImageList* SetImageList(CImageList* list);
    CImageList* GetImageList() const;

    // Items with HDF_OWNERDRAW: the list view that holds the header hands
    // their WM_DRAWITEM here.
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);

protected:
    // The parent of a report view's header is the list view, not the dialog around it, so the
    // header's messages start their way back from there.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// Rows are addressed by index, and an index changes meaning whenever rows are inserted, deleted or
// sorted before it. Column 0 is the item itself; higher columns are its subitems and hold texts
// and images of their own.
class CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    BOOL CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // -- items ---------------------------------------------------------------
    int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
    // With LVS_OWNERDATA this sets how many rows the list pretends to have. In an ordinary list it
    // adds none and just reserves memory ahead of many insertions.
    BOOL SetItemCount(int count)
    {
        return static_cast<BOOL>(SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(count)));
    }
    // The structure must describe the item itself, with iSubItem 0; subitems are filled in
    // afterwards. In a sorted list the row may land elsewhere than asked, so go on with the
    // returned index.
    int InsertItem(const LVITEMW* item)
    {
        return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(item)));
    }
    // `text` may be LPSTR_TEXTCALLBACK; it is passed on untouched.
    int InsertItem(int index, LPCWSTR text);
    int InsertItem(int index, LPCWSTR text, int image);
    int InsertItem(UINT mask, int index, LPCWSTR text, UINT state, UINT stateMask, int image, LPARAM param);
    // Later rows move up: after deleting row 2 the former row 3 is row 2. Loops that delete
    // several rows should run from the last to the first.
    BOOL DeleteItem(int index) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(index))); }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
    BOOL GetItem(LVITEMW* item) const
    {
        return static_cast<BOOL>(SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(item)));
    }
    // Changes one cell, chosen by iItem and iSubItem, in the fields that mask names. State and
    // lParam belong to the whole row, so they are set with iSubItem 0.
    BOOL SetItem(const LVITEMW* item)
    {
        return static_cast<BOOL>(SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItem(int index, int subItem, UINT mask, LPCWSTR text, int image, UINT state, UINT stateMask, LPARAM param);
    // The whole text, however long.
    CString GetItemText(int index, int subItem) const;
    int GetItemText(int index, int subItem, LPWSTR buffer, int capacity) const;
    BOOL SetItemText(int index, int subItem, LPCWSTR text);
    DWORD_PTR GetItemData(int index) const;
    BOOL SetItemData(int index, DWORD_PTR data);
    UINT GetItemState(int index, UINT mask) const
    {
        return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(index), mask));
    }
    BOOL SetItemState(int index, UINT state, UINT mask);
    // Of the structure just state and stateMask are read. An index of -1 addresses every row, so
    // state 0 with mask LVIS_SELECTED clears the whole selection.
    BOOL SetItemState(int index, LVITEMW* item)
    {
        return static_cast<BOOL>(
            SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    // The search starts behind `start`, so -1 includes the first row. The answer is -1 when
    // nothing matches.
    int FindItem(LVFINDINFOW* find, int start = -1) const
    {
        return static_cast<int>(SendMessage(LVM_FINDITEMW, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(find)));
    }
    // The given row is left out of the search. To visit the selection, begin with -1 and
    // LVNI_SELECTED and feed each answer back: with rows 1 and 4 selected the answers are 1, 4,
    // -1.
    int GetNextItem(int index, int flags) const
    {
        return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(index), MAKELPARAM(flags, 0)));
    }
    UINT GetSelectedCount() const { return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT)); }
    // The row from which a range selection with Shift extends, which need not be selected or have
    // the focus; -1 if there is none.
    int GetSelectionMark() const { return static_cast<int>(SendMessage(LVM_GETSELECTIONMARK)); }
    int SetSelectionMark(int index) { return static_cast<int>(SendMessage(LVM_SETSELECTIONMARK, 0, index)); }
    // Just marks the rows as needing paint. They are drawn with the next WM_PAINT, or at once if
    // UpdateWindow follows.
    BOOL RedrawItems(int first, int last)
    {
        return static_cast<BOOL>(SendMessage(LVM_REDRAWITEMS, static_cast<WPARAM>(first), last));
    }
    BOOL Update(int index) { return static_cast<BOOL>(SendMessage(LVM_UPDATE, static_cast<WPARAM>(index))); }

    // -- columns -------------------------------------------------------------
    int InsertColumn(int index, const LVCOLUMNW* column)
    {
        return static_cast<int>(
            SendMessage(LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(column)));
    }
    int InsertColumn(int index, LPCWSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL DeleteColumn(int index)
    {
        return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(index)));
    }
    BOOL GetColumn(int index, LVCOLUMNW* column) const
    {
        return static_cast<BOOL>(
            SendMessage(LVM_GETCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(column)));
    }
    BOOL SetColumn(int index, const LVCOLUMNW* column)
    {
        return static_cast<BOOL>(
            SendMessage(LVM_SETCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(column)));
    }
    int GetColumnWidth(int index) const
    {
        return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(index)));
    }
    // Besides pixels, the width may be LVSCW_AUTOSIZE (-1) or LVSCW_AUTOSIZE_USEHEADER (-2). Only
    // the low word carries it: -1 travels as 0xFFFF, which the control reads as a signed 16-bit
    // number.
    BOOL SetColumnWidth(int index, int width)
    {
        return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(index), MAKELPARAM(width, 0)));
    }
    BOOL GetColumnOrderArray(LPINT order, int count = -1) const;
    BOOL SetColumnOrderArray(int count, LPINT order)
    {
        return static_cast<BOOL>(
            SendMessage(LVM_SETCOLUMNORDERARRAY, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(order)));
    }

    // -- geometry and scrolling ----------------------------------------------
    int GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
    // Counts the rows that fit completely into the window; a partly visible last row is not
    // included.
    int GetCountPerPage() const { return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)); }
    BOOL GetItemRect(int index, LPRECT rect, UINT code) const;
    BOOL GetSubItemRect(int index, int subItem, int area, LPRECT rect) const;
    BOOL GetItemPosition(int index, LPPOINT point) const
    {
        return static_cast<BOOL>(
            SendMessage(LVM_GETITEMPOSITION, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(point)));
    }
    int HitTest(CPoint point, UINT* flags = nullptr) const;
    int HitTest(LVHITTESTINFO* info) const
    {
        return static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
    }
    // Like HitTest, but also fills in iSubItem, so a click in a report view can be traced to its
    // column.
    int SubItemHitTest(LVHITTESTINFO* info)
    {
        return static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(info)));
    }
    // With partialOk TRUE a row that shows in part is left where it is; with FALSE the list
    // scrolls until the whole row is in view.
    BOOL EnsureVisible(int index, BOOL partialOk)
    {
        return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), MAKELPARAM(partialOk, 0)));
    }
    // The size is a distance in pixels from the current position, not a target. A report view
    // moves vertically by whole rows.
    BOOL Scroll(CSize size)
    {
        return static_cast<BOOL>(SendMessage(LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy));
    }
    // Measures the bare text in the control's font. A column of exactly this width cuts the text
    // off, so add some padding.
    int GetStringWidth(LPCWSTR text) const
    {
        return static_cast<int>(SendMessage(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text)));
    }
    BOOL GetViewRect(LPRECT rect) const
    {
        return static_cast<BOOL>(SendMessage(LVM_GETVIEWRECT, 0, reinterpret_cast<LPARAM>(rect)));
    }
    BOOL GetOrigin(LPPOINT point) const
    {
        return static_cast<BOOL>(SendMessage(LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(point)));
    }

    // -- look ----------------------------------------------------------------
    CImageList* GetImageList(int kind) const;
    // A list view destroys its image lists along with itself unless it has LVS_SHAREIMAGELISTS.
    // Without that style, detach the list from its CImageList object, or both would destroy it.
    CImageList* SetImageList(CImageList* list, int kind);
    COLORREF GetBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETBKCOLOR)); }
    BOOL SetBkColor(COLORREF colour) { return static_cast<BOOL>(SendMessage(LVM_SETBKCOLOR, 0, colour)); }
    COLORREF GetTextColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETTEXTCOLOR)); }
    BOOL SetTextColor(COLORREF colour) { return static_cast<BOOL>(SendMessage(LVM_SETTEXTCOLOR, 0, colour)); }
    COLORREF GetTextBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETTEXTBKCOLOR)); }
    // CLR_NONE lets the background show through behind the texts.
    BOOL SetTextBkColor(COLORREF colour) { return static_cast<BOOL>(SendMessage(LVM_SETTEXTBKCOLOR, 0, colour)); }
    DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
    // Answers the previous extended style.
    DWORD SetExtendedStyle(DWORD style)
    {
        // A mask of 0 in wParam makes the control take over the whole value, so bits missing from
        // `style` are switched off. To add one, pass GetExtendedStyle() combined with it.
        return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style));
    }

    // -- children, editing, sorting, dragging --------------------------------
    // The header of a report view: its permanent object when it is
    // subclassed, else a wrapper kept until exit.
    CHeaderCtrl* GetHeaderCtrl() const;
    CEdit* GetEditControl() const;
    // As in the tree view, the edit lives just until the label is finished. The list needs
    // LVS_EDITLABELS and the focus.
    CEdit* EditLabel(int index);
    CToolTipCtrl* GetToolTips() const;
    // The callback compares two items' lParam values.
    BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data);
    // The callback compares two items by index.
    BOOL SortItemsEx(PFNLVCOMPARE compare, DWORD_PTR data);
    // The item's drag image in a new list that the caller deletes.
    CImageList* CreateDragImage(int index, LPPOINT upperLeft);

    // Owner-drawn report views (LVS_OWNERDRAWFIXED), reached by reflection.
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// ---------------------------------------------------------------------------
// Tabs and the extended combo box

class CTabCtrl : public CWnd {
    // A tab control draws the tabs but manages no pages. Its owner shows and hides the page
    // windows when the selection changes and places them with AdjustRect.
    DECLARE_DYNAMIC(CTabCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
    BOOL GetItem(int index, TCITEMW* item) const
    {
        return static_cast<BOOL>(SendMessage(TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItem(int index, TCITEMW* item)
    {
        return static_cast<BOOL>(SendMessage(TCM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    int InsertItem(int index, TCITEMW* item)
    {
        return static_cast<int>(
            SendMessage(TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    int InsertItem(int index, LPCWSTR text, int image = -1);
    BOOL DeleteItem(int index) { return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(index))); }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
    // Answers the previous selection. The parent is not told of the change, so the caller must
    // switch the page itself.
    int SetCurSel(int index) { return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(index))); }
    int GetCurFocus() const { return static_cast<int>(SendMessage(TCM_GETCURFOCUS)); }
    // With TCS_BUTTONS this moves the focus alone. Otherwise the selection moves too, and the
    // parent is notified, unlike with SetCurSel.
    void SetCurFocus(int index) { SendMessage(TCM_SETCURFOCUS, static_cast<WPARAM>(index)); }
    BOOL GetItemRect(int index, LPRECT rect) const
    {
        return static_cast<BOOL>(
            SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
    }
    DWORD GetItemState(int index, DWORD mask) const;
    BOOL SetItemState(int index, DWORD mask, DWORD state);
    BOOL HighlightItem(int index, BOOL highlight = TRUE)
    {
        return static_cast<BOOL>(SendMessage(TCM_HIGHLIGHTITEM, static_cast<WPARAM>(index), MAKELPARAM(highlight, 0)));
    }
    // larger: the window rectangle for a display area; else the display
    // area of a window rectangle.
    void AdjustRect(BOOL larger, LPRECT rect) { SendMessage(TCM_ADJUSTRECT, larger, reinterpret_cast<LPARAM>(rect)); }
    int HitTest(TCHITTESTINFO* info) const
    {
        return static_cast<int>(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
    }
    int GetRowCount() const { return static_cast<int>(SendMessage(TCM_GETROWCOUNT)); }
    CSize SetItemSize(CSize size);
    // The space around the icon and label of each tab: cx at the left and right, cy above and
    // below.
    void SetPadding(CSize size) { SendMessage(TCM_SETPADDING, 0, MAKELPARAM(size.cx, size.cy)); }
    int SetMinTabWidth(int width) { return static_cast<int>(SendMessage(TCM_SETMINTABWIDTH, 0, width)); }
    // For tabs drawn as buttons. TRUE releases the pressed buttons except the selected one; FALSE
    // releases that one as well.
    void DeselectAll(BOOL excludeFocus) { SendMessage(TCM_DESELECTALL, excludeFocus); }
    CImageList* GetImageList() const;
    CImageList* SetImageList(CImageList* list);
    CToolTipCtrl* GetToolTips() const;

    // Owner-drawn tabs (TCS_OWNERDRAWFIXED), reached by reflection.
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// The combo box's own CB_ messages (selection, count, texts) work on it too.
class CComboBoxEx : public CComboBox {
    // The window is a container around a real combo box that adds images and indentation per item.
    // Items go in and out through the structures below, not through plain strings.
    DECLARE_DYNAMIC(CComboBoxEx)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // An iItem of -1 appends. The answer is the new index, or -1 on failure.
    int InsertItem(const COMBOBOXEXITEMW* item)
    {
        return static_cast<int>(SendMessage(CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(item)));
    }
    int DeleteItem(int index) { return static_cast<int>(SendMessage(CBEM_DELETEITEM, static_cast<WPARAM>(index))); }
    BOOL GetItem(COMBOBOXEXITEMW* item) const
    {
        return static_cast<BOOL>(SendMessage(CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItem(const COMBOBOXEXITEMW* item)
    {
        return static_cast<BOOL>(SendMessage(CBEM_SETITEMW, 0, reinterpret_cast<LPARAM>(item)));
    }
    // The inner combo box and its edit (an edit only with CBS_DROPDOWN).
    CComboBox* GetComboBoxCtrl() const;
    CEdit* GetEditCtrl() const;
    CImageList* GetImageList() const;
    CImageList* SetImageList(CImageList* list);
    DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(CBEM_GETEXTENDEDSTYLE)); }
    // Unlike the list view's method this takes a mask: only bits set in it change. A mask of 0
    // applies the whole of `style`. Answers the previous style.
    DWORD SetExtendedStyle(DWORD mask, DWORD style)
    {
        return static_cast<DWORD>(SendMessage(CBEM_SETEXTENDEDSTYLE, mask, style));
    }
    BOOL HasEditChanged() const { return static_cast<BOOL>(SendMessage(CBEM_HASEDITCHANGED)); }
};

// ---------------------------------------------------------------------------
// CImageList

class CImageList : public CObject {
    // Unlike the control classes this one can be created by its runtime class, which requires the
    // default constructor below.
    DECLARE_DYNCREATE(CImageList)
public:
    CImageList() = default;
    // Destroys a list it owns (not a temporary's, not a detached one).
    ~CImageList() override;

    // NULL while the object holds no list. The object owns the list unless it is a temporary
    // wrapper.
    HIMAGELIST m_hImageList = nullptr;

    // Lets the object stand directly where an ImageList_ function expects a handle. Ownership does
    // not move with it.
    operator HIMAGELIST() const { return m_hImageList; }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    // A wrapper for this thread until its loop goes idle.
    static CImageList* PASCAL FromHandle(HIMAGELIST list);
    // From here on the list belongs to this object, so nobody else may destroy it.
    BOOL Attach(HIMAGELIST list);
    // Hands the list back: the caller must now destroy it, and the destructor leaves it alone.
    HIMAGELIST Detach();
    BOOL DeleteImageList();

    // cx and cy are the size of one image. `initial` is the room reserved at the start, not a
    // number of images present, and `grow` is how many are added when it runs out.
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // From the bitmap resource `bitmapId`, cut into cx-wide images; `mask`
    // is the transparent colour (CLR_NONE for none).
    BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
    BOOL Create(LPCWSTR bitmapName, int cx, int grow, COLORREF mask);

    // Answers the index of the first new image, or -1. The bitmap is cut by the list's width, so
    // one 64 pixels wide adds four images to a list of 16. The pixels are copied, and the caller
    // keeps its bitmaps.
    int Add(CBitmap* bitmap, CBitmap* mask);
    int Add(CBitmap* bitmap, COLORREF mask);
    int Add(HICON icon);
    BOOL Replace(int index, CBitmap* bitmap, CBitmap* mask);
    // With an index of -1 the icon is appended instead, and the answer is its new index.
    int Replace(int index, HICON icon);
    // Later images move down by one, so indexes stored in controls have to be adjusted. An index
    // of -1 removes all images.
    BOOL Remove(int index);
    BOOL Draw(CDC* dc, int index, POINT point, UINT style);
    BOOL DrawIndirect(IMAGELISTDRAWPARAMS* params);
    // Makes a new icon, which the caller must release with DestroyIcon.
    HICON ExtractIcon(int index);
    int GetImageCount() const;
    BOOL GetImageInfo(int index, IMAGEINFO* info) const;
    BOOL GetIconSize(int& cx, int& cy) const;
    COLORREF SetBkColor(COLORREF colour);
    COLORREF GetBkColor() const;
    // Declares an image of the list as an overlay. Overlay numbers start at 1, not 0, and are used
    // in the draw style through INDEXTOOVERLAYMASK.
    BOOL SetOverlayImage(int image, int overlay);

    // Drag images: one drag at a time per thread. Points are in the
    // locked window's coordinates (its window rectangle, not its client
    // area); a NULL window locks the desktop.
    BOOL BeginDrag(int image, CPoint hotSpot);
    // A drag runs BeginDrag, DragEnter, any number of DragMove calls, DragLeave and EndDrag. While
    // the window is locked its updates are held back, so each DragEnter needs a DragLeave with the
    // same window.
    static BOOL PASCAL DragEnter(CWnd* lockWnd, CPoint point);
    static BOOL PASCAL DragMove(CPoint point);
    static BOOL PASCAL DragLeave(CWnd* lockWnd);
    static void PASCAL EndDrag();
    // Hides or shows the drag image without unlocking the window. Hide it before repainting
    // beneath it and show it afterwards, or remains of the image are left on screen.
    static BOOL PASCAL DragShowNolock(BOOL show);
    // Merges another image, usually a cursor, into the one being dragged; the hot spot is its
    // offset within the combined image.
    BOOL SetDragCursorImage(int image, CPoint hotSpot);
    // The list being dragged (a temporary wrapper), with the drag position
    // and the hot spot; NULL outside a drag.
    static CImageList* PASCAL GetDragImage(LPPOINT point, LPPOINT hotSpot);

private:
    // Needs friendship because the flag below is private. It takes the base class pointer, as a
    // general release routine for temporary objects would hand over.
    friend void FwReleaseTemporaryImageList(CObject*);
    // Set for a wrapper that merely borrows its list. The destructor must then leave the list
    // alone, since its real owner still uses it.
    BOOL m_bTemporary = FALSE;
};
