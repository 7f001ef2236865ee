/*
 * Connects the image builder to Windows files and folders. addToTree() scans an added folder into
 * a tree of nodes that carry sizes, times and source paths, and merges it into what was added
 * before. Win32Reader later opens those paths and gives either a plain stream or, for large files,
 * one that reads ahead on its own thread. Win32FileSink writes the image, and Win32ImageSource
 * reads it back at given offsets. Names and paths are UTF-8 on the builder's side and UTF-16 on
 * the system's, and failures mostly surface as ImageError with the system's message.
 */
#include "Win32Files.h"

#include <algorithm>
#include <cstring>

using burnimage::ImageError;
using burnimage::SourceNode;

namespace burnlib {

std::string toUtf8(const std::wstring& w)
{
    // The conversion call fails for a length of 0, so empty text is answered here.
    if (w.empty())
        return std::string();
    // The first call measures, the second converts. The length is passed explicitly, so no
    // terminating zero is counted or written.
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), &s[0], n, nullptr, nullptr);
    return s;
}

std::wstring fromUtf8(const std::string& s)
{
    if (s.empty())
        return std::wstring();
    // Measured first and then converted, as in toUtf8().
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), &w[0], n);
    return w;
}

std::string win32Message(DWORD code)
{
    wchar_t* text = nullptr;
    // The system allocates the text, hence the LocalFree below. Inserts are ignored because some
    // messages hold %1 marks and there are no arguments to fill them.
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring w = text ? text : L"";
    if (text)
        LocalFree(text);
    // System texts end in a full stop and a line break; cut off, code 5 reads "Access is denied
    // (5)" on an English system. An unknown code leaves just " (code)".
    while (!w.empty() && (w.back() == L'\n' || w.back() == L'\r' || w.back() == L' ' || w.back() == L'.'))
        w.pop_back();
    return toUtf8(w) + " (" + std::to_string(code) + ")";
}

namespace {

int64_t unixTime(const FILETIME& ft)
{
    // FILETIME counts 100 ns steps from 1601. Divided down to seconds and shifted by the
    // 11644473600 seconds between 1601 and 1970, a value of 116444736000000000 gives 0.
    ULARGE_INTEGER u;
    u.LowPart = ft.dwLowDateTime;
    u.HighPart = ft.dwHighDateTime;
    return int64_t(u.QuadPart / 10000000ull) - 11644473600ll;
}

std::wstring lower(std::wstring s)
{
    // Folds case by the system's rules, for comparing only; the names that go into the tree keep
    // their own case.
    CharLowerBuffW(&s[0], DWORD(s.size()));
    return s;
}

void scanInto(SourceNode& node, const std::wstring& path, const AddedDir& dir, int depth)
{
    // Bounds the recursion, and with it the stack, for example when a folder link leads back to
    // one of its parents.
    if (depth > 200)
        throw ImageError("folder tree too deep at \"" + toUtf8(path) + "\"");
    WIN32_FIND_DATAW fd;
    // Everything is listed and filtered below, not by the search pattern, because the mask must
    // not hide folders. The basic level leaves out the short 8.3 names, which are not used.
    HANDLE h = FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                                FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND)
            return;  // an empty drive root
        throw ImageError("cannot list \"" + toUtf8(path) + "\": " + win32Message(e));
    }
    std::vector<SourceNode> found;
    do {
        std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..")
            continue;
        // Hidden and system entries only when the mask asks for them.
        DWORD special = fd.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        // An entry is dropped if it has a special bit that the mask lacks. With the default 0x3F
        // both bits are allowed; with 0x01 a hidden file (0x02) leaves 0x02 and is skipped. This
        // applies to folders too, which drops all they hold.
        if (special & ~DWORD(dir.attributeMask))
            continue;
        SourceNode c;
        c.name = toUtf8(name);
        c.mtime = unixTime(fd.ftLastWriteTime);
        std::wstring full = path + L"\\" + name;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Without recursion subfolders are left out altogether, not added empty.
            if (!dir.recursive)
                continue;
            c.isDir = true;
            // The mask is not applied to folders, so one whose files are all filtered out still
            // appears, empty.
            scanInto(c, full, dir, depth + 1);
        } else {
            if (!matchMask(dir.mask, name))
                continue;
            // The size comes in two 32-bit halves; the upper one matters from 4 GiB on.
            c.size = (uint64_t(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
            c.source = toUtf8(full);
        }
        found.push_back(std::move(c));
    } while (FindNextFileW(h, &fd));
    // Taken before FindClose, which could overwrite it. Any code but "no more files" means that
    // the listing broke off, and a partial folder must not pass for a complete one.
    DWORD e = GetLastError();
    FindClose(h);
    if (e != ERROR_NO_MORE_FILES)
        throw ImageError("cannot list \"" + toUtf8(path) + "\": " + win32Message(e));
    // Sorted by the bytes of the UTF-8 names, so the tree does not depend on the order in which
    // the file system lists its entries.
    std::sort(found.begin(), found.end(), [](const SourceNode& a, const SourceNode& b) { return a.name < b.name; });
    for (SourceNode& c : found)
        node.children.push_back(std::move(c));
}

// Folders met twice (two AddDir calls into the same place) are merged.
void mergeInto(SourceNode& parent, SourceNode&& node)
{
    // Names are compared without case, as Windows does: "Docs" and "docs" become one folder, which
    // keeps the name and time of the first. A file that meets a file or a folder of its name is an
    // error.
    std::wstring key = lower(fromUtf8(node.name));
    for (SourceNode& c : parent.children) {
        if (lower(fromUtf8(c.name)) != key)
            continue;
        if (c.isDir && node.isDir) {
            for (SourceNode& g : node.children)
                mergeInto(c, std::move(g));
            return;
        }
        throw ImageError("\"" + node.name + "\" is added twice");
    }
    parent.children.push_back(std::move(node));
}

// Reads directly on the caller's thread and owns the handle.
class Win32Stream : public burnimage::SourceStream {
public:
    Win32Stream(HANDLE h, std::string path) : m_handle(h), m_path(std::move(path)) {}
    ~Win32Stream() override { CloseHandle(m_handle); }
    size_t read(uint8_t* buf, size_t n) override
    {
        DWORD got = 0;
        // Capped at 1 GiB, as ReadFile takes a 32-bit count. A call may therefore give fewer than
        // n bytes; 0 means the end.
        DWORD want = DWORD(std::min<size_t>(n, 1u << 30));
        if (!ReadFile(m_handle, buf, want, &got, nullptr))
            throw ImageError("cannot read \"" + m_path + "\": " + win32Message(GetLastError()));
        return got;
    }

private:
    HANDLE m_handle;
    std::string m_path;
};

// A large source is read on a thread of its own, in 4 MiB pieces up to three
// ahead of the image's writing, which takes them from there without a copy:
// the reading (and the system's read-ahead, which on a machine short of memory
// may first compact it for large blocks) overlaps the writing.
class PrefetchStream : public burnimage::SourceStream {
public:
    // Three slots of 4 MiB make 12 MiB of buffer per open stream.
    static constexpr size_t kSlots = 3;
    static constexpr size_t kSlotBytes = 4 << 20;

    PrefetchStream(HANDLE h, std::string path) : m_handle(h), m_path(std::move(path)) {}
    ~PrefetchStream() override
    {
        // The thread must be dealt with before the handle is closed, since it reads from that
        // handle.
        stop();
        CloseHandle(m_handle);
    }

    // False when no thread or memory could be had; the caller then reads directly.
    bool start()
    {
        m_memory =
            static_cast<uint8_t*>(VirtualAlloc(nullptr, kSlots * kSlotBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (!m_memory)
            return false;
        for (size_t i = 0; i < kSlots; ++i)
            m_slots[i].data = m_memory + i * kSlotBytes;
        // Started last, because the thread begins to fill slots at once and needs their data
        // pointers.
        m_thread = CreateThread(nullptr, 0, readerMain, this, 0, nullptr);
        if (!m_thread) {
            VirtualFree(m_memory, 0, MEM_RELEASE);
            m_memory = nullptr;
            return false;
        }
        return true;
    }

    HANDLE release()  // the handle back, for a stream that could not start
    {
        // The destructor would otherwise close the handle that the caller goes on to use in a
        // Win32Stream.
        HANDLE h = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return h;
    }

    size_t read(uint8_t* buf, size_t n) override
    {
        // Copies out of borrowed pieces until n bytes are there, so a short count means the end of
        // the file.
        size_t done = 0;
        while (done < n) {
            const uint8_t* p = nullptr;
            size_t k = borrow(&p, n - done);
            if (k == 0)
                break;
            memcpy(buf + done, p, k);
            done += k;
        }
        return done;
    }

    bool lends() const override { return true; }

    size_t borrow(const uint8_t** data, size_t n) override
    {
        // Lends up to n bytes straight from the current slot. The pointer holds until the next
        // borrow() or read(), which may hand that slot back to the reader. From a full 4 MiB slot,
        // two requests for 3 MiB get 3 MiB and then 1 MiB; the third call moves on to the next
        // slot.
        Slot* slot = &m_slots[m_take];
        if (m_holding && slot->bytes && m_at == slot->bytes) {
            // The last lent bytes are no longer in use: the slot goes back to the reader.
            AcquireSRWLockExclusive(&m_lock);
            // From here on the reader may overwrite the slot.
            slot->full = false;
            WakeConditionVariable(&m_freed);
            ReleaseSRWLockExclusive(&m_lock);
            m_take = (m_take + 1) % kSlots;
            m_holding = false;
            slot = &m_slots[m_take];
        }
        if (!m_holding) {
            waitFull(*slot);
            m_holding = true;
            m_at = 0;
        }
        // Bytes read before a failure are not lent: the slot throws, and since it stays held,
        // later calls throw again.
        if (slot->failed)
            throw ImageError("cannot read \"" + m_path + "\": " + win32Message(slot->error));
        // At the end (0 bytes) the slot is kept, so that every later call gives 0.
        size_t k = std::min(n, slot->bytes - m_at);
        *data = slot->data + m_at;
        m_at += k;
        return k;
    }

private:
    // The full flag says whose slot it is: while false the reader thread fills the other fields,
    // once true the taking side reads them without the lock.
    struct Slot {
        uint8_t* data = nullptr;
        size_t bytes = 0;
        bool full = false;  // read, not yet taken
        bool failed = false;
        DWORD error = 0;
    };

    static DWORD WINAPI readerMain(void* self)
    {
        static_cast<PrefetchStream*>(self)->readerLoop();
        return 0;
    }

    void readerLoop()
    {
        // Slots are filled in the same round order in which borrow() takes them, which keeps the
        // file's bytes in order.
        for (size_t put = 0;; put = (put + 1) % kSlots) {
            Slot& slot = m_slots[put];
            AcquireSRWLockExclusive(&m_lock);
            // Tested in a loop, as a condition variable may wake without cause and the wait also
            // ends after a second.
            while (!m_stop && slot.full)
                SleepConditionVariableSRW(&m_freed, &m_lock, 1000, 0);
            const bool stopping = m_stop;
            ReleaseSRWLockExclusive(&m_lock);
            if (stopping)
                return;
            // The file is read outside the lock, so the other side can hand slots back meanwhile.
            size_t total = 0;
            bool failed = false;
            DWORD error = 0;
            // Keeps reading until the slot is full, so without an error only the end of the file
            // makes a short slot. A 10 MiB file gives slots of 4, 4 and 2 MiB, then one of 0 bytes
            // that marks the end.
            while (total < kSlotBytes) {
                DWORD got = 0;
                if (!ReadFile(m_handle, slot.data + total, DWORD(kSlotBytes - total), &got, nullptr)) {
                    failed = true;
                    error = GetLastError();
                    break;
                }
                if (got == 0)
                    break;
                total += got;
            }
            AcquireSRWLockExclusive(&m_lock);
            slot.bytes = total;
            slot.failed = failed;
            slot.error = error;
            slot.full = true;
            WakeConditionVariable(&m_filled);
            ReleaseSRWLockExclusive(&m_lock);
            if (failed || total == 0)
                return;  // the reader sees the failure or the end in this slot
        }
    }

    void waitFull(Slot& slot)
    {
        AcquireSRWLockExclusive(&m_lock);
        // The reader wakes us for every slot; the limit only lets us see a
        // reader that is gone.
        while (!slot.full) {
            // The slot is tested again after a timeout, because the reader may have filled it as
            // its last act; only an unfilled slot together with an ended thread is an error.
            if (!SleepConditionVariableSRW(&m_filled, &m_lock, 1000, 0) && !slot.full &&
                WaitForSingleObject(m_thread, 0) == WAIT_OBJECT_0) {
                ReleaseSRWLockExclusive(&m_lock);
                throw ImageError("cannot read \"" + m_path + "\": its reading thread ended");
            }
        }
        ReleaseSRWLockExclusive(&m_lock);
    }

    void stop()
    {
        // Without a thread there is nothing to stop; start() has already freed the memory if the
        // thread could not be made.
        if (!m_thread)
            return;
        AcquireSRWLockExclusive(&m_lock);
        // Set under the lock, so the reader cannot test the flag and then fall asleep just past
        // the wake. A reader busy with a slot sees it before starting the next.
        m_stop = true;
        WakeAllConditionVariable(&m_freed);
        ReleaseSRWLockExclusive(&m_lock);
        // A read the system never finishes keeps the thread: its buffers are
        // then left to it rather than freed under it.
        if (WaitForSingleObject(m_thread, 5 * 60 * 1000) == WAIT_OBJECT_0)
            VirtualFree(m_memory, 0, MEM_RELEASE);
        else
            m_handle = INVALID_HANDLE_VALUE;  // still in use by the thread
        m_memory = nullptr;
        CloseHandle(m_thread);
        m_thread = nullptr;
    }

    HANDLE m_handle;
    std::string m_path;
    HANDLE m_thread = nullptr;
    uint8_t* m_memory = nullptr;
    Slot m_slots[kSlots];
    size_t m_take = 0;  // the slot the image reads from
    size_t m_at = 0;    // bytes of it already taken
    // True once the slot at m_take has been waited for; until then its fields may still belong to
    // the reader.
    bool m_holding = false;
    SRWLOCK m_lock = SRWLOCK_INIT;
    CONDITION_VARIABLE m_filled = CONDITION_VARIABLE_INIT;
    CONDITION_VARIABLE m_freed = CONDITION_VARIABLE_INIT;
    bool m_stop = false;
};

// Sources from this size on are read ahead; smaller ones are read as they come.
constexpr uint64_t kPrefetchFrom = 64ull << 20;

}  // namespace

bool matchMask(const std::wstring& mask, const std::wstring& name)
{
    std::wstring m = lower(mask), n = lower(name);
    // star is the place of the last '*' in the mask and mark the first name character it does not
    // yet cover. On a mismatch that star takes one character more and matching resumes after it.
    // For "*.vob" and "a.b.vob", the first dot matches but 'b' is not 'v', so the star grows until
    // it covers "a.b".
    size_t mi = 0, ni = 0, star = std::wstring::npos, mark = 0;
    while (ni < n.size()) {
        if (mi < m.size() && (m[mi] == L'?' || m[mi] == n[ni])) {
            ++mi;
            ++ni;
        } else if (mi < m.size() && m[mi] == L'*') {
            star = mi++;
            mark = ni;
        } else if (star != std::wstring::npos) {
            mi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    // The name is used up; stars left over match nothing, any other remaining character means no
    // match.
    while (mi < m.size() && m[mi] == L'*')
        ++mi;
    return mi == m.size();
}

void addToTree(SourceNode& root, const AddedDir& dir)
{
    DWORD attr = GetFileAttributesW(dir.source.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY))
        throw ImageError("\"" + toUtf8(dir.source) + "\" is not a folder");
    SourceNode folder;
    folder.isDir = true;
    // "D:\Films\Trip" gives "Trip". A bare drive "D:" has no slash and keeps its colon, which the
    // mode 2 check below turns into an error.
    size_t slash = dir.source.find_last_of(L"\\/");
    folder.name = toUtf8(slash == std::wstring::npos ? dir.source : dir.source.substr(slash + 1));
    WIN32_FILE_ATTRIBUTE_DATA fa;
    if (GetFileAttributesExW(dir.source.c_str(), GetFileExInfoStandard, &fa))
        folder.mtime = unixTime(fa.ftLastWriteTime);
    // Scanned before root is touched, so a folder that cannot be read leaves the tree as it was.
    scanInto(folder, dir.source, dir, 0);

    // Walk (and make) the destination folders.
    SourceNode* at = &root;
    // Empty parts are skipped: "\A\B" gives "A" and then "B", while "\" stays at the root.
    size_t pos = 0;
    while (pos < dir.destination.size()) {
        size_t end = dir.destination.find_first_of(L"\\/", pos);
        if (end == std::wstring::npos)
            end = dir.destination.size();
        std::wstring part = dir.destination.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty())
            continue;
        SourceNode made;
        made.isDir = true;
        made.name = toUtf8(part);
        made.mtime = folder.mtime;
        // Adds the folder or merges the empty one into an existing namesake; a file of that name
        // throws.
        mergeInto(*at, std::move(made));
        // Looked up again, since mergeInto() does not tell where the folder ended up and its name
        // may differ in case.
        for (SourceNode& c : at->children)
            if (c.isDir && lower(fromUtf8(c.name)) == lower(part)) {
                at = &c;
                break;
            }
    }
    // Mode 2 adds the folder itself under its own name; any other mode adds just its contents to
    // the destination.
    if (dir.mode == 2) {
        if (folder.name.empty() || folder.name.find(':') != std::string::npos)
            throw ImageError("\"" + toUtf8(dir.source) + "\" has no folder name to add");
        mergeInto(*at, std::move(folder));
    } else {
        for (SourceNode& c : folder.children)
            mergeInto(*at, std::move(c));
    }
}

std::unique_ptr<burnimage::SourceStream> Win32Reader::open(const std::string& source)
{
    const std::wstring path = fromUtf8(source);
    WIN32_FILE_ATTRIBUTE_DATA fa;
    // If the attributes cannot be read the plain way is taken, and CreateFileW below reports what
    // is wrong.
    const bool ahead = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &fa) &&
                       ((uint64_t(fa.nFileSizeHigh) << 32) | fa.nFileSizeLow) >= kPrefetchFrom;
    // Write sharing is not granted, so a file that another program holds open for writing fails to
    // open here.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw ImageError("cannot open \"" + source + "\": " + win32Message(GetLastError()));
    if (ahead) {
        std::unique_ptr<PrefetchStream> p(new PrefetchStream(h, source));
        if (p->start())
            return p;
        // Read-ahead is an extra: without a thread or memory the same handle goes to a plain
        // stream.
        h = p->release();
    }
    return std::unique_ptr<burnimage::SourceStream>(new Win32Stream(h, source));
}

Win32FileSink::Win32FileSink(const std::wstring& path) : m_path(path)
{
    // A new file, not an emptied one: under Wine, CREATE_ALWAYS truncates, and
    // a file system asked to truncate a file (ext4) writes all of it out when
    // it is closed, so that the burn would end only once the disk had it.
    DeleteFileW(path.c_str());
    // CREATE_NEW also turns an old file that could not be deleted into an error.
    m_handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_FLAG_SEQUENTIAL_SCAN,
                           nullptr);
    if (m_handle == INVALID_HANDLE_VALUE)
        throw ImageError("cannot create \"" + toUtf8(path) + "\": " + win32Message(GetLastError()));
}

Win32FileSink::~Win32FileSink()
{
    // A failing close goes unnoticed here; call close() first to hear of it.
    if (m_handle != INVALID_HANDLE_VALUE)
        CloseHandle(m_handle);
}

void Win32FileSink::write(const uint8_t* buf, size_t n)
{
    while (n) {
        DWORD put = 0;
        DWORD want = DWORD(std::min<size_t>(n, 1u << 30));
        // A write that succeeds with 0 bytes is treated as a failure, or the loop would not end.
        if (!WriteFile(m_handle, buf, want, &put, nullptr) || put == 0)
            throw ImageError("cannot write \"" + toUtf8(m_path) + "\": " + win32Message(GetLastError()));
        buf += put;
        n -= put;
    }
}

void Win32FileSink::close()
{
    // A second call does nothing. The handle is forgotten before the throw below, so the
    // destructor does not close it again.
    if (m_handle == INVALID_HANDLE_VALUE)
        return;
    BOOL ok = CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    if (!ok)
        throw ImageError("cannot close \"" + toUtf8(m_path) + "\": " + win32Message(GetLastError()));
}

Win32ImageSource::Win32ImageSource(const std::wstring& path)
{
    m_handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE)
        throw ImageError("cannot open \"" + toUtf8(path) + "\": " + win32Message(GetLastError()));
}

Win32ImageSource::~Win32ImageSource()
{
    if (m_handle != INVALID_HANDLE_VALUE)
        CloseHandle(m_handle);
}

size_t Win32ImageSource::readAt(uint64_t offset, uint8_t* buf, size_t n)
{
    size_t got = 0;
    while (got < n) {
        // The OVERLAPPED structure carries the position for each read, so no seek is needed.
        // Offset 5 GiB (0x140000000) splits into high part 1 and low part 0x40000000.
        OVERLAPPED ov = {};
        uint64_t at = offset + got;
        ov.Offset = DWORD(at);
        ov.OffsetHigh = DWORD(at >> 32);
        DWORD k = 0;
        DWORD want = DWORD(std::min<size_t>(n - got, 1u << 30));
        // The end of the file and a read error both stop the loop, so the caller must compare the
        // result with n.
        if (!ReadFile(m_handle, buf + got, want, &k, &ov) || k == 0)
            break;
        got += k;
    }
    return got;
}

}  // namespace burnlib
