// Listed items for the main window's tests, as the adding of files makes
// them: no file behind them, so nothing reads them unless a test makes one.
#pragma once

#include "common/SourceInfo.h"

namespace apptest {

// A ready 320x240 clip at 25 fps of `seconds`, under C:\clips, whose output
// goes to C:\out. With sound tracks the last one is chosen, so that a change
// to another shows.
inline struCSourceInfo* MakeItem(const wchar_t* name, bool checked = true, double seconds = 10, int soundTracks = 0)
{
    auto* item = new struCSourceInfo();
    item->strSourceFile = CString(L"C:\\clips\\") + name;
    item->strOutputFile = CString(L"C:\\out\\") + name;
    item->dDuration = seconds;
    item->dDecodeLength = seconds;
    item->fFps = 25;
    item->nWidth = 320;
    item->nHeight = 240;
    item->bChecked = checked ? 1 : 0;
    item->nAudioStreams = soundTracks;
    item->nSelectedStream = soundTracks > 0 ? soundTracks - 1 : 0;
    item->strStatus = L"Ready";
    return item;
}

}  // namespace apptest
