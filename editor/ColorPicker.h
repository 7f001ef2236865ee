// The caption editor's colour button: a swatch that, while pressed, opens a
// small palette and turns the pointer into an eyedropper, so that the colour
// under the pointer anywhere on the screen can be taken. Releasing commits the
// colour; the palette's small button opens the system's colour dialog. Every
// committed colour reaches the parent as a BN_CLICKED of the button.
#pragma once

#include "framework/framework.h"

// Picker to palette (posted): wParam the colour at opening.
const UINT WM_PALETTE_SET_COLOR = WM_USER + 1;
// Palette to picker (posted): the more-colours button was clicked.
const UINT WM_PALETTE_MORE_COLORS = WM_USER + 2;
// Palette to picker (posted): wParam the colour of a finished drag or click.
// Private numbers rather than a posted WM_LBUTTONUP: a real mouse-up
// reaching the button must never read as a colour.
const UINT WM_PALETTE_COMMIT = WM_APP + 0x30;
// Palette to picker (posted): lParam 1 while the pointer is over the strip
// (the arrow shows), else 0 (the eyedropper shows).
const UINT WM_PALETTE_CURSOR = WM_APP + 0x31;

class CColorPicker : public CButton {
public:
    CColorPicker();
    ~CColorPicker() override;

    enum { kPaletteWidth = 191, kPaletteHeight = 150, kMoreColorsId = 100 };

    COLORREF GetColor() const { return m_crColor; }
    // Takes the colour and tells the parent (a posted BN_CLICKED).
    void SetColor(COLORREF colour);
    HWND GetPaletteWindow() const { return m_hPalette; }
    bool IsPaletteOpen() const { return m_bPaletteOpen != FALSE; }

    void DrawItem(LPDRAWITEMSTRUCT dis) override;

    // Where the palette opens for a button at `button` (screen pixels) on a
    // screen of the given size: below the button's left edge, kept on the
    // screen, above the button when it would cross the bottom.
    static POINT PalettePosition(const RECT& button, int screenWidth, int screenHeight);
    // The palette cell at a client point, or -1 on a grid line or outside it.
    static int CellAt(int x, int y);
    // The colour of cell c + 19 r.
    static COLORREF CellColor(int cell);
    // "#RRGGBB" of a COLORREF.
    static CString ColorText(COLORREF colour);

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg LRESULT OnPaletteCommit(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPaletteCursor(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMoreColors(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void PaintSwatch(CDC* dc);
    void ClosePalette();

    COLORREF m_crColor;
    HCURSOR m_hEyedropper = nullptr;
    HWND m_hPalette = nullptr;
    BOOL m_bPaletteOpen = FALSE;
};
