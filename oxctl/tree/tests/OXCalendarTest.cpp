// The date field: notices reach the parent as its own, the text is clamped and
// rewritten when the edit loses the focus, and the drop button shows only
// while the edit has the focus.
#include "oxctl/tree/OXCalendar.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class FieldHost : public CWnd {
public:
    struct Notice {
        UINT id, code;
        HWND from;
    };
    std::vector<Notice> notices;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
            notices.push_back({LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

bool IsEnUs()
{
    return GetUserDefaultLangID() == MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
}

TEST(COXCalendar, ClampsRewritesAndPassesNoticesOn)
{
    if (!IsEnUs())
        GTEST_SKIP() << "needs a US English user locale";
    FieldHost host;
    ASSERT_TRUE(
        host.CreateEx(0, nullptr, L"Date host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 120, nullptr, nullptr));
    CEdit other;
    ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, CRect(10, 50, 100, 70), &host, 9));
    COXCalendar field;
    ASSERT_TRUE(field.CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 32), &host, 7));
    ASSERT_TRUE(field.CreateChildren());
    host.SetForegroundWindow();

    // A range with its ends the wrong way round is refused and the old kept.
    EXPECT_TRUE(field.SetRange(COleDateTime(2026, 1, 1, 0, 0, 0), COleDateTime(2026, 12, 31, 0, 0, 0)));
    EXPECT_FALSE(field.SetRange(COleDateTime(2027, 1, 1, 0, 0, 0), COleDateTime(2026, 1, 1, 0, 0, 0)));
    EXPECT_EQ(field.GetMinimum(), COleDateTime(2026, 1, 1, 0, 0, 0));

    field.GetEdit().SetFocus();
    EXPECT_TRUE(field.IsDropButtonShown());
    host.notices.clear();
    field.GetEdit().SetWindowText(L"3/4/2025");  // before the minimum
    ASSERT_FALSE(host.notices.empty());
    EXPECT_EQ(host.notices.back().id, 7u);  // the field's id and window, not the edit's
    EXPECT_EQ(host.notices.back().from, field.m_hWnd);
    other.SetFocus();
    EXPECT_FALSE(field.IsDropButtonShown());
    CString text;
    field.GetEdit().GetWindowText(text);
    EXPECT_STREQ(static_cast<LPCWSTR>(text), L"Thu 1/1/2026");

    // Text without a date stays as typed; a null date shows "None".
    field.GetEdit().SetFocus();
    field.GetEdit().SetWindowText(L"soon");
    other.SetFocus();
    field.GetEdit().GetWindowText(text);
    EXPECT_STREQ(static_cast<LPCWSTR>(text), L"soon");
    EXPECT_EQ(field.GetDate().GetStatus(), COleDateTime::null);
    field.FormatDate(&text);
    EXPECT_STREQ(static_cast<LPCWSTR>(text), L"None");

    field.DestroyWindow();
    host.DestroyWindow();
}

}  // namespace
