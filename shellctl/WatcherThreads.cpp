/*
 * WatcherWoken runs an optional hook on the calling thread, and EndWatcherThreads waits for the
 * threads one by one, all drawing on a single time budget.
 */
#include "shellctl/WatcherThreads.h"

std::atomic<DWORD> g_watcherStopLimit{10000};
std::atomic<void (*)()> g_watcherWoken{nullptr};

void WatcherWoken()
{
    if (void (*woken)() = g_watcherWoken.load())
        woken();
}

BOOL EndWatcherThreads(CWinThread* const* threads, int count)
{
    const DWORD start = ::GetTickCount();
    const DWORD limit = g_watcherStopLimit.load();
    BOOL all = TRUE;
    for (int i = 0; i < count; ++i) {
        if (threads[i] == nullptr)
            continue;
        HANDLE thread = threads[i]->m_hThread;
        bool ended = false;
        for (;;) {
            // Unsigned subtraction stays right when the tick count wraps. With a limit of 10000
            // and 9200 spent, 800 ms remain for this thread and those after it.
            const DWORD spent = ::GetTickCount() - start;
            const DWORD left = spent >= limit ? 0 : limit - spent;
            const DWORD wait = ::MsgWaitForMultipleObjects(1, &thread, FALSE, left, QS_SENDMESSAGE);
            if (wait == WAIT_OBJECT_0) {
                ended = true;
                break;
            }
            if (wait != WAIT_OBJECT_0 + 1)
                break;
            // Peeking delivers the waiting sent messages; without it a watcher blocked in
            // SendMessage to this thread could not end.
            MSG msg;
            ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        if (ended)
            delete threads[i];
        else
            all = FALSE;
    }
    return all;
}
