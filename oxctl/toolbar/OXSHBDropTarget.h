// The OLE drop source and target shared by the cool toolbar and the shortcut
// bar: each event is sent to the window it serves as a private message with
// a record, so the window decides; an unhandled event gets the default.
#pragma once

#include "framework/framework.h"

#define WM_OLEDROP_DRAGENTER 0x80AD
#define WM_OLEDROP_DRAGLEAVE 0x80AE
#define WM_OLEDROP_DRAGOVER 0x80AF
#define WM_OLEDROP_DRAGSCROLL 0x80B0
#define WM_OLEDROP_DROP 0x80B1
#define WM_OLEDROP_DROPEX 0x80B2
#define WM_OLEDRAG_GIVEFEEDBACK 0x80B3
#define WM_OLEDRAG_BEGINDRAG 0x80B4
#define WM_OLEDRAG_QUERYCONTINUE 0x80B5

struct OleDropTargetInfo {
    CWnd* pWnd;
    COleDataObject* pDataObject;
    DWORD dwKeyState;
    int x;
    int y;
    DROPEFFECT dropEffect;  // the drop's effect, or the default one for a drop-ex
    DROPEFFECT dropList;
    LRESULT lResult;
};

struct OleDropSourceInfo {
    CWnd* pWnd;
    DWORD dwKeyState;
    BOOL bEscapePressed;
    DROPEFFECT dropEffect;
    LRESULT lResult;
};

class COXSHBDropSource : public COleDropSource {
public:
    CWnd* m_pWnd = nullptr;  // the window served, set before each drag
    // The last answer to "go on?": DRAGDROP_S_DROP when the drag ended with
    // the button released, DRAGDROP_S_CANCEL when it was cancelled.
    SCODE m_scLastAnswer = S_OK;
    SCODE QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
    SCODE GiveFeedback(DROPEFFECT effect) override;
    BOOL OnBeginDrag(CWnd* wnd) override;
};

class COXSHBDropTarget : public COleDropTarget {
public:
    DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* dataObject, DWORD keyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* dataObject, DWORD keyState, CPoint point) override;
    BOOL OnDrop(CWnd* wnd, COleDataObject* dataObject, DROPEFFECT dropEffect, CPoint point) override;
    DROPEFFECT OnDropEx(CWnd* wnd, COleDataObject* dataObject, DROPEFFECT dropDefault, DROPEFFECT dropList,
                        CPoint point) override;
    void OnDragLeave(CWnd* wnd) override;
    DROPEFFECT OnDragScroll(CWnd* wnd, DWORD keyState, CPoint point) override;
};

// Where a drag over a window scrolls it: 0xFFFF outside the scroll zone (the
// client rectangle less `inset` on each side) or where the window cannot
// scroll that way; else the high byte SB_LINELEFT / SB_LINERIGHT (0xFF for
// none) and the low byte SB_LINEUP / SB_LINEDOWN (0xFF for none).
UINT OXDragScrollCode(const CRect& client, int inset, CPoint point, bool horizontal, bool vertical);
// The effect shown while scrolling: DROPEFFECT_SCROLL with what the keys ask.
DROPEFFECT OXDragScrollEffect(DWORD keyState);

// The registered command-button clipboard format.
CLIPFORMAT OXCommandButtonFormat();
