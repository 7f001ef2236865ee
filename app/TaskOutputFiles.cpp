#include "app/TaskOutputFiles.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <string>
#include <vector>
#include <windows.h>

#include "app/OutputNames.h"
#include "common/SourceInfo.h"
#include "core/EncoderPathAliases.h"
#include "core/EncoderProxyNotices.h"
#include "core/Log.h"
#include "core/OutputCheck.h"
#include "core/OutputStreams.h"
#include "core/SourceReading.h"
#include "core/Utility.h"

namespace {

// A split task of hours in pieces of minutes has some dozens; anything past
// this is not an encoder's news.
const size_t kMaxTaskFiles = 4096;

// A file the encoder is still closing (its process being ended) cannot be
// deleted yet: it is tried again for this long.
const DWORD kDeleteRetryMs = 3000;

TaskFileWorkHook g_workHook = nullptr;

// Tells the test seam that a listing, a check or a delete begins here.
void WorkBegins(TaskFileWork work)
{
    if (g_workHook != nullptr)
        g_workHook(work);
}

TaskOutputFile* FindFile(struCSourceInfo& item, const CString& path)
{
    for (TaskOutputFile& file : item.arrTaskFiles)
        if (SameFileName(file.strPath, path))
            return &file;
    return nullptr;
}

// The file a path names, opened to be looked at (and, with DELETE, to be
// deleted through the same handle, so that what was looked at is what goes).
// Others may go on using it meanwhile. Invalid when it cannot be opened.
FwHandle OpenFileToLook(const CString& path, DWORD access)
{
    return FwHandle(CreateFileW(ExtendedLengthPath(path), access,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, NULL));
}

// Which file an open handle is, and its length; false when it is a folder or
// cannot be read.
bool IdentityOf(HANDLE file, FileIdentity* identity, long long* length = nullptr)
{
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    identity->dwVolume = info.dwVolumeSerialNumber;
    identity->nIndex = (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    if (length != nullptr)
        *length = (static_cast<long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return true;
}

bool IdentityOfPath(const CString& path, FileIdentity* identity, long long* length = nullptr)
{
    const FwHandle file = OpenFileToLook(path, FILE_READ_ATTRIBUTES);
    return file && IdentityOf(file.Get(), identity, length);
}

// Whether the file was in the output's folder, under that name, when the
// task was handed out: then it is someone else's, whatever the news says.
bool WasThereBefore(const TaskHandOut& handOut, const CString& path, const FileIdentity& identity)
{
    const CString name = GetFileNameFromPath(path);
    for (const FileBeforeTask& before : handOut.arrFilesBefore)
        if (before.identity == identity && SameFileName(before.strName, name))
            return true;
    return false;
}

bool EqualNoCase(const wchar_t* a, int lengthA, const wchar_t* b, int lengthB)
{
    return CompareStringOrdinal(a, lengthA, b, lengthB, TRUE) == CSTR_EQUAL;
}

// Takes `tail` off the end of `text` when it ends so (letters in any case).
bool TakeOffEnd(CString& text, const CString& tail)
{
    const int keep = text.GetLength() - tail.GetLength();
    if (keep < 0 || !EqualNoCase(static_cast<const wchar_t*>(text) + keep, tail.GetLength(), tail, tail.GetLength()))
        return false;
    text = text.Left(keep);
    return true;
}

// Reads `word` followed by decimal digits at `at`.
bool ReadNumbered(const CString& text, int& at, const wchar_t* word, const wchar_t* close)
{
    const int length = static_cast<int>(wcslen(word));
    int i = at;
    if (text.GetLength() - i < length || wcsncmp(static_cast<const wchar_t*>(text) + i, word, length) != 0)
        return false;
    i += length;
    const int digits = i;
    while (i < text.GetLength() && text[i] >= L'0' && text[i] <= L'9')
        ++i;
    if (i == digits || text[digits] == L'0')
        return false;
    const int closeLength = static_cast<int>(wcslen(close));
    if (text.GetLength() - i < closeLength || wcsncmp(static_cast<const wchar_t*>(text) + i, close, closeLength) != 0)
        return false;
    at = i + closeLength;
    return true;
}

// Whether `name` is one the encoder can give a file of a task handed out as
// `output`: "<base>.<ext>", or "<base> (n).<ext>" when that is taken; for the
// pieces that continue it, "<base>_part<k>.<ext>" (" (n)" again when taken);
// and each of these followed by ".part1" or ".part2", the files a DVD stream
// is split into. The output itself is one of the first two.
bool InOutputsRow(const CString& name, const CString& output, bool outputItself)
{
    const CString outputName = GetFileNameFromPath(output);
    const int dot = outputName.ReverseFind(L'.');
    const CString base = dot < 0 ? outputName : outputName.Left(dot);
    const CString ext = dot < 0 ? CString() : outputName.Mid(dot);
    CString rest = name;
    if (!outputItself && !TakeOffEnd(rest, L".part1"))
        TakeOffEnd(rest, L".part2");
    if (!ext.IsEmpty() && !TakeOffEnd(rest, ext))
        return false;
    if (rest.GetLength() < base.GetLength() || !EqualNoCase(rest, base.GetLength(), base, base.GetLength()))
        return false;
    int at = base.GetLength();
    ReadNumbered(rest, at, L" (", L")");
    if (!outputItself && ReadNumbered(rest, at, L"_part", L""))
        ReadNumbered(rest, at, L" (", L")");
    return at == rest.GetLength();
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

void SetTaskFileWorkHook(TaskFileWorkHook hook)
{
    g_workHook = hook;
}

TaskHandOut LookAtHandOut(const CString& output)
{
    WorkBegins(TaskFileWork::Listing);
    TaskHandOut handOut;
    handOut.strOutput = FullPathName(output);
    if (handOut.strOutput.IsEmpty())
        handOut.strOutput = output;
    const int slash = handOut.strOutput.ReverseFind(L'\\');
    if (slash < 0)
        return handOut;
    // One listing gives each file's name and identity: the folder may hold
    // thousands of files, and no file is opened for it. Only names the task
    // can write are kept: the news of any other is refused by its name.
    const CString folder = handOut.strOutput.Left(slash + 1);
    FwHandle directory(CreateFileW(ExtendedLengthPath(folder), FILE_LIST_DIRECTORY,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, NULL));
    BY_HANDLE_FILE_INFORMATION folderInfo = {};
    if (!directory || !GetFileInformationByHandle(directory.Get(), &folderInfo))
        return handOut;  // no folder, no file in it
    std::vector<ULONGLONG> buffer(64 * 1024 / sizeof(ULONGLONG));
    while (GetFileInformationByHandleEx(directory.Get(), FileIdBothDirectoryInfo, buffer.data(),
                                        static_cast<DWORD>(buffer.size() * sizeof(ULONGLONG)))) {
        const BYTE* at = reinterpret_cast<const BYTE*>(buffer.data());
        for (;;) {
            const FILE_ID_BOTH_DIR_INFO* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
            if (!(entry->FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                FileBeforeTask before;
                before.strName = CString(entry->FileName, static_cast<int>(entry->FileNameLength / sizeof(WCHAR)));
                before.identity.dwVolume = folderInfo.dwVolumeSerialNumber;
                before.identity.nIndex = static_cast<ULONGLONG>(entry->FileId.QuadPart);
                if (InOutputsRow(before.strName, handOut.strOutput, false))
                    handOut.arrFilesBefore.push_back(before);
            }
            if (entry->NextEntryOffset == 0)
                break;
            at += entry->NextEntryOffset;
        }
    }
    if (GetLastError() != ERROR_NO_MORE_FILES)
        Log(1, L"The files of %s could not all be listed (error %lu); %u of the output's row were\n",
            (const wchar_t*)folder, GetLastError(), static_cast<unsigned>(handOut.arrFilesBefore.size()));
    return handOut;
}

void BeginTaskOutputFiles(struCSourceInfo& item, const TaskHandOut& handOut)
{
    item.arrTaskFiles.clear();
    item.handOut = handOut;
}

TaskFileNews NoteTaskOutputFile(struCSourceInfo& item, const ProxyOutputFileNotice& notice, CString* why)
{
    const TaskHandOut& handOut = item.handOut;
    if (handOut.strOutput.IsEmpty()) {
        why->Format(L"no task of %s was handed out", (const wchar_t*)item.strSourceFile);
        return TaskFileNews::Ignored;
    }
    // The notice comes from another process and a file kept here may be
    // deleted: the name kept is the one the system will read.
    const CString path = TaskFileBesideOutput(notice.szFile, handOut.strOutput, why);
    if (path.IsEmpty())
        return TaskFileNews::Ignored;
    if (!InOutputsRow(GetFileNameFromPath(path), handOut.strOutput, notice.nPiece == 0)) {
        why->Format(L"%s is no name the task of %s makes", (const wchar_t*)path, (const wchar_t*)handOut.strOutput);
        return TaskFileNews::Ignored;
    }
    TaskOutputFile* known = FindFile(item, path);
    switch (notice.nState) {
    case PROXY_OUTPUT_CREATED: {
        // The encoder tells of a file once it has made it.
        FileIdentity identity;
        if (!IdentityOfPath(path, &identity)) {
            why->Format(L"%s is not there", (const wchar_t*)path);
            return TaskFileNews::Ignored;
        }
        if (WasThereBefore(handOut, path, identity)) {
            why->Format(L"%s was there before the task was handed out", (const wchar_t*)path);
            return TaskFileNews::Ignored;
        }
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
        known->identity = identity;
        if (notice.nPiece == 0 && !SameFileName(path, item.strOutputFile)) {
            item.strOutputFile = path;
            return TaskFileNews::Renamed;
        }
        return TaskFileNews::Noted;
    }
    case PROXY_OUTPUT_WRITTEN:
    case PROXY_OUTPUT_REMOVED: {
        if (known == nullptr) {
            why->Format(L"%s was never made", (const wchar_t*)path);
            return TaskFileNews::Ignored;
        }
        if (notice.nState == PROXY_OUTPUT_WRITTEN && notice.nBytes < 0) {
            why->Format(L"%s is said to hold %I64d bytes", (const wchar_t*)path, notice.nBytes);
            return TaskFileNews::Ignored;
        }
        // What the news says of a file decides whether it is kept or
        // deleted: it is taken only where the disk shows it so.
        // A file written whole and gone since (its folder went) is taken as
        // written: the task's end then finds it missing.
        FileIdentity identity;
        long long length = 0;
        const bool there = IdentityOfPath(path, &identity, &length);
        const bool same = there && identity == known->identity;
        if (notice.nState == PROXY_OUTPUT_REMOVED && same) {
            why->Format(L"%s is said to be removed, and is there", (const wchar_t*)path);
            return TaskFileNews::Ignored;
        }
        if (notice.nState == PROXY_OUTPUT_WRITTEN && there && !same) {
            why->Format(L"%s is said to be written, and is not the file made", (const wchar_t*)path);
            return TaskFileNews::Ignored;
        }
        if (notice.nState == PROXY_OUTPUT_WRITTEN && same && length != notice.nBytes) {
            why->Format(L"%s is said to hold %I64d bytes, and holds %I64d", (const wchar_t*)path, notice.nBytes,
                        length);
            return TaskFileNews::Ignored;
        }
        known->nState = notice.nState;
        known->nBytes = notice.nState == PROXY_OUTPUT_WRITTEN ? notice.nBytes : 0;
        return TaskFileNews::Noted;
    }
    default:
        why->Format(L"state %d of %s is unknown", notice.nState, (const wchar_t*)path);
        return TaskFileNews::Ignored;
    }
}

bool TaskOutputIsWhole(const struCSourceInfo& item, CString* why)
{
    WorkBegins(TaskFileWork::Check);
    FileIdentity identity;
    long long length = 0;
    if (item.arrTaskFiles.empty()) {
        if (!IdentityOfPath(item.strOutputFile, &identity)) {
            why->Format(L"%s is missing", (const wchar_t*)item.strOutputFile);
            return false;
        }
        if (WasThereBefore(item.handOut, item.strOutputFile, identity)) {
            why->Format(L"%s was there before the task was handed out", (const wchar_t*)item.strOutputFile);
            return false;
        }
        return true;
    }
    bool written = false;
    for (const TaskOutputFile& file : item.arrTaskFiles) {
        if (file.nState == PROXY_OUTPUT_REMOVED)
            continue;
        if (file.nState != PROXY_OUTPUT_WRITTEN) {
            why->Format(L"%s was not written whole", (const wchar_t*)file.strPath);
            return false;
        }
        if (!IdentityOfPath(file.strPath, &identity, &length)) {
            why->Format(L"%s is missing", (const wchar_t*)file.strPath);
            return false;
        }
        if (!(identity == file.identity)) {
            why->Format(L"%s is no longer the file the encoder made", (const wchar_t*)file.strPath);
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

// An open file read at offsets for the output check.
class FileBytes : public OutputBytes {
public:
    FileBytes(HANDLE file, long long size) : m_file(file), m_size(size > 0 ? static_cast<uint64_t>(size) : 0) {}
    uint64_t Size() const override { return m_size; }
    size_t ReadAt(uint64_t offset, void* buffer, size_t count) override
    {
        size_t done = 0;
        while (done < count) {
            OVERLAPPED at = {};
            const uint64_t where = offset + done;
            at.Offset = static_cast<DWORD>(where);
            at.OffsetHigh = static_cast<DWORD>(where >> 32);
            const DWORD ask = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 24));
            DWORD read = 0;
            if (!ReadFile(m_file, static_cast<char*>(buffer) + done, ask, &read, &at) || read == 0)
                break;
            done += read;
        }
        return done;
    }

private:
    HANDLE m_file;
    uint64_t m_size;
};

// A piece of a DVD stream cut by bytes ("<out>.part1", ...): the stream
// continues in the next piece.
bool IsBytePiece(const CString& path)
{
    CString name = GetFileNameFromPath(path);
    return TakeOffEnd(name, L".part1") || TakeOffEnd(name, L".part2");
}

}  // namespace

bool TaskOutputPlaysWhole(const struCSourceInfo& item, const TaskReadings& readings, CString* why)
{
    WorkBegins(TaskFileWork::Check);
    std::vector<TaskOutputFile> files;
    for (const TaskOutputFile& file : item.arrTaskFiles)
        if (file.nState == PROXY_OUTPUT_WRITTEN)
            files.push_back(file);
    if (item.arrTaskFiles.empty()) {
        TaskOutputFile output;
        output.strPath = item.strOutputFile;
        files.push_back(output);
    }
    // A stream cut into pieces by bytes has its ends in different files.
    bool pieces = false;
    for (const TaskOutputFile& file : files)
        pieces = pieces || IsBytePiece(file.strPath);
    double seconds = 0;
    bool lengthKnown = true;
    std::vector<OutputCheckResult> piecesRead;
    for (const TaskOutputFile& file : files) {
        const FwHandle handle = OpenFileToLook(file.strPath, GENERIC_READ | FILE_READ_ATTRIBUTES);
        FileIdentity identity;
        long long length = 0;
        if (!handle || !IdentityOf(handle.Get(), &identity, &length)) {
            why->Format(L"%s cannot be read (error %lu)", (const wchar_t*)file.strPath, GetLastError());
            return false;
        }
        if (!item.arrTaskFiles.empty() && !(identity == file.identity)) {
            why->Format(L"%s is no longer the file the encoder made", (const wchar_t*)file.strPath);
            return false;
        }
        FileBytes bytes(handle.Get(), length);
        const OutputCheckResult check = CheckOutputFile(bytes, pieces);
        if (!check.whole) {
            why->Format(L"%s is not whole: %s", (const wchar_t*)file.strPath,
                        (const wchar_t*)CString(check.why.c_str()));
            return false;
        }
        if (pieces) {
            piecesRead.push_back(check);
            continue;
        }
        if (check.seconds < 0) {
            lengthKnown = false;
            Log(0, L"%s is a whole %s file whose length it does not tell\n", (const wchar_t*)file.strPath,
                (const wchar_t*)CString(check.format.c_str()));
        }
        seconds += check.seconds;
    }
    if (pieces) {
        // Its pieces play from the first one's first time stamp to the last one's last.
        seconds = PiecesSeconds(piecesRead.data(), piecesRead.size());
        lengthKnown = seconds >= 0;
    }
    if (!lengthKnown)
        return true;
    const double task = readings.taskSeconds, program = readings.programSeconds;
    if (task < 0 && program < 0) {
        if (readings.listedSeconds >= 0 && !OutputLengthCovers(seconds, readings.listedSeconds)) {
            why->Format(L"%s plays %.2f s, the task's length is %.2f s", (const wchar_t*)item.strOutputFile, seconds,
                        readings.listedSeconds);
            return false;
        }
        return true;
    }
    const bool coversTask = task >= 0 && OutputCoversReading(seconds, task, readings.pictureSeconds);
    const bool coversProgram = program >= 0 && OutputCoversReading(seconds, program, readings.pictureSeconds);
    // Both are the program's own readings of the same sources, by the same
    // rule: where they part, one of them misread, not the output.
    if (task >= 0 && program >= 0 &&
        std::fabs(task - program) > std::max(0.0, readings.pictureSeconds) + kSoundFrameSeconds) {
        Log(1, L"%s: the task read %.2f s of its sources, the program reads %.2f s of them: the readings disagree\n",
            (const wchar_t*)item.strOutputFile, task, program);
        if (coversTask != coversProgram)
            Log(1, L"%s plays %.2f s, as long as %s reading: it is kept\n", (const wchar_t*)item.strOutputFile, seconds,
                coversTask ? L"the task's" : L"the program's");
    }
    if (!coversTask && !coversProgram) {
        if (task >= 0)
            why->Format(L"%s plays %.2f s, the task read %.2f s of its source", (const wchar_t*)item.strOutputFile,
                        seconds, task);
        else
            why->Format(L"%s plays %.2f s, its source holds %.2f s", (const wchar_t*)item.strOutputFile, seconds,
                        program);
        return false;
    }
    return true;
}

bool TaskOutputKeepsStreams(const struCSourceInfo& item, bool picture, bool sound, CString* why)
{
    // Across the task's files (the pieces of a split output each hold what
    // the output holds): held where any holds it, not told where any cannot
    // tell, lost only where every one tells it lacks it.
    StreamPresence pictures = StreamPresence::Lacks, sounds = StreamPresence::Lacks;
    auto take = [](StreamPresence* all, StreamPresence one) {
        if (*all != StreamPresence::Holds && one != StreamPresence::Lacks)
            *all = one;
    };
    size_t read = 0;
    for (size_t i = 0; i < std::max<size_t>(item.arrTaskFiles.size(), 1); ++i) {
        const bool told = !item.arrTaskFiles.empty();
        if (told && item.arrTaskFiles[i].nState != PROXY_OUTPUT_WRITTEN)
            continue;
        const CString& path = told ? item.arrTaskFiles[i].strPath : item.strOutputFile;
        const FwHandle handle = OpenFileToLook(path, GENERIC_READ | FILE_READ_ATTRIBUTES);
        LARGE_INTEGER length = {};
        OutputStreams streams;
        if (handle && GetFileSizeEx(handle.Get(), &length)) {
            FileBytes bytes(handle.Get(), length.QuadPart);
            streams = ReadOutputStreams(bytes);
        }
        take(&pictures, streams.picture);
        take(&sounds, streams.sound);
        ++read;
    }
    const CString& output = item.strOutputFile;
    if (read > 0 && picture && pictures == StreamPresence::Lacks) {
        why->Format(L"%s holds no picture, though its source has one", (const wchar_t*)output);
        return false;
    }
    if (read > 0 && sound && sounds == StreamPresence::Lacks) {
        why->Format(L"%s holds no sound, though its source has one", (const wchar_t*)output);
        return false;
    }
    return true;
}

namespace {

// The program's own readings of sources. A frame stream is read whole to
// count its frames: a task end reads a source again only where it is no
// longer the file read then, as long and as last written. Task ends run at
// once on threads of their own.
struct SourceReading {
    FileIdentity identity;
    long long length = 0;
    ULONGLONG written = 0;
    double seconds = -1;
};
const size_t kMostSourceReadings = 256;
SRWLOCK g_readingsLock = SRWLOCK_INIT;
std::vector<SourceReading> g_readings;  // the latest last

// What the source open as `file` holds, from the reading kept of it or
// read now.
double SourceSeconds(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return -1;
    SourceReading now;
    now.identity.dwVolume = info.dwVolumeSerialNumber;
    now.identity.nIndex = (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    now.length = (static_cast<long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    now.written =
        (static_cast<ULONGLONG>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
    auto same = [&](const SourceReading& kept) {
        return kept.identity == now.identity && kept.length == now.length && kept.written == now.written;
    };
    AcquireSRWLockShared(&g_readingsLock);
    const auto kept = std::find_if(g_readings.begin(), g_readings.end(), same);
    const bool known = kept != g_readings.end();
    if (known)
        now.seconds = kept->seconds;
    ReleaseSRWLockShared(&g_readingsLock);
    if (known)
        return now.seconds;
    FileBytes bytes(file, now.length);
    now.seconds = SourceContentSeconds(bytes);
    AcquireSRWLockExclusive(&g_readingsLock);
    g_readings.erase(std::remove_if(g_readings.begin(), g_readings.end(),
                                    [&](const SourceReading& kept) { return kept.identity == now.identity; }),
                     g_readings.end());
    if (g_readings.size() >= kMostSourceReadings)
        g_readings.erase(g_readings.begin());
    g_readings.push_back(now);
    ReleaseSRWLockExclusive(&g_readingsLock);
    return now.seconds;
}

}  // namespace

double ReadTaskSources(const std::vector<TaskSource>& sources, double listedSeconds)
{
    double seconds = 0;
    for (const TaskSource& source : sources) {
        if (source.bTrimmed)
            return -1;
        const FwHandle handle = OpenFileToLook(source.strPath, GENERIC_READ | FILE_READ_ATTRIBUTES);
        const double read = handle ? SourceSeconds(handle.Get()) : -1;
        if (read < 0)
            return -1;
        seconds += read;
    }
    if (sources.empty() || listedSeconds < 0)
        return -1;
    if (!OutputLengthCovers(listedSeconds, seconds)) {
        Log(1, L"%s: the program reads %.2f s of the task's sources, %.2f s were listed: the readings disagree\n",
            (const wchar_t*)sources.front().strPath, seconds, listedSeconds);
        return -1;
    }
    return seconds;
}

namespace {

enum class Deletion { Deleted, Gone, NotTheTasks, Failed };

// Deletes the file at the path when it is still the one the task made. The
// file is opened once, looked at and deleted through that handle: another
// file put under the name in between is never the one deleted.
Deletion DeleteTaskFile(const TaskOutputFile& file, DWORD* error)
{
    const DWORD since = GetTickCount();
    for (;;) {
        FwHandle handle = OpenFileToLook(file.strPath, DELETE | FILE_READ_ATTRIBUTES);
        if (!handle) {
            *error = GetLastError();
            if (*error == ERROR_FILE_NOT_FOUND || *error == ERROR_PATH_NOT_FOUND)
                return Deletion::Gone;
            // The encoder may still be closing it as its process ends.
            if (*error == ERROR_SHARING_VIOLATION && GetTickCount() - since < kDeleteRetryMs) {
                Sleep(50);
                continue;
            }
            return Deletion::Failed;
        }
        FileIdentity identity;
        if (!IdentityOf(handle.Get(), &identity) || !(identity == file.identity))
            return Deletion::NotTheTasks;
        FILE_DISPOSITION_INFO disposition = {TRUE};
        if (!SetFileInformationByHandle(handle.Get(), FileDispositionInfo, &disposition, sizeof disposition)) {
            *error = GetLastError();
            return Deletion::Failed;
        }
        return Deletion::Deleted;
    }
}

// Whether a file the encoder said it wrote whole is still that file, as
// long as it was then, and whole for its container: a piece kept from a task
// that did not finish must be one, whatever the news said.
bool StillWrittenWhole(const TaskOutputFile& file, bool bytePieces)
{
    const FwHandle handle = OpenFileToLook(file.strPath, GENERIC_READ | FILE_READ_ATTRIBUTES);
    FileIdentity identity;
    long long length = 0;
    if (!handle || !IdentityOf(handle.Get(), &identity, &length) || !(identity == file.identity) ||
        length != file.nBytes)
        return false;
    FileBytes bytes(handle.Get(), length);
    return CheckOutputFile(bytes, bytePieces).whole;
}

void DeleteFiles(struCSourceInfo& item, bool wholeToo, const wchar_t* line)
{
    WorkBegins(TaskFileWork::Delete);
    bool bytePieces = false;
    for (const TaskOutputFile& file : item.arrTaskFiles)
        bytePieces = bytePieces || IsBytePiece(file.strPath);
    for (TaskOutputFile& file : item.arrTaskFiles) {
        // Gone: deleted here, or seen gone when the encoder said so. A new
        // file under the name may have the old one's number.
        if (file.nState == PROXY_OUTPUT_REMOVED)
            continue;
        if (file.nState == PROXY_OUTPUT_WRITTEN && !wholeToo) {
            if (StillWrittenWhole(file, bytePieces))
                continue;
            Log(1, L"%s is not as the encoder said it wrote it whole\n", (const wchar_t*)file.strPath);
        }
        DWORD error = 0;
        switch (DeleteTaskFile(file, &error)) {
        case Deletion::Deleted:
            Log(0, line, (const wchar_t*)file.strPath);
            file.nState = PROXY_OUTPUT_REMOVED;
            break;
        case Deletion::Gone: file.nState = PROXY_OUTPUT_REMOVED; break;
        case Deletion::NotTheTasks:
            Log(1, L"%s is kept: it is no longer the file the task made\n", (const wchar_t*)file.strPath);
            file.nState = PROXY_OUTPUT_REMOVED;
            break;
        case Deletion::Failed:
            Log(1, L"[error] %s could not be deleted (error %lu)\n", (const wchar_t*)file.strPath, error);
            break;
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

void CopyTaskFiles(const struCSourceInfo& item, struCSourceInfo* task)
{
    task->strSourceFile = item.strSourceFile;
    task->strOutputFile = item.strOutputFile;
    task->arrTaskFiles = item.arrTaskFiles;
    task->handOut = item.handOut;
}

void DoTaskEnd(TaskEnd& end)
{
    if (end.process) {
        WorkBegins(TaskFileWork::ProcessEnd);
        TerminateProcess(end.process.Get(), 1);
        if (WaitForSingleObject(end.process.Get(), end.processLimitMs) != WAIT_OBJECT_0)
            Log(1, L"Encoder id:%d has not ended within %lu ms; its files are dealt with now\n", end.encoderId,
                end.processLimitMs);
    }
    switch (end.kind) {
    case TaskEnd::Stopped:
    case TaskEnd::Failed: DeleteUnfinishedTaskFiles(end.task); break;
    case TaskEnd::Finished: {
        end.there = TaskOutputIsWhole(end.task, &end.why);
        // The files, read here, against what the task read and what the
        // sources hold where the program reads them cheaply.
        TaskReadings readings;
        readings.taskSeconds = end.readSeconds;
        readings.programSeconds = end.there ? ReadTaskSources(end.sources, end.listedSeconds) : -1;
        readings.listedSeconds = end.listedSeconds;
        readings.pictureSeconds = end.pictureSeconds;
        end.proven = end.there && TaskOutputPlaysWhole(end.task, readings, &end.why);
        // Whole and long enough, an output that lost a stream of its source
        // is still no conversion of it.
        end.lostStream = end.proven && !TaskOutputKeepsStreams(end.task, end.picture, end.sound, &end.why);
        end.proven = end.proven && !end.lostStream;
        // Nothing of an end not proven keeps a name of the output, however
        // whole it looks.
        if (!end.proven)
            DeleteTaskFiles(end.task);
        break;
    }
    }
}

void TakeTaskEndFiles(struCSourceInfo& item, const struCSourceInfo& task)
{
    if (!SameFileName(item.handOut.strOutput, task.handOut.strOutput))
        return;
    for (const TaskOutputFile& done : task.arrTaskFiles) {
        TaskOutputFile* file = FindFile(item, done.strPath);
        if (file != nullptr && file->identity == done.identity && done.nState == PROXY_OUTPUT_REMOVED)
            file->nState = PROXY_OUTPUT_REMOVED;
    }
}
