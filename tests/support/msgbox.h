// Answers the framework's message boxes in tests and records every one.
// A box that no test expected fails the running test and is answered at
// once, so a forgotten box never hangs a run. The test main installs one
// instance for the whole program; a test installs its own on top (the
// constructor installs, the destructor puts the previous hook back).
#pragma once

#include "framework/app.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

struct ShownBox {
    HWND owner;
    std::wstring text;
    std::wstring caption;
    UINT type;
    DWORD thread;
    bool ownerEnabled;  // the owner's state while the box was up
};

class MessageBoxAnswers : public FwMessageBoxHook {
public:
    MessageBoxAnswers();
    ~MessageBoxAnswers() override;
    MessageBoxAnswers(const MessageBoxAnswers&) = delete;
    MessageBoxAnswers& operator=(const MessageBoxAnswers&) = delete;

    // The next box whose text contains `textPart` is answered with `answer`
    // (IDOK, IDYES, ...). With `repeat` the expectation answers every such box.
    void Expect(const std::wstring& textPart, int answer, bool repeat = false);
    // Runs while a box is "up", before it is answered (for instance to pump
    // messages as a real box's own loop would).
    void OnShow(std::function<void(const ShownBox&)> action);

    std::vector<ShownBox> Shown() const;
    size_t Count() const;
    // The most boxes that were up at the same time.
    int MaxOpen() const;
    // Expectations that never matched a box.
    std::vector<std::wstring> Unmet() const;

    int Show(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) override;

private:
    struct Expectation {
        std::wstring part;
        int answer;
        bool repeat;
        bool used;
    };
    mutable std::mutex m_lock;
    std::vector<Expectation> m_expected;
    std::vector<ShownBox> m_shown;
    std::function<void(const ShownBox&)> m_onShow;
    int m_open = 0;
    int m_maxOpen = 0;
    FwMessageBoxHook* m_previous;
};

// The answer a box without an expectation gets: its cancel or "no" choice.
int DefaultAnswer(UINT type);

// Collects the framework's log lines (FwLog) while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::wstring> Lines() const;
    // Lines that contain `part`.
    size_t Count(const std::wstring& part) const;

private:
    static void Sink(LPCWSTR line);
    FwLogSink m_previous;
    LogCapture* m_outer;
};

}  // namespace testsupport
