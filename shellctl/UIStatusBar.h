// A status bar whose panes show a row of small icons before their text; the
// version of a system library; and the objects the shell controls make when
// the program starts.
#pragma once

#include "framework/bars.h"
#include "framework/ctrl.h"

#include <shlobj.h>
#include <shlwapi.h>

class CStatusBarPane : public CObject {
    DECLARE_SERIAL(CStatusBarPane)
public:
    CStatusBarPane() = default;
    explicit CStatusBarPane(UINT id, int value1 = 0, int value2 = 0) : m_id(id), m_value1(value1), m_value2(value2) {}
    void Serialize(CArchive& ar) override;

    UINT m_id = 0;
    int m_value1 = 0;
    int m_value2 = 0;
    CList<int, int> m_images{10};
};

class CUIStatusBar : public CStatusBar {
    DECLARE_SERIAL(CUIStatusBar)
public:
    CUIStatusBar();
    ~CUIStatusBar() override;

    // Id 0 stands for the id of the first pane.
    CStatusBarPane* FindPane(UINT id);
    // A pane record of its own for a pane id (the bar owns it).
    CStatusBarPane* AddPane(UINT id);
    // Icons of the bar's list, shown by the panes that name their indexes.
    int AddIcon(HICON icon);
    CImageList* GetIconList() const { return m_icons; }

    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    void Serialize(CArchive& ar) override;

protected:
    afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
    DECLARE_MESSAGE_MAP()

    CList<CStatusBarPane*, CStatusBarPane*> m_panes{10};
    CMap<UINT, UINT, void*, void*> m_paneData{10};
    CImageList* m_icons;
};

// A system library's version through its DllGetVersion.
class CModuleVersion : public VS_FIXEDFILEINFO {
public:
    CModuleVersion();
    ~CModuleVersion();
    CModuleVersion(const CModuleVersion&) = delete;
    CModuleVersion& operator=(const CModuleVersion&) = delete;

    // FALSE, leaving the record as it was, when the library cannot be loaded
    // or has no such export.
    static BOOL DllGetVersion(LPCWSTR module, DLLVERSIONINFO* info);

private:
    BYTE* m_versionData = nullptr;
};

// Major x 100 + minor of "comctl32.dll"; 0 when it cannot say.
int GetComCtlVersion();

// What the shell controls set up once per process.
struct ShellControlsGlobals {
    LPSHELLFOLDER desktop = nullptr;
    IMalloc* malloc = nullptr;
    CLIPFORMAT idListFormat = 0;
    CLIPFORMAT urlFormat = 0;
    int comCtlVersion = 0;
    UINT wheelMessage = 0;  // only on systems that need the old wheel message
};
// The desktop folder and the allocator (which the item-ID tools take), the
// two formats, the version, the run-time classes and the menu manager, made
// once, on first use.
const ShellControlsGlobals& ShellControlsObjects();
class CShellPidl;
// The item-ID tools of the whole process, over those objects.
CShellPidl& ShellControlsPidl();
// The start-up work: the objects above and the process's item-ID tools. The
// program calls it at start-up; a program that does not gets the objects on
// first use.
const ShellControlsGlobals& ShellControlsStartup();
