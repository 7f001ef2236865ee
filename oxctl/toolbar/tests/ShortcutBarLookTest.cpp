// The shortcut bar in the three looks of a skinned application: its layout
// per look, its headers and title band as our painters draw them, a white
// insertion mark on a black list; a screenshot per look for review.
#include "oxctl/skin/OXSkin.h"
#include "oxctl/skin/tests/SkinTestDC.h"
#include "oxctl/toolbar/tests/ShortcutBarTestFixture.h"

#include <gtest/gtest.h>

using namespace shortcuttest;
using skintest::Canvas;

namespace {

// The window's pixels in `rect` (client coordinates of `wnd`).
void Capture(CWnd& wnd, const CRect& rect, Canvas& into)
{
    CPoint origin = rect.TopLeft();
    wnd.ClientToScreen(&origin);
    HDC screen = ::GetDC(nullptr);
    ::BitBlt(into.dc.GetSafeHdc(), 0, 0, rect.Width(), rect.Height(), screen, origin.x, origin.y, SRCCOPY);
    ::ReleaseDC(nullptr, screen);
}

// Pixels of `a` and `b` that differ within `area`.
int Differences(const Canvas& a, const Canvas& b, const CRect& area)
{
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            n += a.At(x, y) != b.At(x, y) ? 1 : 0;
    return n;
}

void Repaint(Fixture& f)
{
    f.bar.RecalcLayout();
    f.bar.ShowGroupWindow(f.bar.GetExpandedGroup(), TRUE);
    ::RedrawWindow(f.owner.GetSafeHwnd(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    testsupport::PumpPending();
    ::GdiFlush();
}

}  // namespace

TEST(ShortcutBarLook, ThreeLooksOnThePixelsOurPaintersCompute)
{
    CWinApp* previous = CWinApp::FwSetApp(nullptr);
    COXSkinnedApp* app = new COXSkinnedApp;
    ::SetCursorPos(2, 2);  // no hot header or item but the test's own
    {
        Fixture f(SCBS_BOLD_EXPANDED, 300, 5, L"Shortcut bar looks");
        app->m_pMainWnd = &f.owner;
        struct Look {
            LPCWSTR name;
            LPCWSTR file;
            int type;
        } looks[] = {{L"Classic", L"shortcutbar_classic", 0},
                     {L"Office XP", L"shortcutbar_xp", 1},
                     {L"Office 2003", L"shortcutbar_2003", 2}};
        for (const Look& look : looks) {
            SCOPED_TRACE(std::wstring(look.name));
            ASSERT_TRUE(app->SetCurrentSkin(look.name));
            COXShortcutBarSkin* skin = f.bar.GetSkin();
            ASSERT_NE(nullptr, skin);
            ASSERT_EQ(look.type, skin->GetSkinType());
            f.bar.SetGroupDescriptor(f.groups[0], nullptr);
            Repaint(f);
            CRect client;
            f.bar.GetClientRect(client);

            if (look.type == 2) {
                // The title band above the expanded group's window, every
                // header at the bottom.
                EXPECT_EQ(30, f.bar.GetChildRect().top);
                EXPECT_EQ(client.bottom, f.Header(2).bottom);
                EXPECT_EQ(client.bottom - 3 * 32, f.Header(0).top);
                Canvas band(client.Width(), 25);
                skin->DrawTitleBand(&f.bar, &band.dc);
                Canvas shown(client.Width(), 25);
                Capture(f.bar, CRect(0, 0, client.Width(), 25), shown);
                EXPECT_EQ(0, Differences(band, shown, CRect(0, 0, client.Width(), 25))) << "the title band";
            } else {
                EXPECT_EQ(CRect(5, 23, 155, client.bottom - 36 - 5), f.bar.GetChildRect());
                EXPECT_EQ(0, f.Header(0).top);
                EXPECT_EQ(client.bottom, f.Header(2).bottom);
            }

            // Each header as the skin's painter draws it.
            for (int g = 0; g < 3; ++g) {
                const CRect header = f.Header(g);
                Canvas painted(header.Width(), header.Height());
                DRAWITEMSTRUCT dis{};
                dis.itemID = static_cast<UINT>(reinterpret_cast<UINT_PTR>(f.groups[g]));
                dis.itemData = reinterpret_cast<ULONG_PTR>(f.groups[g]);
                dis.itemAction = ODA_DRAWENTIRE;
                dis.hwndItem = f.bar.GetSafeHwnd();
                dis.hDC = painted.dc.GetSafeHdc();
                dis.rcItem = CRect(0, 0, header.Width(), header.Height());
                skin->DrawGroupHeader(&dis, &f.bar);
                Canvas shown(header.Width(), header.Height());
                Capture(f.bar, header, shown);
                EXPECT_EQ(0, Differences(painted, shown, CRect(0, 0, header.Width(), header.Height()))) << g;
                if (look.type == 2)
                    EXPECT_EQ(RGB(0, 45, 150), shown.At(header.Width() / 2, header.Height() - 1)) << g;
                else
                    EXPECT_EQ(::ShiftColor(::GetSysColor(COLOR_BTNFACE), 64), shown.At(0, 0)) << g;
            }
            EXPECT_FALSE(testsupport::SaveWindowPng(f.owner.GetSafeHwnd(), look.file).empty());

            // A black list draws its insertion mark white.
            TestList& list = f.List(0);
            f.bar.SetGroupListBkColor(f.groups[0], RGB(0, 0, 0));
            list.SetInsertMark(0);
            list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            testsupport::PumpPending();  // the window's pixels reach the screen
            ::GdiFlush();
            CRect listClient;
            list.GetClientRect(listClient);
            Canvas shown(listClient.Width(), 12);
            Capture(list, CRect(0, 0, listClient.Width(), 12), shown);
            EXPECT_EQ(RGB(255, 255, 255), shown.At(listClient.Width() / 2, 0)) << "the mark's line";
            EXPECT_EQ(RGB(255, 255, 255), shown.At(0, 9)) << "its left arrow";
            EXPECT_EQ(RGB(0, 0, 0), shown.At(20, 5)) << "the black list around it";
            list.SetInsertMark(-1);
        }
        app->m_pMainWnd = nullptr;
    }
    delete app;
    CWinApp::FwSetApp(previous);
}
