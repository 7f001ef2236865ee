/*
 * Turns the drag events of a shell list or tree into calls on the shell's own IDropTarget for one
 * item of a folder. Drop, DragOver and DragEnter each fetch a target through GetDropTarget, run a
 * complete enter-to-leave or enter-to-drop sequence on it and release it, so no target is carried
 * from one event to the next. While hovering, the effect the target answers is written back to the
 * info object.
 */
#include "shellctl/IEShellDragDrop.h"

namespace {

POINTL ScreenPoint(const CDD_OleDropTargetInfo& info)
{
    POINT point = info.GetPoint();
    ::ClientToScreen(info.GetHwnd(), &point);
    return POINTL{point.x, point.y};
}

// The pointer is borrowed: GetIDataObject(FALSE) adds no reference, so callers must not release
// it.
IDataObject* DataOf(CDD_OleDropTargetInfo& info)
{
    COleDataObject* data = info.GetDataObject();
    return data != nullptr ? data->GetIDataObject(FALSE) : nullptr;
}

}  // namespace

CIEShellDragDrop::CIEShellDragDrop()
{
    if (FAILED(::SHGetDesktopFolder(&m_desktop)))
        m_desktop = nullptr;
}

CIEShellDragDrop::~CIEShellDragDrop()
{
    if (m_desktop != nullptr)
        m_desktop->Release();
}

IDropTarget* CIEShellDragDrop::GetDropTarget(HWND owner, LPSHELLFOLDER folder, LPCITEMIDLIST item)
{
    if (folder == nullptr)
        folder = m_desktop;
    if (folder == nullptr || item == nullptr)
        return nullptr;
    IDropTarget* target = nullptr;
    if (FAILED(folder->GetUIObjectOf(owner, 1, &item, IID_IDropTarget, nullptr, reinterpret_cast<void**>(&target))))
        return nullptr;
    return target;
}

BOOL CIEShellDragDrop::Drop(CDD_OleDropTargetInfo* info, LPSHELLFOLDER folder, LPCITEMIDLIST item)
{
    if (info == nullptr)
        return FALSE;
    // A malformed item list is refused before any folder reads it.
    const DROPEFFECT allowed = m_pidl.GetDropEffects(info->GetDataObject());
    // A refused drop still returns TRUE; FALSE is kept for a missing info or drop target.
    if (allowed == DROPEFFECT_NONE) {
        info->SetDropEffect(DROPEFFECT_NONE);
        return TRUE;
    }
    IDropTarget* target = GetDropTarget(info->GetHwnd(), folder, item);
    if (target == nullptr)
        return FALSE;
    IDataObject* data = DataOf(*info);
    const POINTL point = ScreenPoint(*info);
    const DWORD keys = info->GetKeyState();
    DWORD effect = DROPEFFECT_MOVE;
    // A drop target expects DragEnter and DragOver before Drop, and this one was only just
    // fetched, so the hover is replayed. The effect is set again before each call because the
    // target overwrites it.
    target->DragEnter(data, keys, point, &effect);
    effect = DROPEFFECT_MOVE;
    target->DragOver(keys, point, &effect);
    effect = allowed;
    target->Drop(data, keys, point, &effect);
    target->Release();
    return TRUE;
}

BOOL CIEShellDragDrop::DragOver(CDD_OleDropTargetInfo* info, LPSHELLFOLDER folder, LPCITEMIDLIST item)
{
    if (info == nullptr)
        return FALSE;
    IDropTarget* target = GetDropTarget(info->GetHwnd(), folder, item);
    if (target == nullptr)
        return FALSE;
    const DWORD keys = info->GetKeyState();
    // Ctrl with Shift offers link alone, Ctrl copy, Shift move; with neither key the target picks
    // from all three.
    DWORD effect;
    if ((keys & MK_CONTROL) && (keys & MK_SHIFT))
        effect = DROPEFFECT_LINK;
    else if (keys & MK_CONTROL)
        effect = DROPEFFECT_COPY;
    else if (keys & MK_SHIFT)
        effect = DROPEFFECT_MOVE;
    else
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    const POINTL point = ScreenPoint(*info);
    // DragEnter writes into its own copy, so DragOver still starts from the full offer.
    DWORD entered = effect;
    target->DragEnter(DataOf(*info), keys, point, &entered);
    target->DragOver(keys, point, &effect);
    target->DragLeave();
    info->SetDropEffect(effect);
    target->Release();
    return TRUE;
}

BOOL CIEShellDragDrop::DragEnter(CDD_OleDropTargetInfo* info, LPSHELLFOLDER folder, LPCITEMIDLIST item)
{
    if (info == nullptr)
        return FALSE;
    IDropTarget* target = GetDropTarget(info->GetHwnd(), folder, item);
    if (target == nullptr)
        return FALSE;
    // What a drag source offers when it allows everything.
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    target->DragEnter(DataOf(*info), info->GetKeyState(), ScreenPoint(*info), &effect);
    target->DragLeave();
    info->SetDropEffect(effect);
    target->Release();
    return TRUE;
}

BOOL CIEShellDragDrop::DragLeave(CDD_OleDropTargetInfo*, LPSHELLFOLDER, LPCITEMIDLIST)
{
    // Nothing to undo here: the hover calls have already sent DragLeave to their targets.
    return FALSE;
}
