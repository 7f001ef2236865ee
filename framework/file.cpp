/*
 * Searches folders, moves bytes to and from disk files or memory buffers, and turns strings and
 * object graphs into archive records and back. A disk file wraps one OS handle; a memory file
 * keeps a position, a length and a capacity over one buffer, and its shared variant takes that
 * buffer from global memory instead of the heap. An archive places its own buffer between the
 * caller and a file that it neither closes nor deletes, so the file must outlive it. A storing
 * archive should be closed explicitly, because only then does a failed last write reach the
 * caller. OS failures are mapped to a cause and thrown as heap-allocated exceptions.
 */
#include "framework/file.h"

#include <cstdlib>
#include <cstring>
#include <string>

// ---------------------------------------------------------------------------
// CFileFind

IMPLEMENT_DYNAMIC(CFileFind, CObject)

BOOL CFileFind::FindFile(LPCWSTR pattern, DWORD)
{
    Close();
    // A null or empty pattern searches everything in the current folder.
    const CString search(pattern != nullptr && *pattern != L'\0' ? pattern : L"*.*");

    // The root is the pattern's folder, made absolute so that paths stay valid
    // when the current folder changes.
    const int back = search.ReverseFind(L'\\');
    const int forward = search.ReverseFind(L'/');
    // ReverseFind gives -1 when the character is absent, so the larger index is the last separator
    // of either kind, or -1 for a bare pattern such as "*.txt".
    const int slash = back > forward ? back : forward;
    CString folder = slash >= 0 ? search.Left(slash + 1) : CString(L".\\");
    // Called without a buffer, GetFullPathNameW returns the size it needs including the
    // terminator; the second call returns the length without it. That is why only got < needed
    // counts as success.
    const DWORD needed = ::GetFullPathNameW(folder, 0, nullptr, nullptr);
    if (needed > 0) {
        CString full;
        const DWORD got = ::GetFullPathNameW(folder, needed, full.GetBuffer(static_cast<int>(needed)), nullptr);
        // On failure the length is set to 0, which leaves full empty and keeps the relative folder
        // as the root.
        full.ReleaseBuffer(got > 0 && got < needed ? static_cast<int>(got) : 0);
        if (!full.IsEmpty())
            folder = full;
    }
    // Keep "C:\" whole; drop the separator of any deeper folder.
    while (folder.GetLength() > 3 && (folder.Right(1) == L"\\" || folder.Right(1) == L"/"))
        folder = folder.Left(folder.GetLength() - 1);
    m_root = folder;

    // The first match is fetched here already and waits in m_next. It does not become the current
    // entry until FindNextFile is called, so the getters report nothing before that.
    m_find = ::FindFirstFileW(search, &m_next);
    if (m_find == INVALID_HANDLE_VALUE)
        return FALSE;
    m_hasNext = TRUE;
    return TRUE;
}

// Moves the entry read ahead into m_current and then reads one more, so the result says whether
// another entry follows, not whether this one is valid. With two matches the calls return TRUE and
// then FALSE, and both leave a usable entry. A caller must therefore handle the current entry
// before it acts on FALSE. Further calls return FALSE and keep the last entry.
BOOL CFileFind::FindNextFile()
{
    if (!m_hasNext)
        return FALSE;
    m_current = m_next;
    m_hasCurrent = TRUE;
    m_hasNext = ::FindNextFileW(m_find, &m_next) != FALSE;
    return m_hasNext;
}

// Can be called repeatedly, since the handle is reset once closed. m_root is kept, while the entry
// getters go back to their empty results.
void CFileFind::Close()
{
    if (m_find != INVALID_HANDLE_VALUE) {
        ::FindClose(m_find);
        m_find = INVALID_HANDLE_VALUE;
    }
    m_hasNext = FALSE;
    m_hasCurrent = FALSE;
}

CString CFileFind::GetFileName() const
{
    return m_hasCurrent ? CString(m_current.cFileName) : CString();
}

CString CFileFind::GetRoot() const
{
    return m_root;
}

CString CFileFind::GetFilePath() const
{
    if (!m_hasCurrent)
        return CString();
    CString path(m_root);
    // A drive root such as "C:\" keeps its separator in m_root, so one is added only where it is
    // lacking.
    if (!path.IsEmpty() && path.Right(1) != L"\\" && path.Right(1) != L"/")
        path += L'\\';
    return path + m_current.cFileName;
}

ULONGLONG CFileFind::GetLength() const
{
    if (!m_hasCurrent)
        return 0;
    // The high half must be widened before the shift, as a 32-bit value cannot be shifted by 32.
    // High 1 and low 5 give 4294967301.
    return (static_cast<ULONGLONG>(m_current.nFileSizeHigh) << 32) | m_current.nFileSizeLow;
}

// One shared bit is enough: a mask of several attributes matches an entry that has any of them.
BOOL CFileFind::MatchesMask(DWORD mask) const
{
    return m_hasCurrent && (m_current.dwFileAttributes & mask) != 0;
}

BOOL CFileFind::IsDots() const
{
    if (!m_hasCurrent)
        return FALSE;
    const wchar_t* name = m_current.cFileName;
    // Matches exactly "." and "..", so a name such as ".config" is still an ordinary entry.
    // Recursive walks need this test to avoid entering the same folder again or climbing to its
    // parent.
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

BOOL CFileFind::GetLastWriteTime(FILETIME* time) const
{
    if (!m_hasCurrent || time == nullptr)
        return FALSE;
    *time = m_current.ftLastWriteTime;
    return TRUE;
}

// ---------------------------------------------------------------------------
// CFileException

IMPLEMENT_DYNAMIC(CFileException, CException)

int CFileException::OsErrorToException(LONG osError)
{
    // Several OS codes share one cause, so the mapping cannot be reversed; the exception carries
    // the OS code beside the cause for callers that need the detail.
    switch (osError) {
    case NO_ERROR: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_CURRENT_DIRECTORY: return removeCurrentDir;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE: return badSeek;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT: return hardIO;
    default: return genericException;
    }
}

BOOL CFileException::GetErrorMessage(LPWSTR buffer, UINT capacity, PUINT helpContext) const
{
    // Stays in use for causes without a text of their own, such as genericException.
    const wchar_t* what = L"File error.";
    switch (m_cause) {
    case fileNotFound: what = L"The file was not found."; break;
    case badPath: what = L"The path is not valid."; break;
    case tooManyOpenFiles: what = L"Too many files are open."; break;
    case accessDenied: what = L"Access to the file was denied."; break;
    case invalidFile: what = L"The file handle is not valid."; break;
    case badSeek: what = L"The file position cannot be set."; break;
    case hardIO: what = L"A hardware error occurred."; break;
    case sharingViolation: what = L"The file is in use."; break;
    case lockViolation: what = L"The file region is locked."; break;
    case diskFull: what = L"The disk is full."; break;
    case endOfFile: what = L"Unexpected end of file."; break;
    default: break;
    }
    return CopyMessage(what, buffer, capacity, helpContext, m_strFileName);
}

void AfxThrowFileException(int cause, LONG osError, LPCWSTR fileName)
{
    // The exception lives on the heap, so whoever catches it and does not rethrow must release it
    // with Delete(), as the archive's destructor does.
    throw new CFileException(cause, osError, fileName);
}

// Must be called straight after the failing API call, because any other API call in between may
// replace the last error.
[[noreturn]] static void ThrowOsError(const CString& fileName)
{
    const LONG error = static_cast<LONG>(::GetLastError());
    AfxThrowFileException(CFileException::OsErrorToException(error), error, fileName);
}

// ---------------------------------------------------------------------------
// CFile

IMPLEMENT_DYNAMIC(CFile, CObject)

CFile::CFile(LPCWSTR fileName, UINT openFlags)
{
    // Open reports into this local object instead of throwing, and its details are then rethrown.
    // A failed Open leaves no handle behind, which matters because the destructor does not run
    // when a constructor throws.
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile()
{
    // Abort ignores a failing CloseHandle where Close would throw, which a destructor must not do.
    // With m_closeOnDelete off, the handle stays open after the object is gone.
    if (m_hFile != INVALID_HANDLE_VALUE && m_closeOnDelete)
        Abort();
}

BOOL CFile::Open(LPCWSTR fileName, UINT openFlags, CFileException* error)
{
    // Reopening drops the old handle before the new name is tried, so after a failed Open the
    // object is closed, yet already bears the new name.
    if (m_hFile != INVALID_HANDLE_VALUE)
        Abort();
    m_strFileName = fileName;

    DWORD access = 0;
    // Access is a choice among values rather than a set of independent flags: whatever is neither
    // modeRead nor modeWrite gets both rights.
    switch (openFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    default: access = GENERIC_READ | GENERIC_WRITE; break;
    }
    DWORD share = 0;
    // The sharing modes name what others are denied, whereas Windows wants what they are allowed,
    // so each case is turned round: denying writes means sharing reads.
    switch (openFlags & 0x70) {
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: share = 0; break;  // exclusive and compatibility
    }
    // The last member is the inherit flag: child processes can inherit the handle unless
    // modeNoInherit is given.
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, (openFlags & modeNoInherit) == 0};
    DWORD creation = OPEN_EXISTING;
    // modeNoTruncate has an effect only together with modeCreate: OPEN_ALWAYS keeps existing
    // content, while CREATE_ALWAYS empties the file. Without modeCreate the file must already
    // exist.
    if (openFlags & modeCreate)
        creation = (openFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;

    HANDLE file = ::CreateFileW(fileName, access, share, &security, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (error != nullptr) {
            // Read first, before the string assignment below can disturb the last error.
            error->m_lOsError = static_cast<LONG>(::GetLastError());
            error->m_cause = CFileException::OsErrorToException(error->m_lOsError);
            error->m_strFileName = fileName;
        }
        return FALSE;
    }
    m_hFile = file;
    m_closeOnDelete = TRUE;
    return TRUE;
}

// Returns fewer bytes than asked for near the end of the file and 0 at the end; neither is an
// error here. A caller that needs the full count has to compare.
UINT CFile::Read(void* buffer, UINT count)
{
    if (count == 0)
        return 0;
    DWORD read = 0;
    if (!::ReadFile(m_hFile, buffer, count, &read, nullptr))
        ThrowOsError(m_strFileName);
    return read;
}

void CFile::Write(const void* buffer, UINT count)
{
    if (count == 0)
        return;
    DWORD written = 0;
    if (!::WriteFile(m_hFile, buffer, count, &written, nullptr))
        ThrowOsError(m_strFileName);
    // WriteFile succeeded but stored only part of the data. There is no OS error to report, so -1
    // is passed and the cause is set directly.
    if (written != count)
        AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    LARGE_INTEGER distance, position;
    distance.QuadPart = offset;
    // Any value other than end or current counts from the beginning.
    const DWORD method = from == end ? FILE_END : (from == current ? FILE_CURRENT : FILE_BEGIN);
    if (!::SetFilePointerEx(m_hFile, distance, &position, method))
        ThrowOsError(m_strFileName);
    return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetPosition() const
{
    LARGE_INTEGER zero, position;
    zero.QuadPart = 0;
    // Moving by zero from the current place changes nothing and yields the position.
    if (!::SetFilePointerEx(m_hFile, zero, &position, FILE_CURRENT))
        ThrowOsError(m_strFileName);
    return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(m_hFile, &size))
        ThrowOsError(m_strFileName);
    return static_cast<ULONGLONG>(size.QuadPart);
}

// SetEndOfFile cuts or extends at the file pointer, so the pointer is moved to the new length
// first and put back afterwards if it still lies inside. Position 10 with length 40 returns to 10;
// position 100 with length 40 stays at 40.
void CFile::SetLength(ULONGLONG length)
{
    const ULONGLONG position = GetPosition();
    Seek(static_cast<LONGLONG>(length), begin);
    if (!::SetEndOfFile(m_hFile))
        ThrowOsError(m_strFileName);
    if (position < length)
        Seek(static_cast<LONGLONG>(position), begin);
}

void CFile::Flush()
{
    if (m_hFile != INVALID_HANDLE_VALUE && !::FlushFileBuffers(m_hFile))
        ThrowOsError(m_strFileName);
}

void CFile::Close()
{
    if (m_hFile == INVALID_HANDLE_VALUE)
        return;
    const BOOL closed = ::CloseHandle(m_hFile);
    // Cleared before the possible throw, so that the destructor does not close the same handle a
    // second time.
    m_hFile = INVALID_HANDLE_VALUE;
    if (!closed)
        ThrowOsError(m_strFileName);
}

void CFile::Abort()
{
    if (m_hFile != INVALID_HANDLE_VALUE) {
        ::CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
    }
}

CString CFile::GetFileName() const
{
    const int back = m_strFileName.ReverseFind(L'\\');
    const int forward = m_strFileName.ReverseFind(L'/');
    // With no separator the index is -1 and Mid(0) returns the whole name. For "C:\dir\a.txt" the
    // last separator is at 6, so the name starts at 7.
    return m_strFileName.Mid((back > forward ? back : forward) + 1);
}

// ---------------------------------------------------------------------------
// CMemFile

IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(UINT growBytes) : m_growBytes(growBytes) {}

CMemFile::CMemFile(BYTE* buffer, UINT size, UINT growBytes)
{
    Attach(buffer, size, growBytes);
}

CMemFile::~CMemFile()
{
    // Storage is virtual; a derived class releases its own before this runs.
    if (m_buffer != nullptr && m_ownsBuffer)
        std::free(m_buffer);
    m_buffer = nullptr;
}

void CMemFile::Attach(BYTE* buffer, UINT size, UINT growBytes)
{
    // Releases a buffer the file owns before it is replaced. The new one stays the caller's:
    // m_ownsBuffer is cleared below, so neither Close nor the destructor frees it.
    Close();
    m_buffer = buffer;
    m_bufferSize = size;
    m_growBytes = growBytes;
    // A growing file treats the buffer as its content so far; a fixed one as
    // content and capacity at once (it is read or overwritten in place).
    m_fileSize = growBytes == 0 ? size : 0;
    m_position = 0;
    m_ownsBuffer = FALSE;
}

// Hands the buffer over without freeing it. A buffer that the file allocated itself must now be
// released by the caller, in the way that matches Alloc. The file is left empty and can be written
// again.
BYTE* CMemFile::Detach()
{
    BYTE* buffer = m_buffer;
    m_buffer = nullptr;
    m_bufferSize = m_fileSize = m_position = 0;
    m_ownsBuffer = TRUE;
    return buffer;
}

BYTE* CMemFile::Alloc(SIZE_T bytes)
{
    return static_cast<BYTE*>(std::malloc(bytes));
}
BYTE* CMemFile::Realloc(BYTE* memory, SIZE_T bytes)
{
    return static_cast<BYTE*>(std::realloc(memory, bytes));
}
void CMemFile::Free(BYTE* memory)
{
    std::free(memory);
}

// Makes room for a total of bytes, not for that many more. The content length is left alone, and a
// file with growBytes 0 throws once its capacity is exceeded, which also keeps the division below
// from dividing by zero.
void CMemFile::GrowTo(SIZE_T bytes)
{
    if (bytes <= m_bufferSize)
        return;
    if (m_growBytes == 0)
        AfxThrowMemoryException();
    // Grow in steps of growBytes, at least doubling, so that appends stay cheap.
    SIZE_T size = m_bufferSize + m_growBytes;
    if (size < m_bufferSize * 2)
        size = m_bufferSize * 2;
    // When doubling is not enough, the request is rounded up to whole steps. With capacity 4096,
    // growBytes 1024 and 10000 bytes wanted, 5120 becomes 8192, which is still too small, so the
    // result is 10240.
    if (size < bytes)
        size = ((bytes + m_growBytes - 1) / m_growBytes) * m_growBytes;
    BYTE* grown = m_buffer == nullptr ? Alloc(size) : Realloc(m_buffer, size);
    if (grown == nullptr)
        AfxThrowMemoryException();
    // Buffer and capacity change only after success, so after a failed allocation the file still
    // has its old content.
    m_buffer = grown;
    m_bufferSize = size;
}

UINT CMemFile::Read(void* buffer, UINT count)
{
    // The position may lie beyond the end after a Seek; returning here also keeps the unsigned
    // subtraction below from wrapping.
    if (m_position >= m_fileSize || count == 0)
        return 0;
    SIZE_T n = m_fileSize - m_position;
    if (n > count)
        n = count;
    std::memcpy(buffer, m_buffer + m_position, n);
    m_position += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count)
{
    if (count == 0)
        return;
    const SIZE_T endAt = m_position + count;
    // Growth comes before any change, so if it throws, position and length are untouched. It may
    // also move the buffer, so no pointer into m_buffer may be kept across it.
    GrowTo(endAt);
    // New memory is not cleared, and a shortened file leaves old bytes behind its end. With length
    // 10, position 15 and 4 bytes to write, bytes 10 to 14 are zeroed and the length becomes 19.
    if (m_position > m_fileSize)  // after a seek past the end: the gap reads as zeros
        std::memset(m_buffer + m_fileSize, 0, m_position - m_fileSize);
    std::memcpy(m_buffer + m_position, buffer, count);
    m_position = endAt;
    if (m_position > m_fileSize)
        m_fileSize = m_position;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from)
{
    LONGLONG base = 0;
    if (from == current)
        base = static_cast<LONGLONG>(m_position);
    else if (from == end)
        base = static_cast<LONGLONG>(m_fileSize);
    const LONGLONG target = base + offset;
    // Only positions before the start are refused. One past the end is accepted and allocates
    // nothing until the next write.
    if (target < 0)
        AfxThrowFileException(CFileException::badSeek);
    m_position = static_cast<SIZE_T>(target);
    return m_position;
}

// Growing fills the new part with zeros. Shrinking keeps the capacity and pulls a position beyond
// the new end back to it.
void CMemFile::SetLength(ULONGLONG length)
{
    GrowTo(static_cast<SIZE_T>(length));
    if (length > m_fileSize)
        std::memset(m_buffer + m_fileSize, 0, static_cast<SIZE_T>(length) - m_fileSize);
    m_fileSize = static_cast<SIZE_T>(length);
    if (m_position > m_fileSize)
        m_position = m_fileSize;
}

void CMemFile::Close()
{
    if (m_buffer != nullptr && m_ownsBuffer)
        Free(m_buffer);
    m_buffer = nullptr;
    m_bufferSize = m_fileSize = m_position = 0;
    // Later buffers will come from Alloc and belong to the file again, even if the last one was
    // attached.
    m_ownsBuffer = TRUE;
}

// ---------------------------------------------------------------------------
// CSharedFile

IMPLEMENT_DYNAMIC(CSharedFile, CMemFile)

CSharedFile::CSharedFile(UINT allocFlags, UINT growBytes) : CMemFile(growBytes), m_allocFlags(allocFlags) {}

CSharedFile::~CSharedFile()
{
    // Has to happen here, while Free still resolves to this class. It leaves m_buffer null, so the
    // base destructor does not pass global memory to std::free.
    Close();
}

BYTE* CSharedFile::Alloc(SIZE_T bytes)
{
    m_hGlobal = ::GlobalAlloc(m_allocFlags, bytes);
    // The block stays locked for as long as the file uses it, because m_buffer is the locked
    // address.
    return m_hGlobal != nullptr ? static_cast<BYTE*>(::GlobalLock(m_hGlobal)) : nullptr;
}

BYTE* CSharedFile::Realloc(BYTE*, SIZE_T bytes)
{
    ::GlobalUnlock(m_hGlobal);
    // The block is unlocked first so that it can move; both the handle and the address may change.
    // The pointer argument is ignored because the handle identifies the block.
    HGLOBAL grown = ::GlobalReAlloc(m_hGlobal, bytes, m_allocFlags);
    if (grown == nullptr) {
        ::GlobalLock(m_hGlobal);  // keep the old block usable
        return nullptr;
    }
    m_hGlobal = grown;
    return static_cast<BYTE*>(::GlobalLock(m_hGlobal));
}

void CSharedFile::Free(BYTE*)
{
    if (m_hGlobal != nullptr) {
        ::GlobalUnlock(m_hGlobal);
        ::GlobalFree(m_hGlobal);
        m_hGlobal = nullptr;
    }
}

// Gives the handle to the caller, unlocked, and the caller must free it. The address returned by
// the base Detach is dropped, since it is not to be used after the unlock.
HGLOBAL CSharedFile::Detach()
{
    HGLOBAL memory = m_hGlobal;
    if (memory != nullptr)
        ::GlobalUnlock(memory);
    m_hGlobal = nullptr;
    CMemFile::Detach();
    return memory;
}

void CSharedFile::SetHandle(HGLOBAL memory, BOOL allowGrow)
{
    // Frees the block held so far.
    Close();
    if (memory == nullptr)
        return;
    m_hGlobal = memory;
    m_buffer = static_cast<BYTE*>(::GlobalLock(memory));
    // The length is the size of the block, which can exceed what was originally requested, so
    // trailing bytes may not be content.
    m_bufferSize = m_fileSize = ::GlobalSize(memory);
    m_position = 0;
    // The file takes over the handle: Close frees it unless Detach gives it back first.
    m_ownsBuffer = TRUE;
    if (!allowGrow)
        m_growBytes = 0;
}

// ---------------------------------------------------------------------------
// CArchive

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void*)
    : m_pFile(file), m_nMode(mode), m_buffer(static_cast<size_t>(bufferSize > 16 ? bufferSize : 16))
{}

CArchive::~CArchive()
{
    if (m_pFile == nullptr)
        return;
    if (IsStoring() && (m_nMode & bNoFlushOnDelete) == 0) {
        // A destructor must not throw: a failing flush is dropped here, and
        // callers that care call Close().
        try {
            FlushStore();
        } catch (CException* e) {
            e->Delete();
        }
    }
}

void CArchive::Fail(int cause) const
{
    AfxThrowArchiveException(cause, m_pFile != nullptr ? static_cast<LPCWSTR>(m_pFile->GetFilePath()) : nullptr);
}

void CArchive::FlushStore()
{
    if (m_pos > 0) {
        const size_t pending = m_pos;
        // Reset before the write, so that if the write throws, the destructor or a later flush
        // does not send the same bytes again.
        m_pos = 0;
        m_pFile->Write(m_buffer.data(), static_cast<UINT>(pending));
    }
}

void CArchive::Write(const void* buffer, UINT count)
{
    // After Close or Abort the file pointer is null, so a late write ends here instead of using
    // the file.
    if (m_pFile == nullptr || !IsStoring())
        Fail(CArchiveException::readOnly);
    const BYTE* bytes = static_cast<const BYTE*>(buffer);
    // Data at least as large as the buffer goes straight to the file. What is already buffered
    // must go first, or the bytes would land out of order.
    if (count >= m_buffer.size()) {
        FlushStore();
        m_pFile->Write(bytes, count);
        return;
    }
    // An exact fit stays in the buffer. With 16 bytes of room and 10 pending, 6 more fit, while 8
    // more flush the 10 first.
    if (m_pos + count > m_buffer.size())
        FlushStore();
    std::memcpy(m_buffer.data() + m_pos, bytes, count);
    m_pos += count;
}

// Serves from the buffer and refills it whenever it runs empty, so one call can span several
// refills. A short result means that the file has ended; ReadExact turns that into an exception.
UINT CArchive::Read(void* buffer, UINT count)
{
    if (m_pFile == nullptr || !IsLoading())
        Fail(CArchiveException::writeOnly);
    BYTE* out = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        if (m_pos == m_end) {
            m_pos = 0;
            m_end = m_pFile->Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
            if (m_end == 0)
                break;
        }
        size_t n = m_end - m_pos;
        if (n > count - done)
            n = count - done;
        std::memcpy(out + done, m_buffer.data() + m_pos, n);
        m_pos += n;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CArchive::ReadExact(void* buffer, UINT count)
{
    if (Read(buffer, count) != count)
        Fail(CArchiveException::endOfFile);
}

void CArchive::Flush()
{
    if (m_pFile == nullptr)
        return;
    if (IsStoring()) {
        FlushStore();
        m_pFile->Flush();
    } else if (m_pos < m_end) {
        // Give back what was read ahead, so the file stands where the data ends.
        m_pFile->Seek(-static_cast<LONGLONG>(m_end - m_pos), CFile::current);
        m_pos = m_end = 0;
    }
}

void CArchive::Close()
{
    Flush();
    // If Flush throws, this is not reached and the archive stays attached.
    m_pFile = nullptr;
}

// Drops pending data and read-ahead alike, without touching the file or its position.
void CArchive::Abort()
{
    m_pos = m_end = 0;
    m_pFile = nullptr;
}

void CArchive::WriteString(const CString& text)
{
    const DWORD length = static_cast<DWORD>(text.GetLength());
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFE);
    // Each form leaves out the values the next one needs as markers: 0xFF cannot be a byte length,
    // nor 0xFFFE or 0xFFFF a word length. After the mark, a length of 3 is written as 03, 300 as
    // FF and 012C, and 70000 as FF, FFFF and 00011170.
    if (length < 0xFF) {
        *this << static_cast<BYTE>(length);
    } else if (length < 0xFFFE) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(length);
    } else {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << length;
    }
    // UTF-16 little-endian, which is how wchar_t sits in memory here.
    Write(static_cast<LPCWSTR>(text), length * sizeof(wchar_t));
}

void CArchive::ReadString(CString& text)
{
    // The length prefix: a byte, or 0xFF and a word, or 0xFF, 0xFFFF and a
    // dword. A word of 0xFFFE in place of a length marks UTF-16 text; the
    // real length follows.
    bool wide = false;
    DWORD length = 0;
    // Runs a second time only after the UTF-16 mark, to fetch the real length.
    for (int prefix = 0;; ++prefix) {
        BYTE b = 0;
        *this >> b;
        if (b < 0xFF) {
            length = b;
            break;
        }
        WORD w = 0;
        *this >> w;
        if (w == 0xFFFE) {
            if (prefix > 0)
                Fail(CArchiveException::genericException);  // a second mark
            wide = true;
            continue;
        }
        if (w < 0xFFFE)
            length = w;
        else
            *this >> length;
        break;
    }

    // Read in slices, so that a lying length meets the end of the data
    // before it can ask for a huge allocation.
    std::wstring wideText;
    std::string narrowText;
    const DWORD slice = 4096;
    for (DWORD done = 0; done < length;) {
        // For a length of 10000 the slices are 4096, 4096 and 1808. Memory grows only as data
        // actually arrives.
        const DWORD n = length - done < slice ? length - done : slice;
        if (wide) {
            const size_t at = wideText.size();
            wideText.resize(at + n);
            ReadExact(&wideText[at], n * sizeof(wchar_t));
        } else {
            const size_t at = narrowText.size();
            narrowText.resize(at + n);
            ReadExact(&narrowText[at], n);
        }
        done += n;
    }
    if (wide)
        text = CString(wideText.c_str(), static_cast<int>(wideText.size()));
    else
        text = CString(narrowText.c_str());
}

// Object records, our own layout:
//   WORD 0                      a NULL pointer
//   WORD 1, DWORD n             the n-th object of this archive again (from 1)
//   WORD 2, WORD schema, WORD name length, the class name in ASCII, then the
//   object's own Serialize data
enum : WORD { kNullObject = 0, kObjectAgain = 1, kNewObject = 2 };

void CArchive::WriteObject(const CObject* object)
{
    if (object == nullptr) {
        *this << static_cast<WORD>(kNullObject);
        return;
    }
    auto known = m_stored.find(object);
    if (known != m_stored.end()) {
        *this << static_cast<WORD>(kObjectAgain) << known->second;
        return;
    }
    const CRuntimeClass* cls = object->GetRuntimeClass();
    // Checked before the object is numbered or anything is written, so a refused object leaves no
    // partial record.
    if (cls->m_wSchema == 0xFFFF)
        AfxThrowNotSupportedException();  // not a serial class
    const DWORD number = static_cast<DWORD>(m_stored.size() + 1);
    // Registered before Serialize, so that an object which refers back to itself, directly or
    // through others, becomes a short kObjectAgain record instead of endless recursion. Identity
    // is the address, so objects must stay alive while the archive is storing.
    m_stored[object] = number;
    const WORD nameLength = static_cast<WORD>(std::strlen(cls->m_lpszClassName));
    *this << static_cast<WORD>(kNewObject) << static_cast<WORD>(cls->m_wSchema) << nameLength;
    Write(cls->m_lpszClassName, nameLength);
    const_cast<CObject*>(object)->Serialize(*this);
}

CObject* CArchive::ReadObject(const CRuntimeClass* expected)
{
    return ReadObjectRecord(expected, false);
}

CObject* CArchive::ReadOwnedObject(const CRuntimeClass* expected)
{
    return ReadObjectRecord(expected, true);
}

CObject* CArchive::ReadObjectRecord(const CRuntimeClass* expected, bool owned)
{
    WORD tag = 0;
    *this >> tag;
    if (tag == kNullObject)
        return nullptr;
    if (tag == kObjectAgain) {
        DWORD number = 0;
        *this >> number;
        // Numbers start at 1 and the vector at 0, so number 3 is m_loaded[2].
        if (number == 0 || number > m_loaded.size())
            Fail(CArchiveException::badIndex);
        LoadedObject& loaded = m_loaded[number - 1];
        if (expected != nullptr && !loaded.object->IsKindOf(expected))
            Fail(CArchiveException::badClass);
        if (owned) {
            // An owner can be given only to an object that is completely read and has none yet.
            // This refuses a second owner, which would lead to a double delete, and an object that
            // would own itself through a cycle. Plain references pass in any state.
            if (loaded.state != LoadState::read)
                Fail(CArchiveException::badIndex);
            loaded.state = LoadState::owned;
        }
        return loaded.object;
    }
    if (tag != kNewObject)
        Fail(CArchiveException::badIndex);

    WORD schema = 0, nameLength = 0;
    *this >> schema >> nameLength;
    // The upper limit leaves room for the terminator in name.
    if (nameLength == 0 || nameLength > 255)
        Fail(CArchiveException::badClass);
    char name[256];
    ReadExact(name, nameLength);
    name[nameLength] = '\0';
    CRuntimeClass* cls = CRuntimeClass::FromName(name);
    if (cls == nullptr || cls->m_pfnCreateObject == nullptr)
        Fail(CArchiveException::badClass);
    // Checked before creation, so data naming an unexpected class never gets an instance made.
    if (expected != nullptr && !cls->IsDerivedFrom(expected))
        Fail(CArchiveException::badClass);
    if (schema != cls->m_wSchema)
        Fail(CArchiveException::badSchema);

    CObject* object = cls->CreateObject();
    const size_t number = m_loaded.size();
    // Added before Serialize to match the numbering in WriteObject and to let nested records refer
    // to this object while it is still being read.
    m_loaded.push_back({object, LoadState::reading});
    try {
        object->Serialize(*this);
    } catch (...) {
        // Objects read inside belong to this one (or are lost with it).
        m_loaded.resize(number);
        delete object;
        throw;
    }
    // Objects read inside may have grown the vector: index, not reference.
    m_loaded[number].state = owned ? LoadState::owned : LoadState::read;
    return object;
}
