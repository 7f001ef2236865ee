// The main window's DVD branch: the free helpers its checks, authoring and
// burning use, and the pure rules behind them (kept apart so that tests can
// pin them without a window). Nothing here knows the main dialog or its items:
// the dialog's DVD members (app/MainDvdFlow.cpp) hand in plain values.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "framework/str.h"

// 1 "FAT", 2 "FAT32", 3 "NTFS", 0 anything else or a path whose volume cannot be read.
int GetDriveFileSystemType(const CString& path);
// The bytes of the folder's files (sub-folders are not entered), added in 64
// bits; in megabytes rounded up, so that a capacity check never passes a
// folder that does not fit.
unsigned long long GetFolderSizeBytes(const CString& folder);
double GetFolderSizeMB(const CString& folder);
// The folder (ending in a backslash) is a VIDEO_TS folder, or holds one; in
// the second case the folder becomes that VIDEO_TS folder's path (even when
// there is none).
bool IsDvdVideoFolder(CString& folder);

// The names a folder holds, read with one listing: a walk that asks for
// thousands of names, of which a few are there, asks the disk again only for
// those the listing holds.
class FolderListing {
public:
    // `folder` ends in a backslash. A folder that is missing holds nothing; one
    // that cannot be listed (but may be entered) is asked name by name.
    explicit FolderListing(const CString& folder);
    // Whether the folder holds `name` now, as GetFileAttributesW tells it of
    // the folder's path and the name: a file deleted since the listing is not.
    bool Holds(const std::wstring& name) const;

private:
    CString m_folder;
    std::unordered_set<std::wstring> m_names;  // as Fold gives them
    bool m_listed = false;
};

// The names of a DVD-Video folder's files (lower case), in the order Start's
// check of the DVD folder looks for them: the video manager's, then each
// title set's, 1 to 100, with every number tried (a set deleted by hand
// leaves a gap); the manager's data file after each set's. Each is handed to
// `visit`, and the walk ends when it returns true. True when it was ended.
bool WalkDvdFileNames(const std::function<bool(const std::wstring&)>& visit);

// Limits of a DVD folder, in megabytes, and of a DVD's titles.
const double kDvd5LimitMB = 4250.0;
const double kDvd9LimitMB = 8100.0;
const int kMaxDvdTitles = 99;

// The language string that refuses burning a folder of sizeMB for the target
// disc (0 DVD-5, otherwise DVD-9): kStrDvdFolderTooSmall, kStrDvdOverDvd5 or
// kStrDvdOverDvd9; 0 when it may be burned.
int DvdFolderSizeRefusal(double sizeMB, int discType);
// The write-speed index to burn with, given the stored one (-1: the fastest,
// the last of the disc's list) and the number of speeds the disc offers.
// False when there is no such speed; *index may have been changed to the fastest.
bool PickWriteSpeedIndex(int* index, int speedCount);

// One title of the DVD: a converted file and the seconds it plays.
struct DvdTitleSource {
    CString strFile;
    int nSeconds;
    int nRow = -1;  // the candidate's row
};
// What the title collection needs of one checked item of a finished run.
struct DvdTitleCandidate {
    CString strOutputFile;
    bool bCompleted = false;   // its conversion reported completion
    double dDuration = 0;      // seconds of the source
    double dDecodeLength = 0;  // seconds converted; 0 when not known
    int nRow = -1;             // the item's row, handed on to its title
};
// The titles of a finished run, in list order. Only items whose conversion
// completed and whose file exists become titles; their length is the length
// converted (a trimmed item is shorter than its source). In combine mode the
// first checked item's output holds every checked item, one title of their
// summed lengths.
std::vector<DvdTitleSource> CollectDvdTitles(const std::vector<DvdTitleCandidate>& checkedItems, bool combine);
// Whether a converted file is an MPEG program stream without pictures (no
// video packet among its first megabytes): as a title it would fail the
// authoring of the whole disc. Anything else is left to the authoring.
bool IsProgramStreamWithoutVideo(const CString& path);
// Deletes a converted file with the continuation files split output adds.
void DeleteConvertedFile(const CString& path);

// What the DVD part of a run's completion ended with: a failure replaces the
// run's success message with the text; a success adds the text (when any).
struct DvdRunOutcome {
    bool bSucceeded = true;
    CString strText;
};

// How a burn ended.
enum DvdBurnResult { kDvdBurnDone, kDvdBurnRefused, kDvdBurnFailed, kDvdBurnCancelled };

// True while the DVD branch authors or burns: the commands that would start
// other work are ignored meanwhile (the work pumps messages).
bool IsDvdWorkRunning();
void SetDvdWorkRunning(bool running);

// The target disc as the settings file gives it ("Output Setting", "DVD Disc
// Type"): 0 DVD-5, 1 DVD-9.
int ReadDvdDiscTypeSetting();
