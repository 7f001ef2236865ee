// Finding the console's video folder on the removable drives, and making a
// folder together with its parent.
#pragma once

#include "framework/str.h"

#include <windows.h>

#include <vector>

// Creates the folder, and its parent first when that is missing (only one
// level up). 0 when the folder was created, -1 otherwise.
int CreateFolderWithParent(const wchar_t* path);

// What the scan asks of the system; tests hand in a drive table.
class DriveProbe {
public:
    virtual ~DriveProbe() = default;
    virtual UINT DriveType(const wchar_t* root);
    // The volume name; FALSE when the volume cannot be read.
    virtual bool VolumeName(const wchar_t* root, CString& name);
    virtual bool Exists(const wchar_t* path);
    virtual int CreateFolder(const wchar_t* path);
};

struct ConsoleDrive {
    CString root;    // "E:\"
    CString label;   // "E:\ (CONSOLE)" or "E:\"
    CString folder;  // "E:\VIDEO" or "E:\MP_ROOT\100MNV01"
    bool exists = false;
};

// Every removable drive with volume information, in letter order. `newer`
// picks "VIDEO" (3.0 or later) over "MP_ROOT\100MNV01".
std::vector<ConsoleDrive> ScanConsoleDrives(DriveProbe& probe, bool newer);

struct ConsoleChoice {
    std::vector<CString> entries;  // the combo's texts
    int selection = -1;            // combo index, -1 for none
    CString folder;                // the console folder; empty when none
};

// The detect button: a drive with the folder lists it, one without lists its
// label; the last drive holding the folder is chosen.
ConsoleChoice ChooseDetectedConsole(const std::vector<ConsoleDrive>& drives);

// Start-up: every drive lists its folder; the last drive holding it is
// chosen, else the first drive, whose folder alone is then created. A folder
// that cannot be created leaves no console folder.
ConsoleChoice ChooseStartUpConsole(const std::vector<ConsoleDrive>& drives, DriveProbe& probe);
