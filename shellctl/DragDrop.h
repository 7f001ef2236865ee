// The drag-and-drop protocol of the shell controls: five private messages,
// each sent first to the control and, when it answers 0, to its parent,
// with a drop record built on the stack for each message.
#pragma once

#include "framework/ole.h"

#define WM_UI_DRAGENTER (WM_APP + 2001)
#define WM_UI_DRAGLEAVE (WM_APP + 2002)
#define WM_UI_DROP (WM_APP + 2003)
#define WM_UI_DRAGOVER (WM_APP + 2004)
#define WM_UI_BEGINDRAG (WM_APP + 2005)
static_assert(WM_UI_DRAGENTER == 0x87D1 && WM_UI_BEGINDRAG == 0x87D5, "the drag messages' numbers");

// The record a drag message carries in wParam.
class CDD_OleDropTargetInfo : public CObject {
    DECLARE_DYNAMIC(CDD_OleDropTargetInfo)
public:
    CDD_OleDropTargetInfo(HWND control, CPoint point, COleDataObject* dataObject)
        : m_hWnd(control), m_point(point), m_pDataObject(dataObject)
    {}

    HWND GetHwnd() const { return m_hWnd; }
    CPoint GetPoint() const { return m_point; }  // client coordinates of the control
    DROPEFFECT GetDropEffect() const { return m_dropEffect; }
    void SetDropEffect(DROPEFFECT effect) { m_dropEffect = effect; }
    COleDataObject* GetDataObject() const { return m_pDataObject; }  // null in an in-window drag
    DWORD GetKeyState() const { return m_keyState; }
    void SetKeyState(DWORD keyState) { m_keyState = keyState; }
    LPARAM GetItem() const { return m_item; }  // a tree item or a list row
    void SetItem(LPARAM item) { m_item = item; }
    int GetItem2() const { return m_item2; }
    void SetItem2(int item) { m_item2 = item; }

private:
    HWND m_hWnd;
    CPoint m_point;
    DROPEFFECT m_dropEffect = DROPEFFECT_NONE;
    COleDataObject* m_pDataObject;
    DWORD m_keyState = 0;
    LPARAM m_item = 0;
    int m_item2 = -1;
};

// Sends a message to the control, then to its parent when the control
// answers 0. Answers the last reply.
LRESULT SendToControlOrParent(HWND control, UINT message, WPARAM wParam, LPARAM lParam);

// A drag message with its record.
inline LRESULT SendDragMessage(HWND control, UINT message, CDD_OleDropTargetInfo& info)
{
    return SendToControlOrParent(control, message, reinterpret_cast<WPARAM>(&info), 0);
}
