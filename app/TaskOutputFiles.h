// The files an encoder made for an item's task, as its replies tell them
// (the output itself, the pieces that continue it), and what the program
// makes of them when the task ends: a finished task counts only when every
// file it wrote is there and holds what the encoder wrote; a task that ended
// short leaves no file the encoder did not write whole.
//
// The news comes from another process, and a file named in it may be
// deleted or shown as the item's output. So the program keeps to what it
// knows itself: the output name it handed out and the files that were in its
// folder then. A file that was there before the task is never the task's,
// a name outside the handed-out output's row is never believed, and a file
// is deleted or passed off only while it is still the very file that was
// there when the encoder said it made it.
#pragma once

#include <vector>

#include "common/SourceInfo.h"
#include "framework/handle.h"
#include "framework/str.h"

struct ProxyOutputFileNotice;

enum class TaskFileNews {
    Ignored,  // not believable as the task's news; nothing changed
    Noted,
    Renamed,  // the output itself took another name: the item's output is it now
};

// The hand-out of a task that writes `output`: that name, made full, and the
// files now in its folder that bear a name of the output's row (no other name
// is ever the task's). It reads the whole folder: call it off the window's
// thread, without the source list's lock, just before the task goes out.
TaskHandOut LookAtHandOut(const CString& output);

// The item's next task was handed out so: the news of an earlier task is
// forgotten (what it made is no longer the item's to remove). The caller
// holds the source list's lock.
void BeginTaskOutputFiles(struCSourceInfo& item, const TaskHandOut& handOut);

// Takes in one notice of the item's task. Only files beside the handed-out
// output, named in its row (the output, the names the encoder takes when it
// is taken, the pieces that continue it), are taken; a file made must be
// there, and not one that was there at the hand-out. `why` says why a notice
// was ignored. The caller holds the source list's lock (the output may
// change).
TaskFileNews NoteTaskOutputFile(struCSourceInfo& item, const ProxyOutputFileNotice& notice, CString* why);

// Whether the finished task's files are all there, whole: each file it wrote
// is still the file the encoder made, with the length it wrote, and none is
// still unfinished. Without any news (an encoder that does not tell) the
// output must exist and not be a file that was there at the hand-out.
bool TaskOutputIsWhole(const struCSourceInfo& item, CString* why);

// What a finished task's files are held to: what the task said it read of
// its sources to their ends, and what the program reads of them itself
// (ReadTaskSources), each below 0 where there is none; where neither is
// there, the listing's estimate (none: below 0). One picture of the output.
struct TaskReadings {
    double taskSeconds = -1;
    double programSeconds = -1;
    double listedSeconds = -1;
    double pictureSeconds = 0.1;
};

// Whether the finished task's files, read by the program itself, are whole
// for their container and together play what was read of its sources, within
// a picture and a sound frame: what the task read or what the program reads,
// whichever they cover. Two readings that disagree are the program's own
// readings of one source, not a cut file: the disagreement is logged and
// the files are kept. Where nothing read the sources, they play about the
// listing's estimate. Call it after TaskOutputIsWhole. It reads headers and
// a few blocks of each file.
bool TaskOutputPlaysWhole(const struCSourceInfo& item, const TaskReadings& readings, CString* why);

// Whether the finished task's files hold a picture and a sound where the task
// was to make them (`picture`, `sound`: a source of it listed one, and its
// profile makes it): a conversion that lost a stream of its source (a
// picture whose every frame was dropped) is no conversion of it, however
// whole its files are and long they play. `why` names the stream lost, in
// the words of a failure reason. Files whose format does not tell what they
// hold pass. Call it after TaskOutputPlaysWhole: it reads headers and a few
// blocks of each file.
bool TaskOutputKeepsStreams(const struCSourceInfo& item, bool picture, bool sound, CString* why);

// A source of a task, as the program can read it again: the whole of it
// unless `bTrimmed`.
struct TaskSource {
    CString strPath;
    bool bTrimmed = false;
};

// What the task read of its sources to their ends, as the program finds it
// by reading them itself where that is cheap (SourceContentSeconds), one
// after the other; below 0 when one cannot be read so or is trimmed. Where
// they read longer than the listing's `listedSeconds` allows, the two
// readings disagree: that is logged, and this reading is left aside (below
// 0), so that it alone never fails a task. A source is read once while it
// stays the same file, as long and as last written: later task ends take
// that reading.
double ReadTaskSources(const std::vector<TaskSource>& sources, double listedSeconds);

// A task that was stopped or failed: deletes its files that the encoder did
// not report written whole (the piece it was writing is cut, however whole it
// looks) and keeps the ones it did. Only files the encoder said it made, and
// only while they are still those files, are touched; a file someone else put
// under a name stays.
void DeleteUnfinishedTaskFiles(struCSourceInfo& item);

// Deletes every file the item's task made that is still there, whole or not
// (the intermediates of a DVD run that will not be authored), by the same rule.
void DeleteTaskFiles(struCSourceInfo& item);

// The end of a task, as the window hands it over to be done off its thread:
// a process ended and waited for, the files read or deleted take as long as
// the disk and the process make them. The window fills in the first part and
// takes the second back.
struct TaskEnd {
    enum Kind { Stopped, Failed, Finished };
    Kind kind = Failed;
    int row = -1;
    int encoderId = -1;
    // The task's process (or none), to be waited for within `processLimitMs`
    // before its files are read or deleted: whatever it held open is free then.
    FwHandle process;
    DWORD processLimitMs = 0;
    // A copy of the item's output, its task's files and hand-out (and its
    // source, for the log): the window's item is not touched here.
    struCSourceInfo task;
    double listedSeconds = -1;  // Finished: how long the task's files play, as listed
    // Finished: what the task read of its sources to their ends, as it said
    // (below 0: it did not); its sources, which the program reads again; one
    // picture of the output.
    double readSeconds = -1;
    std::vector<TaskSource> sources;
    double pictureSeconds = 0.1;
    // Finished: whether the task was to make a picture and a sound (a
    // source listed one, and the profile makes it).
    bool picture = false;
    bool sound = false;

    // Finished: whether the files are there as the encoder wrote them, and
    // whether they play whole (an end not proven has its files deleted);
    // `why` says what was wrong.
    bool there = false;
    bool proven = false;
    // Proven whole and long enough, its files lost a stream the task was
    // to make: `why` names it.
    bool lostStream = false;
    CString why;
};

// Takes a copy of what the end of the item's task needs.
void CopyTaskFiles(const struCSourceInfo& item, struCSourceInfo* task);

// Does the end's waiting work: the process's end, then for a finished task
// the check of its files, and the deletes that the end calls for (the cut
// files of a stopped or failed task, every file of a finished one that was
// not proven). The states of `end.task`'s files tell what went.
void DoTaskEnd(TaskEnd& end);

// Takes the states of a task's files that an end found over into the item,
// when the item's task is still that task.
void TakeTaskEndFiles(struCSourceInfo& item, const struCSourceInfo& task);

// A test seam: called as a listing of the folder, a check of a task's files,
// a round of deletes or a wait for a task's process begins, on the thread
// that does it.
enum class TaskFileWork { Listing, Check, Delete, ProcessEnd };
using TaskFileWorkHook = void (*)(TaskFileWork work);
void SetTaskFileWorkHook(TaskFileWorkHook hook);
