// COXPropertiesWnd: a child frame listing named properties with their values
// in a two-column tree ("Property", "Value"), grouped under category rows or
// listed alphabetically. Above the tree sit a drop-down combo box for the
// owner's use and a toolbar with the two views; below it a pane shows the
// selected property's name and description. A property may have an editor
// window of the caller's, laid over its value cell while it is selected.
#pragma once

#include "framework/framework.h"
#include "oxctl/skin/OXFrameSkin.h"
#include "oxctl/toolbar/OXCoolToolBar.h"
#include "oxctl/tree/OXTreeCtrl.h"
#include "oxctl/tree/OXTreeResource.h"

#define WM_PROPERTY_SELECTED (WM_USER + 94)

class COXPropertiesWnd;

// The tree of a properties window: it ends the window's edit when it
// scrolls, on a click beside the rows and when the editor loses the focus,
// and keeps Enter and Escape from the dialog around it.
class COXPropertyTree : public COXTreeCtrl {
    DECLARE_DYNAMIC(COXPropertyTree)
public:
    explicit COXPropertyTree(COXPropertiesWnd* owner) : m_pPropertiesWnd(owner) {}
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    COXPropertiesWnd* m_pPropertiesWnd;
};

class COXPropertyDescriptionPane : public CWnd {
public:
    COXPropertyDescriptionPane();
    BOOL Create(CWnd* parent, UINT id);
    // Null counts as empty.
    void SetTexts(LPCWSTR title, LPCWSTR description);
    const CString& GetTitle() const { return m_title; }
    const CString& GetDescription() const { return m_description; }
    CFont& GetTitleFont() { return m_titleFont; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint();

    CFont m_titleFont;
    CFont m_textFont;
    CString m_description;
    CString m_title;
};

class COXPropertiesWnd : public CFrameWnd {
    DECLARE_DYNAMIC(COXPropertiesWnd)
public:
    enum {
        IDC_PROPERTY_COMBO = 1000,
        IDC_PROPERTY_TREE = 1001,
        IDC_PROPERTY_PANE = 1002,
        IDC_PROPERTY_EDITOR = 1003,
    };
    enum { TOOLBAR_HEIGHT = 25, PANE_HEIGHT = 50 };

    COXPropertiesWnd();
    ~COXPropertiesWnd() override;

    // A visible or hidden child frame with the window's children.
    BOOL Create(CWnd* parent, const RECT& rect, UINT id = AFX_IDW_PANE_FIRST, DWORD style = WS_CHILD | WS_VISIBLE);

    CComboBoxEx* GetComboBox() { return &m_combo; }
    COXPropertyTree* GetTree() { return &m_tree; }
    COXCoolToolBar* GetToolBar() { return &m_toolbar; }
    COXPropertyDescriptionPane* GetDescriptionPane() { return &m_pane; }
    void ShowComboBox(BOOL show) { ShowChild(m_combo, show); }
    void ShowToolBar(BOOL show) { ShowChild(m_toolbar, show); }
    void ShowDescriptionPane(BOOL show) { ShowChild(m_pane, show); }
    void SetSortProperties(BOOL sort) { m_bSortProperties = sort; }
    BOOL IsCategorized() const { return m_bCategorized; }

    // A row under the category (made on first use), or above the categories
    // without one; the editor stays the caller's. Null when it can't be added.
    HTREEITEM AddPropertyRow(LPCWSTR name, LPCWSTR value, LPCWSTR description = nullptr, LPCWSTR category = nullptr,
                             CWnd* editor = nullptr);
    HTREEITEM FindCategory(LPCWSTR name);
    BOOL SetPropertyValue(HTREEITEM row, LPCWSTR text);
    CString GetPropertyValue(HTREEITEM row);
    HTREEITEM GetSelectedProperty();
    CWnd* GetCurrentEditor() const { return m_pCurrentEditor; }
    HTREEITEM GetCurrentProperty() const { return m_hCurrentProperty; }

    void ShowCategorized();
    void ShowAlphabetic();
    void BeginEdit(HTREEITEM row);
    void EndEdit(BOOL commit);
    // The selected property's value cell in tree client coordinates; empty
    // when there is none.
    CRect GetValueCellRect(HTREEITEM row);
    COXFrameSkin* GetFrameSkin();

    // The children's places in a client rectangle: the combo's own height
    // when shown (0 hidden), the toolbar's 25 pixels when shown, the pane's
    // 50 at the bottom when shown, and the tree in between, 1 pixel in.
    static void ComputeLayout(const CRect& client, int comboHeight, BOOL toolbarShown, BOOL paneShown, CRect& toolbar,
                              CRect& pane, CRect& tree);

    // Asked before an edited value is stored; TRUE stores it.
    virtual BOOL OnPropertyChanged(HTREEITEM row, LPCWSTR oldValue, LPCWSTR newValue);
    virtual BOOL OnPropertyAccepted(HTREEITEM row);

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    void PostNcDestroy() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, FwHandlerInfo* handlerInfo) override;
    int OnCreate();
    void Layout();
    void OnPaint();
    void MoveEditor();
    HTREEITEM AddCategoryRow(LPCWSTR name);
    void ShowChild(CWnd& child, BOOL show);
    BOOL IsPropertyRow(HTREEITEM row) const;

    CStringList m_categories;
    CWnd* m_pCurrentEditor = nullptr;
    HTREEITEM m_hCurrentProperty = nullptr;
    CMap<HTREEITEM, HTREEITEM, CString, LPCWSTR> m_rowCategories;
    CMap<HTREEITEM, HTREEITEM, CString, LPCWSTR> m_descriptions;
    CMap<HTREEITEM, HTREEITEM, CWnd*, CWnd*> m_editors;
    BOOL m_bCategorized = TRUE;
    BOOL m_bSortProperties = TRUE;
    COXCoolToolBar m_toolbar;
    COXPropertyDescriptionPane m_pane;
    CComboBoxEx m_combo;
    COXPropertyTree m_tree;
    COXFrameSkin* m_pFrameSkin = nullptr;
    BOOL m_bEnding = FALSE;
};
