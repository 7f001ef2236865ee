// Window objects across threads and processes: the permanent map seen from a
// worker, wrappers of foreign windows kept until exit, and a stress run.
// File dialogs on worker threads.
#include "framework/tests/wnd_probe.h"

#include <process.h>

#include <atomic>
#include <random>

namespace {

class Counter : public CWnd {
public:
    // Atomic, like lastThread, so that the counts may be read whichever thread the handler runs
    // on.
    std::atomic<int> hits{0};
    std::atomic<DWORD> lastThread{0};

protected:
    afx_msg LRESULT OnHit(WPARAM, LPARAM)
    {
        ++hits;
        // Records where the handler ran: a posted message is handled by the thread that created
        // the window, not by the one that posted it.
        lastThread = ::GetCurrentThreadId();
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Counter, CWnd)
    ON_MESSAGE(WM_APP + 1, &Counter::OnHit)
END_MESSAGE_MAP()

struct LookupRun {
    HWND target;
    CWnd* found = nullptr;
    BOOL posted = FALSE;
};

// Runs on the worker. It fills in the caller's LookupRun, which the test reads only after
// RunOnThread has returned.
void LookUpAndPost(void* raw)
{
    auto* run = static_cast<LookupRun*>(raw);
    run->found = CWnd::FromHandlePermanent(run->target);
    if (run->found != nullptr)
        run->posted = run->found->PostMessage(WM_APP + 1);
}

TEST(HandleMapThreadTest, WorkerFindsTheUiObjectAndPostsThroughIt)
{
    Counter main;
    ASSERT_TRUE(wndtest::CreateTopLevel(main, L"ui object"));
    LookupRun run{main.m_hWnd};
    ASSERT_TRUE(wndtest::RunOnThread(&LookUpAndPost, &run));
    EXPECT_EQ(&main, run.found);
    EXPECT_TRUE(run.posted);
    // The message may already have been handled while RunOnThread was pumping; if not, it is
    // handled here.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return main.hits == 1; }, 3000));
    EXPECT_EQ(::GetCurrentThreadId(), main.lastThread.load());
    main.DestroyWindow();
}

// ---------------------------------------------------------------------------
// A window of another process: this test program started again as a helper.

const wchar_t kForeignTitle[] = L"movalto framework foreign window";

// Entry point of the helper process. It returns 2 if the window cannot be created, and 0 both when
// the window is destroyed and when the minute is over.
int ForeignWindow(const std::vector<std::wstring>&)
{
    const HWND wnd = ::CreateWindowExW(0, L"STATIC", kForeignTitle, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                       ::GetModuleHandleW(nullptr), nullptr);
    if (wnd == nullptr)
        return 2;
    // Ends when told (WM_CLOSE destroys it) or after a minute at most.
    const ULONGLONG end = ::GetTickCount64() + 60000;
    while (::IsWindow(wnd) && ::GetTickCount64() < end) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Both messages are looked for in the queue, so they must be posted; the test posts
            // WM_APP. Once the window is gone, IsWindow ends the outer loop.
            if (msg.message == WM_CLOSE || (msg.hwnd == wnd && msg.message == WM_APP))
                ::DestroyWindow(wnd);
            ::DispatchMessageW(&msg);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
    return 0;
}
// Registers the function under the name that the test passes to StartHelper.
const testsupport::HelperRegistration g_foreign("foreign-window", &ForeignWindow);

// Handed first to thread A, which fills in wrapper, and then to thread B, which reads it. The
// threads run one after the other, so no lock is needed.
struct ForeignUse {
    HWND hWnd;
    CWnd* wrapper = nullptr;
    HWND seenHandle = nullptr;
    wchar_t title[64] = L"";
};

void TakeWrapper(void* raw)
{
    auto* use = static_cast<ForeignUse*>(raw);
    use->wrapper = CWnd::FromHandle(use->hWnd);
}

void UseWrapper(void* raw)
{
    auto* use = static_cast<ForeignUse*>(raw);
    use->seenHandle = use->wrapper->m_hWnd;
    use->wrapper->GetWindowText(use->title, 64);
}

TEST(HandleMapThreadTest, WrapperOfAForeignWindowOutlivesIdleAndServesEveryThread)
{
    const HANDLE helper = testsupport::StartHelper("foreign-window");
    ASSERT_NE(nullptr, helper);
    HWND foreign = nullptr;
    // The helper needs time to start, so the search is repeated; the lambda keeps the handle it
    // found in foreign.
    ASSERT_TRUE(
        testsupport::PumpUntil([&] { return (foreign = ::FindWindowW(L"STATIC", kForeignTitle)) != nullptr; }, 15000));
    DWORD process = 0;
    ::GetWindowThreadProcessId(foreign, &process);
    EXPECT_NE(::GetCurrentProcessId(), process);

    ForeignUse use{foreign};
    ASSERT_TRUE(wndtest::RunOnThread(&TakeWrapper, &use));  // thread A makes it
    ASSERT_NE(nullptr, use.wrapper);
    // Idle processing on this thread must not remove the wrapper that thread A made, or thread B
    // would use a dead pointer.
    for (int i = 0; i < 50; ++i)
        FwIdle(nullptr, FALSE);                            // the UI thread goes idle again and again
    ASSERT_TRUE(wndtest::RunOnThread(&UseWrapper, &use));  // thread B uses it
    EXPECT_EQ(foreign, use.seenHandle);
    EXPECT_STREQ(kForeignTitle, use.title);
    // Asking again must give the same object, while the permanent map must not know the window, as
    // no object was attached to it.
    EXPECT_EQ(use.wrapper, CWnd::FromHandle(foreign));
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(foreign));

    ::PostMessageW(foreign, WM_APP, 0, 0);
    EXPECT_TRUE(testsupport::WaitPumping(helper, 15000));
    // Starts with a value the helper never returns, so a failed query cannot pass for success.
    DWORD code = 99;
    ::GetExitCodeProcess(helper, &code);
    EXPECT_EQ(0u, code);
    ::CloseHandle(helper);
}

// ---------------------------------------------------------------------------
// Stress: two threads create and destroy while a third looks up.

class Tracked : public CWnd {
public:
    // The handle this object was attached to, or null before that. It is not reset on destruction,
    // so a lookup can still compare it later.
    std::atomic<HWND> attachedTo{nullptr};

protected:
    void PreSubclassWindow() override { attachedTo = m_hWnd; }
};

struct StressShared {
    // Each churning thread writes only half of these slots: index 0 the even ones, index 1 the odd
    // ones.
    static const int kSlots = 64;
    std::atomic<HWND> recent[kSlots];
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::atomic<int> found{0};
    // One vector for each churning thread, so no lock is needed; the test reads them after both
    // threads have ended.
    std::vector<HWND> made[2];
    std::vector<Tracked*> objects[2];
};

struct StressWorker {
    StressShared* shared;
    int index;
};

unsigned __stdcall Churn(void* raw)
{
    auto* worker = static_cast<StressWorker*>(raw);
    StressShared& shared = *worker->shared;
    for (int i = 0; i < 1000; ++i) {
        auto* wnd = new Tracked();
        if (wnd->CreateEx(0, nullptr, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr)) {
            // Wraps after 32 windows: for index 0, i = 31 gives slot 62 and i = 32 gives slot 0
            // again.
            shared.recent[(i * 2 + worker->index) % StressShared::kSlots] = wnd->m_hWnd;
            shared.made[worker->index].push_back(wnd->m_hWnd);
            // The slot keeps the handle after this, so LookUp also asks for windows that are
            // already gone. Destruction stays on this thread because a window can be destroyed
            // only by the thread that created it.
            wnd->DestroyWindow();
        }
        // Objects stay allocated until the end, so a wrong answer can be
        // checked without touching freed memory.
        shared.objects[worker->index].push_back(wnd);
    }
    return 0;
}

unsigned __stdcall LookUp(void* raw)
{
    auto* shared = static_cast<StressShared*>(raw);
    // A fixed seed gives the same sequence of slots in each run; only the timing between the
    // threads varies.
    std::mt19937 random(7);
    while (!shared->stop) {
        const HWND hWnd = shared->recent[random() % StressShared::kSlots];
        if (hWnd == nullptr)
            continue;
        CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
        if (wnd != nullptr) {
            ++shared->found;
            // NULL: found while the hook is still attaching it.
            const HWND attached = static_cast<Tracked*>(wnd)->attachedTo.load();
            // An answer is wrong when the object found for one handle was attached to a different
            // one.
            if (attached != nullptr && attached != hWnd)
                ++shared->wrong;
        }
    }
    return 0;
}

TEST(HandleMapThreadTest, ConcurrentCreateDestroyAndLookupStayConsistent)
{
    StressShared shared;
    // The slots must be null before the threads start, because LookUp takes a non-null slot for a
    // window handle.
    for (auto& slot : shared.recent)
        slot = nullptr;
    StressWorker workers[2] = {{&shared, 0}, {&shared, 1}};
    HANDLE threads[3];
    threads[0] = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Churn, &workers[0], 0, nullptr));
    threads[1] = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Churn, &workers[1], 0, nullptr));
    threads[2] = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &LookUp, &shared, 0, nullptr));
    ASSERT_TRUE(threads[0] && threads[1] && threads[2]);
    EXPECT_TRUE(testsupport::WaitPumping(threads[0], 120000));
    EXPECT_TRUE(testsupport::WaitPumping(threads[1], 120000));
    // Set only after both churning threads have finished, so that lookups run during their whole
    // work.
    shared.stop = true;
    EXPECT_TRUE(testsupport::WaitPumping(threads[2], 10000));
    for (HANDLE t : threads)
        ::CloseHandle(t);

    EXPECT_EQ(0, shared.wrong.load());
    EXPECT_GT(shared.found.load(), 0);  // the lookups did meet live windows
    // A full 1000 means that no CreateEx call failed in that thread.
    EXPECT_EQ(1000u, shared.made[0].size());
    EXPECT_EQ(1000u, shared.made[1].size());
    // Every window was destroyed, so none of the recorded handles may still lead to an object.
    int left = 0;
    for (const auto& made : shared.made)
        for (HWND hWnd : made)
            left += CWnd::FromHandlePermanent(hWnd) != nullptr ? 1 : 0;
    EXPECT_EQ(0, left);
    // Deleted only now: LookUp reads attachedTo through pointers it has found and must have ended
    // first.
    for (auto& objects : shared.objects)
        for (Tracked* wnd : objects)
            delete wnd;
}

// ---------------------------------------------------------------------------
// File dialogs

TEST(FileDialogTest, FilterAndMultiSelectionAreReadAsTheSystemWritesThem)
{
    CFileDialog dlg(TRUE, L"txt", nullptr, OFN_ALLOWMULTISELECT, L"Text (*.txt)|*.txt|All (*.*)|*.*||");
    static const wchar_t kFilter[] = L"Text (*.txt)\0*.txt\0All (*.*)\0*.*\0\0";
    // Each bar becomes a NUL. The two closing bars and the string's own terminator match the three
    // NULs at the end of kFilter.
    EXPECT_EQ(0, memcmp(kFilter, dlg.m_ofn.lpstrFilter, sizeof(kFilter)));
    EXPECT_GE(dlg.m_ofn.nMaxFile, 65536u);

    // The caller's own huge buffer, as the add-files command passes it.
    std::vector<wchar_t> buffer(260000, L'\0');
    dlg.m_ofn.lpstrFile = buffer.data();
    dlg.m_ofn.nMaxFile = 130000;
    // The directory comes first and then the bare names, each ended by a NUL; an empty entry
    // closes the list. The dialog object has to join directory and name.
    static const wchar_t kMany[] = L"C:\\clips\0a.avi\0b b.mkv\0c.mp4\0";
    memcpy(buffer.data(), kMany, sizeof(kMany));
    std::vector<CString> paths;
    for (POSITION pos = dlg.GetStartPosition(); pos != nullptr;)
        paths.push_back(dlg.GetNextPathName(pos));
    ASSERT_EQ(3u, paths.size());
    EXPECT_STREQ(L"C:\\clips\\a.avi", paths[0]);
    EXPECT_STREQ(L"C:\\clips\\b b.mkv", paths[1]);
    EXPECT_STREQ(L"C:\\clips\\c.mp4", paths[2]);

    // The literal's own terminator after the written one ends the list.
    static const wchar_t kOne[] = L"C:\\x.avi\0";
    // The rest of kMany stays in the buffer. The second NUL lands on index 9, where the "a" of
    // "a.avi" stood; without it, the old names would be read as further files.
    memcpy(buffer.data(), kOne, sizeof(kOne));
    POSITION pos = dlg.GetStartPosition();
    EXPECT_STREQ(L"C:\\x.avi", dlg.GetNextPathName(pos));
    EXPECT_EQ(nullptr, pos);
    EXPECT_STREQ(L"C:\\x.avi", dlg.GetPathName());
    EXPECT_STREQ(L"x.avi", dlg.GetFileName());
    EXPECT_STREQ(L"avi", dlg.GetFileExt());
}

const wchar_t kFileDialogTitle[] = L"Framework file dialog test";

struct FileRun {
    INT_PTR result = 0;
    CString path;
    // Starts as a failure, so a worker that never gets that far cannot pass the check.
    HRESULT comAfter = E_FAIL;
};

void OpenOnWorker(void* raw)
{
    auto* run = static_cast<FileRun*>(raw);
    {
        wchar_t windows[MAX_PATH] = L"";
        ::GetWindowsDirectoryW(windows, MAX_PATH);
        CString initial(windows);
        initial += L"\\win.ini";
        CFileDialog dlg(TRUE, nullptr, initial, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, L"All (*.*)|*.*||");
        // The title is how the test finds the dialog from the other thread.
        dlg.m_ofn.lpstrTitle = kFileDialogTitle;
        run->result = dlg.DoModal();
        run->path = dlg.GetPathName();
    }
    // The dialog balanced its COM initialisation: the thread is free again.
    run->comAfter = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // Only a successful initialisation needs its matching CoUninitialize.
    if (SUCCEEDED(run->comAfter))
        ::CoUninitialize();
}

unsigned __stdcall OpenThread(void* raw)
{
    OpenOnWorker(raw);
    return 0;
}

// Starts the thread itself instead of using RunOnThread, because this thread has to find the
// dialog and press OK while the worker is held in DoModal.
TEST(FileDialogTest, RunsOnAWorkerThreadAndReturnsTheChoice)
{
    FileRun run;
    const HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &OpenThread, &run, 0, nullptr));
    ASSERT_NE(nullptr, thread);
    HWND box = nullptr;
    ASSERT_TRUE(
        testsupport::PumpUntil([&] { return (box = ::FindWindowW(nullptr, kFileDialogTitle)) != nullptr; }, 15000));
    testsupport::PumpFor(200);  // let the dialog finish its own start-up
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(testsupport::WaitPumping(thread, 15000));
    ::CloseHandle(thread);
    EXPECT_EQ(IDOK, run.result);
    // OK is pressed without any change, so the path must be the initial win.ini; Find gives -1
    // when the text is absent.
    EXPECT_NE(-1, run.path.Find(L"win.ini"));
    // S_FALSE or RPC_E_CHANGED_MODE would mean that COM was still initialised on the worker after
    // the dialog had gone.
    EXPECT_EQ(S_OK, run.comAfter);
}

}  // namespace
