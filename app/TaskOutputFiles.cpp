#include "app/TaskOutputFiles.h"

#include <cwctype>
#include <string>
#include <windows.h>

#include "app/OutputNames.h"
#include "app/shared/SourceInfo.h"
#include "core/EncoderProxyNotices.h"
#include "core/Log.h"
#include "core/Utility.h"

namespace {

// A split task of hours in pieces of minutes has some dozens; anything past
// this is not an encoder's news.
const size_t kMaxTaskFiles = 4096;

TaskOutputFile* FindFile(struCSourceInfo& item, const CString& path)
{
    for (TaskOutputFile& file : item.arrTaskFiles)
        if (SameFileName(file.strPath, path))
            return &file;
    return nullptr;
}

// The file's length, or -1 when it is not a file that can be read.
long long FileLength(const CString& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool IsReservedDeviceName(const CString& name)
{
    // "con.mp4" still opens the console: only the part before the first dot counts.
    const int dot = name.Find(L'.');
    CString base = dot < 0 ? name : name.Left(dot);
    base.TrimRight(L' ');
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (base.CompareNoCase(device) == 0)
            return true;
    if (base.GetLength() == 4 && iswdigit(base[3]) && base[3] != L'0')
        return base.Left(3).CompareNoCase(L"COM") == 0 || base.Left(3).CompareNoCase(L"LPT") == 0;
    return false;
}

// The file a notice names, as a full tidy path, when it can only be a plain
// file directly in the output's folder; otherwise empty with `why` set. The
// name part is judged as written: a separator, stream, drive or wildcard in
// it would reach beyond the folder once the system reads the name.
CString TaskFileBesideOutput(const CString& path, const CString& output, CString* why)
{
    const int slash = path.ReverseFind(L'\\');
    const CString name = path.Mid(slash + 1);
    const bool driveRooted = path.GetLength() >= 3 && ((path[0] | 0x20) >= L'a' && (path[0] | 0x20) <= L'z') &&
                             path[1] == L':' && path[2] == L'\\';
    const bool shareRooted = path.GetLength() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'?' &&
                             path[2] != L'.' && path[2] != L'\\';
    // A name of dots and spaces alone is the folder itself or its parent.
    bool onlyDots = true;
    bool plainName = !name.IsEmpty() && !IsReservedDeviceName(name);
    for (int i = 0; plainName && i < name.GetLength(); ++i) {
        plainName = name[i] >= 0x20 && wcschr(L"/:*?\"<>|", name[i]) == nullptr;
        onlyDots = onlyDots && (name[i] == L'.' || name[i] == L' ');
    }
    plainName = plainName && !onlyDots;
    if (slash < 0 || !(driveRooted || shareRooted) || !plainName) {
        why->Format(L"%s is not a plain file name", (const wchar_t*)path);
        return CString();
    }
    const CString full = FullPathName(path);
    const CString outputFull = FullPathName(output);
    if (full.IsEmpty() || outputFull.IsEmpty() || !SameFolder(full, outputFull) ||
        GetFileNameFromPath(full).IsEmpty()) {
        why->Format(L"%s is not beside the output %s", (const wchar_t*)path, (const wchar_t*)output);
        return CString();
    }
    return full;
}

}  // namespace

TaskFileNews NoteTaskOutputFile(struCSourceInfo& item, const ProxyOutputFileNotice& notice, CString* why)
{
    // The notice comes from another process and a file kept here may be
    // deleted: the name kept is the one the system will read.
    const CString path = TaskFileBesideOutput(notice.szFile, item.strOutputFile, why);
    if (path.IsEmpty())
        return TaskFileNews::Ignored;
    TaskOutputFile* known = FindFile(item, path);
    switch (notice.nState) {
    case PROXY_OUTPUT_CREATED: {
        if (known == nullptr) {
            if (item.arrTaskFiles.size() >= kMaxTaskFiles) {
                why->Format(L"the task has made %u files already", static_cast<unsigned>(item.arrTaskFiles.size()));
                return TaskFileNews::Ignored;
            }
            item.arrTaskFiles.push_back(TaskOutputFile());
            known = &item.arrTaskFiles.back();
            known->strPath = path;
        }
        known->nState = PROXY_OUTPUT_CREATED;
        known->nBytes = 0;
        if (notice.nPiece == 0 && !SameFileName(path, item.strOutputFile)) {
            item.strOutputFile = path;
            return TaskFileNews::Renamed;
        }
        return TaskFileNews::Noted;
    }
    case PROXY_OUTPUT_WRITTEN:
    case PROXY_OUTPUT_REMOVED:
        if (known == nullptr) {
            why->Format(L"%s was never made", (const wchar_t*)path);
            return TaskFileNews::Ignored;
        }
        if (notice.nState == PROXY_OUTPUT_WRITTEN && notice.nBytes < 0) {
            why->Format(L"%s is said to hold %I64d bytes", (const wchar_t*)path, notice.nBytes);
            return TaskFileNews::Ignored;
        }
        known->nState = notice.nState;
        known->nBytes = notice.nState == PROXY_OUTPUT_WRITTEN ? notice.nBytes : 0;
        return TaskFileNews::Noted;
    default:
        why->Format(L"state %d of %s is unknown", notice.nState, (const wchar_t*)path);
        return TaskFileNews::Ignored;
    }
}

bool TaskOutputIsWhole(const struCSourceInfo& item, CString* why)
{
    if (item.arrTaskFiles.empty()) {
        if (FileLength(item.strOutputFile) >= 0)
            return true;
        why->Format(L"%s is missing", (const wchar_t*)item.strOutputFile);
        return false;
    }
    bool written = false;
    for (const TaskOutputFile& file : item.arrTaskFiles) {
        if (file.nState == PROXY_OUTPUT_REMOVED)
            continue;
        if (file.nState != PROXY_OUTPUT_WRITTEN) {
            why->Format(L"%s was not written whole", (const wchar_t*)file.strPath);
            return false;
        }
        const long long length = FileLength(file.strPath);
        if (length < 0) {
            why->Format(L"%s is missing", (const wchar_t*)file.strPath);
            return false;
        }
        if (length != file.nBytes) {
            why->Format(L"%s holds %I64d bytes, the encoder wrote %I64d", (const wchar_t*)file.strPath, length,
                        file.nBytes);
            return false;
        }
        written = true;
    }
    if (!written)
        why->Format(L"no file of %s was written", (const wchar_t*)item.strOutputFile);
    return written;
}

namespace {

void DeleteFiles(struCSourceInfo& item, bool wholeToo, const wchar_t* line)
{
    for (TaskOutputFile& file : item.arrTaskFiles) {
        if (file.nState == PROXY_OUTPUT_REMOVED || (file.nState == PROXY_OUTPUT_WRITTEN && !wholeToo))
            continue;
        Log(0, line, (const wchar_t*)file.strPath);
        if (DeleteFileW(file.strPath) || GetLastError() == ERROR_FILE_NOT_FOUND) {
            file.nState = PROXY_OUTPUT_REMOVED;
        } else {
            const DWORD error = GetLastError();
            Log(1, L"[error] %s could not be deleted (error %lu)\n", (const wchar_t*)file.strPath, error);
        }
    }
}

}  // namespace

void DeleteUnfinishedTaskFiles(struCSourceInfo& item)
{
    DeleteFiles(item, false, L"Delete output File:%s of an unfinished task;\n");
}

void DeleteTaskFiles(struCSourceInfo& item)
{
    DeleteFiles(item, true, L"[author] Stopped: delete output File:%s;\n");
}
