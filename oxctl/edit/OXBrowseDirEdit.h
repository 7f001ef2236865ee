// COXBaseBrowseDirEdit<T>: a drop edit whose text is a folder path and whose
// drop operation picks a folder with the folder picker.
#pragma once

#include "oxctl/edit/OXDropEdit.h"
#include "oxctl/edit/OXEdit.h"
#include "oxctl/edit/OXFolderPickerDlg.h"

template <class T>
class COXBaseBrowseDirEdit : public COXDropEdit<T> {
public:
    // The caption handed to the picker comes from the string table.
    explicit COXBaseBrowseDirEdit(UINT captionId = 0)
    {
        if (captionId != 0)
            m_sCaption.LoadString(captionId);
    }
    ~COXBaseBrowseDirEdit() override = default;

    void OnDropButton() override
    {
        m_bPickerOpen = TRUE;
        const CString path = GetPath();
        try {
            COXFolderPickerDlg picker(path, L"", TRUE, TRUE, TRUE, FALSE, L"", TRUE, nullptr, 26622);
            picker.SetTitle(m_sCaption);
            if (picker.DoModal() == IDOK)
                SetPath(picker.GetSelectedFolder());
            this->SetFocus();
        } catch (CException* e) {
            e->Delete();
        }
        m_bPickerOpen = FALSE;
    }

    virtual CString GetPath() const
    {
        CString path;
        this->GetWindowText(path);
        return path;
    }
    virtual void SetPath(LPCWSTR path) { this->SetWindowText(path); }

    CString GetCaption() const { return m_sCaption; }
    BOOL IsPickerOpen() const { return m_bPickerOpen; }

protected:
    CString m_sCaption;
    BOOL m_bPickerOpen = FALSE;
};
