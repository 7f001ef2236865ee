// What the folder watcher threads of the shell tree and list have in common:
// how long stopping them may take, what becomes of one that does not end in
// time, and the one place where tests can hold a watcher while it works.
#pragma once

#include "framework/app.h"

#include <atomic>

// How long a control waits for its watchers to end when it stops them
// (10 s); tests shorten it.
extern std::atomic<DWORD> g_watcherStopLimit;
// Run on a watcher's thread each time a change wakes it, before the watcher
// tells its control. Null (nothing) but in tests.
extern std::atomic<void (*)()> g_watcherWoken;

// For the watchers: runs g_watcherWoken when one is set.
void WatcherWoken();

// Waits until the threads (started with auto-delete off) have ended, for
// g_watcherStopLimit in all, answering messages sent to this thread
// meanwhile: a list's watcher asks its list for the folder. The object of a
// thread that ended is deleted. One that has not ended still runs and reads
// its object when it ends, so that object is never freed. TRUE when every
// thread ended.
BOOL EndWatcherThreads(CWinThread* const* threads, int count);
