// COXHistoryCombo: a combo box that keeps the most recent texts entered in
// it, newest first, up to a maximum, and can keep them in the registry
// (HKCU\Software\<key>\<profile>\HistoryCombo, one "|"-joined value per
// combo). A small toolbar of its own stands beside it with buttons to add
// the current text, delete the selected entry and browse for a file.
#pragma once

#include "framework/framework.h"
#include "oxctl/toolbar/base/MFCToolBar.h"

class COXHistoryCombo : public CComboBox {
    DECLARE_DYNAMIC(COXHistoryCombo)
public:
    // Where the toolbar stands beside the combo.
    enum EToolbarPosition {
        TBPNone = 1,
        TBPHorizontalTopLeft = 2,
        TBPHorizontalTopCenter = 3,
        TBPHorizontalTopRight = 4,
        TBPHorizontalBottomLeft = 5,
        TBPHorizontalBottomCenter = 6,
        TBPHorizontalBottomRight = 7,
        TBPVerticalLeftTop = 8,
        TBPVerticalLeftCenter = 9,
        TBPVerticalLeftBottom = 10,
        TBPVerticalRightTop = 11,
        TBPVerticalRightCenter = 12,
        TBPVerticalRightBottom = 13,
    };
    enum { BUTTON_COUNT = 10 };

    COXHistoryCombo(int toolbarPosition = TBPVerticalRightCenter, BOOL flush = FALSE, int toolbarResource = 28022);
    ~COXHistoryCombo() override;

    virtual void InitCombo(CWnd* parent = nullptr);
    // An empty text means the window text. TRUE for a new text, FALSE when
    // it was there already (it moves to the top) or there is no text.
    virtual BOOL AddToHistory(LPCWSTR text = L"");
    // -1 means the selection.
    virtual BOOL DeleteHistoryItem(int index = -1);
    virtual BOOL Browse();
    virtual BOOL CanAdd();
    virtual BOOL CanDelete();
    virtual BOOL CanBrowse();

    // The toolbar routes its command updates to the combo.
    BOOL IsFrameWnd() const override { return TRUE; }

    void SetToolbarResource(int id) { m_nToolbarResource = id; }
    void SetButtonVisible(int index, BOOL visible);
    BOOL IsButtonVisible(int index) const;
    void SetMaxHistoryCount(int maximum) { m_nMaxHistoryCount = maximum; }
    int GetMaxHistoryCount() const { return m_nMaxHistoryCount; }
    CMFCToolBar* GetToolbar() { return m_pToolbar; }

    CString GetHistoryText() const;
    void SetHistoryText(LPCWSTR text);
    BOOL SaveHistory(LPCWSTR valueName, LPCWSTR registryKey = nullptr, LPCWSTR profileName = nullptr,
                     HKEY root = HKEY_CURRENT_USER, BOOL addCurrent = TRUE);
    BOOL LoadHistory(LPCWSTR valueName, LPCWSTR registryKey = nullptr, LPCWSTR profileName = nullptr,
                     HKEY root = HKEY_CURRENT_USER, BOOL selectFirst = TRUE);
    BOOL SetAutoPersistent(LPCWSTR valueName, LPCWSTR registryKey = nullptr, LPCWSTR profileName = nullptr);
    BOOL IsPersistent() const { return m_bPersistent; }
    void RefreshToolbar();
    void PositionToolbar(int toolbarPosition, BOOL flush);

    // The toolbar's top-left corner in the parent's client coordinates for a
    // combo at `combo` and a bar of `size` with borders (left, top, right,
    // bottom); a border on the side facing the combo counts 0 when flush.
    static CPoint CalcToolbarPosition(int toolbarPosition, const CRect& combo, CSize size, const CRect& borders,
                                      BOOL flush);
    static BOOL WriteHistoryValue(HKEY root, LPCWSTR registryKey, LPCWSTR profileName, LPCWSTR valueName, LPCWSTR text);
    static BOOL ReadHistoryValue(HKEY root, LPCWSTR registryKey, LPCWSTR profileName, LPCWSTR valueName, CString& text);

    // Browse settings for the file dialog.
    BOOL m_bBrowseOpen = TRUE;
    CString m_sBrowseDefaultExtension;
    CString m_sBrowseFileName = L"*.*";
    DWORD m_dwBrowseFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    CString m_sBrowseFilter = L"All Files (*.*)|*.*||";
    CWnd* m_pBrowseParent = nullptr;
    CString m_sBrowseInitialDirectory;

protected:
    void PreSubclassWindow() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, FwHandlerInfo* handlerInfo) override;
    void RebuildToolbar();
    // Fills in the application's key and profile name; FALSE without a key.
    BOOL ResolveNames(LPCWSTR valueName, CString& registryKey, CString& profileName) const;
    void NotifyParent(UINT code);
    static BOOL IsOwnCommand(UINT id) { return id >= 26391 && id <= 26395; }

    afx_msg int OnCreate(LPCREATESTRUCTW cs);
    afx_msg void OnDestroy();
    afx_msg void OnWindowPosChanged(WINDOWPOS* pos);
    afx_msg void OnEnable(BOOL enable);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnToolTipText(UINT id, NMHDR* nmhdr, LRESULT* result);
    afx_msg void OnAdd();
    afx_msg void OnDelete();
    afx_msg void OnBrowse();
    afx_msg void OnReserved();
    afx_msg void OnUpdateAdd(CCmdUI* ui);
    afx_msg void OnUpdateDelete(CCmdUI* ui);
    afx_msg void OnUpdateBrowse(CCmdUI* ui);
    afx_msg void OnUpdateReserved(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()

    int m_nToolbarPosition;
    BOOL m_bFlush;
    int m_nMaxHistoryCount = 6;
    CMFCToolBar* m_pToolbar;
    BOOL m_abButtonVisible[BUTTON_COUNT];
    int m_nToolbarResource;
    BOOL m_bPersistent = FALSE;
    CString m_sRegistryKey;
    CString m_sProfileName;
    CString m_sValueName;
};
