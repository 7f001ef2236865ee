// A tab strip made of one bitmap button: one picture of the whole strip per
// selected tab (bitmap first id + tab index), the width divided into equal
// parts to find the tab under a click, and one page window per tab, shown
// while its tab is selected. The pictures hold no words: the tabs' names are
// written over them, so that they follow the language.
#pragma once

#include "framework/framework.h"
#include "widgets/ButtonST.h"

#include <vector>

class CBitmapTab : public CButtonST {
public:
    CBitmapTab() = default;
    ~CBitmapTab() override = default;

    // The three state bitmaps (mouse-over, normal, pressed) of tab 0 and the
    // number of tabs the width is divided into.
    void SetTabBitmaps(UINT firstId, COLORREF transparent, UINT overId, COLORREF overTransparent, UINT pressedId,
                       COLORREF pressedTransparent, int tabCount);
    void AddPage(CWnd* page);
    // The names written on the tabs, in tab order.
    void SetTabNames(const std::vector<CString>& names);
    // Hides every page and moves it to the rectangle.
    void SetPagesRect(const RECT& rect);
    void SetCurSel(int index);
    int GetCurSel() const { return m_nCurSel; }
    int GetTabCount() const { return m_nTabCount; }
    // The tab under client x of a strip `width` pixels wide: -1 outside, and
    // the tab count itself in the pixels left over after the last whole tab.
    static int TabAtX(int x, int width, int tabCount);
    // Pixels between a tab's side and its name.
    static const int kNameMargin = 6;

protected:
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg BOOL OnTabClicked();
    DECLARE_MESSAGE_MAP()

private:
    void ShowPage(int index, int show);

    CTypedPtrArray<CPtrArray, CWnd*> m_pages;
    UINT m_nFirstBitmap = 0;
    int m_nCurSel = -1;
    int m_nTabCount = 0;
    int m_nPageCount = 0;
    std::vector<CString> m_names;
    CFont m_nameFont;
    CFont m_plainNameFont;
};
