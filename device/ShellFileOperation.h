// One copy, move, delete or rename of many files through the shell.
#pragma once

#include "framework/coll.h"
#include "framework/str.h"
#include "framework/wnd.h"

#include <shellapi.h>

class ShellFileOperation {
public:
    // The call that does the work; tests replace it to see what it is given.
    using Runner = int (*)(SHFILEOPSTRUCTW* operation);

    ShellFileOperation();

    BOOL AddSource(const wchar_t* path);
    BOOL AddDestination(const wchar_t* path);
    void SetOperation(UINT func, CWnd* owner, FILEOP_FLAGS flags);
    void SetRunner(Runner runner) { m_runner = runner; }

    // TRUE when the operation ran and the shell returned 0. Each out-pointer
    // may be null.
    BOOL Go(int* started, int* result, int* aborted);

private:
    int m_ready = 0;
    int m_started = 0;
    CStringList m_sources;
    CStringList m_destinations;
    SHFILEOPSTRUCTW m_operation;
    CString m_progressTitle;
    Runner m_runner;
};
