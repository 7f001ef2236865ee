// Shared pieces of the window tests: an event log that probes write into,
// window helpers and a scoped application object.
#pragma once

#include "framework/framework.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace wndtest {

// What the probes saw, in order; usable from every thread.
class EventLog {
public:
    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_events.push_back(event);
    }
    std::vector<std::string> Events() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_events;
    }
    int Count(const std::string& event) const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return static_cast<int>(std::count(m_events.begin(), m_events.end(), event));
    }
    // Position of the first `event`, -1 when absent.
    int IndexOf(const std::string& event) const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        auto it = std::find(m_events.begin(), m_events.end(), event);
        return it == m_events.end() ? -1 : static_cast<int>(it - m_events.begin());
    }
    void Clear()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_events.clear();
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_events;
};

// A visible top-level framework window of the default class.
inline BOOL CreateTopLevel(CWnd& wnd, const wchar_t* title, int width = 320, int height = 240)
{
    return wnd.CreateEx(0, nullptr, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, width, height, nullptr, nullptr);
}

// A child of the default class, at (x, y), 60 x 30.
inline BOOL CreateChild(CWnd& wnd, CWnd& parent, UINT id, int x = 0, int y = 0)
{
    return wnd.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP, x, y, 60, 30, parent.m_hWnd,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
}

// Installs `app` as the application for the scope and puts the previous back.
class ScopedApp {
public:
    explicit ScopedApp(CWinApp* app) : m_previous(CWinApp::FwSetApp(app)) {}
    ~ScopedApp() { CWinApp::FwSetApp(m_previous); }

private:
    CWinApp* m_previous;
};

// Dispatches this thread's messages the way the framework's loops do (the
// pre-translation walk first) until `done` holds; bounded.
bool PumpFramework(const std::function<bool()>& done, DWORD timeoutMs = 5000);

// Runs `body` on a new thread (a _beginthreadex thread, as the program's
// workers are) while this thread keeps pumping; bounded.
bool RunOnThread(void (*body)(void*), void* context, DWORD timeoutMs = 15000);

}  // namespace wndtest
