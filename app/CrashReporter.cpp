#include "app/CrashReporter.h"

#include <dbghelp.h>
#include <mapi.h>
#include <process.h>

#include <cstdarg>
#include <cwchar>
#include <string>

#include "app/ExceptionDialog.h"
#include "app/MovaltoDlg.h"
#include "core/AppSettings.h"
#include "core/Log.h"
#include "core/StackWalkStart.h"
#include "framework/handle.h"

namespace {

const size_t kLineChars = 1024;
// A stack overflow leaves thousands of frames of the same function: the
// report keeps the innermost ones.
const int kMaxFrames = 128;

// Reused by GetExceptionName for NTDLL's messages.
wchar_t s_exceptionName[1024];

// The report runs once: a second faulting thread waits for the first report
// (the process ends with it), and a fault of the report itself ends the
// process at once.
volatile LONG s_reporting = 0;
volatile DWORD s_reportThreadId = 0;
volatile DWORD s_faultThreadId = 0;
HANDLE s_reportDone = NULL;

struct ExceptionNameEntry {
    DWORD code;
    const wchar_t* name;
};

const ExceptionNameEntry kExceptionNames[] = {
    {0x80000001, L"GUARD_PAGE"},
    {0x80000002, L"DATATYPE_MISALIGNMENT"},
    {0x80000003, L"BREAKPOINT"},
    {0x80000004, L"SINGLE_STEP"},
    {0xC0000005, L"ACCESS_VIOLATION"},
    {0xC0000006, L"IN_PAGE_ERROR"},
    {0xC0000008, L"INVALID_HANDLE"},
    {0xC000001D, L"ILLEGAL_INSTRUCTION"},
    {0xC0000025, L"NONCONTINUABLE_EXCEPTION"},
    {0xC0000026, L"INVALID_DISPOSITION"},
    {0xC000008C, L"ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008D, L"FLT_DENORMAL_OPERAND"},
    {0xC000008E, L"FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, L"FLT_INEXACT_RESULT"},
    {0xC0000090, L"FLT_INVALID_OPERATION"},
    {0xC0000091, L"FLT_OVERFLOW"},
    {0xC0000092, L"FLT_STACK_CHECK"},
    {0xC0000093, L"FLT_UNDERFLOW"},
    {0xC0000094, L"INT_DIVIDE_BY_ZERO"},
    {0xC0000095, L"INT_OVERFLOW"},
    {0xC0000096, L"PRIV_INSTRUCTION"},
    {0xC00000FD, L"STACK_OVERFLOW"},
};

// The image-help entries the stack walk needs, loaded by name.
typedef BOOL(WINAPI* SymInitializeFn)(HANDLE, PCSTR, BOOL);
typedef BOOL(WINAPI* SymCleanupFn)(HANDLE);
typedef BOOL(WINAPI* StackWalk64Fn)(DWORD, HANDLE, HANDLE, LPSTACKFRAME64, PVOID, PREAD_PROCESS_MEMORY_ROUTINE64,
                                    PFUNCTION_TABLE_ACCESS_ROUTINE64, PGET_MODULE_BASE_ROUTINE64,
                                    PTRANSLATE_ADDRESS_ROUTINE64);
typedef PVOID(WINAPI* SymFunctionTableAccess64Fn)(HANDLE, DWORD64);
typedef DWORD64(WINAPI* SymGetModuleBase64Fn)(HANDLE, DWORD64);
typedef BOOL(WINAPI* SymGetSymFromAddr64Fn)(HANDLE, DWORD64, PDWORD64, PIMAGEHLP_SYMBOL64);
typedef DWORD(WINAPI* SymSetOptionsFn)(DWORD);

struct ImageHelp {
    FwModule module;
    SymInitializeFn SymInitialize = nullptr;
    SymCleanupFn SymCleanup = nullptr;
    StackWalk64Fn StackWalk64 = nullptr;
    SymFunctionTableAccess64Fn SymFunctionTableAccess64 = nullptr;
    SymGetModuleBase64Fn SymGetModuleBase64 = nullptr;
    SymGetSymFromAddr64Fn SymGetSymFromAddr64 = nullptr;
};

// Loads the library and its entries and initialises the symbols of this
// process; false when any of that fails.
bool LoadImageHelp(ImageHelp& help)
{
    help.module.Reset(LoadLibraryW(L"IMAGEHLP.DLL"));
    const HMODULE module = help.module.Get();
    help.SymInitialize = FwGetProcAddress<SymInitializeFn>(module, "SymInitialize");
    help.SymCleanup = FwGetProcAddress<SymCleanupFn>(module, "SymCleanup");
    help.StackWalk64 = FwGetProcAddress<StackWalk64Fn>(module, "StackWalk64");
    help.SymFunctionTableAccess64 = FwGetProcAddress<SymFunctionTableAccess64Fn>(module, "SymFunctionTableAccess64");
    help.SymGetModuleBase64 = FwGetProcAddress<SymGetModuleBase64Fn>(module, "SymGetModuleBase64");
    help.SymGetSymFromAddr64 = FwGetProcAddress<SymGetSymFromAddr64Fn>(module, "SymGetSymFromAddr64");
    if (help.SymInitialize == nullptr || help.SymCleanup == nullptr || help.StackWalk64 == nullptr ||
        help.SymFunctionTableAccess64 == nullptr || help.SymGetModuleBase64 == nullptr ||
        help.SymGetSymFromAddr64 == nullptr)
        return false;
    // The names the modules export or list in their symbol tables are enough
    // for a report; reading the program's whole debug information first
    // would keep the user waiting for the dialog (seconds, for Movalto.exe).
    if (SymSetOptionsFn setOptions = FwGetProcAddress<SymSetOptionsFn>(module, "SymSetOptions"))
        setOptions(SYMOPT_PUBLICS_ONLY | SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS);
    return help.SymInitialize(GetCurrentProcess(), NULL, TRUE) != FALSE;
}

// A frame's address: its frame pointer when it keeps one, else (as most x64
// code does) its stack pointer.
DWORD64 FrameAddress(const STACKFRAME64& frame)
{
    return frame.AddrFrame.Offset != 0 ? frame.AddrFrame.Offset : frame.AddrStack.Offset;
}

void WalkStackWithImageHelp(ImageHelp& help, const CONTEXT* faultContext)
{
    LogReportLine(L"\nCall stack:\n");
    LogReportLine(L"Address           Frame\n");
    // The walk changes the context it is given.
    CONTEXT context = *faultContext;
    STACKFRAME64 frame = StackWalkStart(context);

    const HANDLE process = GetCurrentProcess();
    // Room for the symbol record and a name of 512 characters.
    union {
        IMAGEHLP_SYMBOL64 symbol;
        BYTE bytes[sizeof(IMAGEHLP_SYMBOL64) + 512];
    } record;
    for (int count = 0; count < kMaxFrames; ++count) {
        if (!help.StackWalk64(IMAGE_FILE_MACHINE_AMD64, process, GetCurrentThread(), &frame, &context, NULL,
                              help.SymFunctionTableAccess64, help.SymGetModuleBase64, NULL))
            return;
        // x64 code keeps no frame pointer, so the frame address may be 0
        // all along: only the end of the return addresses ends the walk.
        if (frame.AddrPC.Offset == 0)
            return;
        // One line per frame: the log process stores each line it is sent
        // as a line of its own.
        memset(&record, 0, sizeof record);
        record.symbol.SizeOfStruct = sizeof(IMAGEHLP_SYMBOL64);
        record.symbol.MaxNameLength = 512;
        DWORD64 displacement = 0;
        if (help.SymGetSymFromAddr64(process, frame.AddrPC.Offset, &displacement, &record.symbol)) {
            record.bytes[sizeof record.bytes - 1] = 0;
            LogReportLine(L"%016I64X  %016I64X  %hs+%I64X\n", frame.AddrPC.Offset, FrameAddress(frame),
                          record.symbol.Name, displacement);
        } else {
            wchar_t module[MAX_PATH] = {};
            DWORD section = 0;
            DWORD offset = 0;
            GetLogicalAddress(reinterpret_cast<const void*>(frame.AddrPC.Offset), module, MAX_PATH, section, offset);
            LogReportLine(L"%016I64X  %016I64X  %04X:%08X %s\n", frame.AddrPC.Offset, FrameAddress(frame), section,
                          offset, module);
        }
    }
    LogReportLine(L"(more frames not shown)\n");
}

// Whether `bytes` at `address` lie in committed, readable memory.
bool IsReadable(DWORD64 address, size_t bytes)
{
    MEMORY_BASIC_INFORMATION info = {};
    if (VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof info) == 0 || info.State != MEM_COMMIT)
        return false;
    if ((info.Protect & (PAGE_NOACCESS | PAGE_GUARD)) != 0)
        return false;
    const DWORD64 end = reinterpret_cast<DWORD64>(info.BaseAddress) + info.RegionSize;
    return address + bytes <= end;
}

// Without the image-help library: each frame's caller is found from the
// modules' unwind data, as the system's own unwinder does; a function without
// unwind data is a leaf whose return address is on top of the stack. x64
// code keeps no frame-pointer chain to follow.
void WalkStackByUnwindData(const CONTEXT* faultContext)
{
    LogReportLine(L"\nCall stack:\n");
    LogReportLine(L"Address           Frame             Logical addr  Module\n");
    CONTEXT context = *faultContext;
    for (int count = 0; count < kMaxFrames; ++count) {
        const DWORD64 pc = context.Rip;
        const DWORD64 stack = context.Rsp;
        if (pc == 0)
            return;
        wchar_t module[MAX_PATH] = {};
        DWORD section = 0;
        DWORD offset = 0;
        GetLogicalAddress(reinterpret_cast<const void*>(pc), module, MAX_PATH, section, offset);
        LogReportLine(L"%016I64X  %016I64X  %04X:%08X %s\n", pc, stack, section, offset, module);

        if (!IsReadable(stack, sizeof(DWORD64)))
            return;
        DWORD64 imageBase = 0;
        PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(pc, &imageBase, NULL);
        if (function != NULL) {
            PVOID handlerData = NULL;
            DWORD64 establisherFrame = 0;
            RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, pc, function, &context, &handlerData, &establisherFrame,
                             NULL);
        } else {
            context.Rip = *reinterpret_cast<const DWORD64*>(stack);
            context.Rsp = stack + sizeof(DWORD64);
        }
        // Each caller's frame lies above its callee's: anything else is a
        // broken chain.
        if (context.Rsp <= stack)
            return;
    }
    LogReportLine(L"(more frames not shown)\n");
}

// The report and the dialog; runs on a thread of its own (see the header).
void ReportCrash(EXCEPTION_POINTERS* exception)
{
    wchar_t title[512] = {};
    ReadLinkIni(L"Title", title);
    Log(0, L"Current Version: %s\n", title);
    GenerateExceptionReport(exception);
    // The dialog offers to mail the log file: the report goes to the log
    // process first, not when its queue gets to it.
    GetLogProcess().Flush();

    ExceptionDialog dialog;
    dialog.DoModal();

    CWinApp* app = FwGetApp();
    if (app != nullptr && app->m_pMainWnd != nullptr)
        CMovaltoDlg::EndLogProcessOnCrash();
}

DWORD WINAPI ReportThread(void* exception)
{
    ReportCrash(static_cast<EXCEPTION_POINTERS*>(exception));
    return 0;
}

// Every thread keeps this much of its stack for the handling of its own
// overflow: the system's dispatch of the exception, with the processor's
// whole register state, and the filter that starts the report's thread need
// more than the page or two a thread keeps by itself. (Wine 8.0 keeps a fixed
// reserve of its own and ignores this.)
const ULONG kOverflowReserve = 64 * 1024;

void NTAPI ReserveOverflowStack(PVOID, DWORD reason, PVOID)
{
    if (reason == DLL_PROCESS_ATTACH || reason == DLL_THREAD_ATTACH) {
        ULONG size = kOverflowReserve;
        SetThreadStackGuarantee(&size);
    }
}

void __cdecl TestCrashThread(void*)
{
    // Both sides unknown to the compiler, which would otherwise answer 1 / x
    // without dividing.
    volatile int dividend = 7;
    volatile int zero = 0;
    volatile int result = dividend / zero;
    (void)result;
}

}  // namespace

// Run by the loader for the program's first thread and for every thread
// started after it (the program's TLS callbacks).
extern "C" __attribute__((section(".CRT$XLM"), used)) const PIMAGE_TLS_CALLBACK g_reserveOverflowStack =
    ReserveOverflowStack;

CCrashReporter::CCrashReporter()
{
    s_reportDone = CreateEventW(NULL, TRUE, FALSE, NULL);
    m_previousFilter = SetUnhandledExceptionFilter(UnhandledExceptionReport);
}

CCrashReporter::~CCrashReporter()
{
    SetUnhandledExceptionFilter(m_previousFilter);
}

LONG WINAPI UnhandledExceptionReport(EXCEPTION_POINTERS* exception)
{
    if (GetCurrentThreadId() == s_reportThreadId)
        return EXCEPTION_EXECUTE_HANDLER;
    if (InterlockedCompareExchange(&s_reporting, 1, 0) != 0) {
        // The process ends when the first report does; this thread only
        // waits for it.
        if (s_reportDone != NULL)
            WaitForSingleObject(s_reportDone, INFINITE);
        return EXCEPTION_EXECUTE_HANDLER;
    }
    // A thread of the system's, not of the C runtime: the runtime may be what
    // failed. It waits here for the user's answer to the dialog, which is
    // the one wait of the report without a limit.
    s_faultThreadId = GetCurrentThreadId();
    DWORD threadId = 0;
    HANDLE thread = CreateThread(NULL, 0, ReportThread, exception, CREATE_SUSPENDED, &threadId);
    if (thread != NULL) {
        s_reportThreadId = threadId;
        ResumeThread(thread);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    } else {
        ReportCrash(exception);
    }
    if (s_reportDone != NULL)
        SetEvent(s_reportDone);
    return EXCEPTION_EXECUTE_HANDLER;
}

const wchar_t* GetExceptionName(DWORD code)
{
    for (const ExceptionNameEntry& entry : kExceptionNames)
        if (entry.code == code)
            return entry.name;
    s_exceptionName[0] = L'\0';
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, GetModuleHandleW(L"NTDLL.DLL"),
                       code, 0, s_exceptionName, sizeof s_exceptionName / sizeof s_exceptionName[0], NULL);
    size_t end = length < 1024 ? length : 1023;
    s_exceptionName[end] = L'\0';
    // The message ends its line itself; the report line does that.
    while (end > 0 && (s_exceptionName[end - 1] == L'\n' || s_exceptionName[end - 1] == L'\r'))
        s_exceptionName[--end] = L'\0';
    return s_exceptionName;
}

bool GetLogicalAddress(const void* address, wchar_t* moduleName, DWORD moduleChars, DWORD& section, DWORD& offset)
{
    section = 0;
    offset = 0;
    if (moduleName != nullptr && moduleChars > 0)
        moduleName[0] = L'\0';
    MEMORY_BASIC_INFORMATION info = {};
    if (VirtualQuery(address, &info, sizeof info) == 0 || info.AllocationBase == NULL)
        return false;
    const HMODULE module = static_cast<HMODULE>(info.AllocationBase);
    if (moduleName == nullptr || moduleChars == 0 || GetModuleFileNameW(module, moduleName, moduleChars) == 0) {
        if (moduleName != nullptr && moduleChars > 0)
            moduleName[0] = L'\0';
        return false;
    }
    moduleName[moduleChars - 1] = L'\0';

    // The allocation base of an image is its headers; anything else (a heap,
    // a stack) has no PE signature there and no sections.
    const BYTE* base = reinterpret_cast<const BYTE*>(module);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew <= 0 || dos->e_lfanew > 0x10000000)
        return false;
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE)
        return false;
    const DWORD_PTR rva = reinterpret_cast<const BYTE*>(address) - base;
    const IMAGE_SECTION_HEADER* header = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++header) {
        const DWORD start = header->VirtualAddress;
        const DWORD size =
            header->SizeOfRawData > header->Misc.VirtualSize ? header->SizeOfRawData : header->Misc.VirtualSize;
        if (rva >= start && rva <= static_cast<DWORD_PTR>(start) + size) {
            section = i + 1;
            offset = static_cast<DWORD>(rva - start);
            return true;
        }
    }
    return false;
}

void LogReportLine(const wchar_t* format, ...)
{
    wchar_t line[kLineChars];
    va_list args;
    va_start(args, format);
    FormatWideV(line, kLineChars, format, args);
    va_end(args);
    Log(0, L"%s", line);
}

void GenerateExceptionReport(const EXCEPTION_POINTERS* exception)
{
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    const CONTEXT* context = exception->ContextRecord;

    LogReportLine(L"//=====================================================\n");
    LogReportLine(L"Exception code: %08X %s\n", record->ExceptionCode, GetExceptionName(record->ExceptionCode));

    wchar_t module[MAX_PATH] = {};
    DWORD section = 0;
    DWORD offset = 0;
    GetLogicalAddress(record->ExceptionAddress, module, MAX_PATH, section, offset);
    LogReportLine(L"Fault address:  %016I64X %02X:%08X %s\n", reinterpret_cast<DWORD64>(record->ExceptionAddress),
                  section, offset, module);

    LogReportLine(L"\nRegisters:\n");
    LogReportLine(L"RAX:%016I64X\nRBX:%016I64X\nRCX:%016I64X\nRDX:%016I64X\nRSI:%016I64X\nRDI:%016I64X\n", context->Rax,
                  context->Rbx, context->Rcx, context->Rdx, context->Rsi, context->Rdi);
    LogReportLine(L"R8:%016I64X\nR9:%016I64X\nR10:%016I64X\nR11:%016I64X\n", context->R8, context->R9, context->R10,
                  context->R11);
    LogReportLine(L"R12:%016I64X\nR13:%016I64X\nR14:%016I64X\nR15:%016I64X\n", context->R12, context->R13, context->R14,
                  context->R15);
    LogReportLine(L"CS:RIP:%04X:%016I64X\n", context->SegCs, context->Rip);
    LogReportLine(L"SS:RSP:%04X:%016I64X  RBP:%016I64X\n", context->SegSs, context->Rsp, context->Rbp);
    LogReportLine(L"DS:%04X  ES:%04X  FS:%04X  GS:%04X\n", context->SegDs, context->SegEs, context->SegFs,
                  context->SegGs);
    LogReportLine(L"Flags:%08X\n", context->EFlags);

    ImageHelp help;
    if (LoadImageHelp(help)) {
        WalkStackWithImageHelp(help, context);
        help.SymCleanup(GetCurrentProcess());
        LogReportLine(L"\n");
    } else {
        OutputDebugStringW(L"IMAGEHLP.DLL or its exported procs not found");
        WalkStackByUnwindData(context);
    }
}

// The support mailbox of link.ini's "Support" entry, a mail address or a
// "mailto:" link (its query cut off); empty when the entry holds neither.
std::string SupportMailAddress()
{
    wchar_t value[256] = {};
    if (ReadLinkIni(L"Support", value) != 0)
        return std::string();
    std::wstring address = value;
    if (_wcsnicmp(address.c_str(), L"mailto:", 7) == 0)
        address.erase(0, 7);
    address = address.substr(0, address.find(L'?'));
    if (address.find(L'@') == std::wstring::npos || address.find(L'/') != std::wstring::npos)
        return std::string();
    char ansi[256] = {};
    if (WideCharToMultiByte(CP_ACP, 0, address.c_str(), -1, ansi, sizeof ansi, NULL, NULL) == 0)
        return std::string();
    return ansi;
}

bool SendCrashReportMail()
{
    typedef ULONG(WINAPI * MapiSendMailFn)(LHANDLE, ULONG_PTR, lpMapiMessage, FLAGS, ULONG);
    FwModule mapi(LoadLibraryW(L"MAPI32.DLL"));
    MapiSendMailFn sendMail = FwGetProcAddress<MapiSendMailFn>(mapi.Get(), "MAPISendMail");
    if (sendMail == nullptr)
        return false;

    char path[MAX_PATH] = {};
    WideCharToMultiByte(CP_ACP, 0, g_AppSettings.strLogFile, -1, path, MAX_PATH, NULL, NULL);
    path[MAX_PATH - 1] = '\0';
    char displayName[] = "VelmLog.txt";
    MapiFileDesc attachment = {};
    attachment.nPosition = static_cast<ULONG>(-1);
    attachment.lpszPathName = path;
    attachment.lpszFileName = displayName;

    // A mail client addresses the mail by the recipient's address: a name
    // alone leaves the mail without one.
    std::string name = SupportMailAddress();
    std::string address = "SMTP:" + name;
    MapiRecipDesc recipient = {};
    recipient.ulRecipClass = MAPI_TO;
    recipient.lpszName = &name[0];
    recipient.lpszAddress = &address[0];

    char subject[] = "Movalto catch unknown exception auto email";
    MapiMessage message = {};
    message.lpszSubject = subject;
    // Without an address the user fills in the recipient.
    message.nRecipCount = name.empty() ? 0 : 1;
    message.lpRecips = name.empty() ? nullptr : &recipient;
    message.nFileCount = 1;
    message.lpFiles = &attachment;

    CWinApp* app = FwGetApp();
    HWND parent = app != nullptr && app->m_pMainWnd != nullptr ? app->m_pMainWnd->m_hWnd : NULL;
    // A mail client disables its parent, which waits on the parent's thread:
    // when that thread is the one that crashed, the mail has no parent.
    if (parent != NULL && GetWindowThreadProcessId(parent, NULL) == s_faultThreadId)
        parent = NULL;
    const ULONG result = sendMail(0, reinterpret_cast<ULONG_PTR>(parent), &message, MAPI_LOGON_UI | MAPI_DIALOG, 0);
    return result == SUCCESS_SUCCESS || result == MAPI_USER_ABORT || result == MAPI_E_LOGON_FAILURE;
}

void CMovaltoDlg::EndLogProcessOnCrash()
{
    GetLogProcess().EndLogProcess(L"Abort By Unknow Error");
}

void StartTestCrashIfAsked()
{
    wchar_t value[32] = {};
    const DWORD length = GetEnvironmentVariableW(L"MOVALTO_TEST_CRASH", value, 32);
    if (length == 0 || length >= 32 || wcscmp(value, L"divide") != 0)
        return;
    Log(0, L"[test] A worker thread divides by zero, as asked by MOVALTO_TEST_CRASH\n");
    _beginthread(TestCrashThread, 0, nullptr);
}
