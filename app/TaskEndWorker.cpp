#include "app/TaskEndWorker.h"

#include <process.h>

#include <deque>

#include "core/EncoderProxyClient.h"
#include "core/Log.h"
#include "core/OwnMessages.h"

struct TaskEndWorker::Shared {
    struct Job {
        std::unique_ptr<TaskEnd> end;
        HWND window;
        UINT message;
    };
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE done = CONDITION_VARIABLE_INIT;
    std::deque<Job> jobs;
    bool running = false;  // a thread is on its way or at work
    int undone = 0;        // queued and not yet posted
    // Keeps the state for the thread however long it outlives its owner.
    std::shared_ptr<Shared> self;
};

namespace {

unsigned __stdcall EndThread(void* argument)
{
    TaskEndWorker::Shared* shared = static_cast<TaskEndWorker::Shared*>(argument);
    AcquireSRWLockExclusive(&shared->lock);
    std::shared_ptr<TaskEndWorker::Shared> keep = std::move(shared->self);
    for (;;) {
        if (shared->jobs.empty()) {
            shared->running = false;
            ReleaseSRWLockExclusive(&shared->lock);
            return 0;
        }
        TaskEndWorker::Shared::Job job = std::move(shared->jobs.front());
        shared->jobs.pop_front();
        ReleaseSRWLockExclusive(&shared->lock);
        // The framework's rule: no exception leaves a thread's entry point.
        try {
            DoTaskEnd(*job.end);
        } catch (...) {
            Log(1, L"[error] the end of the task of row %d failed\n", job.end->row);
        }
        TaskEnd* end = job.end.release();
        if (!OwnMessages::Post(job.window, job.message, end, 0, reinterpret_cast<LPARAM>(end)))
            delete end;
        AcquireSRWLockExclusive(&shared->lock);
        --shared->undone;
        WakeAllConditionVariable(&shared->done);
    }
}

}  // namespace

DWORD TaskEndsWaitLimitMs()
{
    return 2 * EncoderProxyClient::GetLimits().stopMs + 30000;
}

TaskEndWorker::TaskEndWorker() : m_shared(std::make_shared<Shared>()) {}

TaskEndWorker::~TaskEndWorker()
{
    // The thread holds its own share of the state: it finishes what it has.
}

void TaskEndWorker::Queue(std::unique_ptr<TaskEnd> end, HWND window, UINT message)
{
    Shared& shared = *m_shared;
    AcquireSRWLockExclusive(&shared.lock);
    shared.jobs.push_back(Shared::Job{std::move(end), window, message});
    ++shared.undone;
    bool start = !shared.running;
    if (start) {
        shared.running = true;
        shared.self = m_shared;
    }
    ReleaseSRWLockExclusive(&shared.lock);
    if (!start)
        return;
    const HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &EndThread, &shared, 0, nullptr));
    if (thread != NULL) {
        CloseHandle(thread);
        return;
    }
    // Without a thread the end is done here rather than lost.
    Log(1, L"[error] no thread for the end of a task; done on the window's thread\n");
    EndThread(&shared);
}

bool TaskEndWorker::WaitDone(DWORD limitMs)
{
    Shared& shared = *m_shared;
    const DWORD since = GetTickCount();
    AcquireSRWLockExclusive(&shared.lock);
    while (shared.undone > 0) {
        const DWORD waited = GetTickCount() - since;
        if (waited >= limitMs)
            break;
        SleepConditionVariableSRW(&shared.done, &shared.lock, limitMs - waited, 0);
    }
    const bool done = shared.undone == 0;
    ReleaseSRWLockExclusive(&shared.lock);
    return done;
}
