// Worker threads: a suspended start lets the caller keep the object, an
// auto-deleting object goes exactly once, and many short workers leave no
// handle or per-thread state behind.
#include "framework/app.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

std::atomic<int> g_deleted{0};

// Its destructor counts and poisons the canary, so a use after the thread
// deleted it shows.
class CountedThread : public CWinThread {
public:
    static constexpr unsigned kAlive = 0xC0FFEE11u;
    CountedThread(AFX_THREADPROC proc, LPVOID param) : CWinThread(proc, param) {}
    ~CountedThread() override
    {
        canary = 0xDEADDEADu;
        ++g_deleted;
    }
    unsigned canary = kAlive;
};

// Returns at once, after touching the framework's per-thread state as any
// real worker does.
UINT __cdecl ReturnAtOnce(LPVOID param)
{
    FwGetThreadState();
    return static_cast<UINT>(reinterpret_cast<UINT_PTR>(param));
}

// The slot the next handle takes. Handle tables reuse the freed slot, so a
// per-thread leak pushes it up by one slot (4) per thread. (Wine does not
// count handles: GetProcessHandleCount answers 0.)
UINT_PTR NextHandleSlot()
{
    const HANDLE probe = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::CloseHandle(probe);
    return reinterpret_cast<UINT_PTR>(probe);
}

TEST(WorkerThreadTest, SuspendedStartKeepsTheObjectUntilTheCallerDeletesIt)
{
    g_deleted = 0;
    auto* thread = new CountedThread(&ReturnAtOnce, reinterpret_cast<LPVOID>(7));
    ASSERT_TRUE(thread->CreateThread(CREATE_SUSPENDED));
    thread->m_bAutoDelete = FALSE;
    EXPECT_EQ(1u, thread->ResumeThread());
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(thread->m_hThread, 10000));
    DWORD code = 0;
    EXPECT_TRUE(::GetExitCodeThread(thread->m_hThread, &code));
    EXPECT_EQ(7u, code);
    EXPECT_EQ(CountedThread::kAlive, thread->canary);
    EXPECT_EQ(0, g_deleted.load());
    delete thread;
    EXPECT_EQ(1, g_deleted.load());
}

TEST(WorkerThreadTest, AutoDeletingObjectGoesOnceWhenItsProcedureReturns)
{
    g_deleted = 0;
    auto* thread = new CountedThread(&ReturnAtOnce, reinterpret_cast<LPVOID>(3));
    ASSERT_TRUE(thread->CreateThread(CREATE_SUSPENDED));
    // The object closes its own handle when it goes: wait on a copy.
    HANDLE copy = nullptr;
    ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), thread->m_hThread, ::GetCurrentProcess(), &copy, 0, FALSE,
                                  DUPLICATE_SAME_ACCESS));
    thread->ResumeThread();
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(copy, 10000));
    ::CloseHandle(copy);
    EXPECT_EQ(1, g_deleted.load());
}

TEST(WorkerThreadTest, ManyShortWorkersLeaveNoHandleOrThreadStateBehind)
{
    // Warm-up: the first threads may make lasting runtime state.
    for (int i = 0; i < 3; ++i) {
        CWinThread* thread = AfxBeginThread(&ReturnAtOnce, nullptr, THREAD_PRIORITY_IDLE, 0, CREATE_SUSPENDED);
        ASSERT_NE(nullptr, thread);
        thread->m_bAutoDelete = FALSE;
        thread->ResumeThread();
        ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(thread->m_hThread, 10000));
        delete thread;
    }
    const UINT_PTR slotBefore = NextHandleSlot();
    const long statesBefore = FwLiveThreadStates();
    g_deleted = 0;
    for (int i = 0; i < 200; ++i) {
        CWinThread* thread = AfxBeginThread(&ReturnAtOnce, reinterpret_cast<LPVOID>(static_cast<UINT_PTR>(i)),
                                            THREAD_PRIORITY_IDLE, 0, CREATE_SUSPENDED);
        ASSERT_NE(nullptr, thread) << "thread " << i;
        EXPECT_EQ(THREAD_PRIORITY_IDLE, thread->GetThreadPriority());
        thread->m_bAutoDelete = FALSE;
        thread->ResumeThread();
        ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(thread->m_hThread, 10000)) << "thread " << i;
        DWORD code = 0;
        ::GetExitCodeThread(thread->m_hThread, &code);
        EXPECT_EQ(static_cast<DWORD>(i), code);
        delete thread;
    }
    EXPECT_EQ(statesBefore, FwLiveThreadStates());
    // A handle lost per thread would move the slot by 200 places.
    EXPECT_LT(NextHandleSlot(), slotBefore + 20 * 4);
}

TEST(WorkerThreadTest, ThreadsWithoutTheirOwnObjectSeeTheApplication)
{
    CWinApp app(L"FwThreads");
    CWinApp* previous = CWinApp::FwSetApp(&app);
    EXPECT_EQ(&app, AfxGetThread());
    EXPECT_FALSE(app.m_bAutoDelete);
    struct Seen {
        CWinThread* thread = nullptr;
    } seen;
    CWinThread* worker = AfxBeginThread(
        [](LPVOID raw) -> UINT {
            static_cast<Seen*>(raw)->thread = AfxGetThread();
            return 0;
        },
        &seen, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(nullptr, worker);
    worker->m_bAutoDelete = FALSE;
    worker->ResumeThread();
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(worker->m_hThread, 10000));
    EXPECT_EQ(worker, seen.thread);
    delete worker;
    CWinApp::FwSetApp(previous);
}

}  // namespace
