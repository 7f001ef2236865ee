// Dialogs: CDialog with the framework's own modal loop, data exchange, and
// the file and find/replace common dialogs.
//
// DoModal does not use DialogBox. Its loop, for each message:
//   1. the pre-translation walk (PreTranslateMessage of the target's framework
//      ancestors up to its top-level window; the first TRUE stops it);
//   2. IsDialogMessage for a framework dialog of this thread;
//   3. TranslateMessage and DispatchMessage.
// Messages posted during OnInitDialog are delivered by it in order. When the
// queue empties it sends WM_KICKIDLE to the dialog and WM_IDLEUPDATECMDUI to
// the dialog's framework windows, and frees the thread's temporaries, once
// per empty spell. EndDialog only marks the end: the window lives until
// control returns to the loop. At the end the owner is enabled again (only if
// DoModal disabled it) and activated, the virtual DestroyWindow runs, and a
// WM_QUIT that ended the loop is posted again for the outer loop.
#pragma once

#include "framework/ctrl.h"

#include <commdlg.h>

#include <string>
#include <vector>

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;

    // Ends the exchange: UpdateData returns FALSE.
    [[noreturn]] void Fail();
};

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(LPCWSTR templateName, CWnd* parent = nullptr);

    // Modeless. A NULL parent means the main window (for a popup template).
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    virtual BOOL Create(LPCWSTR templateName, CWnd* parent = nullptr);
    virtual BOOL CreateIndirect(LPCDLGTEMPLATEW dialogTemplate, CWnd* parent = nullptr);
    // A template in memory for a later DoModal; it must outlive the dialog.
    BOOL InitModalIndirect(LPCDLGTEMPLATEW dialogTemplate, CWnd* parent = nullptr);

    // Runs the modal loop; the EndDialog result, or -1 when the dialog cannot
    // be created. Any thread, any nesting.
    virtual INT_PTR DoModal();
    // Modal: records the result and wakes the loop. Modeless: records the
    // result and hides the window (its owner destroys it).
    void EndDialog(int result);
    BOOL IsModalRunning() const { return m_bInModal; }

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* dx);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* control);
    void SetDefID(UINT id);
    DWORD GetDefID() const;
    void MapDialogRect(LPRECT rect) const;

    CWnd* m_pParentWnd = nullptr;
    LPCWSTR m_lpszTemplateName = nullptr;
    UINT m_nIDHelp = 0;

protected:
    afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    // The owner of a new top-level dialog: the parent's top-level window, or
    // the safe owner when there is no parent.
    HWND FwDialogOwner() const;
    // A dialog whose dialog procedure is the system's (the common dialogs):
    // WM_INITDIALOG goes to it before OnInitDialog.
    BOOL m_bSystemDialog = FALSE;

    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateFromTemplate(LPCDLGTEMPLATEW dialogTemplate, HWND parent);
    BOOL ContinueModal() const;
    LPCDLGTEMPLATEW m_lpDialogTemplate = nullptr;
    // The template names no place of its own (a popup at 0,0 without
    // DS_CENTER): a dialog that OnInitDialog leaves where Windows put it is
    // centred on its owner, or on the screen when it has none.
    BOOL m_bCentreAfterInit = FALSE;
    int m_nModalResult = -1;
    BOOL m_bInModal = FALSE;
    BOOL m_bEndModal = FALSE;
};

// Subclasses control `id` into `control` once, when the object has no window yet.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// A check box or radio button: 0, 1 or 2.
void DDX_Check(CDataExchange* dx, int id, int& value);
// A combo box's text: loading selects the item equal to the text (or sets the
// edit text of a combo with an edit); saving reads the text.
void DDX_CBStringExact(CDataExchange* dx, int id, CString& value);

// ---------------------------------------------------------------------------
// Common dialogs

class CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    // filter: "Text (*.txt)|*.txt|All (*.*)|*.*||".
    explicit CFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension = nullptr, LPCWSTR fileName = nullptr,
                         DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr,
                         CWnd* parent = nullptr);

    // The caller may replace lpstrFile/nMaxFile and lpstrInitialDir before
    // DoModal. Works on any thread: COM is initialised for the call when the
    // thread has not done so.
    OPENFILENAMEW m_ofn;

    INT_PTR DoModal() override;
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    // Multi-selection ("folder\0name\0name\0\0" or one full path).
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;

private:
    BOOL m_bOpenFileDialog;
    std::wstring m_filter;
    std::wstring m_defaultExtension;
    std::vector<wchar_t> m_fileBuffer;
    wchar_t m_fileTitle[MAX_PATH] = L"";
};

// The system's colour dialog. CC_RGBINIT is always set, so it opens on the
// colour given; GetColor is the chosen one after IDOK.
class CColorDialog : public CDialog {
    DECLARE_DYNAMIC(CColorDialog)
public:
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);

    CHOOSECOLORW m_cc;

    INT_PTR DoModal() override;
    COLORREF GetColor() const { return m_cc.rgbResult; }

private:
    COLORREF m_customColors[16];
};

// Modeless find or replace box. Create it with new: it deletes itself when
// its window is destroyed.
class CFindReplaceDialog : public CDialog {
    DECLARE_DYNAMIC(CFindReplaceDialog)
public:
    CFindReplaceDialog();

    BOOL Create(BOOL findDialogOnly, LPCWSTR findWhat, LPCWSTR replaceWith = nullptr, DWORD flags = FR_DOWN,
                CWnd* parent = nullptr);

    FINDREPLACEW m_fr;

    // The dialog object of a "commdlg_FindReplace" message's lParam.
    static CFindReplaceDialog* PASCAL GetNotifier(LPARAM lParam);
    CString GetFindString() const { return CString(m_fr.lpstrFindWhat); }
    CString GetReplaceString() const { return CString(m_fr.lpstrReplaceWith); }
    BOOL SearchDown() const { return (m_fr.Flags & FR_DOWN) != 0; }
    BOOL FindNext() const { return (m_fr.Flags & FR_FINDNEXT) != 0; }
    BOOL MatchCase() const { return (m_fr.Flags & FR_MATCHCASE) != 0; }
    BOOL MatchWholeWord() const { return (m_fr.Flags & FR_WHOLEWORD) != 0; }
    BOOL ReplaceCurrent() const { return (m_fr.Flags & FR_REPLACE) != 0; }
    BOOL ReplaceAll() const { return (m_fr.Flags & FR_REPLACEALL) != 0; }
    BOOL IsTerminating() const { return (m_fr.Flags & FR_DIALOGTERM) != 0; }

    void OnOK() override;
    void OnCancel() override;

protected:
    void PostNcDestroy() override;

private:
    wchar_t m_findWhat[128] = L"";
    wchar_t m_replaceWith[128] = L"";
};
