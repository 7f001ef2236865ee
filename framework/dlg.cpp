/*
 * Runs dialogs on top of the framework's window class, from loading a template to handing back a
 * result. A modal call disables the owner, creates an ordinary modeless dialog window and pumps
 * messages in its own loop until an end flag is set or the window is gone. Data moves between
 * controls and variables in one overridable exchange routine, whose direction is a flag in the
 * exchange object and which can be aborted by an exception. The file, colour and find/replace
 * classes instead fill a structure for the system's common dialogs and let those run themselves.
 * Those structures point into buffers held by the same object, so the object has to stay in place
 * while they are in use.
 */
#include "framework/dlg.h"

#include <cstring>
#include <exception>

namespace {

// Thrown by CDataExchange::Fail, caught by UpdateData only.
struct DataExchangeFailure {};

// The dialog procedure given to the system. The framework procedure handles
// every message first and uses the dialog class's procedure (DefDlgProc) as
// the default, so this only answers "not handled" to it.
INT_PTR CALLBACK StubDialogProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

}  // namespace

// ---------------------------------------------------------------------------
// The message step of every framework loop

void FwProcessMessage(MSG& msg)
{
    // Exceptions are caught per message, so a handler that throws costs one message and the
    // calling loop carries on.
    try {
        // The window classes see the message before the dialog keyboard handling does, so an
        // override can claim a key such as Tab, Enter or Escape for itself.
        if (CWnd::WalkPreTranslateTree(&msg))
            return;
        if (msg.hwnd != nullptr) {
            // The root window is asked, not the direct parent, so a message for a control on a
            // child page goes through the keyboard handling of the top-level dialog around it.
            const HWND top = ::GetAncestor(msg.hwnd, GA_ROOT);
            CDialog* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(top));
            // IsDialogMessageW both translates and dispatches what it accepts, so a message it
            // takes must not reach the two calls below as well.
            if (dialog != nullptr && ::GetWindowThreadProcessId(top, nullptr) == ::GetCurrentThreadId() &&
                ::IsDialogMessageW(top, &msg))
                return;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    } catch (CException* e) {
        FwReportException(e, msg.hwnd, msg.message);
    } catch (const std::exception& e) {
        FwReportStdException(e.what(), msg.hwnd, msg.message);
    } catch (...) {
        FwReportStdException(nullptr, msg.hwnd, msg.message);
    }
}

// ---------------------------------------------------------------------------
// CDataExchange and DDX

void CDataExchange::Fail()
{
    // The throw leaves the whole DoDataExchange at once: exchanges after the failing one do not
    // run, and UpdateData returns FALSE.
    throw DataExchangeFailure();
}

// Attaches a framework object to a dialog control. The direction flag is not looked at; the first
// exchange attaches, and later ones return early because the object already has a window.
void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    if (control.m_hWnd != nullptr)
        return;
    const HWND item = ::GetDlgItem(FwHwndOf(dx->m_pDlgWnd), id);
    if (item == nullptr) {
        FwLog(L"DDX_Control: the dialog has no control %d", id);
        return;
    }
    if (!control.SubclassWindow(item))
        FwLog(L"DDX_Control: control %d already has a framework object", id);
}

// Copies a check state between a button and an int. When loading, a value outside 0 to 2 is shown
// as unchecked: 2 sets the indeterminate state, while 3 or -1 sends 0. The variable itself is not
// corrected.
void DDX_Check(CDataExchange* dx, int id, int& value)
{
    const HWND item = ::GetDlgItem(FwHwndOf(dx->m_pDlgWnd), id);
    if (item == nullptr) {
        FwLog(L"DDX_Check: the dialog has no control %d", id);
        return;
    }
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageW(item, BM_GETCHECK, 0, 0));
    else
        ::SendMessageW(item, BM_SETCHECK, static_cast<WPARAM>(value >= 0 && value <= 2 ? value : 0), 0);
}

// Exchanges a combo box's text with a string. Saving reads the selected list item of a drop-down
// list, or the edit text of the other kinds; loading selects the item that equals the string.
void DDX_CBStringExact(CDataExchange* dx, int id, CString& value)
{
    const HWND combo = ::GetDlgItem(FwHwndOf(dx->m_pDlgWnd), id);
    if (combo == nullptr) {
        FwLog(L"DDX_CBStringExact: the dialog has no control %d", id);
        return;
    }
    // The two low style bits hold the combo box kind as a number, not as separate flags, so they
    // are compared as a whole. CBS_DROPDOWNLIST is 3 and contains the bits of the other two kinds.
    const bool dropList = (::GetWindowLongPtrW(combo, GWL_STYLE) & 0x3) == CBS_DROPDOWNLIST;
    if (dx->m_bSaveAndValidate) {
        // Emptied first, so a drop-down list with no selection, or one whose text cannot be read,
        // saves an empty string and not the old value.
        value.Empty();
        if (dropList) {
            const LRESULT index = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
            if (index != CB_ERR) {
                const LRESULT length = ::SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
                if (length != CB_ERR) {
                    const LRESULT got =
                        ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                       reinterpret_cast<LPARAM>(value.GetBuffer(static_cast<int>(length))));
                    // The returned count leaves out the terminator and so is the string's length;
                    // a failed read releases the buffer at length 0.
                    value.ReleaseBuffer(got != CB_ERR ? static_cast<int>(got) : 0);
                }
            }
        } else {
            const int length = ::GetWindowTextLengthW(combo);
            ::GetWindowTextW(combo, value.GetBuffer(length), length + 1);
            value.ReleaseBuffer();
        }
        return;
    }
    // Starting at -1 searches the list from the top. The match covers the whole item but ignores
    // case, so "abc" selects an item "ABC".
    const LRESULT index = ::SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(value)));
    // Without a match, a drop-down list keeps its current selection, as it has no edit field for
    // foreign text. The other kinds show the text itself; the selection is cleared first because
    // clearing it also wipes the edit field.
    if (index != CB_ERR) {
        ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    } else if (!dropList) {
        ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        ::SetWindowTextW(combo, value);
    }
}

// ---------------------------------------------------------------------------
// CDialog

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_pParentWnd(parent), m_lpszTemplateName(MAKEINTRESOURCEW(templateId)), m_nIDHelp(templateId)
{}

CDialog::CDialog(LPCWSTR templateName, CWnd* parent) : m_pParentWnd(parent), m_lpszTemplateName(templateName) {}

namespace {
// Finds a dialog template in the resource module and returns a pointer into it, or null. The
// memory belongs to the loaded module, so callers do not free it.
LPCDLGTEMPLATEW LoadTemplate(LPCWSTR name)
{
    const HINSTANCE module = FwGetResourceHandle();
    const HRSRC resource = ::FindResourceW(module, name, reinterpret_cast<LPCWSTR>(RT_DIALOG));
    if (resource == nullptr) {
        // A name may be a number packed into the pointer. Formatting that as a string would read
        // from an invalid address, hence the two log calls.
        if (IS_INTRESOURCE(name))
            FwLog(L"dialog template %u not found", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)));
        else
            FwLog(L"dialog template %s not found", name);
        return nullptr;
    }
    const HGLOBAL loaded = ::LoadResource(module, resource);
    return loaded != nullptr ? static_cast<LPCDLGTEMPLATEW>(::LockResource(loaded)) : nullptr;
}
}  // namespace

// Picks the window that a modal or common dialog is owned by, or null for none.
HWND CDialog::FwDialogOwner() const
{
    // The desktop as parent asks for a dialog with no owner at all, as it
    // does for CreateWindow: one shown while the main window's thread may be
    // stopped, which neither owning nor disabling that window may wait on.
    if (m_pParentWnd != nullptr && m_pParentWnd->m_hWnd == ::GetDesktopWindow())
        return nullptr;
    // An owner has to be a top-level window. With a child control as parent, its root is used, so
    // that disabling the owner blocks the whole window.
    if (m_pParentWnd != nullptr && m_pParentWnd->m_hWnd != nullptr)
        return ::GetAncestor(m_pParentWnd->m_hWnd, GA_ROOT);
    const HWND owner = FwGetSafeOwner();
    // The application's main window may be this very dialog, not yet made.
    return owner != m_hWnd ? owner : nullptr;
}

namespace {
// Whether a dialog template leaves the dialog's place to Windows: a popup
// without DS_CENTER whose x and y are 0 would open at its owner's corner.
bool TemplateNamesNoPlace(LPCDLGTEMPLATEW dialogTemplate)
{
    const WORD* words = reinterpret_cast<const WORD*>(dialogTemplate);
    DWORD style = 0;
    short x = 0, y = 0;
    // In a plain DLGTEMPLATE this word is the upper half of the style; 0xFFFF there marks the
    // extended layout, whose fields sit at other offsets.
    if (words[1] == 0xFFFF) {
        // DLGTEMPLATEEX: version, signature, help id, extended style, style,
        // item count, then x and y.
        memcpy(&style, words + 6, sizeof style);
        memcpy(&x, words + 9, sizeof x);
        memcpy(&y, words + 10, sizeof y);
    } else {
        style = dialogTemplate->style;
        x = dialogTemplate->x;
        y = dialogTemplate->y;
    }
    return (style & (WS_CHILD | DS_CENTER | DS_CENTERMOUSE)) == 0 && x == 0 && y == 0;
}
}  // namespace

// Creates the window for both modal and modeless use. Fails with a log entry if the object already
// has a window.
BOOL CDialog::CreateFromTemplate(LPCDLGTEMPLATEW dialogTemplate, HWND parent)
{
    if (m_hWnd != nullptr) {
        FwLog(L"CDialog: the object already has window %p", static_cast<void*>(m_hWnd));
        return FALSE;
    }
    // Has to be set before the window is made, because WM_INITDIALOG arrives inside the creation
    // call and HandleInitDialog reads this flag.
    m_bCentreAfterInit = TemplateNamesNoPlace(dialogTemplate);
    // Only the dialog window itself is attached at creation; its controls
    // wait for DDX_Control.
    FwBeginCreate(this, nullptr, parent);
    const HWND hWnd = ::CreateDialogIndirectParamW(FwGetResourceHandle(), dialogTemplate, parent, StubDialogProc, 0);
    FwEndCreate();
    // The window exists but was not tied to this object while being created, so it is attached
    // now. Messages sent during creation have already gone by.
    if (hWnd != nullptr && m_hWnd == nullptr) {
        FwLog(L"CDialog: dialog %p was not seen at creation", static_cast<void*>(hWnd));
        SubclassWindow(hWnd);
    }
    return hWnd != nullptr;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    return Create(MAKEINTRESOURCEW(templateId), parent);
}

// Loads the template by name or number and creates a modeless dialog; returns FALSE when the
// template is not found.
BOOL CDialog::Create(LPCWSTR templateName, CWnd* parent)
{
    m_lpszTemplateName = templateName;
    // A numeric template also serves as the help id, unless one is already set.
    if (IS_INTRESOURCE(templateName) && m_nIDHelp == 0)
        m_nIDHelp = LOWORD(reinterpret_cast<ULONG_PTR>(templateName));
    const LPCDLGTEMPLATEW dialogTemplate = LoadTemplate(templateName);
    return dialogTemplate != nullptr && CreateIndirect(dialogTemplate, parent);
}

// Creates a modeless dialog from a template in memory. The template is read before anything else
// is checked, so it must not be null.
BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEW dialogTemplate, CWnd* parent)
{
    m_pParentWnd = parent;
    // A child page needs its parent as given; a popup gets the main window
    // when no parent is named.
    const DWORD style = reinterpret_cast<const DLGTEMPLATE*>(dialogTemplate)->style;
    const bool extended = reinterpret_cast<const WORD*>(dialogTemplate)[1] == 0xFFFF;
    // In the extended layout the style is the fourth DWORD, at byte 12; the plain layout has it at
    // the start.
    const DWORD realStyle = extended ? reinterpret_cast<const DWORD*>(dialogTemplate)[3] : style;
    HWND owner = FwHwndOf(parent);
    if (owner == nullptr && (realStyle & WS_CHILD) == 0)
        owner = FwHwndOf(FwGetMainWnd());
    return CreateFromTemplate(dialogTemplate, owner);
}

// Stores the template for a later DoModal, which prefers it to the named one. Just the pointer is
// kept, so the memory must stay valid until then.
BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATEW dialogTemplate, CWnd* parent)
{
    m_lpDialogTemplate = dialogTemplate;
    m_pParentWnd = parent;
    return dialogTemplate != nullptr;
}

// The modal loop's condition: it turns false once EndDialog has set the end flag, and also when
// the window was destroyed some other way.
BOOL CDialog::ContinueModal() const
{
    return m_bInModal && !m_bEndModal && m_hWnd != nullptr && ::IsWindow(m_hWnd);
}

// Shows the dialog and blocks until it ends. Returns the value given to EndDialog, IDCANCEL if the
// window vanished or WM_QUIT came, and -1 if the template or window could not be made.
INT_PTR CDialog::DoModal()
{
    const LPCDLGTEMPLATEW dialogTemplate =
        m_lpDialogTemplate != nullptr ? m_lpDialogTemplate : LoadTemplate(m_lpszTemplateName);
    if (dialogTemplate == nullptr)
        return -1;

    // Disable the owner only when it is enabled, and enable it again only
    // then: a window that was disabled before must stay so.
    const HWND owner = FwDialogOwner();
    BOOL enableOwner = FALSE;
    if (owner != nullptr && ::IsWindowEnabled(owner)) {
        ::EnableWindow(owner, FALSE);
        enableOwner = TRUE;
    }

    // Set before creation, since OnInitDialog runs inside it and may already call EndDialog. The
    // loop below is then skipped and that result is returned.
    m_bInModal = TRUE;
    m_bEndModal = FALSE;
    m_nModalResult = -1;
    BOOL quit = FALSE;
    WPARAM quitCode = 0;
    if (CreateFromTemplate(dialogTemplate, owner)) {
        // A template without WS_VISIBLE creates a hidden dialog, which would leave the user with a
        // disabled owner and nothing to answer.
        if (ContinueModal() && !::IsWindowVisible(m_hWnd))
            ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
        BOOL idle = TRUE;
        MSG msg{};
        while (ContinueModal()) {
            // Idle work once per empty spell of the queue.
            while (idle && !::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
                FwIdle(m_hWnd, TRUE);
                idle = FALSE;
            }
            // Idle work may have ended the dialog. Without this second test GetMessageW could
            // block with nobody left to close it.
            if (!ContinueModal())
                break;
            // No window filter, so the thread's other windows keep working while the dialog is up.
            const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
            if (got == -1)
                break;
            if (got == 0) {
                // WM_QUIT ends this dialog as a cancel; the outer loop gets it again.
                quit = TRUE;
                quitCode = msg.wParam;
                m_nModalResult = IDCANCEL;
                break;
            }
            FwProcessMessage(msg);
            if (FwIsIdleMessage(msg))
                idle = TRUE;
        }
        if (!m_bEndModal && !quit && m_nModalResult == -1)
            m_nModalResult = IDCANCEL;  // the window went away without EndDialog
    }
    m_bInModal = FALSE;

    // The owner is enabled before the dialog is destroyed. Were it still disabled then, Windows
    // could not activate it and might bring another application's window forward.
    if (enableOwner)
        ::EnableWindow(owner, TRUE);
    if (owner != nullptr && m_hWnd != nullptr && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(owner);
    DestroyWindow();
    // GetMessageW has taken WM_QUIT off the queue, so it is posted again with its exit code for
    // the outer loop.
    if (quit)
        ::PostQuitMessage(static_cast<int>(quitCode));
    return m_nModalResult;
}

// Records the result and asks a modal loop to stop; the window itself is destroyed later, by
// DoModal. A modeless dialog is just hidden, and its owner has to destroy it.
void CDialog::EndDialog(int result)
{
    m_nModalResult = result;
    if (m_bInModal) {
        m_bEndModal = TRUE;
        // Wakes the loop. If this runs from a sent message, GetMessageW is still waiting and would
        // not return to test the end flag until some other message was posted.
        if (m_hWnd != nullptr)
            ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
    } else if (m_hWnd != nullptr) {
        ::ShowWindow(m_hWnd, SW_HIDE);
    }
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    // The system's procedure goes first here, so its controls are set up by the time OnInitDialog
    // runs, and its answer about the focus is the one returned.
    if (m_bSystemDialog) {
        const LRESULT result = Default();
        OnInitDialog();
        return result;
    }
    RECT placed{};
    ::GetWindowRect(m_hWnd, &placed);
    const LRESULT result = OnInitDialog();
    RECT now{};
    // Centres only if OnInitDialog left the top-left corner alone. A dialog moved from (100, 100)
    // to (300, 100) stays there, while one that merely changed size is centred at its new size.
    // OnInitDialog may also have destroyed the window, hence the IsWindow test.
    if (m_bCentreAfterInit && ::IsWindow(m_hWnd) && ::GetWindowRect(m_hWnd, &now) && now.left == placed.left &&
        now.top == placed.top)
        CenterWindow();
    return result;
}

// Loads the controls from the variables, which also attaches those named by DDX_Control. An
// override should call this before using such control objects. TRUE lets the system place the
// focus.
BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // A failed exchange keeps the dialog open for the user to correct the input.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) {}

// Runs DoDataExchange in the given direction. Returns FALSE without a window or after Fail;
// variables saved before the failing exchange keep their new values. Other exceptions pass through
// to the caller.
BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    if (m_hWnd == nullptr)
        return FALSE;
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const DataExchangeFailure&) {
        return FALSE;
    }
    return TRUE;
}

void CDialog::NextDlgCtrl() const
{
    // With a last argument of 0, the first is a direction: 0 moves to the next control, 1 to the
    // previous one.
    SendMessage(WM_NEXTDLGCTL, 0, 0);
}
void CDialog::PrevDlgCtrl() const
{
    SendMessage(WM_NEXTDLGCTL, 1, 0);
}

void CDialog::GotoDlgCtrl(CWnd* control)
{
    // TRUE makes the first argument a window handle. Sending the message, unlike a bare SetFocus,
    // also keeps the default button's look up to date.
    if (FwHwndOf(control) != nullptr)
        SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), TRUE);
}

void CDialog::SetDefID(UINT id)
{
    SendMessage(DM_SETDEFID, id);
}
DWORD CDialog::GetDefID() const
{
    // The low word is the button's id and the high word a marker that there is one, so callers
    // need LOWORD to get the id.
    return static_cast<DWORD>(SendMessage(DM_GETDEFID));
}

void CDialog::MapDialogRect(LPRECT rect) const
{
    // Without a window there is no dialog font to convert by, and the rectangle stays in dialog
    // units.
    if (m_hWnd != nullptr)
        ::MapDialogRect(m_hWnd, rect);
}

// ---------------------------------------------------------------------------
// CFileDialog

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

namespace {
// Large enough for a long multi-selection when the caller brings no buffer.
const size_t kMultiSelectChars = 65536;
const size_t kSingleChars = 4096;
}  // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension, LPCWSTR fileName, DWORD flags, LPCWSTR filter,
                         CWnd* parent)
    : CDialog(0u, parent), m_ofn(), m_bOpenFileDialog(openFileDialog)
{
    m_lpszTemplateName = nullptr;
    // Sized once, before its address goes into m_ofn below; resizing it later would leave
    // lpstrFile dangling.
    m_fileBuffer.assign((flags & OFN_ALLOWMULTISELECT) != 0 ? kMultiSelectChars : kSingleChars, L'\0');
    if (fileName != nullptr)
        lstrcpynW(m_fileBuffer.data(), fileName, static_cast<int>(m_fileBuffer.size()));
    // "a|b|c|d||" becomes "a\0b\0c\0d\0\0".
    if (filter != nullptr) {
        m_filter = filter;
        for (wchar_t& ch : m_filter)
            if (ch == L'|')
                ch = L'\0';
        // The extra terminators close the list even if the caller left off the final bars: "a|b"
        // becomes "a\0b\0\0". They are added before c_str() is taken, as growth may move the text.
        m_filter.push_back(L'\0');
        m_filter.push_back(L'\0');
    }
    if (defaultExtension != nullptr)
        m_defaultExtension = defaultExtension;

    m_ofn.lStructSize = sizeof(OPENFILENAMEW);
    m_ofn.hInstance = FwGetResourceHandle();
    m_ofn.lpstrFilter = m_filter.empty() ? nullptr : m_filter.c_str();
    m_ofn.nFilterIndex = 1;
    m_ofn.lpstrFile = m_fileBuffer.data();
    m_ofn.nMaxFile = static_cast<DWORD>(m_fileBuffer.size());
    m_ofn.lpstrFileTitle = m_fileTitle;
    m_ofn.nMaxFileTitle = MAX_PATH;
    m_ofn.lpstrDefExt = m_defaultExtension.empty() ? nullptr : m_defaultExtension.c_str();
    m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLESIZING;
}

// Runs the system's open or save dialog. Returns IDOK or IDCANCEL, and a failure also counts as
// IDCANCEL.
INT_PTR CFileDialog::DoModal()
{
    // Worker threads run file dialogs too; the shell parts want COM.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const HWND owner = FwDialogOwner();
    const bool ownerWasDisabled = owner != nullptr && !::IsWindowEnabled(owner);
    m_ofn.lStructSize = sizeof(OPENFILENAMEW);
    m_ofn.hwndOwner = owner;
    // Forced again because GetNextPathName relies on the Explorer style, which separates multiple
    // names with NULs.
    m_ofn.Flags |= OFN_EXPLORER;
    const BOOL chosen = m_bOpenFileDialog ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
    if (!chosen) {
        // Zero means the user simply cancelled; anything else is a real failure and is logged.
        const DWORD error = ::CommDlgExtendedError();
        if (error != 0)
            FwLog(L"file dialog failed: error 0x%04lX", error);
    }
    // The system's dialog enables its owner again; a disabled one stays so.
    if (ownerWasDisabled && ::IsWindow(owner) && ::IsWindowEnabled(owner))
        ::EnableWindow(owner, FALSE);
    // S_FALSE, for a thread that already had COM, counts as success and needs its matching release
    // too. If the thread uses another threading model the call failed, and there is nothing to
    // release.
    if (SUCCEEDED(com))
        ::CoUninitialize();
    return chosen ? IDOK : IDCANCEL;
}

IMPLEMENT_DYNAMIC(CColorDialog, CDialog)

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent) : CDialog(0u, parent)
{
    memset(&m_cc, 0, sizeof m_cc);
    for (COLORREF& custom : m_customColors)
        custom = RGB(255, 255, 255);
    m_cc.lStructSize = sizeof m_cc;
    m_cc.rgbResult = initial;
    // The system writes edited custom colours back to this array, so they are still there when the
    // same object is shown again.
    m_cc.lpCustColors = m_customColors;
    m_cc.Flags = flags | CC_RGBINIT;
}

INT_PTR CColorDialog::DoModal()
{
    const HWND owner = FwDialogOwner();
    const bool ownerWasDisabled = owner != nullptr && !::IsWindowEnabled(owner);
    m_cc.hwndOwner = owner;
    const BOOL chosen = ::ChooseColorW(&m_cc);
    if (!chosen && ::CommDlgExtendedError() != 0)
        FwLog(L"colour dialog failed: error 0x%04lX", ::CommDlgExtendedError());
    // As with the file dialogs: an owner that was disabled stays so.
    if (ownerWasDisabled && ::IsWindow(owner) && ::IsWindowEnabled(owner))
        ::EnableWindow(owner, FALSE);
    return chosen ? IDOK : IDCANCEL;
}

// A position is a pointer into the file buffer, so it goes stale once the dialog runs again. Null
// means no file.
POSITION CFileDialog::GetStartPosition() const
{
    if (m_ofn.lpstrFile == nullptr || m_ofn.lpstrFile[0] == L'\0')
        return nullptr;
    return reinterpret_cast<POSITION>(m_ofn.lpstrFile);
}

// Returns the file at pos and moves pos on, or sets it to null after the last. Several files are
// stored as folder, then names: in "C:\dir\0a.txt\0b.txt\0\0" the first call skips to offset 7,
// returns "C:\dir\a.txt" and sets pos to offset 13. The second call finds a NUL at offset 19 and
// ends the walk.
CString CFileDialog::GetNextPathName(POSITION& pos) const
{
    const wchar_t* base = m_ofn.lpstrFile;
    const wchar_t* current = reinterpret_cast<const wchar_t*>(pos);
    if (base == nullptr || current == nullptr) {
        pos = nullptr;
        return CString();
    }
    const wchar_t* limit = base + m_ofn.nMaxFile;
    const size_t firstLength = wcsnlen(base, m_ofn.nMaxFile);
    // One selected file: the buffer holds its full path alone.
    if (base + firstLength + 1 >= limit || base[firstLength + 1] == L'\0') {
        pos = nullptr;
        return CString(base, static_cast<int>(firstLength));
    }
    if (current == base)
        current = base + firstLength + 1;
    const size_t length = wcsnlen(current, static_cast<size_t>(limit - current));
    CString name(current, static_cast<int>(length));
    const wchar_t* next = current + length + 1;
    pos = next < limit && *next != L'\0' ? reinterpret_cast<POSITION>(const_cast<wchar_t*>(next)) : nullptr;
    // Names are relative to the folder unless the system gave a full path.
    if (name.GetLength() >= 2 && (name[1] == L':' || (name[0] == L'\\' && name[1] == L'\\')))
        return name;
    CString path(base, static_cast<int>(firstLength));
    // A root folder such as "C:\" already ends in a backslash and gets no second one.
    if (!path.IsEmpty() && path[path.GetLength() - 1] != L'\\')
        path += L'\\';
    return path + name;
}

CString CFileDialog::GetPathName() const
{
    // With multiple selection the buffer may start with just the folder, so the first file is
    // built by GetNextPathName.
    if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) != 0) {
        POSITION pos = GetStartPosition();
        return pos != nullptr ? GetNextPathName(pos) : CString();
    }
    return CString(m_ofn.lpstrFile);
}

CString CFileDialog::GetFileName() const
{
    const CString path = GetPathName();
    // With no backslash ReverseFind gives -1, and Mid(0) returns the whole string.
    return path.Mid(path.ReverseFind(L'\\') + 1);
}

CString CFileDialog::GetFileExt() const
{
    const CString name = GetFileName();
    // The last dot counts: "a.tar.gz" has the extension "gz" and the title "a.tar". Without a dot
    // the extension is empty and the title is the full name.
    const int dot = name.ReverseFind(L'.');
    return dot >= 0 ? name.Mid(dot + 1) : CString();
}

CString CFileDialog::GetFileTitle() const
{
    const CString name = GetFileName();
    const int dot = name.ReverseFind(L'.');
    return dot >= 0 ? name.Left(dot) : name;
}

// ---------------------------------------------------------------------------
// CFindReplaceDialog

IMPLEMENT_DYNAMIC(CFindReplaceDialog, CDialog)

CFindReplaceDialog::CFindReplaceDialog() : m_fr()
{
    // Makes HandleInitDialog let the system's own procedure initialise the dialog first.
    m_bSystemDialog = TRUE;
    m_fr.lStructSize = sizeof(FINDREPLACEW);
    m_fr.lpstrFindWhat = m_findWhat;
    m_fr.wFindWhatLen = static_cast<WORD>(sizeof(m_findWhat) / sizeof(m_findWhat[0]));
    m_fr.lpstrReplaceWith = m_replaceWith;
    m_fr.wReplaceWithLen = static_cast<WORD>(sizeof(m_replaceWith) / sizeof(m_replaceWith[0]));
    m_fr.lCustData = reinterpret_cast<LPARAM>(this);
}

// Opens the modeless find or replace dialog and returns at once. The system keeps using m_fr and
// its text buffers while the window is open, so the object must outlive it. Overlong texts are cut
// to fit the buffers.
BOOL CFindReplaceDialog::Create(BOOL findDialogOnly, LPCWSTR findWhat, LPCWSTR replaceWith, DWORD flags, CWnd* parent)
{
    if (findWhat != nullptr)
        lstrcpynW(m_findWhat, findWhat, static_cast<int>(m_fr.wFindWhatLen));
    if (replaceWith != nullptr)
        lstrcpynW(m_replaceWith, replaceWith, static_cast<int>(m_fr.wReplaceWithLen));
    m_pParentWnd = parent;
    m_fr.Flags = flags;
    // The find notifications go to this owner, so they arrive at the parent's top-level window and
    // not at the parent itself.
    m_fr.hwndOwner = parent != nullptr ? ::GetAncestor(parent->m_hWnd, GA_ROOT) : FwHwndOf(FwGetMainWnd());
    m_fr.lCustData = reinterpret_cast<LPARAM>(this);
    FwBeginCreate(this, nullptr, m_fr.hwndOwner);
    const HWND hWnd = findDialogOnly ? ::FindTextW(&m_fr) : ::ReplaceTextW(&m_fr);
    FwEndCreate();
    return hWnd != nullptr;
}

// Gets the dialog object back from a find notification's lParam, through the pointer that Create
// stored in lCustData.
CFindReplaceDialog* PASCAL CFindReplaceDialog::GetNotifier(LPARAM lParam)
{
    const auto* fr = reinterpret_cast<const FINDREPLACEW*>(lParam);
    return fr != nullptr ? reinterpret_cast<CFindReplaceDialog*>(fr->lCustData) : nullptr;
}

// The system's dialog procedure handles its own buttons (Find Next is IDOK).
void CFindReplaceDialog::OnOK()
{
    // CDialog::OnOK would end in EndDialog, which hides a dialog that is not modal, so the window
    // would disappear at the first Find Next.
    Default();
}
void CFindReplaceDialog::OnCancel()
{
    Default();
}

void CFindReplaceDialog::PostNcDestroy()
{
    // The object frees itself with its window, so it must be allocated with new, and pointers to
    // it are invalid once the dialog closes.
    delete this;
}
