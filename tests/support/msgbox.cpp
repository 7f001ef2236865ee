/*
 * Stands in for the framework's message boxes and log sink during a test. MessageBoxAnswers
 * installs itself as the hook; its Show records the box, picks an answer from the expectations,
 * runs the OnShow action and returns. LogCapture installs a sink that gathers lines in a list
 * shared by all captures. Both put back on destruction what was installed before, so nested
 * instances must end in reverse order.
 */
#include "tests/support/msgbox.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace testsupport {

int DefaultAnswer(UINT type)
{
    // The mask drops icon and default button flags: MB_YESNO | MB_ICONQUESTION gives IDNO.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
    case MB_CANCELTRYCONTINUE: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDOK;
    }
}

MessageBoxAnswers::MessageBoxAnswers() : m_previous(FwSetMessageBoxHook(this)) {}

MessageBoxAnswers::~MessageBoxAnswers()
{
    FwSetMessageBoxHook(m_previous);
}

void MessageBoxAnswers::Expect(const std::wstring& textPart, int answer, bool repeat)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_expected.push_back({textPart, answer, repeat, false});
}

void MessageBoxAnswers::OnShow(std::function<void(const ShownBox&)> action)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_onShow = std::move(action);
}

std::vector<ShownBox> MessageBoxAnswers::Shown() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_shown;
}

size_t MessageBoxAnswers::Count() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_shown.size();
}

int MessageBoxAnswers::MaxOpen() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_maxOpen;
}

std::vector<std::wstring> MessageBoxAnswers::Unmet() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<std::wstring> unmet;
    for (const Expectation& e : m_expected)
        if (!e.used)
            unmet.push_back(e.part);
    return unmet;
}

int MessageBoxAnswers::Show(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    // Null text or caption is recorded as empty, and the owner's state is taken before the action
    // can change it.
    ShownBox box{owner, text != nullptr ? text : L"", caption != nullptr ? caption : L"",
                 type,  ::GetCurrentThreadId(),       owner != nullptr && ::IsWindowEnabled(owner) != FALSE};
    int answer = 0;
    bool expected = false;
    std::function<void(const ShownBox&)> action;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_shown.push_back(box);
        // If the action opens a second box, the nested call raises m_open to 2, and m_maxOpen
        // stays 2 after both have closed.
        m_maxOpen = std::max(m_maxOpen, ++m_open);
        for (Expectation& e : m_expected) {
            // The first match in the order of the Expect calls wins. Without repeat it is then
            // spent, so a later equal expectation answers the next box.
            if ((e.repeat || !e.used) && box.text.find(e.part) != std::wstring::npos) {
                e.used = true;
                answer = e.answer;
                expected = true;
                break;
            }
        }
        // Copied so that it can run after the lock is released: m_lock is not recursive, and an
        // action that opens a box or calls Count would lock it again.
        action = m_onShow;
    }
    if (!expected) {
        std::string narrow;
        for (wchar_t ch : box.text)
            narrow += ch < 0x80 ? static_cast<char>(ch) : '?';
        ADD_FAILURE() << "unexpected message box: \"" << narrow << "\"";
        answer = DefaultAnswer(type);
    }
    if (action)
        action(box);
    std::lock_guard<std::mutex> hold(m_lock);
    --m_open;
    return answer;
}

// ---------------------------------------------------------------------------

namespace {
std::mutex g_logLock;
LogCapture* g_capture = nullptr;
std::vector<std::wstring> g_lines;
}  // namespace

LogCapture::LogCapture()
{
    std::lock_guard<std::mutex> hold(g_logLock);
    m_outer = g_capture;
    g_capture = this;
    // The list is shared, so a new capture also drops the lines an outer one has gathered.
    g_lines.clear();
    m_previous = FwSetLogSink(&LogCapture::Sink);
}

LogCapture::~LogCapture()
{
    FwSetLogSink(m_previous);
    std::lock_guard<std::mutex> hold(g_logLock);
    g_capture = m_outer;
}

void LogCapture::Sink(LPCWSTR line)
{
    std::lock_guard<std::mutex> hold(g_logLock);
    g_lines.push_back(line != nullptr ? line : L"");
}

std::vector<std::wstring> LogCapture::Lines() const
{
    std::lock_guard<std::mutex> hold(g_logLock);
    return g_lines;
}

size_t LogCapture::Count(const std::wstring& part) const
{
    std::lock_guard<std::mutex> hold(g_logLock);
    size_t n = 0;
    for (const std::wstring& line : g_lines)
        if (line.find(part) != std::wstring::npos)
            ++n;
    return n;
}

}  // namespace testsupport
