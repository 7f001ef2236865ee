#include "oxctl/toolbar/OXSHBDropTarget.h"

#include "oxctl/toolbar/OXCoolToolBarData.h"

namespace {

LRESULT SendTo(CWnd* wnd, UINT message, void* record)
{
    HWND hwnd = wnd ? wnd->GetSafeHwnd() : nullptr;
    if (!hwnd)
        return 0;
    return ::SendMessageW(hwnd, message, 0, reinterpret_cast<LPARAM>(record));
}

OleDropTargetInfo TargetInfo(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point)
{
    OleDropTargetInfo info = {};
    info.pWnd = wnd;
    info.pDataObject = data;
    info.dwKeyState = keyState;
    info.x = point.x;
    info.y = point.y;
    return info;
}

}  // namespace

CLIPFORMAT OXCommandButtonFormat()
{
    static const CLIPFORMAT format = static_cast<CLIPFORMAT>(::RegisterClipboardFormatW(OX_COMMAND_BUTTON_FORMAT));
    return format;
}

SCODE COXSHBDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState)
{
    OleDropSourceInfo info = {};
    info.pWnd = m_pWnd;
    info.dwKeyState = keyState;
    info.bEscapePressed = escapePressed;
    if (SendTo(m_pWnd, WM_OLEDRAG_QUERYCONTINUE, &info))
        m_scLastAnswer = static_cast<SCODE>(info.lResult);
    else
        m_scLastAnswer = COleDropSource::QueryContinueDrag(escapePressed, keyState);
    return m_scLastAnswer;
}

SCODE COXSHBDropSource::GiveFeedback(DROPEFFECT effect)
{
    OleDropSourceInfo info = {};
    info.pWnd = m_pWnd;
    info.dropEffect = effect;
    if (SendTo(m_pWnd, WM_OLEDRAG_GIVEFEEDBACK, &info))
        return static_cast<SCODE>(info.lResult);
    return COleDropSource::GiveFeedback(effect);
}

BOOL COXSHBDropSource::OnBeginDrag(CWnd* wnd)
{
    OleDropSourceInfo info = {};
    info.pWnd = wnd;
    if (SendTo(wnd, WM_OLEDRAG_BEGINDRAG, &info))
        return static_cast<BOOL>(info.lResult);
    return COleDropSource::OnBeginDrag(wnd);
}

DROPEFFECT COXSHBDropTarget::OnDragEnter(CWnd* wnd, COleDataObject* dataObject, DWORD keyState, CPoint point)
{
    OleDropTargetInfo info = TargetInfo(wnd, dataObject, keyState, point);
    return SendTo(wnd, WM_OLEDROP_DRAGENTER, &info) ? static_cast<DROPEFFECT>(info.lResult) : DROPEFFECT_NONE;
}

DROPEFFECT COXSHBDropTarget::OnDragOver(CWnd* wnd, COleDataObject* dataObject, DWORD keyState, CPoint point)
{
    OleDropTargetInfo info = TargetInfo(wnd, dataObject, keyState, point);
    return SendTo(wnd, WM_OLEDROP_DRAGOVER, &info) ? static_cast<DROPEFFECT>(info.lResult) : DROPEFFECT_NONE;
}

BOOL COXSHBDropTarget::OnDrop(CWnd* wnd, COleDataObject* dataObject, DROPEFFECT dropEffect, CPoint point)
{
    OleDropTargetInfo info = TargetInfo(wnd, dataObject, 0, point);
    info.dropEffect = dropEffect;
    return SendTo(wnd, WM_OLEDROP_DROP, &info) ? static_cast<BOOL>(info.lResult) : FALSE;
}

DROPEFFECT COXSHBDropTarget::OnDropEx(CWnd* wnd, COleDataObject* dataObject, DROPEFFECT dropDefault,
                                      DROPEFFECT dropList, CPoint point)
{
    OleDropTargetInfo info = TargetInfo(wnd, dataObject, 0, point);
    info.dropEffect = dropDefault;
    info.dropList = dropList;
    if (SendTo(wnd, WM_OLEDROP_DROPEX, &info))
        return static_cast<DROPEFFECT>(info.lResult);
    return COleDropTarget::OnDropEx(wnd, dataObject, dropDefault, dropList, point);
}

void COXSHBDropTarget::OnDragLeave(CWnd* wnd)
{
    OleDropTargetInfo info = {};
    info.pWnd = wnd;
    if (!SendTo(wnd, WM_OLEDROP_DRAGLEAVE, &info))
        COleDropTarget::OnDragLeave(wnd);
}

DROPEFFECT COXSHBDropTarget::OnDragScroll(CWnd* wnd, DWORD keyState, CPoint point)
{
    // A window that wants scrolling answers it itself; the rest never scroll.
    OleDropTargetInfo info = TargetInfo(wnd, nullptr, keyState, point);
    if (!SendTo(wnd, WM_OLEDROP_DRAGSCROLL, &info))
        return DROPEFFECT_NONE;
    return static_cast<DROPEFFECT>(info.lResult);
}
