// The crash reporter: when an exception escapes every handler of any thread,
// it writes a report to the log (program title, exception code and name, the
// fault address as module, section and offset, the registers and the call
// stack), shows ExceptionDialog, which offers to mail the log file, closes the
// log connection and lets the process end.
//
// The report and the dialog run on a thread of their own while the faulting
// thread waits: after a stack overflow the faulting thread has almost no stack
// left, and a crash on the UI thread must not wait on itself.
#pragma once

#include <windows.h>

// The one global reporter object: its constructor installs the filter, its
// destructor (the normal end of the program) puts the previous one back.
class CCrashReporter {
public:
    CCrashReporter();
    ~CCrashReporter();
    CCrashReporter(const CCrashReporter&) = delete;
    CCrashReporter& operator=(const CCrashReporter&) = delete;

private:
    LPTOP_LEVEL_EXCEPTION_FILTER m_previousFilter;
};

// The unhandled-exception filter. Returns EXCEPTION_EXECUTE_HANDLER, so the
// process ends after it; the previous filter is never called.
LONG WINAPI UnhandledExceptionReport(EXCEPTION_POINTERS* exception);

// The name of an exception code: the Windows name without "EXCEPTION_" for
// the common codes, else NTDLL's message text for it (its line end cut), else
// "". The text may live in a static buffer that the next call overwrites.
const wchar_t* GetExceptionName(DWORD code);

// The module, section (numbered from 1) and offset in that section of an
// address; false when it lies in no section of a loaded module (section and
// offset are then 0 and the name is empty).
bool GetLogicalAddress(const void* address, wchar_t* moduleName, DWORD moduleChars, DWORD& section, DWORD& offset);

// One line of the report: formatted (Windows rule) into 1,024 characters and
// logged at level 0.
void LogReportLine(const wchar_t* format, ...);

// Writes the report of the exception to the log.
void GenerateExceptionReport(const EXCEPTION_POINTERS* exception);

// Mails the log file through MAPI, the mail client showing the message first.
// True when MAPI reported success, a user cancel or a logon failure; false
// when MAPI is missing or failed otherwise.
bool SendCrashReportMail();

// Test-only trigger of the end-to-end tests: when the environment variable
// MOVALTO_TEST_CRASH is "divide", a worker thread divides by zero. The main
// dialog calls it once its log process is connected; without the variable it
// does nothing.
void StartTestCrashIfAsked();
