// Shared pieces of the extended-control tests: a modeless dialog that hosts
// controls and records what reaches it, a pump that runs the framework's own
// message handling, and a sandbox registry key for profile values.
#pragma once

#include "framework/framework.h"
#include "oxctl/edit/OXBitmapButton.h"
#include "oxctl/edit/OXMaskedEdit.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace oxtest {

// A dialog template without controls: a visible popup with a caption and
// the shell dialog font.
inline std::vector<WORD> EmptyDialogTemplate(short cx, short cy)
{
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    DLGTEMPLATE* header = reinterpret_cast<DLGTEMPLATE*>(words.data());
    header->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_SETFONT | DS_MODALFRAME;
    header->cdit = 0;
    header->x = 10;
    header->y = 10;
    header->cx = cx;
    header->cy = cy;
    words.push_back(0);  // no menu
    words.push_back(0);  // default class
    for (const wchar_t* t = L"Test"; *t != 0; ++t)
        words.push_back(static_cast<WORD>(*t));
    words.push_back(0);
    words.push_back(8);  // point size
    for (const wchar_t* f = L"MS Shell Dlg"; *f != 0; ++f)
        words.push_back(static_cast<WORD>(*f));
    words.push_back(0);
    return words;
}

// Runs this thread's messages the way the framework's loops do (the
// pre-translation walk and IsDialogMessage) until `done` holds; bounded.
inline bool PumpFw(const std::function<bool()>& done, DWORD timeoutMs = 5000)
{
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        if (done())
            return true;
        MSG msg;
        bool any = false;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            any = true;
            if (msg.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                return done();
            }
            FwProcessMessage(msg);
            if (done())
                return true;
        }
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline)
            return done();
        if (!any)
            ::MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

// Dispatches what is queued now through the framework's handling.
inline void PumpFwPending()
{
    MSG msg;
    for (int i = 0; i < 10000 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        FwProcessMessage(msg);
    }
}

// A modeless dialog holding controls under test. It records the control
// notifications that reach it (after the controls' own reflection) and
// answers chosen WM_NOTIFY codes.
class TestHost : public CDialog {
public:
    BOOL Open(short cx = 300, short cy = 200)
    {
        m_template = EmptyDialogTemplate(cx, cy);
        if (!CreateIndirect(reinterpret_cast<LPCDLGTEMPLATEW>(m_template.data()), nullptr))
            return FALSE;
        testsupport::ActivateForTest(m_hWnd);
        return TRUE;
    }
    ~TestHost() override
    {
        if (m_hWnd != nullptr)
            DestroyWindow();
    }

    // (control id, code) in arrival order.
    std::vector<std::pair<UINT, UINT>> commands;
    std::vector<std::pair<UINT, UINT>> notifications;
    // WM_NOTIFY code -> the answer the host gives.
    std::map<UINT, LRESULT> answers;
    std::function<void(MaskedEditValidateInfo*)> onValidate;
    std::function<void(NMTTDISPINFOW*)> onToolText;

    int CommandCount(UINT id, UINT code) const
    {
        return static_cast<int>(std::count(commands.begin(), commands.end(), std::make_pair(id, code)));
    }
    int NotifyCount(UINT id, UINT code) const
    {
        return static_cast<int>(std::count(notifications.begin(), notifications.end(), std::make_pair(id, code)));
    }
    void Clear()
    {
        commands.clear();
        notifications.clear();
    }

protected:
    void OnOK() override {}
    void OnCancel() override {}

    void RecordCommand(UINT id, UINT code) { commands.emplace_back(id, code); }
    void OnEnUpdate(UINT id) { RecordCommand(id, EN_UPDATE); }
    void OnEnChange(UINT id) { RecordCommand(id, EN_CHANGE); }
    void OnEnKillFocus(UINT id) { RecordCommand(id, EN_KILLFOCUS); }
    void OnBnClicked(UINT id) { RecordCommand(id, BN_CLICKED); }
    void OnCbnSelChange(UINT id) { RecordCommand(id, CBN_SELCHANGE); }
    void OnCbnCloseUp(UINT id) { RecordCommand(id, CBN_CLOSEUP); }
    void OnCbnEditChange(UINT id) { RecordCommand(id, CBN_EDITCHANGE); }

    void Record(UINT id, NMHDR* nmhdr, LRESULT* result)
    {
        notifications.emplace_back(id, nmhdr->code);
        auto answer = answers.find(nmhdr->code);
        *result = answer != answers.end() ? answer->second : 0;
    }
    void OnDropDownNotify(UINT id, NMHDR* nmhdr, LRESULT* result) { Record(id, nmhdr, result); }
    void OnToggleNotify(UINT id, NMHDR* nmhdr, LRESULT* result) { Record(id, nmhdr, result); }
    void OnValidateNotify(UINT id, NMHDR* nmhdr, LRESULT* result)
    {
        Record(id, nmhdr, result);
        if (onValidate)
            onValidate(reinterpret_cast<MaskedEditValidateInfo*>(nmhdr));
    }
    void OnToolTextNotify(UINT id, NMHDR* nmhdr, LRESULT* result)
    {
        Record(id, nmhdr, result);
        if (onToolText)
            onToolText(reinterpret_cast<NMTTDISPINFOW*>(nmhdr));
    }

    DECLARE_MESSAGE_MAP()

private:
    std::vector<WORD> m_template;
};

// Acts on the folder picker from a thread timer, which runs inside the
// picker's modal loop: the action is called with the picker window on each
// tick until it answers true. Bounded by the caller's modal loop ending.
class DialogDriver {
public:
    explicit DialogDriver(std::function<bool(HWND)> action)
    {
        s_action = std::move(action);
        s_done = false;
        m_timer = ::SetTimer(nullptr, 0, 50, &DialogDriver::Tick);
    }
    ~DialogDriver()
    {
        ::KillTimer(nullptr, m_timer);
        s_action = nullptr;
    }
    bool Done() const { return s_done; }

    // The visible picker of this thread (its caption names the root).
    static HWND FindPicker()
    {
        HWND found = nullptr;
        ::EnumThreadWindows(
            ::GetCurrentThreadId(),
            [](HWND wnd, LPARAM data) -> BOOL {
                wchar_t caption[256] = L"";
                ::GetWindowTextW(wnd, caption, 256);
                if (::IsWindowVisible(wnd) && ::wcsstr(caption, L" [ Root Folder - ") != nullptr) {
                    *reinterpret_cast<HWND*>(data) = wnd;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        if (s_done || !s_action)
            return;
        const HWND picker = FindPicker();
        if (picker != nullptr && s_action(picker))
            s_done = true;
    }
    static inline std::function<bool(HWND)> s_action;
    static inline bool s_done = false;
    UINT_PTR m_timer = 0;
};

// The profile functions of an application object under a sandbox registry
// key, deleted again at the end.
class SandboxApp {
public:
    explicit SandboxApp(LPCWSTR keyName) : m_key(keyName), m_previous(FwGetApp())
    {
        m_app = new TestApp;  // registers itself as the application
        CWinApp::FwSetApp(m_app);
        Delete();
        m_app->SetRegistryKey(keyName);
    }
    ~SandboxApp()
    {
        Delete();
        delete m_app;
        CWinApp::FwSetApp(m_previous);
    }
    SandboxApp(const SandboxApp&) = delete;
    SandboxApp& operator=(const SandboxApp&) = delete;

    CWinApp& App() { return *m_app; }
    void Delete()
    {
        CString path = L"Software\\";
        path += m_key;
        ::RegDeleteTreeW(HKEY_CURRENT_USER, path);
    }

private:
    class TestApp : public CWinApp {
    public:
        TestApp() : CWinApp(L"OxEditTests") {}
    };
    CString m_key;
    CWinApp* m_previous;
    TestApp* m_app = nullptr;
};

}  // namespace oxtest
