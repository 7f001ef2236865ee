// A top-level framework window that hosts the controls under test and
// records the list notifications that reach it.
#pragma once

#include "framework/ctrl.h"
#include "framework/wnd.h"

#include <functional>
#include <string>
#include <vector>

#include "tests/support/pump.h"

struct EndEdit {
    UINT_PTR idFrom;
    HWND from;
    WPARAM wParam;
    int row;
    int column;
    bool hasText;
    std::wstring text;
};

class TestHost : public CWnd {
public:
    ~TestHost() override { DestroyWindow(); }

    bool Make(int x = 40, int y = 40, int w = 480, int h = 320)
    {
        if (!CreateEx(0, nullptr, L"shellctl test", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, y, w, h, nullptr,
                      nullptr))
            return false;
        Activate();
        return true;
    }
    void Activate()
    {
        ::SetForegroundWindow(m_hWnd);
        ::SetActiveWindow(m_hWnd);
        ::SetFocus(m_hWnd);
        testsupport::PumpPending();
    }

    std::vector<EndEdit> m_endEdits;
    std::vector<UINT> m_messages;  // private messages that reached the host
    std::function<LRESULT(UINT, WPARAM, LPARAM)> m_onMessage;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr->code == LVN_ENDLABELEDITW) {
            auto* info = reinterpret_cast<NMLVDISPINFOW*>(lParam);
            m_endEdits.push_back({hdr->idFrom, hdr->hwndFrom, wParam, info->item.iItem, info->item.iSubItem,
                                  info->item.pszText != nullptr,
                                  info->item.pszText != nullptr ? info->item.pszText : L""});
        }
        return CWnd::OnNotify(wParam, lParam, result);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= WM_APP && m_onMessage) {
            m_messages.push_back(message);
            return m_onMessage(message, wParam, lParam);
        }
        if (message >= WM_APP)
            m_messages.push_back(message);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// One host for the whole program: under Wine without a window manager,
// destroying a visible top-level window waits for a manager that never
// answers.
TestHost& SharedHost();
