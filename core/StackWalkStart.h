// Where a stack walk of a thread begins: its instruction, stack and frame
// pointers as its context holds them.
#pragma once

#include <windows.h>

#include <dbghelp.h>

inline STACKFRAME64 StackWalkStart(const CONTEXT& context)
{
    STACKFRAME64 frame = {};
    frame.AddrPC.Offset = context.Rip;
    frame.AddrPC.Mode = AddrModeFlat;
    frame.AddrStack.Offset = context.Rsp;
    frame.AddrStack.Mode = AddrModeFlat;
    frame.AddrFrame.Offset = context.Rbp;
    frame.AddrFrame.Mode = AddrModeFlat;
    return frame;
}
