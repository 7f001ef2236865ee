// The files an encoder made for an item's task, as its replies tell them
// (the output itself, the pieces that continue it), and what the program
// makes of them when the task ends: a finished task counts only when every
// file it wrote is there and holds what the encoder wrote; a task that ended
// short leaves no file the encoder did not write whole.
#pragma once

#include "framework/str.h"

struct struCSourceInfo;
struct ProxyOutputFileNotice;

enum class TaskFileNews {
    Ignored,  // not believable as the task's news; nothing changed
    Noted,
    Renamed,  // the output itself took another name: the item's output is it now
};

// Takes in one notice of the item's task. Only files beside the item's output
// are taken: the notices come from another process, and a file named here may
// be deleted when the task ends short. `why` says why a notice was ignored.
// The caller holds the source list's lock (the output may change).
TaskFileNews NoteTaskOutputFile(struCSourceInfo& item, const ProxyOutputFileNotice& notice, CString* why);

// Whether the finished task's files are all there, whole: each file it wrote
// exists with the length the encoder wrote, and none is still unfinished.
// Without any news (an encoder that does not tell) the output must exist.
bool TaskOutputIsWhole(const struCSourceInfo& item, CString* why);

// A task that was stopped or failed: deletes its files that the encoder did
// not report written whole (the piece it was writing is cut, however whole it
// looks) and keeps the ones it did. Only files the encoder said it made are
// touched; a file someone else put under a name stays.
void DeleteUnfinishedTaskFiles(struCSourceInfo& item);

// Deletes every file the item's task made that is still there, whole or not
// (the intermediates of a DVD run that will not be authored).
void DeleteTaskFiles(struCSourceInfo& item);
