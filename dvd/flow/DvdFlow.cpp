#include "dvd/flow/DvdFlow.h"

#include "core/LanguageIds.h"
#include "core/Utility.h"

namespace {

volatile LONG g_dvdWorkRunning = 0;

// A name as a key that names differing only in case share. Both sides are
// folded alike, and a name found is asked of the disk again, so a key that
// joins more names than the file system does costs a question, nothing else.
std::wstring Fold(const wchar_t* name, int length)
{
    // ASCII by hand: the walk folds some 20,000 names, and the locale's call
    // would cost it more than the rest of the walk.
    std::wstring key(name, static_cast<size_t>(length));
    bool ascii = true;
    for (wchar_t& c : key) {
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
        else if (c >= 0x80)
            ascii = false;
    }
    if (!ascii && LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, name, length, &key[0], length) != length)
        key.assign(name, static_cast<size_t>(length));
    return key;
}

// Appends `value` in decimal, at least `width` digits (as printf's %0*d).
void AppendDecimal(std::wstring& text, int value, int width)
{
    wchar_t digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value > 0 && count < 12);
    while (count < width && count < 12)
        digits[count++] = L'0';
    while (count > 0)
        text += digits[--count];
}

// "vts_NN_M.ext" of title set n (two digits at least) and part m.
std::wstring TitleSetFileName(int n, int m, const wchar_t* extension)
{
    std::wstring name = L"vts_";
    AppendDecimal(name, n, 2);
    name += L'_';
    AppendDecimal(name, m, 1);
    return name + extension;
}

}  // namespace

bool WalkDvdFileNames(const std::function<bool(const std::wstring&)>& visit)
{
    for (const wchar_t* name : {L"video_ts.ifo", L"video_ts.bup", L"video_ts.vob"})
        if (visit(name))
            return true;
    for (int n = 1; n <= 100; ++n) {
        if (visit(TitleSetFileName(n, 0, L".ifo")) || visit(TitleSetFileName(n, 0, L".vob")))
            return true;
        for (int m = 1; m <= 100; ++m)
            if (visit(TitleSetFileName(n, m, L".vob")))
                return true;
        if (visit(TitleSetFileName(n, 0, L".dat")))
            return true;
        for (int m = 1; m <= 100; ++m)
            if (visit(TitleSetFileName(n, m, L".dat")))
                return true;
        if (visit(L"video_ts.dat") || visit(TitleSetFileName(n, 0, L".bup")))
            return true;
    }
    return false;
}

FolderListing::FolderListing(const CString& folder) : m_folder(folder)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(folder + L"*", &data);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        m_listed = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return;
    }
    do {
        // The short name too: a name is found by either.
        for (const wchar_t* name : {data.cFileName, data.cAlternateFileName})
            if (name[0] != 0)
                m_names.insert(Fold(name, static_cast<int>(wcslen(name))));
    } while (FindNextFileW(find, &data));
    FindClose(find);
    m_listed = true;
}

bool FolderListing::Holds(const std::wstring& name) const
{
    if (m_listed && m_names.count(Fold(name.c_str(), static_cast<int>(name.size()))) == 0)
        return false;
    return GetFileAttributesW(m_folder + name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsDvdWorkRunning()
{
    return g_dvdWorkRunning != 0;
}

void SetDvdWorkRunning(bool running)
{
    InterlockedExchange(&g_dvdWorkRunning, running ? 1 : 0);
}

int GetDriveFileSystemType(const CString& path)
{
    // The volume's root ("C:\", a mount point or "\\server\share\"): the
    // volume calls want the root with its backslash, not the bare drive.
    wchar_t root[MAX_PATH + 1] = {};
    if (path.IsEmpty() || !GetVolumePathNameW(path, root, MAX_PATH))
        return 0;
    wchar_t fileSystem[MAX_PATH + 1] = {};
    if (!GetVolumeInformationW(root, NULL, 0, NULL, NULL, NULL, fileSystem, MAX_PATH))
        return 0;
    if (wcscmp(fileSystem, L"FAT") == 0)
        return 1;
    if (wcscmp(fileSystem, L"FAT32") == 0)
        return 2;
    if (wcscmp(fileSystem, L"NTFS") == 0)
        return 3;
    return 0;
}

unsigned long long GetFolderSizeBytes(const CString& folder)
{
    CString pattern = WithTrailingBackslash(folder) + L"*.*";
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(pattern, &data);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    unsigned long long bytes = 0;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        bytes += (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return bytes;
}

double GetFolderSizeMB(const CString& folder)
{
    const unsigned long long mb = 1024ull * 1024ull;
    return static_cast<double>((GetFolderSizeBytes(folder) + mb - 1) / mb);
}

bool IsDvdVideoFolder(CString& folder)
{
    if (folder.IsEmpty())
        return false;
    CString trimmed = folder.Left(folder.GetLength() - 1);
    int slash = trimmed.ReverseFind(L'\\');
    CString last = slash >= 0 ? trimmed.Mid(slash + 1) : trimmed;
    if (last.CompareNoCase(L"video_ts") == 0)
        return true;
    CString given = folder;
    folder.Format(L"%s%s\\", (const wchar_t*)given, L"VIDEO_TS");
    return GetFileAttributesW(given + L"VIDEO_TS") != INVALID_FILE_ATTRIBUTES;
}

int DvdFolderSizeRefusal(double sizeMB, int discType)
{
    if (sizeMB < 1.0)
        return kStrDvdFolderTooSmall;
    if (sizeMB > kDvd5LimitMB && discType == 0)
        return kStrDvdOverDvd5;
    if (sizeMB > kDvd9LimitMB)
        return kStrDvdOverDvd9;
    return 0;
}

bool PickWriteSpeedIndex(int* index, int speedCount)
{
    if (*index == -1 && speedCount > 0)
        *index = speedCount - 1;
    return *index >= 0 && *index < speedCount;
}

std::vector<DvdTitleSource> CollectDvdTitles(const std::vector<DvdTitleCandidate>& checkedItems, bool combine)
{
    auto converted = [](const DvdTitleCandidate& item) {
        return item.bCompleted && GetFileAttributesW(item.strOutputFile) != INVALID_FILE_ATTRIBUTES;
    };
    auto length = [](const DvdTitleCandidate& item) {
        return item.dDecodeLength > 0 ? item.dDecodeLength : item.dDuration;
    };
    std::vector<DvdTitleSource> titles;
    if (combine) {
        if (checkedItems.empty() || !converted(checkedItems[0]))
            return titles;
        double seconds = 0;
        for (const DvdTitleCandidate& item : checkedItems)
            seconds += length(item);
        titles.push_back({checkedItems[0].strOutputFile, static_cast<int>(seconds), checkedItems[0].nRow});
        return titles;
    }
    for (const DvdTitleCandidate& item : checkedItems) {
        if (converted(item))
            titles.push_back({item.strOutputFile, static_cast<int>(length(item)), item.nRow});
    }
    return titles;
}

bool IsProgramStreamWithoutVideo(const CString& path)
{
    // The multiplexer puts a picture within the first second; a file that
    // holds none in its first 4 MB holds no picture worth a title.
    const DWORD kLookBytes = 4u << 20;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::vector<unsigned char> data(kLookBytes);
    DWORD read = 0;
    const BOOL ok = ReadFile(file, data.data(), kLookBytes, &read, NULL);
    CloseHandle(file);
    // A program stream begins with a pack header: 00 00 01 BA.
    if (!ok || read < 4 || data[0] != 0 || data[1] != 0 || data[2] != 1 || data[3] != 0xBA)
        return false;
    // A video elementary stream's packet: start code 00 00 01 and a stream id E0 to EF.
    for (DWORD i = 0; i + 3 < read; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && (data[i + 3] & 0xF0) == 0xE0)
            return false;
    }
    return true;
}

void DeleteConvertedFile(const CString& path)
{
    DeleteFileW(path);
    DeleteFileW(path + L".part1");
    DeleteFileW(path + L".part2");
}

int ReadDvdDiscTypeSetting()
{
    wchar_t folder[MAX_PATH];
    GetExeFolder(folder);
    CString ini = CString(folder) + L"Settings.ini";
    return GetPrivateProfileIntW(L"Output Setting", L"DVD Disc Type", 0, ini) != 0 ? 1 : 0;
}
