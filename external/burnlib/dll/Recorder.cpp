/*
 * Holds the single Recorder object and the small helpers that read or change its state. Relative
 * file names from the settings are resolved against the library's own folder, and environment
 * variables take precedence over the settings file. The simulated disc lives between runs in a
 * state file that medium() reads and saveMedium() replaces, tied to the configured medium by a
 * signature. reapWorker() works on the shared job fields under the recorder's lock and clears away
 * a finished job thread before the next one.
 */
#include "Recorder.h"

#include <cstring>

namespace burnlib {

namespace {

bool readFileText(const std::wstring& path, std::string& out)
{
    // Sharing write and delete access lets another process replace the file while it is open here,
    // as saveMedium() does by moving a new file over it.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    // Files of 1 MiB (1048576 bytes) or more are refused, so the later cast to DWORD cannot lose
    // bits.
    bool ok = GetFileSizeEx(h, &size) && size.QuadPart < (1 << 20);
    if (ok) {
        out.resize(size_t(size.QuadPart));
        DWORD got = 0;
        // An empty file counts as success without a read. Anything less than the full size is a
        // failure, and out may then hold partial data, so callers must test the result.
        ok = out.empty() || (ReadFile(h, &out[0], DWORD(out.size()), &got, nullptr) && got == out.size());
    }
    CloseHandle(h);
    return ok;
}

// Its address serves as a marker: it lies in this module, wherever that was loaded and whatever
// the process's own executable is.
const int kInsideTheLibrary = 0;

std::wstring libraryFolder()
{
    HMODULE self = nullptr;
    // The reference count is left alone, so no FreeLibrary has to follow.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&kInsideTheLibrary), &self);
    wchar_t path[MAX_PATH * 2] = {};
    DWORD n = GetModuleFileNameW(self, path, DWORD(sizeof path / sizeof path[0]));
    std::wstring p(path, n);
    size_t slash = p.find_last_of(L"\\/");
    // The slash is kept, so a file name can be appended directly; a path without one gives an
    // empty folder.
    return slash == std::wstring::npos ? std::wstring() : p.substr(0, slash + 1);
}

}  // namespace

Recorder& Recorder::get()
{
    // Built on the first call. Lock reaches its critical section through here too, so the section
    // is initialised before anyone can enter it.
    static Recorder r;
    return r;
}

Recorder::Recorder()
{
    InitializeCriticalSection(&m_cs);
    m_abortEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_folder = libraryFolder();
    defaults();
}

void Recorder::defaults()
{
    // Every field not set below is zero. Callbacks, loaded settings and the job fields are left as
    // they are.
    memset(&m_options, 0, sizeof m_options);
    m_options.bFinalize = 1;
    m_options.nWriteMethod = 0x400000;
    m_options.bEject = 1;
    memset(&m_iso, 0, sizeof m_iso);
    m_iso.bIsoLevel = 1;
    m_iso.nCharacterSet = 1;
    m_projectType = -1;
    m_burnSpeed = 0;
    m_added.clear();
    m_prepared.reset();
}

std::wstring Recorder::settingsPath() const
{
    wchar_t buf[2048];
    DWORD n = GetEnvironmentVariableW(L"FOXIMG_SETTINGS", buf, 2048);
    // An unset or empty variable gives 0, and one that does not fit gives the size it needs (2048
    // or more); both fall back to the ini file.
    if (n > 0 && n < 2048)
        return std::wstring(buf, n);
    return m_folder + L"ImageRecorder.ini";
}

std::wstring Recorder::resolve(const std::string& configured, const wchar_t* fallback) const
{
    if (configured.empty())
        return m_folder + fallback;
    std::wstring p = fromUtf8(configured);
    // A drive letter or a leading slash counts as absolute, so "D:\out.iso" and "\\server\x" are
    // kept, while "burn\disc.iso" goes below the library's folder, not the process's current one.
    bool absolute = (p.size() > 1 && p[1] == L':') || (!p.empty() && (p[0] == L'\\' || p[0] == L'/'));
    return absolute ? p : m_folder + p;
}

void Recorder::loadConfig()
{
    std::string text;
    readFileText(settingsPath(), text);  // a missing file means the defaults
    // The callback looks a key up in the environment as "FOXIMG_" plus the key. It returns false
    // and leaves value untouched when the variable is unset, empty or too long for the buffer.
    m_cfg = parseRecorderConfig(text, [](const std::string& key, std::string& value) {
        wchar_t buf[2048];
        DWORD n = GetEnvironmentVariableW((L"FOXIMG_" + fromUtf8(key)).c_str(), buf, 2048);
        if (n == 0 || n >= 2048)
            return false;
        value = toUtf8(std::wstring(buf, n));
        return true;
    });
    // Cleared first, so that loading again does not pile up old problems; several are joined as
    // "a; b".
    m_cfgProblems.clear();
    for (const std::string& p : m_cfg.problems)
        m_cfgProblems += (m_cfgProblems.empty() ? "" : "; ") + p;
}

MediumState Recorder::medium() const
{
    MediumState s;
    const MediumSpec& m = m_cfg.medium;
    s.signature = m.signature();
    if (!m.present)
        return s;
    std::string text;
    MediumState kept;
    // The saved state counts only while its signature equals that of the configured medium. After
    // a change of the medium's settings the old file is ignored, and the disc starts from the
    // configured values below.
    if (readFileText(statePath(), text) && parseMediumState(text, kept) && kept.signature == s.signature)
        return kept;
    s.type = m.type;
    s.status = m.status;
    s.capacity = m.capacity;
    s.used = m.used;
    return s;
}

void Recorder::saveMedium(const MediumState& m)
{
    // Works on a copy: line breaks in the label become blanks there, so that it stays on one line
    // of the text, and the caller's state keeps its label.
    MediumState s = m;
    for (char& c : s.label)
        if (c == '\r' || c == '\n')
            c = ' ';
    std::string text = formatMediumState(s);
    // Written beside the target and then moved over it, so a reader finds either the old state or
    // the whole new one, not half a file.
    std::wstring path = statePath(), temp = path + L".new";
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    bool ok = h != INVALID_HANDLE_VALUE;
    if (ok) {
        DWORD put = 0;
        ok = WriteFile(h, text.data(), DWORD(text.size()), &put, nullptr) && put == text.size();
        // CloseHandle comes first in the expression, so the handle is closed even when the write
        // has failed.
        ok = CloseHandle(h) && ok;
    }
    // A failure is logged and not reported to the caller; medium() then goes on seeing the earlier
    // state.
    if (!ok || !MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        m_log.line("warning: cannot write the medium state to " + toUtf8(path) + ": " + win32Message(GetLastError()));
        DeleteFileW(temp.c_str());
    }
}

std::string Recorder::mediumName(const MediumState& m) const
{
    if (!m_cfg.medium.name.empty())
        return m_cfg.medium.name;
    const MediumKind* k = mediumKindByCode(m.type);
    return k ? k->name : "DVD";
}

bool Recorder::erasable(uint16_t type) const
{
    // Some types are erasable outright, two depend on a capability bit in the settings, and every
    // other type is refused. isRewritable() ignores those bits and asks the table of kinds.
    switch (type) {
    case FOX_MEDIUM_DVD_RAM:
    case FOX_MEDIUM_DVD_RW_RO:
    case FOX_MEDIUM_DVD_PLUS_RW: return true;
    case FOX_MEDIUM_DVD_RW: return (m_cfg.capsLow & FOX_CAP_LOW_DVD_RW) != 0;
    case FOX_MEDIUM_DVD_PLUS_RW_DL: return (m_cfg.capsLow & FOX_CAP_LOW_DVD_PLUS_RW) != 0;
    default: return false;
    }
}

bool isRewritable(uint16_t type)
{
    const MediumKind* k = mediumKindByCode(type);
    return k && k->rewritable;
}

uint64_t freeBytes(const MediumState& m)
{
    // A blank disc gives its whole capacity whatever m.used says, and a complete one gives 0 even
    // with room left. For other states m.used must not exceed m.capacity, as the subtraction is
    // unsigned.
    if (m.type == 0)
        return 0;
    if (m.status == FOX_STATUS_BLANK)
        return m.capacity;
    if (m.status == FOX_STATUS_COMPLETE)
        return 0;
    return m.capacity - m.used;
}

const char* errorText(int32_t code)
{
    // Codes outside the list give nullptr, which callers must handle. The texts are literals and
    // are not to be freed.
    switch (code) {
    case FOX_OK: return "The operation completed successfully.";
    case FOX_E_NOT_INITIALIZED: return "The burning library is not initialised.";
    case FOX_E_INVALID_ARGUMENT: return "An argument is not valid.";
    case FOX_E_BAD_INIT_STRING: return "The initialisation string is not valid.";
    case FOX_E_NO_PROJECT: return "No project has been created.";
    case FOX_E_NO_DEVICE: return "No recorder is available.";
    case FOX_E_NO_MEDIUM: return "There is no disc in the recorder.";
    case FOX_E_MEDIUM_FULL: return "The disc already holds data and cannot be written again.";
    case FOX_E_NOT_BLANK: return "The disc holds data: erase it first or turn on auto-erase.";
    case FOX_E_NOT_ERASABLE: return "The disc cannot be erased.";
    case FOX_E_TOO_LARGE: return "The project is larger than the free space on the disc.";
    case FOX_E_EMPTY_PROJECT: return "The project holds no folder.";
    case FOX_E_SOURCE: return "A source folder or file cannot be read.";
    case FOX_E_BUSY: return "The recorder is busy with another job.";
    case FOX_E_NOT_PREPARED: return "The project is not prepared for this disc: call Prepare first.";
    case FOX_E_NOT_RUNNING: return "No burn is running.";
    case FOX_E_TOO_LATE: return "The data is written: the burn can no longer be aborted.";
    case FOX_E_WRITE: return "A file cannot be written.";
    case FOX_E_BUFFER_TOO_SMALL: return "The text buffer is too small.";
    case FOX_E_UNKNOWN_CODE: return "Unknown error code.";
    case FOX_E_IMAGE_LIMIT: return "A name or size in the project does not fit the disc's file systems.";
    case FOX_E_SETTINGS: return "The image recorder's settings have a value that cannot be used.";
    case FOX_E_INJECTED: return "Injected failure.";
    default: return nullptr;
    }
}

bool reapWorker(Lock& lock, DWORD waitMs)
{
    // The caller holds the lock and holds it again on return, but it is let go during the wait, so
    // state read before the call may be out of date.
    Recorder& r = Recorder::get();
    if (!r.m_worker)
        return true;
    // A job that has not reached Ending is reported as running at once, without using up waitMs.
    if (r.m_jobKind != JobKind::None && r.m_phase != JobPhase::Ending)
        return false;
    // The thread would be waiting for its own end.
    if (GetCurrentThreadId() == r.m_workerId)
        return false;  // called from a callback of that job
    HANDLE h = r.m_worker;
    // Unlocked for the wait, since the ending thread may still need the lock to finish.
    lock.unlock();
    DWORD w = WaitForSingleObject(h, waitMs);
    lock.relock();
    if (w != WAIT_OBJECT_0)
        return false;
    // Another caller may have reaped the same thread during the wait; the handle is closed only if
    // it is still the recorded one, so that it is not closed twice.
    if (r.m_worker == h) {
        CloseHandle(h);
        r.m_worker = nullptr;
        r.m_workerId = 0;
    }
    return true;
}

}  // namespace burnlib
