// Small free functions shared by the application's subsystems: the program
// folder, file-tree helpers and text conversion.
#pragma once

#include <windows.h>

#include "framework/handle.h"
#include "framework/str.h"

// Fills buffer (at least MAX_PATH characters) with the executable's folder,
// ending in a backslash. Every file "beside the executable" is found from it.
void GetExeFolder(wchar_t* buffer);

// Test seam: while set, GetExeFolder returns this folder instead (a trailing
// backslash is added when missing). NULL or "" restores the real folder. Set it
// before other threads use GetExeFolder.
void SetExeFolderOverride(const wchar_t* folder);

// Deletes every file of a folder tree and keeps the folders. A trailing
// backslash on the path is tolerated. Folders that are reparse points (links,
// junctions) are not entered, so nothing outside the tree is touched.
// Always returns 1.
int DeleteDirectroy(const wchar_t* path);

// Creates a folder and its missing parents. Nonzero when the folder exists
// afterwards. Leaves the process's current folder alone.
int CreateDirectoryTree(const CString& path);

// Whether a file can be made in the folder: one is made and deleted again.
// False (GetLastError tells why) when the folder is missing, read-only or
// refused to this user.
bool CanWriteInFolder(const CString& folder);

// The path of a shell folder (CSIDL_FONTS, ...); empty when the shell cannot
// resolve it. The label is not used.
CString GetSpecialFolderText(const CString& label, int csidl);

// The text in the system's ANSI code page; characters without an equivalent
// become the code page's default character.
CStringA VelmWideCharToMultiByte(const CString& text);

// Starts a program hidden, with inherited handles and this process's standard
// handles, for the processes this one talks to (log, encoder). False when it
// could not be created; *process then holds nothing.
bool StartHiddenProcess(const wchar_t* commandLine, FwProcess* process);
// The system's words for an error code (one line), or "error N" where it has none.
CString SystemErrorText(DWORD error);

// Dispatches the calling thread's pending messages and returns when the queue
// is empty; never blocks. Handlers run re-entrantly inside the caller's wait.
int PumpMessages();

// The part after the last backslash; the whole text when there is none.
CString GetFileNameFromPath(const CString& path);

// The folder path ending in a backslash: one is added when it is missing (an
// empty path becomes "\").
CString WithTrailingBackslash(const CString& folder);

// The path made full as the system makes it (from the current folder,
// "." and ".." resolved, every separator a backslash); empty when the system
// cannot make it.
CString FullPathName(const CString& path);

// Whether the path is written in the system's device namespace ("\\?\..." or
// "\\.\...").
bool IsDeviceNamespacePath(const CString& path);

// A folder as the program keeps it: full, every separator a backslash, "."
// and ".." and doubled separators resolved, ending in a backslash. A drive or
// share folder written in the device namespace ("\\?\C:\...", "\\.\C:\...",
// "\\?\UNC\server\share\...") is kept as the plain path. A relative
// folder (an older or hand-edited settings file) is taken from the program's
// folder, where the settings file is, whatever folder the program was started
// in. Empty stays empty; a folder that would not fit in MAX_PATH is returned
// as given.
CString TidyFolderPath(const CString& folder);

// The executable's folder followed by "log\".
CString GetExeLogFolder();

// The application name the framework keeps for the running module.
CString GetAppNameString();

// The first "<output folder>Temp_image_<n>.Data" that does not exist yet. The
// output folder setting gets its trailing backslash (kept and saved). Creates
// nothing: the caller writes the file before asking again.
CString GetUniqueTempImageName();
