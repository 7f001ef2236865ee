// Thin file layer of the authoring engine: the only place that talks to the
// operating system. Paths are UTF-8 strings; on Windows they are widened and
// opened with the wide API, so any character of the user's folders works.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace author {

class AuthorFile {
public:
    enum Mode {
        kRead,    // existing file, read only
        kCreate,  // create or truncate, write only
        kUpdate   // existing file, write only, no truncation
    };

    AuthorFile() = default;
    ~AuthorFile();
    AuthorFile(const AuthorFile&) = delete;
    AuthorFile& operator=(const AuthorFile&) = delete;

    // On failure returns false and leaves the system's reason in *pError.
    bool Open(const std::string& path, Mode mode, std::string* pError);
    bool IsOpen() const;
    // Reads up to nBytes; returns the count read (0 at the end) or -1.
    int64_t Read(void* pData, size_t nBytes, std::string* pError);
    bool WriteAll(const void* pData, size_t nBytes, std::string* pError);
    bool WriteAt(const void* pData, size_t nBytes, uint64_t nOffset, std::string* pError);
    // Closes and reports a failure the system only tells at close time.
    bool Close(std::string* pError);

private:
#ifdef _WIN32
    void* m_hFile = nullptr;
#else
    int m_fd = -1;
#endif
};

// Size in bytes, or -1 when the file is missing or not a regular file.
int64_t AuthorFileSize(const std::string& path);
bool AuthorIsDirectory(const std::string& path);
// Creates one folder; *pCreated tells whether it was new. An existing folder is no error.
bool AuthorMakeDirectory(const std::string& path, bool* pCreated, std::string* pError);
bool AuthorRemoveFile(const std::string& path);
bool AuthorRemoveDirectory(const std::string& path);
// Names of the entries of a folder (no "." or ".."); false when it cannot be listed.
bool AuthorListDirectory(const std::string& path, std::vector<std::string>* pNames);
// "a" + "/" + "b" without doubling a separator the caller already put there.
std::string AuthorJoinPath(const std::string& folder, const std::string& name);

#ifdef _WIN32
std::wstring AuthorWidePath(const std::string& path);
std::string AuthorUtf8FromWide(const wchar_t* psz);
#endif

}  // namespace author
