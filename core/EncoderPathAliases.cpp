/*
 * Finds a name the encoder can open for a source path that does not fit the ANSI code page or the
 * length limit. PathForEncoder returns a fitting path at once; otherwise, under m_lock, it reuses
 * an earlier name or tries the short name, a hard link and a copy, and remembers what worked in
 * m_given. Links and copies also go into m_made, which RemoveAll empties and deletes from disk.
 * File calls get the extended-length form of the source, while names for the encoder are checked
 * with IsEncoderSafePath before they are handed out.
 */
#include "core/EncoderPathAliases.h"

#include "core/Log.h"
#include "core/Utility.h"

namespace {

// A link or copy that the encoder has only just closed may still be held for
// a moment; the removal tries again this often, this far apart.
const int kRemoveTries = 20;
const DWORD kRemovePauseMs = 50;

CString WithBackslash(const CString& folder)
{
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] == L'\\')
        return folder;
    return folder + L"\\";
}

// The name's extension (with its dot) when it is a plain short one: the
// encoder reads some formats by their extension.
CString PlainExtension(const CString& path)
{
    const int dot = path.ReverseFind(L'.');
    const int slash = path.ReverseFind(L'\\');
    // A dot before the last backslash belongs to a folder, as in a.b\clip. At most seven
    // characters may follow the dot: .mpeg passes, .matroska (nine with its dot) does not.
    if (dot < 0 || dot < slash || path.GetLength() - dot > 8)
        return CString();
    CString extension = path.Mid(dot);
    for (int i = 1; i < extension.GetLength(); ++i) {
        const wchar_t c = extension[i];
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')))
            return CString();
    }
    return extension;
}

}  // namespace

bool IsEncoderSafePath(const CString& path)
{
    if (path.GetLength() > kEncoderPathMax || !IsAnsiSafePath(path))
        return false;
    // Double-byte code pages need more bytes than characters: 150 kanji on code page 932 pass the
    // first test but take 300 bytes, over the 259 allowed.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, path, path.GetLength(), NULL, 0, NULL, NULL);
    return bytes <= kEncoderPathMax;
}

CString ExtendedLengthPath(const CString& path)
{
    if (path.GetLength() < MAX_PATH || path.Left(4) == L"\\\\?\\")
        return path;
    // The prefix turns off the system's own tidying of the path: doubled
    // separators, "/", "." and ".." would be taken as they stand and name
    // nothing. The path is made full first, as the file functions make a
    // shorter one.
    CString full = FullPathName(path);
    if (full.IsEmpty())
        full = path;
    // Tested before the UNC case, since these forms also begin with two backslashes.
    if (full.Left(4) == L"\\\\?\\" || full.Left(4) == L"\\\\.\\")
        return full;
    // \\server\share\clip becomes \\?\UNC\server\share\clip, with its own two leading backslashes
    // dropped by Mid(2).
    if (full.Left(2) == L"\\\\")
        return L"\\\\?\\UNC\\" + full.Mid(2);
    return L"\\\\?\\" + full;
}

bool IsAnsiSafePath(const CString& path)
{
    if (path.IsEmpty())
        return true;
    BOOL usedDefault = FALSE;
    const int bytes =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path, path.GetLength(), NULL, 0, NULL, &usedDefault);
    if (bytes <= 0 || usedDefault)
        return false;
    std::vector<char> ansi(static_cast<size_t>(bytes));
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path, path.GetLength(), ansi.data(), bytes, NULL, &usedDefault);
    if (usedDefault)
        return false;
    // The way back must give the same characters: a best fit or a code page
    // without the character would name another file.
    const int chars = MultiByteToWideChar(CP_ACP, 0, ansi.data(), bytes, NULL, 0);
    if (chars != path.GetLength())
        return false;
    std::vector<wchar_t> wide(static_cast<size_t>(chars));
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), bytes, wide.data(), chars);
    return CString(wide.data(), chars).Compare(path) == 0;
}

EncoderPathAliases::EncoderPathAliases(const CString& tempFolder, unsigned ways)
    : m_tempFolder(WithBackslash(tempFolder)), m_ways(ways)
{
    InitializeCriticalSection(&m_lock);
}

EncoderPathAliases::~EncoderPathAliases()
{
    RemoveAll();
    DeleteCriticalSection(&m_lock);
}

CString EncoderPathAliases::ShortName(const CString& path) const
{
    const CString extended = ExtendedLengthPath(path);
    const DWORD needed = GetShortPathNameW(extended, NULL, 0);
    if (needed == 0)
        return CString();
    CString shortName;
    wchar_t* buffer = shortName.GetBuffer(static_cast<int>(needed) + 1);
    const DWORD written = GetShortPathNameW(extended, buffer, needed + 1);
    // The first call counts the terminating null, the second does not on success. A failure, or a
    // path that has grown in between, gives an empty name.
    shortName.ReleaseBuffer(written > 0 && written <= needed ? static_cast<int>(written) : 0);
    // The short form of a prefixed path keeps the prefix; the encoder is
    // given the plain path, which is short now.
    if (extended != path && shortName.Left(8) == L"\\\\?\\UNC\\")
        shortName = L"\\\\" + shortName.Mid(8);
    else if (extended != path && shortName.Left(4) == L"\\\\?\\")
        shortName = shortName.Mid(4);
    return shortName;
}

CString EncoderPathAliases::NewAliasName(const CString& path)
{
    const CString extension = PlainExtension(path);
    for (int tries = 0; tries < 1000; ++tries) {
        CString name;
        name.Format(L"%sencoder_input_%u_%u%s", static_cast<const wchar_t*>(m_tempFolder),
                    static_cast<unsigned>(GetCurrentProcessId()), ++m_counter, static_cast<const wchar_t*>(extension));
        if (GetFileAttributesW(name) == INVALID_FILE_ATTRIBUTES)
            return name;
    }
    return CString();
}

CString EncoderPathAliases::PathForEncoder(const CString& path, CString* error, bool mayCopy)
{
    if (IsEncoderSafePath(path))
        return path;
    // Without leave to copy, 7 becomes 3: short name and hard link only.
    const unsigned ways = mayCopy ? m_ways : (m_ways & ~static_cast<unsigned>(kCopy));
    const bool copyWithheld = (m_ways & kCopy) && !(ways & kCopy);
    // Held through the link or copy too, so two threads asking for the same path cannot each make
    // an alias.
    EnterCriticalSection(&m_lock);
    const CString extended = ExtendedLengthPath(path);
    CString given;
    CString reason;
    auto known = m_given.find(path);
    // An alias deleted since is made anew. A copy made earlier is reused even when mayCopy is
    // false now.
    if (known != m_given.end() && GetFileAttributesW(known->second) != INVALID_FILE_ATTRIBUTES) {
        given = known->second;
    } else if (GetFileAttributesW(extended) == INVALID_FILE_ATTRIBUTES) {
        reason.Format(L"The source file cannot be found: %s", static_cast<const wchar_t*>(path));
    } else {
        if (ways & kShortName) {
            const CString shortName = ShortName(path);
            // A volume without short names can return the long name unchanged, so the result is
            // tested again.
            if (!shortName.IsEmpty() && IsEncoderSafePath(shortName))
                given = shortName;
        }
        if (given.IsEmpty() && (ways & (kHardLink | kCopy))) {
            const CString alias = NewAliasName(path);
            if (!IsEncoderSafePath(alias)) {
                reason.Format(
                    L"The temp folder's own name has characters outside the system's code page, or is "
                    L"too long for the encoder: %s",
                    static_cast<const wchar_t*>(m_tempFolder));
            } else {
                CreateDirectoryTree(m_tempFolder);
                bool made = false;
                // A hard link is a second name for the same data: it takes no space for a copy,
                // and deleting it later leaves the source in place.
                if (ways & kHardLink)
                    made = CreateHardLinkW(alias, extended, NULL) != FALSE;
                // Another volume, or a file system without links: a copy.
                if (!made && (ways & kCopy))
                    made = CopyFileW(extended, alias, TRUE) != FALSE;
                if (made) {
                    m_made.push_back(alias);
                    given = alias;
                } else {
                    // Read at once, before another call changes it: this is the copy's error if a
                    // copy was tried, else the link's.
                    const DWORD failure = GetLastError();
                    reason.Format(L"No name the encoder can open could be made for %s in %s (error %u)%s",
                                  static_cast<const wchar_t*>(path), static_cast<const wchar_t*>(m_tempFolder),
                                  static_cast<unsigned>(failure),
                                  copyWithheld ? L"; it is not copied whole just to be read" : L"");
                }
            }
        }
        // Reached when no short name fitted and links and copies are both ruled out.
        if (given.IsEmpty() && reason.IsEmpty())
            reason.Format(
                L"The source path has characters outside the system's code page, or is too long for the "
                L"encoder, and no other name%s: %s",
                copyWithheld ? L" (it is not copied whole just to be read)" : L"", static_cast<const wchar_t*>(path));
        if (!given.IsEmpty()) {
            m_given[path] = given;
            Log(0, L"The encoder reads %s as %s\n", static_cast<const wchar_t*>(path),
                static_cast<const wchar_t*>(given));
        }
    }
    LeaveCriticalSection(&m_lock);
    if (given.IsEmpty()) {
        Log(1, L"[error] %s\n", static_cast<const wchar_t*>(reason));
        if (error != nullptr)
            *error = reason;
    }
    return given;
}

void EncoderPathAliases::RemoveAll()
{
    EnterCriticalSection(&m_lock);
    // The list is taken under the lock and the files deleted outside it, so the pauses do not
    // block PathForEncoder. A file that cannot be removed is logged and not tried again by a later
    // call.
    std::vector<CString> made;
    made.swap(m_made);
    m_given.clear();
    LeaveCriticalSection(&m_lock);
    for (const CString& file : made) {
        bool removed = false;
        for (int tries = 0; tries < kRemoveTries && !removed; ++tries) {
            removed = DeleteFileW(file) != FALSE || GetFileAttributesW(file) == INVALID_FILE_ATTRIBUTES;
            if (!removed)
                Sleep(kRemovePauseMs);
        }
        if (!removed)
            Log(1, L"[error] The encoder's input %s could not be removed (error %u)\n",
                static_cast<const wchar_t*>(file), static_cast<unsigned>(GetLastError()));
    }
}

std::vector<CString> EncoderPathAliases::MadeFiles() const
{
    // The caller gets a copy it can walk without the lock. Files RemoveAll is still deleting are
    // no longer listed.
    EnterCriticalSection(&m_lock);
    std::vector<CString> made = m_made;
    LeaveCriticalSection(&m_lock);
    return made;
}
