// CButtonST with its state opened up for the tests, and helpers that make
// buttons on a host window.
#pragma once

#include "widgets/ButtonST.h"
#include "widgets/tests/Host.h"

// The using-declarations make inherited members public, so a test can set a state such as
// m_mouseOver directly, without the messages that normally lead to it.
class ButtonProbe : public CButtonST {
public:
    using CButtonST::LayoutImage;
    using CButtonST::m_align;
    using CButtonST::m_bitmaps;
    using CButtonST::m_checkBox;
    using CButtonST::m_checked;
    using CButtonST::m_cursor;
    using CButtonST::m_defaultButton;
    using CButtonST::m_drawBorder;
    using CButtonST::m_drawFlatFocus;
    using CButtonST::m_flat;
    using CButtonST::m_icons;
    using CButtonST::m_menu;
    using CButtonST::m_menuShown;
    using CButtonST::m_menuTarget;
    using CButtonST::m_mouseOver;
    using CButtonST::m_pressed;
    using CButtonST::m_pressedOffset;
    using CButtonST::m_tooltip;
    using CButtonST::m_transparent;
    using CButtonST::m_url;

    // BS_OWNERDRAW makes Windows ask the parent to draw the button, so the host must already have
    // its window. The rectangle is in the host's client coordinates.
    bool Make(Host& host, UINT id, const RECT& rect, LPCWSTR caption = L"", DWORD extraStyle = 0)
    {
        return Create(caption, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW | extraStyle, rect, &host, id) != FALSE;
    }

    // Runs DrawItem into `canvas` as the button's parent would ask for it.
    void Paint(Canvas& canvas, UINT state, int width, int height)
    {
        DRAWITEMSTRUCT dis = {};
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = state;
        dis.hwndItem = m_hWnd;
        dis.hDC = canvas.dc();
        dis.rcItem = RECT{0, 0, width, height};
        // The font is chosen here because no parent prepares the DC. Tests that measure captions
        // must use the same font, or their expected rectangles will not fit.
        HGDIOBJ old = ::SelectObject(canvas.dc(), ::GetStockObject(DEFAULT_GUI_FONT));
        DrawItem(&dis);
        ::SelectObject(canvas.dc(), old);
    }
};
