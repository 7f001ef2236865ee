// Files: folder enumeration (CFileFind), byte streams (CFile on disk,
// CMemFile in memory, CSharedFile in movable global memory) and the archive
// that reads and writes stored records (CArchive).
#pragma once

#include "framework/coll.h"

#include <map>
#include <vector>

// Enumerates a folder. The found entry becomes current only after
// FindNextFile, which answers FALSE when it has just made the last entry
// current, so this loop visits every entry once, the last one included:
//     BOOL more = find.FindFile(pattern);
//     while (more) { more = find.FindNextFile(); use(find); }
// The order is the file system's: nothing may depend on it.
class CFileFind : public CObject {
    DECLARE_DYNAMIC(CFileFind)
public:
    CFileFind() = default;
    ~CFileFind() override { Close(); }

    BOOL FindFile(LPCWSTR pattern = nullptr, DWORD unused = 0);  // NULL means "*.*"
    BOOL FindNextFile();
    void Close();

    CString GetFileName() const;
    CString GetFilePath() const;  // the folder of the pattern, a backslash, the name
    CString GetRoot() const;      // the folder of the pattern, without a trailing backslash
    ULONGLONG GetLength() const;
    BOOL MatchesMask(DWORD mask) const;
    BOOL IsDots() const;  // "." or ".."
    BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
    BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
    BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
    BOOL GetLastWriteTime(FILETIME* time) const;

private:
    HANDLE m_find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW m_next = {};  // read ahead
    WIN32_FIND_DATAW m_current = {};
    BOOL m_hasNext = FALSE;
    BOOL m_hasCurrent = FALSE;
    CString m_root;
};

// ---------------------------------------------------------------------------
// Byte streams

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };
    explicit CFileException(int cause = none, LONG osError = -1, LPCWSTR fileName = nullptr)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
    {}
    BOOL GetErrorMessage(LPWSTR buffer, UINT capacity, PUINT helpContext = nullptr) const override;
    static int OsErrorToException(LONG osError);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, LPCWSTR fileName = nullptr);

// A file on disk. Failures of Read, Write, Seek and the like throw
// CFileException; Open reports through its result instead.
class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,  // accepted and ignored: files are binary
        typeBinary = 0x8000,
    };
    enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };

    CFile() = default;
    explicit CFile(HANDLE file) : m_hFile(file) {}
    CFile(LPCWSTR fileName, UINT openFlags);  // throws CFileException
    ~CFile() override;

    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    operator HANDLE() const { return m_hFile; }

    virtual BOOL Open(LPCWSTR fileName, UINT openFlags, CFileException* error = nullptr);
    // Returns the number of bytes read: fewer than asked at the end of the file.
    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG length);
    virtual void Flush();
    virtual void Close();
    virtual void Abort();  // Close without exceptions
    CString GetFileName() const;
    CString GetFilePath() const { return m_strFileName; }

protected:
    CString m_strFileName;
    BOOL m_closeOnDelete = TRUE;
};

// A file in memory. Memory comes from malloc, so a buffer handed over by
// Detach is released with free(). An attached buffer grows (through realloc)
// only when growBytes is not 0; otherwise writing past its end throws
// CMemoryException.
class CMemFile : public CFile {
    DECLARE_DYNAMIC(CMemFile)
public:
    explicit CMemFile(UINT growBytes = 1024);
    CMemFile(BYTE* buffer, UINT size, UINT growBytes = 0);
    ~CMemFile() override;

    void Attach(BYTE* buffer, UINT size, UINT growBytes = 0);
    BYTE* Detach();  // the caller owns the buffer; the file is left empty

    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return m_position; }
    ULONGLONG GetLength() const override { return m_fileSize; }
    void SetLength(ULONGLONG length) override;
    void Flush() override {}
    void Close() override;
    void Abort() override { Close(); }

protected:
    // Storage, replaced by CSharedFile.
    virtual BYTE* Alloc(SIZE_T bytes);
    virtual BYTE* Realloc(BYTE* memory, SIZE_T bytes);
    virtual void Free(BYTE* memory);
    void GrowTo(SIZE_T bytes);

    BYTE* m_buffer = nullptr;
    SIZE_T m_bufferSize = 0;
    SIZE_T m_fileSize = 0;
    SIZE_T m_position = 0;
    UINT m_growBytes = 1024;
    BOOL m_ownsBuffer = TRUE;
};

// A memory file in movable global memory, for clipboard and drag-and-drop
// data: Detach hands the HGLOBAL over (its new owner frees it).
class CSharedFile : public CMemFile {
    DECLARE_DYNAMIC(CSharedFile)
public:
    explicit CSharedFile(UINT allocFlags = GMEM_MOVEABLE, UINT growBytes = 4096);
    ~CSharedFile() override;

    HGLOBAL Detach();
    // Takes a global block as the file's content (the file then owns it).
    void SetHandle(HGLOBAL memory, BOOL allowGrow = TRUE);

protected:
    BYTE* Alloc(SIZE_T bytes) override;
    BYTE* Realloc(BYTE* memory, SIZE_T bytes) override;
    void Free(BYTE* memory) override;

    UINT m_allocFlags;
    HGLOBAL m_hGlobal = nullptr;
};

// ---------------------------------------------------------------------------
// Archives

// Reads or writes typed values on a CFile. Integers are little-endian (int,
// LONG, DWORD and UINT take 32 bits). A CString is stored as byte 0xFF, word
// 0xFFFE (the UTF-16 mark), then its length in characters (a byte below 0xFF;
// or 0xFF and a word below 0xFFFE; or 0xFF, 0xFFFF and a 32-bit value), then
// the characters without a terminator; a string without the mark is 8-bit
// text in the ANSI code page. Objects go through WriteObject/ReadObject with a
// class tag of our own (see file.cpp).
//
// A typed read past the end of the data throws CArchiveException (endOfFile),
// as does any malformed record; nothing is read beyond the data.
class CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2 };

    CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
    ~CArchive();  // flushes a storing archive that was not closed
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    CFile* GetFile() const { return m_pFile; }

    // Raw bytes. Read returns what was there, fewer than asked at the end.
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    void Flush();
    void Close();
    void Abort();

    // Objects of serial classes (DECLARE_SERIAL). An object written twice is
    // read back as one object. Reading throws CArchiveException for an
    // unknown class, a class not derived from `expected`, or another schema.
    void WriteObject(const CObject* object);
    CObject* ReadObject(const CRuntimeClass* expected);
    // ReadObject for a caller that will own and delete the object. A record
    // naming an object this archive already gave to an owner, or one still
    // being read (an object inside itself), throws CArchiveException
    // (badIndex): two owners would each delete it.
    CObject* ReadOwnedObject(const CRuntimeClass* expected);

    CArchive& operator<<(BYTE value) { return WriteValue(value); }
    CArchive& operator<<(WORD value) { return WriteValue(value); }
    CArchive& operator<<(int value) { return WriteValue(static_cast<INT32>(value)); }
    CArchive& operator<<(LONG value) { return WriteValue(static_cast<INT32>(value)); }
    CArchive& operator<<(UINT value) { return WriteValue(static_cast<UINT32>(value)); }
    CArchive& operator<<(DWORD value) { return WriteValue(static_cast<UINT32>(value)); }
    CArchive& operator>>(BYTE& value) { return ReadValue(value); }
    CArchive& operator>>(WORD& value) { return ReadValue(value); }
    CArchive& operator>>(int& value) { return ReadInt32(value); }
    CArchive& operator>>(LONG& value) { return ReadInt32(value); }
    CArchive& operator>>(UINT& value) { return ReadInt32(value); }
    CArchive& operator>>(DWORD& value) { return ReadInt32(value); }

    void WriteString(const CString& text);
    void ReadString(CString& text);

private:
    template <class T>
    CArchive& WriteValue(T value)
    {
        BYTE bytes[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = static_cast<BYTE>(static_cast<UINT64>(value) >> (8 * i));
        Write(bytes, sizeof bytes);
        return *this;
    }
    template <class T>
    CArchive& ReadValue(T& value)
    {
        BYTE bytes[sizeof(T)];
        ReadExact(bytes, sizeof bytes);
        UINT64 v = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            v |= static_cast<UINT64>(bytes[i]) << (8 * i);
        value = static_cast<T>(v);
        return *this;
    }
    template <class T>
    CArchive& ReadInt32(T& value)
    {
        UINT32 v = 0;
        ReadValue(v);
        value = static_cast<T>(v);
        return *this;
    }
    void ReadExact(void* buffer, UINT count);
    void FlushStore();
    [[noreturn]] void Fail(int cause) const;

    CFile* m_pFile;
    UINT m_nMode;
    std::vector<BYTE> m_buffer;
    size_t m_pos = 0;                          // storing: bytes pending; loading: next byte to hand out
    size_t m_end = 0;                          // loading: bytes in the buffer
    std::map<const CObject*, DWORD> m_stored;  // object -> its number (from 1)
    // Objects read, by number (from 1), and how far each has gone.
    enum class LoadState : BYTE { reading, read, owned };
    struct LoadedObject {
        CObject* object;
        LoadState state;
    };
    std::vector<LoadedObject> m_loaded;
    CObject* ReadObjectRecord(const CRuntimeClass* expected, bool owned);
};

inline CArchive& operator<<(CArchive& ar, const CString& text)
{
    ar.WriteString(text);
    return ar;
}
inline CArchive& operator>>(CArchive& ar, CString& text)
{
    ar.ReadString(text);
    return ar;
}
inline CArchive& operator<<(CArchive& ar, const CObject* object)
{
    ar.WriteObject(object);
    return ar;
}
inline CArchive& operator>>(CArchive& ar, CObject*& object)
{
    object = ar.ReadObject(nullptr);
    return ar;
}
