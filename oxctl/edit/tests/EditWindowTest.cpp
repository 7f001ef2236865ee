// The extended and masked edits in real windows: typing through the model,
// notices to the parent, the validation at focus loss and pasting.
#include "oxctl/edit/OXEdit.h"
#include "oxctl/edit/OXMaskedEdit.h"
#include "oxctl/edit/tests/OxTestHost.h"

#include <gtest/gtest.h>

#include <process.h>

#include <cwchar>

namespace {

using oxtest::TestHost;

const UINT kEditId = 501;
const UINT kOtherId = 502;

CString TextOf(const CWnd& wnd)
{
    CString text;
    wnd.GetWindowText(text);
    return text;
}

void TypeChars(HWND target, const wchar_t* text)
{
    for (const wchar_t* c = text; *c != 0; ++c)
        ::SendMessageW(target, WM_CHAR, *c, 1);
}

// Counts the refused keys instead of beeping.
template <class T>
class Quiet : public T {
public:
    using T::T;
    int beeps = 0;
    void NotifyBadInput() override { ++beeps; }
};

TEST(OXEditWindow, SubclassedEditKeepsFixedTextsAroundTheInput)
{
    TestHost host;
    ASSERT_TRUE(host.Open());
    const HWND raw = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"abc", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10,
                                       10, 200, 24, host.m_hWnd, reinterpret_cast<HMENU>(kEditId), nullptr, nullptr);
    ASSERT_NE(nullptr, raw);
    Quiet<COXEdit> edit;
    ASSERT_TRUE(edit.SubclassWindow(raw));
    EXPECT_TRUE(edit.IsInitialized());
    EXPECT_STREQ(L"abc", edit.GetInputText());

    ASSERT_TRUE(edit.SetMask(L"Word # word"));
    edit.SetInputText(L"xy", 0);
    EXPECT_STREQ(L"Word xy word", TextOf(edit));
    edit.SetFocus();

    // Home lands after the first word, End before the second.
    edit.SendMessage(WM_KEYDOWN, VK_HOME, 1);
    int start = 0;
    int end = 0;
    edit.GetSel(start, end);
    EXPECT_EQ(5, start);
    edit.SendMessage(WM_KEYDOWN, VK_END, 1);
    edit.GetSel(start, end);
    EXPECT_EQ(7, start);

    // Typing at the end appends in insert mode; Backspace at the first
    // input position deletes nothing.
    TypeChars(edit.m_hWnd, L"z");
    EXPECT_STREQ(L"Word xyz word", TextOf(edit));
    edit.SetSel(5, 5);
    ::SendMessageW(edit.m_hWnd, WM_CHAR, VK_BACK, 1);
    EXPECT_STREQ(L"Word xyz word", TextOf(edit));

    // Overwrite mode refuses a character at the end of the input.
    edit.SendMessage(WM_KEYDOWN, VK_INSERT, 1);
    EXPECT_FALSE(edit.GetInsertMode());
    edit.SetSel(8, 8);
    TypeChars(edit.m_hWnd, L"!");
    EXPECT_EQ(1, edit.beeps);
    EXPECT_STREQ(L"xyz", edit.GetInputText());
    edit.SetSel(5, 5);
    TypeChars(edit.m_hWnd, L"Q");
    EXPECT_STREQ(L"Qyz", edit.GetInputText());
}

TEST(OXEditWindow, ProgramTextReplacesTheInputWithoutEnChange)
{
    TestHost host;
    ASSERT_TRUE(host.Open());
    COXEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 210, 34), &host, kEditId));
    EXPECT_TRUE(edit.IsInitialized());  // a created edit initialises on WM_CREATE
    ASSERT_TRUE(edit.SetMask(L"$#.00"));
    host.Clear();

    edit.SetWindowText(L"12");
    EXPECT_STREQ(L"$12.00", TextOf(edit));
    EXPECT_STREQ(L"12", edit.GetInputText());
    EXPECT_EQ(1, host.CommandCount(kEditId, EN_UPDATE));
    EXPECT_EQ(0, host.CommandCount(kEditId, EN_CHANGE));

    // Typing is a change of the control's own: both notices, in pairs (one
    // per rebuild of the text; the edit's own ones stay with the control).
    host.Clear();
    edit.SetFocus();
    edit.SetSel(3, 3);
    TypeChars(edit.m_hWnd, L"5");
    EXPECT_STREQ(L"$125.00", TextOf(edit));
    EXPECT_GE(host.CommandCount(kEditId, EN_CHANGE), 1);
    EXPECT_EQ(host.CommandCount(kEditId, EN_UPDATE), host.CommandCount(kEditId, EN_CHANGE));

    // The input survives a settings change.
    edit.SendMessage(WM_SETTINGCHANGE, 0, 0);
    EXPECT_STREQ(L"125", edit.GetInputText());
    EXPECT_STREQ(L"$125.00", TextOf(edit));
}

CString LocaleTime(const wchar_t* digits)
{
    wchar_t separator[8] = L":";
    ::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, separator, 8);
    CString text;
    text.Format(L"%c%c%c%c%c%c%c%c", digits[0], digits[1], separator[0], digits[2], digits[3], separator[0], digits[4],
                digits[5]);
    return text;
}

// The time field as the application builds it.
void MakeTimeField(COXMaskedEdit& edit, TestHost& host, UINT id, int top)
{
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, CRect(10, top, 150, top + 24), &host, id));
    edit.BuildMaskElements(L"##:##:##");
    edit.ChangePromptChar(L'0');
}

TEST(OXMaskedEditWindow, TimeFieldTakesDigits)
{
    TestHost host;
    ASSERT_TRUE(host.Open());
    Quiet<COXMaskedEdit> edit;
    MakeTimeField(edit, host, kEditId, 10);
    EXPECT_STREQ(LocaleTime(L"000000"), TextOf(edit));
    EXPECT_FALSE(edit.GetModify());

    edit.SetFocus();
    for (wchar_t ch : {L'1', L'2', L'3', L'4', L'5', L'6'})
        testsupport::PostChar(edit.m_hWnd, ch);
    ASSERT_TRUE(oxtest::PumpFw([&] { return TextOf(edit) == LocaleTime(L"123456"); }));
    EXPECT_EQ(0, edit.beeps);

    // A letter on a digit position beeps and changes nothing.
    edit.SetSel(0, 0);
    TypeChars(edit.m_hWnd, L"x");
    EXPECT_EQ(1, edit.beeps);
    EXPECT_STREQ(LocaleTime(L"123456"), TextOf(edit));

    // The application's fill and a text set from outside.
    EXPECT_TRUE(edit.FillInputPositions(L"010203", 0, TRUE));
    EXPECT_STREQ(LocaleTime(L"010203"), TextOf(edit));
    edit.SetWindowText(LocaleTime(L"235959"));
    EXPECT_STREQ(L"235959", edit.GetInputData());
}

// Runs `body` on a thread of a desktop of its own. Focus and activation
// belong to a desktop, so other programs on the display cannot take them
// from the test half-way through.
void OnOwnDesktop(void (*body)())
{
    CString name;
    name.Format(L"oxedit_focus_%lu", ::GetCurrentProcessId());
    const HDESK desktop = ::CreateDesktopW(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    ASSERT_NE(nullptr, desktop);
    struct Start {
        HDESK desktop;
        void (*body)();
        bool attached;
    };
    // On the heap: a thread that outlives the wait must not write into a
    // finished stack frame.
    Start* start = new Start{desktop, body, false};
    auto run = [](void* data) -> unsigned {
        Start* s = static_cast<Start*>(data);
        s->attached = ::SetThreadDesktop(s->desktop) != FALSE;
        if (s->attached)
            s->body();
        return 0;
    };
    const HANDLE thread = reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, run, start, 0, nullptr));
    ASSERT_NE(nullptr, thread);
    const DWORD waited = ::WaitForSingleObject(thread, 30000);
    ::CloseHandle(thread);
    ASSERT_EQ(WAIT_OBJECT_0, waited) << "the test thread did not finish";
    EXPECT_TRUE(start->attached);
    delete start;
    ::CloseDesktop(desktop);
}

void ValidityOnFocusLoss()
{
    TestHost host;
    ASSERT_TRUE(host.Open());
    // Hidden, the dialog has no window on the X display either, whose input
    // focus is shared by every program on it.
    host.ShowWindow(SW_HIDE);
    Quiet<COXMaskedEdit> edit;
    MakeTimeField(edit, host, kEditId, 10);
    CEdit other;
    ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, CRect(10, 50, 150, 74), &host, kOtherId));

    // The parent declares the content invalid: the focus comes back.
    host.onValidate = [](MaskedEditValidateInfo* info) {
        EXPECT_EQ(1, info->bValid);
        EXPECT_EQ(1, info->bDefaultValidation);
        info->bValid = 0;
        info->nPosition = 3;
    };
    edit.SetFocus();
    ASSERT_EQ(edit.m_hWnd, ::GetFocus());
    other.SetFocus();
    oxtest::PumpFwPending();
    EXPECT_EQ(1, host.NotifyCount(kEditId, MaskedEditValidate));
    EXPECT_EQ(edit.m_hWnd, ::GetFocus());
    EXPECT_EQ(1, edit.beeps);
    int start = 0;
    int end = 0;
    edit.GetSel(start, end);
    EXPECT_EQ(3, start);
    // The parent hears EN_KILLFOCUS too.
    EXPECT_GE(host.CommandCount(kEditId, EN_KILLFOCUS), 1);

    // A parent that leaves the record alone lets the focus go.
    host.onValidate = nullptr;
    host.Clear();
    other.SetFocus();
    oxtest::PumpFwPending();
    EXPECT_EQ(1, host.NotifyCount(kEditId, MaskedEditValidate));
    EXPECT_EQ(other.m_hWnd, ::GetFocus());
    EXPECT_EQ(1, edit.beeps);
}

TEST(OXMaskedEditWindow, AsksTheParentAboutValidityOnFocusLoss)
{
    OnOwnDesktop(&ValidityOnFocusLoss);
}

bool PutOnClipboard(HWND owner, const wchar_t* text)
{
    if (!::OpenClipboard(owner))
        return false;
    ::EmptyClipboard();
    const size_t bytes = (::lstrlenW(text) + 1) * sizeof(wchar_t);
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(::GlobalLock(memory), text, bytes);
    ::GlobalUnlock(memory);
    const bool put = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    ::CloseClipboard();
    return put;
}

TEST(OXMaskedEditWindow, PastedTimeKeepsItsZeros)
{
    TestHost host;
    ASSERT_TRUE(host.Open());
    Quiet<COXMaskedEdit> edit;
    MakeTimeField(edit, host, kEditId, 10);
    edit.SetFocus();

    ASSERT_TRUE(PutOnClipboard(host.m_hWnd, L"10:20:30"));
    edit.SetSel(0, -1);
    edit.SendMessage(WM_PASTE);
    EXPECT_STREQ(LocaleTime(L"102030"), TextOf(edit));

    // Pasting at a caret inserts: the digits after it move right.
    ASSERT_TRUE(PutOnClipboard(host.m_hWnd, L"45"));
    edit.SetSel(3, 3);
    edit.SendMessage(WM_PASTE);
    EXPECT_STREQ(LocaleTime(L"104520"), TextOf(edit));
}

TEST(OXMaskedEditWindow, DeleteAndBackspaceWorkOnTheElements)
{
    TestHost host;
    ASSERT_TRUE(host.Open());
    Quiet<COXMaskedEdit> edit;
    MakeTimeField(edit, host, kEditId, 10);
    edit.FillInputPositions(L"123456", 0, TRUE);
    edit.SetFocus();

    edit.SetSel(1, 1);
    edit.SendMessage(WM_KEYDOWN, VK_DELETE, 1);
    EXPECT_STREQ(LocaleTime(L"134560"), TextOf(edit));
    // Backspace just after a separator deletes the digit before it.
    edit.SetSel(3, 3);
    ::SendMessageW(edit.m_hWnd, WM_CHAR, VK_BACK, 1);
    EXPECT_STREQ(LocaleTime(L"145600"), TextOf(edit));
    // Insert toggles the mode; no paste or cut comes from it.
    edit.SendMessage(WM_KEYDOWN, VK_INSERT, 1);
    EXPECT_FALSE(edit.GetInsertMode());
    edit.SetSel(0, 0);
    TypeChars(edit.m_hWnd, L"9");
    EXPECT_STREQ(LocaleTime(L"945600"), TextOf(edit));
}

}  // namespace
