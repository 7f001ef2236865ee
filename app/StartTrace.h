/*
 * Appends labelled lines to a trace file, each stamped with the milliseconds since the process was
 * created.
 */
#pragma once
#include <windows.h>
#include <cstdio>
inline void ST(const char* what)
{
    static FILE* f = nullptr;
    static double created = 0;
    if (!f) {
        f = _wfopen(L"C:\\starttrace.txt", L"a");
        FILETIME c, e, k, u;
        GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u);
        ULARGE_INTEGER t; t.LowPart = c.dwLowDateTime; t.HighPart = c.dwHighDateTime;
        /* FILETIME counts 100 ns units, so 25000 / 1e4 gives 2.5 ms. */
        created = double(t.QuadPart) / 1e4;
        fprintf(f, "----\n");
    }
    FILETIME n; GetSystemTimePreciseAsFileTime(&n);
    ULARGE_INTEGER t; t.LowPart = n.dwLowDateTime; t.HighPart = n.dwHighDateTime;
    fprintf(f, "%8.1f %s\n", double(t.QuadPart) / 1e4 - created, what);
    /* Flushed per line, so a later crash loses none. */
    fflush(f);
}
