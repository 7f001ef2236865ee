// Hands a drop on a shell list or tree to the drop target of the shell folder
// under it, so that the shell itself copies, moves or links the data.
#pragma once

#include "shellctl/DragDrop.h"
#include "shellctl/ShellPidl.h"

#include <oleidl.h>
#include <shlobj.h>

class CIEShellDragDrop {
public:
    CIEShellDragDrop();
    virtual ~CIEShellDragDrop();
    CIEShellDragDrop(const CIEShellDragDrop&) = delete;
    CIEShellDragDrop& operator=(const CIEShellDragDrop&) = delete;

    // Each works on the drop target that `folder` (the desktop when null)
    // gives for `item`, and is FALSE when there is none.
    virtual BOOL Drop(CDD_OleDropTargetInfo* info, LPSHELLFOLDER folder, LPCITEMIDLIST item);
    virtual BOOL DragOver(CDD_OleDropTargetInfo* info, LPSHELLFOLDER folder, LPCITEMIDLIST item);
    virtual BOOL DragEnter(CDD_OleDropTargetInfo* info, LPSHELLFOLDER folder, LPCITEMIDLIST item);
    virtual BOOL DragLeave(CDD_OleDropTargetInfo* info, LPSHELLFOLDER folder, LPCITEMIDLIST item);

protected:
    // The folder's drop target for the item, add-ref'd; null when it has none.
    virtual IDropTarget* GetDropTarget(HWND owner, LPSHELLFOLDER folder, LPCITEMIDLIST item);

    CShellPidl m_pidl;
    LPSHELLFOLDER m_desktop = nullptr;
};
