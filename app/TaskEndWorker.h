// The thread that does the ends of a run's tasks for the main window: the
// wait for a task's process, the check of a finished task's files and the
// deletes of what an end leaves, all of which take as long as a disk or a
// process make them and so are never done on the window's thread. Each end
// goes back to the window, done, as a posted message whose record is held in
// OwnMessages until the handler takes it (and deletes it).
//
// The thread runs while ends wait and stops when none is left. What it
// shares with its owner outlives the owner, so an end under way when the
// window goes is still done: its files do not stay for want of a window.
#pragma once

#include <windows.h>

#include <memory>

#include "app/TaskOutputFiles.h"

// How long the run's end (or the window's) waits for the ends handed over: a
// process's end within the encoder's stop limit, and deletes that wait a
// few seconds for a file being closed, for several tasks at once.
DWORD TaskEndsWaitLimitMs();

class TaskEndWorker {
public:
    TaskEndWorker();
    ~TaskEndWorker();
    TaskEndWorker(const TaskEndWorker&) = delete;
    TaskEndWorker& operator=(const TaskEndWorker&) = delete;

    // Does the end on the thread, then posts `message` to `window` with the
    // end in lParam. An end that cannot be posted (the window is gone) is
    // deleted, done.
    void Queue(std::unique_ptr<TaskEnd> end, HWND window, UINT message);
    // Waits until every end queued so far is done and posted: true, or false
    // when `limitMs` passed first.
    bool WaitDone(DWORD limitMs);

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};
