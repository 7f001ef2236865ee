/*
 * Implements the same file class and path helpers twice, once on the Win32 API and once on POSIX
 * calls, with AuthorJoinPath shared at the end. An AuthorFile owns at most one handle: Open must
 * succeed before Read, WriteAll or WriteAt, and Close ends the use. Reads and writes loop until
 * the whole request is done, so callers don't have to deal with partial transfers. Where a
 * function takes pError, SystemText turns the system's code into the text left there.
 */
#include "dvd/author/AuthorFile.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace author {

namespace {

#ifdef _WIN32
// The system allocates the message buffer, which is why it is released with LocalFree. Trailing
// line breaks and spaces are cut so the text fits inside a longer message, and a code without a
// text becomes "system error" and its number.
std::string SystemText(DWORD code)
{
    wchar_t* psz = nullptr;
    DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&psz), 0, nullptr);
    std::string text;
    if (n && psz) {
        text = AuthorUtf8FromWide(psz);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.pop_back();
    }
    if (psz)
        LocalFree(psz);
    if (text.empty())
        text = "system error " + std::to_string(code);
    return text;
}
#else
std::string SystemText(int code)
{
    return std::strerror(code);
}
#endif

}  // namespace

#ifdef _WIN32

std::wstring AuthorWidePath(const std::string& path)
{
    // UTF-8 first; a caller that still hands over the ANSI code page gets it
    // read as such instead of a failed open.
    for (UINT cp : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
        // The flag makes invalid UTF-8 fail with 0, which sends the loop on to the ANSI code page.
        // Without it, bad bytes would be replaced and the first attempt would appear to succeed.
        DWORD flags = cp == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        int n = MultiByteToWideChar(cp, flags, path.data(), static_cast<int>(path.size()), nullptr, 0);
        // An empty path also converts to length 0, so it is tested separately and returned as an
        // empty string.
        if (n > 0 || path.empty()) {
            std::wstring w(static_cast<size_t>(n), L'\0');
            if (n > 0)
                MultiByteToWideChar(cp, flags, path.data(), static_cast<int>(path.size()), &w[0], n);
            return w;
        }
    }
    return std::wstring();
}

std::string AuthorUtf8FromWide(const wchar_t* psz)
{
    if (!psz)
        return std::string();
    // With a length of -1 the count includes the NUL: "ab" gives 3 and a string of size 2. A count
    // of 1 means empty text and 0 means failure; both return an empty string.
    int n = WideCharToMultiByte(CP_UTF8, 0, psz, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return std::string();
    std::string s(static_cast<size_t>(n - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, psz, -1, &s[0], n, nullptr, nullptr);
    return s;
}

// Closes without reporting, so a writer that must know whether its data arrived has to call Close
// itself.
AuthorFile::~AuthorFile()
{
    if (m_hFile)
        CloseHandle(m_hFile);
}

bool AuthorFile::IsOpen() const
{
    return m_hFile != nullptr;
}

bool AuthorFile::Open(const std::string& path, Mode mode, std::string* pError)
{
    // A file still open from an earlier Open is closed first, and its close error is dropped.
    Close(nullptr);
    DWORD access = mode == kRead ? GENERIC_READ : GENERIC_WRITE;
    DWORD disposition = mode == kRead ? OPEN_EXISTING : mode == kCreate ? CREATE_ALWAYS : OPEN_EXISTING;
    DWORD hint = mode == kRead ? FILE_FLAG_SEQUENTIAL_SCAN : 0;
    // A source may still be open elsewhere (the encoder that wrote it); reading must not fail on that.
    DWORD share = mode == kRead ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : FILE_SHARE_READ;
    HANDLE h = CreateFileW(AuthorWidePath(path).c_str(), access, share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL | hint, nullptr);
    // CreateFileW signals failure with INVALID_HANDLE_VALUE, not null, while this class uses null
    // for closed. The handle is therefore stored only after this test.
    if (h == INVALID_HANDLE_VALUE) {
        if (pError)
            *pError = SystemText(GetLastError());
        return false;
    }
    m_hFile = h;
    return true;
}

int64_t AuthorFile::Read(void* pData, size_t nBytes, std::string* pError)
{
    size_t total = 0;
    char* p = static_cast<char*>(pData);
    while (total < nBytes) {
        // ReadFile takes a 32-bit count, so large requests go in steps of at most 1 GiB; 3 GiB
        // takes at least three calls.
        DWORD chunk = static_cast<DWORD>(nBytes - total > (1u << 30) ? (1u << 30) : nBytes - total);
        DWORD got = 0;
        if (!ReadFile(m_hFile, p + total, chunk, &got, nullptr)) {
            if (pError)
                *pError = SystemText(GetLastError());
            return -1;
        }
        // Zero bytes mean the end of the file, so a result smaller than nBytes tells the caller
        // that nothing follows.
        if (got == 0)
            break;
        total += got;
    }
    return static_cast<int64_t>(total);
}

bool AuthorFile::WriteAll(const void* pData, size_t nBytes, std::string* pError)
{
    const char* p = static_cast<const char*>(pData);
    while (nBytes) {
        DWORD chunk = static_cast<DWORD>(nBytes > (1u << 30) ? (1u << 30) : nBytes);
        DWORD done = 0;
        // A successful write of zero bytes counts as a failure, since the loop would otherwise
        // never advance.
        if (!WriteFile(m_hFile, p, chunk, &done, nullptr) || done == 0) {
            if (pError)
                *pError = SystemText(GetLastError());
            return false;
        }
        p += done;
        nBytes -= done;
    }
    return true;
}

// Moves the file pointer and then writes, so a following WriteAll continues right after this
// block. The POSIX version leaves the position alone.
bool AuthorFile::WriteAt(const void* pData, size_t nBytes, uint64_t nOffset, std::string* pError)
{
    LARGE_INTEGER pos;
    pos.QuadPart = static_cast<LONGLONG>(nOffset);
    if (!SetFilePointerEx(m_hFile, pos, nullptr, FILE_BEGIN)) {
        if (pError)
            *pError = SystemText(GetLastError());
        return false;
    }
    return WriteAll(pData, nBytes, pError);
}

bool AuthorFile::Close(std::string* pError)
{
    if (!m_hFile)
        return true;
    BOOL ok = CloseHandle(m_hFile);
    // Cleared even when closing failed, so that neither the destructor nor a second Close uses the
    // handle again.
    m_hFile = nullptr;
    if (!ok && pError)
        *pError = SystemText(GetLastError());
    return ok != FALSE;
}

int64_t AuthorFileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(AuthorWidePath(path).c_str(), GetFileExInfoStandard, &data))
        return -1;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return -1;
    // Joins the two 32-bit halves: a high part of 1 and a low part of 0 give 4,294,967,296 bytes.
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool AuthorIsDirectory(const std::string& path)
{
    DWORD a = GetFileAttributesW(AuthorWidePath(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool AuthorMakeDirectory(const std::string& path, bool* pCreated, std::string* pError)
{
    *pCreated = false;
    if (CreateDirectoryW(AuthorWidePath(path).c_str(), nullptr)) {
        *pCreated = true;
        return true;
    }
    // The code is saved at once because AuthorIsDirectory makes system calls that can replace it.
    // That check is needed since the same error appears when a plain file has the name.
    DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS && AuthorIsDirectory(path))
        return true;
    if (pError)
        *pError = SystemText(code);
    return false;
}

bool AuthorRemoveFile(const std::string& path)
{
    return DeleteFileW(AuthorWidePath(path).c_str()) != FALSE;
}

// Fails on a folder that isn't empty; AuthorContext::RemoveCreated relies on this to keep folders
// that hold other files.
bool AuthorRemoveDirectory(const std::string& path)
{
    return RemoveDirectoryW(AuthorWidePath(path).c_str()) != FALSE;
}

bool AuthorListDirectory(const std::string& path, std::vector<std::string>* pNames)
{
    pNames->clear();
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(AuthorWidePath(AuthorJoinPath(path, "*")).c_str(), &fd);
    // No matching entry counts as an empty folder and succeeds; other errors mean that the folder
    // could not be listed.
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        std::string name = AuthorUtf8FromWide(fd.cFileName);
        if (name != "." && name != "..")
            pNames->push_back(name);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return true;
}

#else  // POSIX

AuthorFile::~AuthorFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool AuthorFile::IsOpen() const
{
    // Descriptor 0 is valid, so -1 marks the closed state and the test is for zero or more.
    return m_fd >= 0;
}

bool AuthorFile::Open(const std::string& path, Mode mode, std::string* pError)
{
    Close(nullptr);
    // O_CLOEXEC keeps the descriptor from leaking into programs started while the file is open.
    int flags = O_CLOEXEC;
    if (mode == kRead)
        flags |= O_RDONLY;
    else if (mode == kCreate)
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
    else
        flags |= O_WRONLY;
    int fd;
    // A signal can interrupt open before it does anything; EINTR therefore means try again, not
    // failure.
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (pError)
            *pError = SystemText(errno);
        return false;
    }
    if (mode == kRead) {
        struct stat st;
        // POSIX lets a folder be opened for reading and fails only at the first read. Checking
        // here makes Open report it, as a missing file would be.
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            if (pError)
                *pError = SystemText(EISDIR);
            return false;
        }
#ifdef POSIX_FADV_SEQUENTIAL
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    }
    m_fd = fd;
    return true;
}

int64_t AuthorFile::Read(void* pData, size_t nBytes, std::string* pError)
{
    size_t total = 0;
    char* p = static_cast<char*>(pData);
    while (total < nBytes) {
        // read may return fewer bytes than asked, so the loop goes on until the buffer is full or
        // 0 marks the end.
        ssize_t got = ::read(m_fd, p + total, nBytes - total);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (pError)
                *pError = SystemText(errno);
            return -1;
        }
        if (got == 0)
            break;
        total += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(total);
}

bool AuthorFile::WriteAll(const void* pData, size_t nBytes, std::string* pError)
{
    const char* p = static_cast<const char*>(pData);
    while (nBytes) {
        ssize_t done = ::write(m_fd, p, nBytes);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            // A write that returns 0 sets no errno, so it is reported as a full disk instead of
            // with a stale code.
            if (pError)
                *pError = SystemText(done < 0 ? errno : ENOSPC);
            return false;
        }
        p += done;
        nBytes -= static_cast<size_t>(done);
    }
    return true;
}

bool AuthorFile::WriteAt(const void* pData, size_t nBytes, uint64_t nOffset, std::string* pError)
{
    const char* p = static_cast<const char*>(pData);
    while (nBytes) {
        // pwrite takes its own offset and leaves the file position unchanged. After a partial
        // write the offset moves too: 1,000 of 2,048 bytes at 4,096 leaves 1,048 bytes to go at
        // 5,096.
        ssize_t done = ::pwrite(m_fd, p, nBytes, static_cast<off_t>(nOffset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (pError)
                *pError = SystemText(done < 0 ? errno : ENOSPC);
            return false;
        }
        p += done;
        nBytes -= static_cast<size_t>(done);
        nOffset += static_cast<uint64_t>(done);
    }
    return true;
}

bool AuthorFile::Close(std::string* pError)
{
    if (m_fd < 0)
        return true;
    int rc = ::close(m_fd);
    // Reset before the result is checked, and EINTR is not retried: the descriptor may already be
    // released and its number in use by another open file.
    m_fd = -1;
    if (rc != 0 && errno != EINTR) {
        if (pError)
            *pError = SystemText(errno);
        return false;
    }
    return true;
}

int64_t AuthorFileSize(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

bool AuthorIsDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool AuthorMakeDirectory(const std::string& path, bool* pCreated, std::string* pError)
{
    *pCreated = false;
    if (::mkdir(path.c_str(), 0777) == 0) {
        *pCreated = true;
        return true;
    }
    // errno is saved before AuthorIsDirectory, whose stat call can overwrite it. EEXIST also
    // covers a plain file of that name, which must stay an error.
    int code = errno;
    if (code == EEXIST && AuthorIsDirectory(path))
        return true;
    if (pError)
        *pError = SystemText(code);
    return false;
}

bool AuthorRemoveFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

bool AuthorRemoveDirectory(const std::string& path)
{
    return ::rmdir(path.c_str()) == 0;
}

bool AuthorListDirectory(const std::string& path, std::vector<std::string>* pNames)
{
    pNames->clear();
    DIR* d = ::opendir(path.c_str());
    // A folder that doesn't exist gives success with no names; other failures, such as missing
    // rights, return false.
    if (!d)
        return errno == ENOENT;
    while (struct dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..")
            pNames->push_back(name);
    }
    ::closedir(d);
    return true;
}

#endif

std::string AuthorJoinPath(const std::string& folder, const std::string& name)
{
    // An empty folder returns the name alone, because a leading separator would point to the root.
    // "out/" and "VIDEO_TS" give "out/VIDEO_TS", with no second slash.
    if (folder.empty())
        return name;
    char last = folder.back();
    if (last == '/' || last == '\\')
        return folder + name;
#ifdef _WIN32
    return folder + "\\" + name;
#else
    return folder + "/" + name;
#endif
}

}  // namespace author
