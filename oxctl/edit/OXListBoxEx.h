// COXListBoxEx: an owner-drawn list box whose items can each have a font,
// colours for the normal and the selected state, an image, an indent and a
// tooltip. Items can be moved into a most-recently-used group at the top of
// the list (in use order, with a separator band below its last item), which
// can be saved to and restored from the application profile.
#pragma once

#include "framework/framework.h"

// Item-field mask of SetItemInfo, AddString and InsertString.
#define OXLBI_FONT 0x01
#define OXLBI_TEXTCOLOR 0x02
#define OXLBI_BKCOLOR 0x04
#define OXLBI_TOOLTIP 0x08
#define OXLBI_IMAGE 0x10
#define OXLBI_INDENT 0x20
#define OXLBI_HIGHLIGHTTEXTCOLOR 0x40
#define OXLBI_HIGHLIGHTBKCOLOR 0x80
#define OXLBI_ALL 0xFF

// The tool that covers the whole list.
#define OXLISTBOXEX_LISTTOOL 0xFFF0
// The profile section of a persistent group.
#define OXLISTBOXEX_MRU_SECTION L"OXLISTBOXEX_MRU"

struct _tagOXLISTBOXITEM {
    CFont* pFont = nullptr;  // not owned; NULL: the list box's font
    COLORREF clrText = 0;
    COLORREF clrHighlightText = 0;
    COLORREF clrBackground = 0;
    COLORREF clrHighlightBackground = 0;
    CString sTooltipText;  // empty: no tool
    int nImageIndex = -1;
    int nIndent = 0;
    CRect rectItem;  // relative to the item's top-left
    CRect rectImage;
    CRect rectText;
    int nMRUPos = -1;  // position in the group; -1 outside it
};
typedef _tagOXLISTBOXITEM OXLISTBOXITEM;

class COXListBoxEx : public CListBox {
    DECLARE_DYNAMIC(COXListBoxEx)
public:
    COXListBoxEx();
    ~COXListBoxEx() override;

    virtual CString GetToolTipText() const { return m_sToolTipText; }
    virtual COLORREF GetBkColor() const { return m_clrBackground; }
    virtual BOOL IsHighlightTextOnly() const { return m_bHighlightOnlyText; }
    virtual CToolTipCtrl* GetToolTipCtrl() { return &m_ToolTip; }
    virtual CImageList* GetImageList() { return m_pImageList; }
    virtual BOOL SetItemInfo(int index, UINT mask, CFont* font, COLORREF clrText, COLORREF clrBackground,
                             LPCWSTR tooltipText, int imageIndex, int indent, COLORREF clrHighlightText,
                             COLORREF clrHighlightBackground);
    // The item's new index, or -1.
    virtual int MoveItemToMRU(int index, int position, BOOL allowDrop);
    virtual int RemoveItemFromMRU(int index);
    virtual void CalcItemRects(int index, CRect& item, CRect& visible, CRect& image, CRect& text);
    virtual void GetItemImageSize(int index, int& width, int& height);
    virtual void GetItemTextSize(int index, int& width, int& height);
    // Adds an item that takes its fields from a record.
    virtual int AddItem(LPCWSTR text, UINT mask, const OXLISTBOXITEM* record);
    virtual BOOL SaveMRU(LPCWSTR section);
    virtual BOOL LoadMRU(LPCWSTR section);
    virtual BOOL InitListBox();
    virtual void DrawSeparator(CDC* dc, const CRect& band, const OXLISTBOXITEM* record);
    virtual void DrawItemImage(CDC* dc, const CRect& rect, UINT flags, const OXLISTBOXITEM* record);
    virtual void DrawItemText(CDC* dc, const CString& text, const CRect& rect, COLORREF colour, CFont* font);

    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override;
    int CompareItem(LPCOMPAREITEMSTRUCT cis) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    int AddString(LPCWSTR text, UINT mask = 0, CFont* font = nullptr,
                  COLORREF clrText = ::GetSysColor(COLOR_WINDOWTEXT),
                  COLORREF clrBackground = ::GetSysColor(COLOR_WINDOW), LPCWSTR tooltipText = L"", int imageIndex = -1,
                  int indent = 0, COLORREF clrHighlightText = ::GetSysColor(COLOR_HIGHLIGHTTEXT),
                  COLORREF clrHighlightBackground = ::GetSysColor(COLOR_HIGHLIGHT));
    int AddString(LPCWSTR text, UINT mask, const OXLISTBOXITEM* record);
    int InsertString(int index, LPCWSTR text, UINT mask = 0, CFont* font = nullptr,
                     COLORREF clrText = ::GetSysColor(COLOR_WINDOWTEXT),
                     COLORREF clrBackground = ::GetSysColor(COLOR_WINDOW), LPCWSTR tooltipText = L"",
                     int imageIndex = -1, int indent = 0,
                     COLORREF clrHighlightText = ::GetSysColor(COLOR_HIGHLIGHTTEXT),
                     COLORREF clrHighlightBackground = ::GetSysColor(COLOR_HIGHLIGHT));
    int InsertString(int index, LPCWSTR text, UINT mask, const OXLISTBOXITEM* record);
    int DeleteString(UINT index);
    void ResetContent();

    void SetMaxMRU(int maximum);
    int GetMaxMRU() const { return m_nMaxMRU; }
    // Index of the group's last item (-1: empty group).
    int GetLastItemInMRU() const { return m_nLastInMRU; }
    int GetMRUCount() const { return m_nLastInMRU + 1; }
    void RecalcItemHeights(int index = -1);
    void UpdateItemToolTips();
    OXLISTBOXITEM* GetItemRecord(int index) const;
    CFont* GetItemFont(int index) const;

    void SetImageList(CImageList* list) { m_pImageList = list; }
    void SetBkColor(COLORREF colour) { m_clrBackground = colour; }
    void SetHighlightTextOnly(BOOL on) { m_bHighlightOnlyText = on; }
    void SetToolTipText(LPCWSTR text) { m_sToolTipText = text; }
    void SetMRUPersistent(BOOL persistent) { m_bSaveLoadMRU = persistent; }
    BOOL IsMRUPersistent() const { return m_bSaveLoadMRU; }

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    void PreSubclassWindow() override;

    // Record bookkeeping when the window deletes items (however the delete
    // reached it: our own calls, a direct message, or the combo box that
    // holds the list).
    void OnItemDeleted(int index);
    void FreeAllRecords();
    // Moves the records at `from` and above by `delta` indexes.
    void ShiftRecords(int from, int delta);
    CString ItemText(int index) const;

    afx_msg int OnCreate(LPCREATESTRUCTW cs);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnDestroy();
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg HBRUSH CtlColor(CDC* dc, UINT ctlColor);
    afx_msg LRESULT OnDeleteStringMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnResetContentMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CMap<int, int, OXLISTBOXITEM*, OXLISTBOXITEM*> m_mapItems{10};
    CToolTipCtrl m_ToolTip;
    CImageList* m_pImageList = nullptr;
    int m_nMaxMRU = 0;
    int m_nLastInMRU = -1;
    int m_nWidestItem = -1;
    int m_nTopIndex = -1;
    COLORREF m_clrBackground;
    BOOL m_bHighlightOnlyText = FALSE;
    CString m_sToolTipText;
    BOOL m_bSaveLoadMRU = FALSE;
};
