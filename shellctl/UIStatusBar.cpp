/*
 * Keeps a list of pane records beside a status bar and draws each owner-drawn pane as a row of
 * icons followed by its text. A pane record names its icons by index into the one image list the
 * bar owns, and drawing finds the record through the pane id. The records can be saved to an
 * archive and loaded back as a set. The rest reads a library's version and builds the process-wide
 * shell objects on first use, each held in a function static so that later calls return the same
 * ones.
 */
#include "shellctl/UIStatusBar.h"

#include "shellctl/CoolMenuManager.h"
#include "shellctl/ShellPidl.h"
#include "shellctl/UIListCtrlData.h"
#include "shellctl/UIODListCtrl.h"

#include "framework/file.h"
#include "framework/handle.h"

#include <cstring>
#include <memory>
#include <vector>

IMPLEMENT_SERIAL(CStatusBarPane, CObject, 0)
IMPLEMENT_SERIAL(CUIStatusBar, CStatusBar, 0)

BEGIN_MESSAGE_MAP(CUIStatusBar, CStatusBar)
    ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

void CStatusBarPane::Serialize(CArchive& ar)
{
    // The archive holds bare values without names, so both branches must keep the same fields in
    // the same order.
    if (ar.IsStoring())
        ar << m_id << m_value1 << m_value2;
    else
        ar >> m_id >> m_value1 >> m_value2;
}

CUIStatusBar::CUIStatusBar() : m_icons(new CImageList)
{
    // Leaves 4 pixels beyond the icon height: 20 for icons of 16.
    m_nMinHeight = ::GetSystemMetrics(SM_CYSMICON) + 4;
    m_icons->Create(::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), ILC_MASK | ILC_COLOR32, 1, 4);
}

CUIStatusBar::~CUIStatusBar()
{
    while (!m_panes.IsEmpty())
        delete m_panes.RemoveHead();
    delete m_icons;
}

// Being empty, it ends the message here instead of letting default handling pass it to the parent
// window.
void CUIStatusBar::OnContextMenu(CWnd*, CPoint) {}

CStatusBarPane* CUIStatusBar::FindPane(UINT id)
{
    if (m_panes.IsEmpty())
        return nullptr;
    if (id == 0)
        id = m_panes.GetHead()->m_id;
    for (POSITION pos = m_panes.GetHeadPosition(); pos != nullptr;) {
        CStatusBarPane* pane = m_panes.GetNext(pos);
        if (pane->m_id == id)
            return pane;
    }
    return nullptr;
}

// Does not look for an existing record with this id. FindPane returns the first match, so a second
// record under the same id would stay hidden behind it.
CStatusBarPane* CUIStatusBar::AddPane(UINT id)
{
    auto* pane = new CStatusBarPane(id);
    m_panes.AddTail(pane);
    return pane;
}

// The index returned is what goes into a pane's m_images for DrawItem to use.
int CUIStatusBar::AddIcon(HICON icon)
{
    return m_icons->Add(icon);
}

void CUIStatusBar::DrawItem(LPDRAWITEMSTRUCT dis)
{
    // With a window, itemID is the pane's position and is turned into its id; without one it is
    // taken as the id itself.
    const UINT id = m_hWnd != nullptr ? GetItemID(static_cast<int>(dis->itemID)) : dis->itemID;
    CStatusBarPane* pane = FindPane(id);
    if (pane == nullptr)
        return;
    HDC dc = dis->hDC;
    const COLORREF oldBack = ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    CRect rect(dis->rcItem);
    // Each icon moves the left edge by its width plus 5, so with 16-pixel icons two of them put
    // the text 42 pixels in. A pane without icons has its text at the left edge.
    const int step = ::GetSystemMetrics(SM_CXSMICON) + 5;
    for (POSITION pos = pane->m_images.GetHeadPosition(); pos != nullptr;) {
        const int image = pane->m_images.GetNext(pos);
        ImageList_Draw(m_icons->GetSafeHandle(), image, dc, rect.left, rect.top, ILD_TRANSPARENT);
        rect.left += step;
    }
    if (dis->itemData != 0) {
        const auto* text = reinterpret_cast<LPCWSTR>(dis->itemData);
        ::DrawTextW(dc, text, -1, rect, DT_NOPREFIX | DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER);
    }
    ::SetBkColor(dc, oldBack);
}

void CUIStatusBar::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_panes.GetCount());
        for (POSITION pos = m_panes.GetHeadPosition(); pos != nullptr;)
            ar.WriteObject(m_panes.GetNext(pos));
        return;
    }
    // All panes or none: a load that fails half way keeps the bar as it was.
    // The bar deletes its panes, so the archive must never hand one out twice.
    DWORD count = 0;
    ar >> count;
    // Owns the panes while reading, so they are freed if the archive throws. The old panes go only
    // after the last read, and null objects are skipped, so the bar may end up with fewer panes
    // than the count.
    std::vector<std::unique_ptr<CStatusBarPane>> loaded;
    for (DWORD i = 0; i < count; ++i) {
        auto* pane = static_cast<CStatusBarPane*>(ar.ReadOwnedObject(RUNTIME_CLASS(CStatusBarPane)));
        if (pane != nullptr)
            loaded.emplace_back(pane);
    }
    while (!m_panes.IsEmpty())
        delete m_panes.RemoveHead();
    for (auto& pane : loaded)
        m_panes.AddTail(pane.release());
}

// ---------------------------------------------------------------------------
// Versions

CModuleVersion::CModuleVersion()
{
    std::memset(static_cast<VS_FIXEDFILEINFO*>(this), 0, sizeof(VS_FIXEDFILEINFO));
}

CModuleVersion::~CModuleVersion()
{
    delete[] m_versionData;
}

BOOL CModuleVersion::DllGetVersion(LPCWSTR module, DLLVERSIONINFO* info)
{
    // The library learns from cbSize which record it is given; 20 bytes are the five 4-byte fields
    // of the basic one.
    static_assert(sizeof(DLLVERSIONINFO) == 20, "the version record");
    if (module == nullptr || info == nullptr)
        return FALSE;
    HMODULE library = ::LoadLibraryW(module);
    if (library == nullptr)
        return FALSE;
    typedef HRESULT(CALLBACK * GetVersionFn)(DLLVERSIONINFO*);
    auto getVersion = FwGetProcAddress<GetVersionFn>(library, "DllGetVersion");
    BOOL ok = FALSE;
    if (getVersion != nullptr) {
        // Cleared only once the export is found, which keeps the caller's record untouched on the
        // earlier failures.
        std::memset(info, 0, sizeof *info);
        info->cbSize = sizeof *info;
        ok = SUCCEEDED(getVersion(info));
    }
    ::FreeLibrary(library);
    return ok;
}

int GetComCtlVersion()
{
    DLLVERSIONINFO info = {};
    if (!CModuleVersion::DllGetVersion(L"comctl32.dll", &info))
        return 0;
    // Version 5.82 gives 5 x 100 + 82 = 582, and 6.0 gives 600.
    return static_cast<int>(info.dwMajorVersion * 100 + info.dwMinorVersion);
}

const ShellControlsGlobals& ShellControlsObjects()
{
    static const ShellControlsGlobals globals = [] {
        ShellControlsGlobals g;
        // A failed call leaves null here and in malloc below, so users of either pointer must test
        // it.
        if (FAILED(::SHGetDesktopFolder(&g.desktop)))
            g.desktop = nullptr;
        if (FAILED(::SHGetMalloc(&g.malloc)))
            g.malloc = nullptr;
        // Registering the same name gives the same id in every program, which lets data be
        // exchanged with the shell. Registered ids fit in the 16 bits of CLIPFORMAT.
        g.idListFormat = static_cast<CLIPFORMAT>(::RegisterClipboardFormatW(L"Shell IDList Array"));
        g.urlFormat = static_cast<CLIPFORMAT>(::RegisterClipboardFormatW(L"UniformResourceLocator"));
        // The serial classes registered themselves; asking keeps their
        // objects in every program that links the controls.
        (void)RUNTIME_CLASS(CUIObjList);
        (void)RUNTIME_CLASS(CUIODListCtrl);
        (void)RUNTIME_CLASS(CUIStatusBar);
        (void)RUNTIME_CLASS(CStatusBarPane);
        CCoolMenuManager::Instance();
        g.comCtlVersion = GetComCtlVersion();
        // Only the oldest systems send the wheel as a registered message;
        // none that this program runs on.
        g.wheelMessage = 0;
        return g;
    }();
    return globals;
}

CShellPidl& ShellControlsPidl()
{
    // Lives as long as the process, as the objects it holds do: released at
    // exit it would call into the shell after COM has been shut down.
    static CShellPidl* const pidl = new CShellPidl;
    return *pidl;
}

// Calling it again makes nothing new, as both functions return what they made the first time.
const ShellControlsGlobals& ShellControlsStartup()
{
    const ShellControlsGlobals& globals = ShellControlsObjects();
    ShellControlsPidl();
    return globals;
}
