// Window hooks: chained on one window, newest first, the window's procedure
// last; one removed from the middle leaves the others working; the procedure
// comes back with the last hook; all go when the window is destroyed.
#include "oxctl/tree/OXHookWnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

std::string g_trace;

class TracingHook : public COXHookWnd {
public:
    explicit TracingHook(char name) : m_name(name) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_APP)
            g_trace += m_name;
        return COXHookWnd::WindowProc(message, wParam, lParam);
    }
    char m_name;
};

LRESULT CALLBACK Own(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP) {
        g_trace += 'w';
        return 42;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A hidden window whose own procedure answers WM_APP with 42.
HWND MakeWindow()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = Own;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OXHookWndTest";
    RegisterClassW(&wc);
    return CreateWindowExW(0, L"OXHookWndTest", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// The hooks a message to the window passed through, in order, and 'w' for
// the window's own procedure.
std::string Trace(HWND window)
{
    g_trace.clear();
    EXPECT_EQ(SendMessageW(window, WM_APP, 0, 0), 42);
    return g_trace;
}

TEST(COXHookWnd, ChainsNewestFirstAndRestoresTheProcedure)
{
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    const LONG_PTR own = GetWindowLongPtrW(window, GWLP_WNDPROC);

    TracingHook a('a'), b('b'), c('c');
    a.HookWindow(window);
    b.HookWindow(window);
    c.HookWindow(window);
    const struct {
        const char* what;
        std::function<void()> step;
        const char* trace;
    } steps[] = {
        {"three hooks", [] {}, "cbaw"},
        {"middle one gone", [&] { b.Unhook(); }, "caw"},
        {"newest gone", [&] { c.Unhook(); }, "aw"},
        {"hooked again", [&] { b.HookWindow(window); }, "baw"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.step();
        EXPECT_EQ(Trace(window), s.trace);
    }
    a.Unhook();
    b.Unhook();
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), own);

    // Destroying the window unhooks everything.
    a.HookWindow(window);
    c.HookWindow(window);
    DestroyWindow(window);
    EXPECT_FALSE(a.IsHooked());
    EXPECT_FALSE(c.IsHooked());
    EXPECT_EQ(COXHookWndMap::GetHookMap()->Lookup(window), nullptr);
}

TEST(COXHookWnd, HookingAgainMovesTheHookInsteadOfLinkingItToItself)
{
    HWND first = MakeWindow();
    HWND second = MakeWindow();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const LONG_PTR own = GetWindowLongPtrW(first, GWLP_WNDPROC);
    COXHookWndMap* map = COXHookWndMap::GetHookMap();

    TracingHook a('a'), b('b');
    a.HookWindow(first);
    b.HookWindow(first);
    const struct {
        const char* what;
        std::function<void()> step;
        const char* onFirst;
        const char* onSecond;
    } steps[] = {
        {"the newest hooked again", [&] { b.HookWindow(first); }, "baw", "w"},
        {"the oldest hooked again", [&] { a.HookWindow(first); }, "abw", "w"},
        {"one moved to another window", [&] { b.HookWindow(second); }, "aw", "bw"},
        {"the same window twice running", [&] { a.HookWindow(first), a.HookWindow(first); }, "aw", "bw"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.step();
        EXPECT_EQ(Trace(first), s.onFirst);
        EXPECT_EQ(Trace(second), s.onSecond);
    }
    EXPECT_EQ(map->Lookup(first), &a);
    // Its procedure comes back with its last hook, although a was hooked
    // three times over.
    a.Unhook();
    EXPECT_EQ(GetWindowLongPtrW(first, GWLP_WNDPROC), own);
    EXPECT_EQ(map->Lookup(first), nullptr);
    b.Unhook();
    EXPECT_EQ(map->Lookup(second), nullptr);
    DestroyWindow(first);
    DestroyWindow(second);
}

}  // namespace
