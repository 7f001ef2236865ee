// One dialog holding every widget, run modally and photographed for review
// (the PNG goes to the screenshot folder).
#include <gtest/gtest.h>

#include "framework/dlg.h"
#include "tests/support/screenshot.h"
#include "widgets/HyperLink.h"
#include "widgets/Label.h"
#include "widgets/XTipComboBox.h"
#include "widgets/tests/ButtonProbe.h"
#include "widgets/tests/Fixtures.h"
#include "widgets/tooltip/PPDrawManager.h"

namespace {

using DM = CPPDrawManager;

// A panel that shows what the drawing manager draws.
class DrawingPanel : public CStatic {
protected:
    // The cell size is worked out from the client width and the later rows from the cell size. The
    // order of calls matters at the end: the last blend reads the first cell back from this same
    // DC, so the cells must already be painted.
    void OnPaint()
    {
        CPaintDC paint(this);
        const HDC dc = paint.m_hDC;
        RECT client;
        GetClientRect(&client);
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
        // Every background effect, one cell each.
        const COLORREF begin = RGB(30, 90, 200), mid = RGB(250, 250, 250), end = RGB(200, 60, 40);
        // Eight cells to a row with a margin of 2 on each side. A client width of 324 gives cells
        // of 40: the columns start at 2, 42 and so on up to 282, and the last one ends at 320.
        const int cell = (client.right - 4) / 8;
        // A fixed seed, so that an effect drawing on std::rand gives the same picture in each run.
        std::srand(1);
        for (int effect = 1; effect <= 15; ++effect) {
            const int i = effect - 1;
            // The effect number is one more than the cell index. With cells of 40, effect 9 has
            // index 8 and so opens the second row, at column 0 from y = 44 to 84.
            RECT r = {2 + (i % 8) * cell, 2 + (i / 8) * (cell + 2), 2 + (i % 8) * cell + cell - 2,
                      2 + (i / 8) * (cell + 2) + cell};
            m_manager.PaintBackground(dc, effect, r, begin, mid, end, 10, 0);
        }
        // Below both rows of cells: with cells of 40 this is 2 + 84 + 4 = 90, six pixels under the
        // second row.
        const int y = 2 + 2 * (cell + 2) + 4;
        // Frames in three styles and a double line.
        m_manager.FrameRectangle(dc, 4, y, 44, y + 30, RGB(255, 255, 255), RGB(64, 64, 64), DM::PEN_SOLID, 2);
        m_manager.FrameRectangle(dc, 50, y, 90, y + 30, RGB(0, 0, 160), RGB(0, 0, 160), DM::PEN_DASH, 1);
        m_manager.FrameRectangle(dc, 96, y, 136, y + 30, RGB(0, 120, 0), RGB(0, 120, 0), DM::PEN_DOUBLE, 1);
        m_manager.StrokeLine(dc, 142, y + 4, 182, y + 4, RGB(120, 0, 120), DM::PEN_DOUBLE, 1);
        // A toolbar picture with a soft shadow, the same in gray, an icon
        // with a hard shadow, and a half-transparent copy of a cell.
        HBITMAP strip = static_cast<HBITMAP>(
            LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_TOOLBAR), IMAGE_BITMAP, 0, 0, 0));
        m_manager.DrawImageCell(dc, 190, y, 16, 15, strip, 0, 16, 15, TRUE, RGB(192, 192, 192),
                                DM::IMAGE_FX_SOFT_SHADOW, TRUE, 4, 4, 5, 5, RGB(90, 90, 90));
        // Cell 1 goes into 32 x 30, twice its own 16 x 15, so this call shows stretching as well
        // as the gray effect.
        m_manager.DrawImageCell(dc, 220, y, 32, 30, strip, 1, 16, 15, TRUE, RGB(192, 192, 192), DM::IMAGE_FX_GRAY,
                                FALSE, 0, 0, 0, 0, 0);
        // LoadImageW without LR_SHARED leaves ownership here. Without this call, and DestroyIcon
        // below, each repaint would leak an object.
        DeleteObject(strip);
        HICON icon = static_cast<HICON>(
            LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_ORANGE), IMAGE_ICON, 16, 16, 0));
        m_manager.DrawIconImage(dc, 258, y, 32, 32, icon, DM::IMAGE_FX_SHADOW, TRUE, 3, 3, 0, 0, RGB(128, 128, 128));
        DestroyIcon(icon);
        // The first cell copied at 40 % opacity over the face.
        m_manager.BlendBlit(dc, client.right - cell - 2, y + 36, cell, cell, dc, 2, 2, 40);
    }
    DECLARE_MESSAGE_MAP()

    CPPDrawManager m_manager;
};

BEGIN_MESSAGE_MAP(DrawingPanel, CStatic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

// A panel that draws owner-drawn menu items as a menu would show them.
class MenuPanel : public CStatic {
public:
    MenuPanel()
    {
        m_menu.CreatePopupMenu();
        m_menu.AppendItem(L"&Open\tCtrl+O", MF_STRING, ID_CMD_OPEN, IDB_TOOLBAR);
        m_menu.AppendItem(L"Save &As...", MF_STRING, ID_CMD_SAVEAS, IDB_TOOLBAR);
        m_menu.AppendItem(nullptr, MF_STRING, 0);
        m_menu.AppendItem(L"Checked item", MF_STRING, ID_CMD_ONE);
        m_menu.AppendItem(L"About", MF_STRING, ID_CMD_ABOUT, IDB_TOOLBAR);
        m_menu.AppendItem(L"Disabled item", MF_STRING, ID_CMD_TWO);
    }

protected:
    // Plays the part the system has for an owner-drawn menu: each item is measured first, then
    // drawn at the height it asked for, directly below the one before. No menu is popped up.
    void OnPaint()
    {
        CPaintDC paint(this);
        RECT client;
        GetClientRect(&client);
        HFONT font = reinterpret_cast<HFONT>(GetParent()->SendMessage(WM_GETFONT));
        HGDIOBJ old = SelectObject(paint.m_hDC, font);
        // States go by position, so this table and the loop's count of six must follow the order
        // of the AppendItem calls in the constructor: item 0 is selected, item 3 checked and item
        // 5 grayed.
        static const UINT states[6] = {ODS_SELECTED, 0, 0, ODS_CHECKED, 0, ODS_GRAYED};
        int top = 0;
        for (int i = 0; i < 6; ++i) {
            MEASUREITEMSTRUCT mis = {};
            mis.CtlType = ODT_MENU;
            // The item data is what tells MeasureItem which entry is meant; the same value goes
            // into the draw structure below.
            mis.itemData = reinterpret_cast<ULONG_PTR>(m_menu.GetItemData(i));
            m_menu.MeasureItem(&mis);
            DRAWITEMSTRUCT dis = {};
            dis.CtlType = ODT_MENU;
            dis.itemID = m_menu.GetMenuItemID(i);
            dis.itemState = states[i];
            // For ODT_MENU this field carries the menu handle in place of a window handle.
            dis.hwndItem = reinterpret_cast<HWND>(m_menu.m_hMenu);
            dis.hDC = paint.m_hDC;
            dis.rcItem = RECT{0, top, client.right, top + static_cast<LONG>(mis.itemHeight)};
            dis.itemData = mis.itemData;
            m_menu.DrawItem(&dis);
            top += static_cast<int>(mis.itemHeight);
        }
        // The font belongs to the dialog, so it is taken out of the DC again before the paint
        // ends.
        SelectObject(paint.m_hDC, old);
    }
    DECLARE_MESSAGE_MAP()

    BCMenu m_menu;
};

BEGIN_MESSAGE_MAP(MenuPanel, CStatic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

class LinkProbe : public CHyperLink {
public:
    using CHyperLink::m_visited;
};

// Runs itself from start to end without a user: OnInitDialog sets the widgets up and posts a
// message, OnShown brings up the combo's tip and starts a timer, and OnTimer takes the picture and
// closes the dialog. The two public members keep the results for the test to read after DoModal.
class GalleryDialog : public CDialog {
public:
    GalleryDialog() : CDialog(IDD_GALLERY) {}

    std::wstring m_shot;
    bool m_tipShown = false;

protected:
    void DoDataExchange(CDataExchange* dx) override
    {
        // The order here fixes the indexes used in OnInitDialog: m_buttons[6], for example, is
        // IDC_G_3D. A new id in the middle would shift the setup of those after it.
        const int buttons[] = {IDC_G_BMP_NORMAL, IDC_G_BMP_HOT, IDC_G_BMP_PRESSED, IDC_G_BMP_DISABLED, IDC_G_ICON,
                               IDC_G_ICON_HOT,   IDC_G_3D,      IDC_G_CHECK,       IDC_G_TRANSPARENT};
        for (int i = 0; i < 9; ++i)
            DDX_Control(dx, buttons[i], m_buttons[i]);
        DDX_Control(dx, IDC_G_LINK, m_link);
        DDX_Control(dx, IDC_G_VISITED, m_visited);
        DDX_Control(dx, IDC_G_LABEL, m_label);
        DDX_Control(dx, IDC_G_COMBO, m_combo);
        DDX_Control(dx, IDC_G_DRAWING, m_drawing);
        DDX_Control(dx, IDC_G_MENU, m_menuPanel);
    }

    BOOL OnInitDialog() override
    {
        // Must come first, since the lines below send messages to controls that have to be
        // attached to their members by then.
        CDialog::OnInitDialog();
        SetWindowPos(nullptr, 700, 560, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        for (int i = 0; i < 4; ++i)
            m_buttons[i].SetBitmapResources(IDB_STATE_OVER, kKey, IDB_STATE_NORMAL, kKey, IDB_STATE_PRESSED, kKey);
        // Hover is set by hand and the press by BM_SETSTATE, because one pointer could not show
        // both states in the same picture.
        m_buttons[1].m_mouseOver = TRUE;
        m_buttons[2].SendMessage(BM_SETSTATE, TRUE);
        m_buttons[4].SetIconResources(IDI_ORANGE);
        m_buttons[4].SetTooltipText(L"Choose a folder");
        m_buttons[5].SetIconResources(IDI_AZURE);
        m_buttons[5].m_mouseOver = TRUE;
        m_buttons[6].m_flat = FALSE;
        m_buttons[6].SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        m_buttons[7].SetIconResources(IDI_ORANGE, IDI_AZURE);
        m_buttons[7].m_checkBox = TRUE;
        m_buttons[7].SendMessage(BM_SETCHECK, BST_CHECKED);
        m_buttons[8].SetTransparentBackground(FALSE);
        m_buttons[8].SetIconResources(IDI_AZURE);
        m_link.SetURL(L"http://www.example.com/");
        m_link.SetUnderline(1);
        m_visited.SetUnderline(1);
        // Set directly through LinkProbe, so the visited look appears without the link being
        // followed.
        m_visited.m_visited = TRUE;
        m_combo.AddString(L"MPEG-4 Video (H.264, 640 x 480, 1500 kbps, AAC stereo)");
        m_combo.AddString(L"AVI");
        m_combo.SetCurSel(0);
        m_buttons[6].SetFocus();
        // Posted rather than sent, so OnShown runs from the message loop after this function has
        // returned.
        PostMessage(WM_APP + 1);
        // FALSE keeps the focus set above; TRUE would let the dialog manager move it to its
        // default control.
        return FALSE;
    }

    LRESULT OnShown(WPARAM, LPARAM)
    {
        // The combo's tip over its truncated selection, with the pointer
        // resting on the text as a user's would.
        RECT r;
        m_combo.GetWindowRect(&r);
        SetCursorPos(r.left + 10, r.top + 5);
        // Sent, so the combo has handled the move when the next line asks whether the tip is
        // visible. The real pointer was put at the same offset, 10 right and 5 down from the
        // combo's corner.
        m_combo.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 5));
        m_tipShown = ::IsWindowVisible(m_combo.GetTipWindow()) != FALSE;
        // A timer instead of a sleep keeps the message loop running, so pending paints get done
        // before the picture is taken.
        SetTimer(1, 300);
        return 0;
    }

    void OnTimer(UINT_PTR)
    {
        // Stopped first, so that the timer cannot fire again while the picture is being saved.
        KillTimer(1);
        m_shot = testsupport::SaveWindowPng(m_hWnd, L"widgets_gallery");
        ParkCursor();
        EndDialog(IDOK);
    }
    DECLARE_MESSAGE_MAP()

    ButtonProbe m_buttons[9];
    CHyperLink m_link;
    LinkProbe m_visited;
    CLabel m_label;
    CXTipComboBox m_combo;
    DrawingPanel m_drawing;
    MenuPanel m_menuPanel;
};

BEGIN_MESSAGE_MAP(GalleryDialog, CDialog)
    ON_MESSAGE(WM_APP + 1, &GalleryDialog::OnShown)
    ON_WM_TIMER()
END_MESSAGE_MAP()

}  // namespace

TEST(Gallery, EveryWidgetInOneDialog)
{
    GalleryDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(dialog.m_tipShown);
    // Asserted rather than expected, because the next check needs a path to look up.
    ASSERT_FALSE(dialog.m_shot.empty());
    EXPECT_NE(GetFileAttributesW(dialog.m_shot.c_str()), INVALID_FILE_ATTRIBUTES);
}
