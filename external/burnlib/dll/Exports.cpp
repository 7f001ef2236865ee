// The exported functions of FoxSDKU32w.dll. Each one re-reads the settings
// (so tests can change the medium or inject failures between calls), logs
// itself with its arguments and result, and returns 0 or an error code.
#include <cstring>
#include <ctime>

#include "Recorder.h"

using namespace burnlib;

namespace {

// Bits for the checks that Call::begin makes on request. None implies another, so kDevice alone
// would not test for Initialize; kNone still leaves the settings check and the injected failure.
enum Needs : unsigned { kNone = 0, kInit = 1, kDevice = 2, kIdle = 4 };

// One call: its log line and its preconditions.
class Call {
public:
    // Only the pointer to the name is kept, so it has to outlive the call, as a string literal
    // does.
    Call(const char* name, std::string args) : m_name(name), m_args(std::move(args)) {}

    // Settings, injected failure, initialisation, device, no running job.
    int32_t begin(unsigned needs)
    {
        // The order decides which error the caller sees: bad settings come before an injected
        // failure, and an injected failure shows even before Initialize. The code still has to go
        // through ret to be logged.
        Recorder& r = Recorder::get();
        r.loadConfig();
        if (!r.m_cfgProblems.empty())
            return fail(FOX_E_SETTINGS, toUtf8(r.settingsPath()) + ": " + r.m_cfgProblems);
        // The comparison ignores case, so FailCall=burn makes Burn fail.
        if (!r.m_cfg.failCall.empty() && _stricmp(r.m_cfg.failCall.c_str(), m_name) == 0)
            return fail(r.m_cfg.failCode, "injected by FailCall");
        if ((needs & kInit) && !r.m_initialized)
            return fail(FOX_E_NOT_INITIALIZED);
        if ((needs & kDevice) && !r.m_cfg.devicePresent)
            return fail(FOX_E_NO_DEVICE);
        // A job in its Ending phase no longer counts as running. Burn and Erase therefore call
        // reapWorker to deal with the old thread before they start a new one.
        if ((needs & kIdle) && r.m_jobKind != JobKind::None && r.m_phase != JobPhase::Ending)
            return fail(FOX_E_BUSY);
        return 0;
    }

    // Returns the code it was given, so c.ret(c.fail(code)) logs and returns in one step. Without
    // a detail it clears an earlier note.
    int32_t fail(int32_t code, const std::string& detail = std::string())
    {
        m_detail = detail;
        return code;
    }

    void note(const std::string& detail) { m_detail = detail; }

    // Writes the call's log line and passes rc through unchanged. An exported function has to
    // leave through here, or its call is missing from the log. A failure reads like "call Burn() =
    // 0x10FF (text)", with ? when the code has no text.
    int32_t ret(int32_t rc)
    {
        std::string l = format("call %s(%s) = ", m_name, m_args.c_str());
        if (rc == 0) {
            l += "0";
        } else {
            const char* t = errorText(rc);
            l += format("0x%X (%s)", unsigned(rc), t ? t : "?");
        }
        if (!m_detail.empty())
            l += ": " + m_detail;
        Recorder::get().m_log.line(l);
        return rc;
    }

private:
    const char* m_name;
    std::string m_args;
    std::string m_detail;
};

// There is one device, so -1 and 0 lead to the same one. Callers only check the number and then
// use the configured device.
bool validDevice(int32_t device)
{
    return device == -1 || device == 0;
}

// Copies a UTF-8 text into a wide buffer of n characters (with the terminator).
void copyText(wchar_t* dst, size_t n, const std::string& text)
{
    // n must be at least 1, or n - 1 wraps around. A longer text is cut: n = 9 leaves room for 8
    // characters and the terminator.
    std::wstring w = fromUtf8(text);
    size_t k = std::min(w.size(), n - 1);
    memcpy(dst, w.data(), k * sizeof(wchar_t));
    dst[k] = 0;
}

// wcsnlen stops after n characters and then returns n, so a buffer without a terminator gives
// false and is not read past its end.
bool terminated(const wchar_t* text, size_t n)
{
    return wcsnlen(text, n) < n;
}

// A field without a terminator is taken at its full n characters. The FOXSDK_NO_MEDIUM text counts
// as "not set" and becomes empty.
std::string isoText(const wchar_t* text, size_t n)
{
    std::wstring w(text, wcsnlen(text, n));
    if (w == FOXSDK_NO_MEDIUM)
        return std::string();
    return toUtf8(w);
}

int64_t isoDateOr(const FoxIsoDate& d, int64_t fallback)
{
    if (!d.bSet)
        return fallback;
    SYSTEMTIME st = {};
    st.wYear = d.wYear;
    st.wMonth = d.bMonth;
    st.wDay = d.bDay;
    st.wHour = d.bHour;
    st.wMinute = d.bMinute;
    st.wSecond = d.bSecond;
    FILETIME ft;
    // An impossible date, such as month 13, fails here and gives the fallback.
    if (!SystemTimeToFileTime(&st, &ft))
        return fallback;
    ULARGE_INTEGER u;
    u.LowPart = ft.dwLowDateTime;
    u.HighPart = ft.dwHighDateTime;
    // A FILETIME counts steps of 100 ns from 1601; dividing gives seconds, and 11644473600 of them
    // lie before 1970. For 1970-01-02 00:00 this is 11644560000 - 11644473600 = 86400. The fields
    // are taken as UTC, with no time zone applied.
    return int64_t(u.QuadPart / 10000000ull) - 11644473600ll;
}

// Anything that changes what Prepare built makes it stale.
void unprepare()
{
    // This drops only the recorder's own reference. A job order holds a shared pointer of its own,
    // so the plan of a running burn lives on.
    Recorder::get().m_prepared.reset();
}

// The label is not compared, so two states that differ only in the label count as the same disc.
bool sameMedium(const MediumState& a, const MediumState& b)
{
    return a.signature == b.signature && a.type == b.type && a.status == b.status && a.capacity == b.capacity &&
           a.used == b.used;
}

// Shared body of the plain callback setters. The member pointers choose which pair in Callbacks is
// written, and Fn ties the function to a slot of the same type, so a callback for another event
// does not compile.
template <typename Fn>
int32_t registerCallback(const char* name, Fn fn, void* user, Fn Callbacks::*slot, void* Callbacks::*userSlot)
{
    Lock l;
    Call c(name, format("fn=%s, user=%p", fn ? "set" : "null", user));
    // Unregistering always works: callers tear down whatever the settings say.
    if (fn)
        if (int32_t rc = c.begin(kNone))
            return c.ret(rc);
    Recorder& r = Recorder::get();
    // The function and its user pointer change together under the lock. A null fn clears the user
    // pointer too, so no pointer to the caller's data stays behind.
    r.m_cb.*slot = fn;
    r.m_cb.*userSlot = fn ? user : nullptr;
    return c.ret(0);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    // Nothing here reacts to threads starting or ending, so those notices are turned off.
    if (reason == DLL_PROCESS_ATTACH)
        DisableThreadLibraryCalls(instance);
    return TRUE;
}

FOXSDK_API int32_t FOXSDK_CALL Initialize(const wchar_t* initString, int32_t reserved, int32_t eventsOnOwnThread)
{
    Lock l;
    Recorder& r = Recorder::get();
    // begin loads the settings as well, but that is too late here: the log has to be open before
    // the first ret, and where it goes is one of the settings.
    r.loadConfig();
    // A new session starts a new call log.
    if (!r.m_initialized)
        r.m_log.open(r.callLogPath());
    Call c("Initialize", format("initString=%s, reserved=%d, eventsOnOwnThread=%d", quote(initString).c_str(), reserved,
                                eventsOnOwnThread));
    if (int32_t rc = c.begin(kNone))
        return c.ret(rc);
    if (!initString || wcscmp(initString, FOXSDK_INIT_STRING) != 0)
        return c.ret(c.fail(FOX_E_BAD_INIT_STRING));
    if (reserved != 0)
        return c.ret(c.fail(FOX_E_INVALID_ARGUMENT, "reserved must be 0"));
    // A repeated Initialize succeeds without running defaults, so the project, options and
    // callbacks of the session stay as they are. Its arguments are still checked first.
    if (r.m_initialized) {
        c.note("already initialised");
        return c.ret(0);
    }
    r.defaults();
    r.m_initialized = true;
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL DeInitialize()
{
    Lock l;
    Recorder& r = Recorder::get();
    // begin is not called, so shutting down works with bad settings, without Initialize and during
    // a job.
    Call c("DeInitialize", "");
    if (r.m_jobKind != JobKind::None) {
        // Stop the job and wait for its thread, within a limit.
        r.m_abortRequested = true;
        // Sets the request back by slowAbortMs, so that a delay counted from this tick is already
        // over. At tick 5000 with a delay of 2000 it stores 3000. Wrapping below zero does no
        // harm, because tick differences are unsigned too.
        r.m_abortTick = GetTickCount() - r.m_cfg.slowAbortMs;
        SetEvent(r.m_abortEvent);
    }
    if (r.m_worker && !reapWorker(l, 0)) {
        // The wait runs without the lock, so a job thread that needs it in order to finish is not
        // held up. m_worker may change meanwhile, so the handle is copied and closed below only if
        // it is still the stored one; otherwise it could be closed twice.
        HANDLE h = r.m_worker;
        l.unlock();
        DWORD w = WaitForSingleObject(h, 30000);
        l.relock();
        if (w != WAIT_OBJECT_0)
            c.note("the job thread did not end within 30 s");
        else if (r.m_worker == h) {
            CloseHandle(h);
            r.m_worker = nullptr;
        }
    }
    r.defaults();
    r.m_cb = Callbacks();  // the caller's callback functions may go away with it
    r.m_initialized = false;
    // The log line has to be written before the file is closed. The result is kept because closing
    // comes last.
    int32_t rc = c.ret(0);
    r.m_log.close();
    return rc;
}

FOXSDK_API int32_t FOXSDK_CALL SetLanguage(const wchar_t* language, const wchar_t* languageFile)
{
    Lock l;
    Call c("SetLanguage", format("language=%s, file=%s", quote(language).c_str(), quote(languageFile).c_str()));
    if (int32_t rc = c.begin(kInit))
        return c.ret(rc);
    // The recorder's texts are English only; a missing language file is no error.
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL EnableImageDevice(int32_t enable)
{
    Lock l;
    Call c("EnableImageDevice", format("enable=%d", enable));
    if (int32_t rc = c.begin(kInit))
        return c.ret(rc);
    // The argument is logged but changes nothing.
    c.note("the image recorder is the only device and stays listed");
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL CreateProject(int32_t projectType, int32_t device)
{
    Lock l;
    Call c("CreateProject", format("type=%d, device=%d", projectType, device));
    if (int32_t rc = c.begin(kInit | kIdle))
        return c.ret(rc);
    // Negative types are refused because a project type below 0 means "no project" to AddDir and
    // Prepare.
    if (projectType < 0 || projectType > 15 || !validDevice(device))
        return c.ret(c.fail(FOX_E_INVALID_ARGUMENT));
    Recorder& r = Recorder::get();
    r.m_projectType = projectType;
    // A new project starts without folders, but the options and ISO texts set earlier stay.
    r.m_added.clear();
    unprepare();
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL GetDevices(FoxDeviceEntry* table, int32_t* count, int32_t writersOnly)
{
    Lock l;
    Call c("GetDevices", format("table=%p, writersOnly=%d", static_cast<void*>(table), writersOnly));
    // An absent device is no error here but a list of length 0, so kDevice is not asked for.
    if (int32_t rc = c.begin(kInit))
        return c.ret(rc);
    // The incoming count is not read, so the caller has to provide room for one entry in any case.
    if (!table || !count)
        return c.ret(c.fail(FOX_E_INVALID_ARGUMENT));
    Recorder& r = Recorder::get();
    *count = 0;
    if (r.m_cfg.devicePresent) {
        std::string text =
            format("%c: %s %s", char(r.m_cfg.driveLetter), r.m_cfg.vendor.c_str(), r.m_cfg.product.c_str());
        // Clears the whole entry, so the fields besides szName hold zeros and not what was in the
        // caller's memory.
        memset(&table[0], 0, sizeof table[0]);
        // The longest text is 3 for the letter, 8 for the vendor, a blank and 16 for the product,
        // 28 in all, which fits into 50.
        copyText(table[0].szName, 50, text);
        *count = 1;
    }
    c.note(format("count=%d", *count));
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL RescanDevices()
{
    Lock l;
    Call c("RescanDevices", "");
    // begin reads the settings again, and with a single configured device that is all a rescan has
    // to do.
    if (int32_t rc = c.begin(kInit))
        return c.ret(rc);
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL GetBurnDevice(wchar_t* letter)
{
    Lock l;
    Call c("GetBurnDevice", "");
    if (int32_t rc = c.begin(kInit | kDevice))
        return c.ret(rc);
    if (!letter)
        return c.ret(c.fail(FOX_E_INVALID_ARGUMENT));
    *letter = wchar_t(Recorder::get().m_cfg.driveLetter);
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL SetBurnDevice(wchar_t letter)
{
    Lock l;
    Call c("SetBurnDevice", format("letter='%c'", char(letter)));
    if (int32_t rc = c.begin(kInit | kDevice))
        return c.ret(rc);
    // Accepts the letter of the one device in either case and stores nothing. The configured
    // letter is already upper-case, so only the argument is converted.
    if (towupper(letter) != wchar_t(Recorder::get().m_cfg.driveLetter))
        return c.ret(c.fail(FOX_E_NO_DEVICE));
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL IsDeviceReady(int32_t device, uint8_t* ready)
{
    Lock l;
    Call c("IsDeviceReady", format("device=%d", device));
    // Answers 0 with or without a selected device: callers ask before selecting one.
    if (int32_t rc = c.begin(kInit))
        return c.ret(rc);
    if (!validDevice(device))
        return c.ret(c.fail(FOX_E_INVALID_ARGUMENT));
    Recorder& r = Recorder::get();
    // Ready means that both the device and a disc are there. ready may be null; the answer then
    // goes to the log only.
    uint8_t yes = r.m_cfg.devicePresent && r.m_cfg.medium.present ? 1 : 0;
    if (ready)
        *ready = yes;
    c.note(format("ready=%d", yes));
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL GetDeviceInformation(int32_t device, wchar_t* vendor9, wchar_t* product17,
                                                    wchar_t* revision5)
{
    Lock l;
    Call c("GetDeviceInformation", format("device=%d", device));
    if (int32_t rc = c.begin(kInit | kDevice))
        return c.ret(rc);
    if (!validDevice(device) || !vendor9 || !product17 || !revision5)
        return c.ret(c.fail(FOX_E_INVALID_ARGUMENT));
    const RecorderConfig& cfg = Recorder::get().m_cfg;
    // The sizes are the limits 8, 16 and 4 from parseRecorderConfig plus the terminator. Those
    // limits count UTF-8 bytes, which do not turn into more wide characters than there are bytes,
    // so no text is cut.
    copyText(vendor9, 9, cfg.vendor);
    copyText(product17, 17, cfg.product);
    copyText(revision5, 5, cfg.revision);
    return c.ret(0);
}

namespace {
// One static pair whose address serves as the handle. Fetching the handle again refreshes the
// pair, so a handle fetched earlier shows the new values as well.
struct Capabilities {
    uint32_t low, high;
} g_caps;  // the library owns the handle: there is no call to release it
}  // namespace

FOXSDK_API int32_t FOXSDK_CALL GetDeviceCapabilitiesHandle(int32_t device, FoxCapsHandle* handle)
{
    Lock l;
    Call c("GetDeviceCapabilitiesHandle", format("device=%d", device));
    if (int32_t rc = c.begin(kInit | kDevice))
        return c.ret(rc);
    if (!validDevice(device) || !handle)
        return c.ret(c.fail(FOX_E_INVALID_ARGUMENT));
    // AnalyseDeviceCapability tests this copy, so a changed Capabilities setting takes effect only
    // after the handle is fetched again.
    g_caps.low = Recorder::get().m_cfg.capsLow;
    g_caps.high = Recorder::get().m_cfg.capsHigh;
    *handle = &g_caps;
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL AnalyseDeviceCapability(FoxCapsHandle handle, uint32_t maskLow, uint32_t maskHigh,
                                                       uint8_t* supported)
{
    Lock l;
    Call c("AnalyseDeviceCapability", format("maskLow=0x%X, maskHigh=0x%X", maskLow, maskHigh));
    if (int32_t rc = c.begin(kInit | kDevice))
        return c.ret(rc);
    // Two empty masks are refused because they would match any device. Otherwise all bits asked
    // for must be there: with low = 0x200000, a mask of 0x600000 gives 0.
    if (handle != &g_caps || !supported || (maskLow | maskHigh) == 0)
        return c.ret(c.fail(FOX_E_INVALID_ARGUMENT));
    *supported = (g_caps.low & maskLow) == maskLow && (g_caps.high & maskHigh) == maskHigh ? 1 : 0;
    c.note(format("supported=%d", *supported));
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL GetMediumInformation(int32_t device, FoxMediumInfo* info)
{
    Lock l;
    Call c("GetMediumInformation", format("device=%d", device));
    if (int32_t rc = c.begin(kInit | kDevice))
        return c.ret(rc);
    if (!validDevice(device) || !info)
        return c.ret(c.fail(FOX_E_INVALID_ARGUMENT));
    Recorder& r = Recorder::get();
    MediumState m = r.medium();
    // An empty drive shows up as type 0. That is a successful answer here, unlike in Prepare, Burn
    // and Erase.
    if (m.type == 0) {
        // Only the name says "no medium"; the other fields keep the caller's values.
        copyText(info->szMediumName, 25, toUtf8(FOXSDK_NO_MEDIUM));
        info->wMediumType = FOX_MEDIUM_NONE;
        c.note("no medium");
        return c.ret(0);
    }
    copyText(info->szMediumName, 25, r.mediumName(m));
    info->nStatus = m.status;
    // A double holds whole numbers exactly up to 2^53, so sizes within the 2^46 limit of the
    // settings lose no bytes.
    info->dFreeBytes = double(freeBytes(m));
    info->dUsedBytes = double(m.used);
    info->dCapacityBytes = double(m.capacity);
    // A disc that is not blank is reported as one session with one track, whatever is on it.
    info->nSessions = m.status == FOX_STATUS_BLANK ? 0 : 1;
    info->nTracks = info->nSessions;
    info->wMediumType = m.type;
    c.note(format("name=\"%s\", type=%u, status=%d, free=%llu, used=%llu", r.mediumName(m).c_str(), m.type, m.status,
                  (unsigned long long)freeBytes(m), (unsigned long long)m.used));
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL GetMaxReadSpeed(int32_t device, int32_t* kbPerSecond)
{
    Lock l;
    Call c("GetMaxReadSpeed", format("device=%d", device));
    if (int32_t rc = c.begin(kInit | kDevice))
        return c.ret(rc);
    if (!validDevice(device) || !kbPerSecond)
        return c.ret(c.fail(FOX_E_INVALID_ARGUMENT));
    *kbPerSecond = Recorder::get().m_cfg.maxReadKB;
    c.note(format("speed=%d", *kbPerSecond));
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL GetPossibleBurnSpeeds(int32_t device, FoxSpeedEntry* speeds, int32_t* count)
{
    Lock l;
    // On entry *count is the room in the table, on return the number of entries written. It is
    // logged now, before it is overwritten; -1 stands for a null pointer.
    Call c("GetPossibleBurnSpeeds", format("device=%d, capacity=%d", device, count ? *count : -1));
    if (int32_t rc = c.begin(kInit | kDevice))
        return c.ret(rc);
    if (!validDevice(device) || !speeds || !count || *count < 0)
        return c.ret(c.fail(FOX_E_INVALID_ARGUMENT));
    Recorder& r = Recorder::get();
    // The room has to be saved first, because *count is set to 0 and then serves as the index.
    int32_t room = *count;
    *count = 0;
    // No disc, no speeds: the writable speeds depend on the medium.
    if (r.medium().type == 0) {
        c.note("count=0 (no medium)");
        return c.ret(0);
    }
    std::string list;
    // A table that is too small is no error. The speeds ascend, so the fastest are left out: room
    // for 2 out of 3324, 5540, 11080 and 22160 returns 3324 and 5540.
    for (int32_t kb : r.m_cfg.medium.speedsKB) {
        if (*count >= room)
            break;
        speeds[*count].fFactor = float(kb) / float(FOXSDK_DVD_1X_KBPS);
        speeds[*count].nSpeed = kb;
        ++*count;
        list += (list.empty() ? "" : ",") + std::to_string(kb);
    }
    c.note(format("count=%d, speeds=%s", *count, list.c_str()));
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL ConvertSpeedFromKBPerSec(int32_t kbPerSecond, float* factor)
{
    Lock l;
    Call c("ConvertSpeedFromKBPerSec", format("speed=%d", kbPerSecond));
    if (int32_t rc = c.begin(kInit))
        return c.ret(rc);
    // A speed of 0 is valid and gives the factor 0.
    if (kbPerSecond < 0 || !factor)
        return c.ret(c.fail(FOX_E_INVALID_ARGUMENT));
    *factor = float(kbPerSecond) / float(FOXSDK_DVD_1X_KBPS);
    c.note(format("factor=%.2f", *factor));
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL SetBurnSpeed(int32_t device, int32_t speed)
{
    Lock l;
    Call c("SetBurnSpeed", format("device=%d, speed=%d", device, speed));
    if (int32_t rc = c.begin(kInit | kDevice))
        return c.ret(rc);
    // The speed is not compared with the medium's list, so any value from 0 up is accepted.
    if (!validDevice(device) || speed < 0)
        return c.ret(c.fail(FOX_E_INVALID_ARGUMENT));
    Recorder::get().m_burnSpeed = speed;  // 0: the fastest
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL GetOptions(FoxOptions* options)
{
    Lock l;
    Call c("GetOptions", "");
    if (int32_t rc = c.begin(kInit))
        return c.ret(rc);
    // The caller gets a copy, so changes to it count only after SetOptions passes them back.
    if (!options)
        return c.ret(c.fail(FOX_E_INVALID_ARGUMENT));
    *options = Recorder::get().m_options;
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL SetOptions(const FoxOptions* options)
{
    Lock l;
    std::string args = "null";
    // The log text is built before the arguments are checked, so the label has to be tested here
    // already: quote reads up to the terminator and would run past a label that has none.
    if (options && terminated(options->szVolumeLabel, 128))
        args = format(
            "label=%s, verify=%d, finalize=%d, byte311=%d, writeMethod=0x%X, eject=%d, autoErase=%d, "
            "rockRidge=%d",
            quote(options->szVolumeLabel).c_str(), options->bVerify, options->bFinalize, options->bReserved311,
            unsigned(options->nWriteMethod), options->bEject, options->bAutoErase, options->bRockRidge);
    Call c("SetOptions", args);
    if (int32_t rc = c.begin(kInit | kIdle))
        return c.ret(rc);
    if (!options || !terminated(options->szVolumeLabel, 128))
        return c.ret(c.fail(FOX_E_INVALID_ARGUMENT, "the label needs its terminator within 128 characters"));
    // Replaces all options at once, including fields the caller did not mean to change.
    Recorder::get().m_options = *options;
    // The label goes into the plan and bAutoErase decides whether Prepare accepts the disc, so an
    // older plan no longer fits.
    unprepare();
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL GetISOInfoEx(FoxIsoInfo* info)
{
    Lock l;
    Call c("GetISOInfoEx", "");
    if (int32_t rc = c.begin(kInit))
        return c.ret(rc);
    if (!info)
        return c.ret(c.fail(FOX_E_INVALID_ARGUMENT));
    *info = Recorder::get().m_iso;
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL SetISOInfoEx(const FoxIsoInfo* info)
{
    Lock l;
    std::string args = "null";
    if (info)
        args = format("flags=%02X %02X %02X %02X, level=%d", info->bFlags[0], info->bFlags[1], info->bFlags[2],
                      info->bFlags[3], info->bIsoLevel);
    Call c("SetISOInfoEx", args);
    if (int32_t rc = c.begin(kInit | kIdle))
        return c.ret(rc);
    if (!info)
        return c.ret(c.fail(FOX_E_INVALID_ARGUMENT));
    // The texts are stored as they come. Prepare reads them through isoText, which stops at 128
    // characters if a terminator is missing.
    Recorder::get().m_iso = *info;
    unprepare();
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL ClearAll()
{
    Lock l;
    Call c("ClearAll", "");
    if (int32_t rc = c.begin(kInit | kIdle))
        return c.ret(rc);
    // Only the folders go. The project type stays, so AddDir works again without another
    // CreateProject.
    Recorder::get().m_added.clear();
    unprepare();
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL AddDir(FoxDirEntry dir)
{
    Lock l;
    Call c("AddDir",
           format("source=%s, destination=%s, mask=%s, attributes=0x%X, recursive=%d, mode=%d",
                  quote(dir.lpszSourceDir).c_str(), quote(dir.lpszDestination).c_str(), quote(dir.lpszFileMask).c_str(),
                  unsigned(dir.nAttributeMask), dir.bRecursive, dir.nAddMode));
    if (int32_t rc = c.begin(kInit | kIdle))
        return c.ret(rc);
    Recorder& r = Recorder::get();
    // CreateProject has to come first; the type stays below 0 as long as there is no project.
    if (r.m_projectType < 0)
        return c.ret(c.fail(FOX_E_NO_PROJECT));
    if (!dir.lpszSourceDir || !*dir.lpszSourceDir ||
        (dir.nAddMode != FOX_ADD_CONTENTS && dir.nAddMode != FOX_ADD_FOLDER))
        return c.ret(c.fail(FOX_E_INVALID_ARGUMENT));
    AddedDir a;
    a.source = dir.lpszSourceDir;
    while (a.source.size() > 3 && (a.source.back() == L'\\' || a.source.back() == L'/'))
        a.source.pop_back();
    // This only makes sure that the folder exists now. Its contents are left to Prepare.
    DWORD attr = GetFileAttributesW(a.source.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY))
        return c.ret(c.fail(FOX_E_SOURCE, "not a folder"));
    // Null and empty mean the same: the root of the disc as the destination and * as the mask.
    a.destination = dir.lpszDestination && *dir.lpszDestination ? dir.lpszDestination : L"\\";
    a.mask = dir.lpszFileMask && *dir.lpszFileMask ? dir.lpszFileMask : L"*";
    a.attributeMask = dir.nAttributeMask;
    a.recursive = dir.bRecursive != 0;
    a.mode = dir.nAddMode;
    // Entries are not compared with earlier ones, so a folder added twice is listed twice. Prepare
    // works through them in this order.
    r.m_added.push_back(a);
    unprepare();
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL Prepare()
{
    Lock l;
    Call c("Prepare", "");
    if (int32_t rc = c.begin(kInit | kDevice | kIdle))
        return c.ret(rc);
    Recorder& r = Recorder::get();
    // The old plan goes first, so a Prepare that fails leaves nothing that Burn could still use.
    unprepare();
    if (r.m_projectType < 0)
        return c.ret(c.fail(FOX_E_NO_PROJECT));
    MediumState m = r.medium();
    if (m.type == 0)
        return c.ret(c.fail(FOX_E_NO_MEDIUM));
    bool eraseFirst = false;
    // A disc needs both the blank status and no used bytes to count as empty. Otherwise a
    // write-once disc is full, a rewritable one needs bAutoErase, and with that the burn erases
    // first.
    if (m.status != FOX_STATUS_BLANK || m.used > 0) {
        if (!isRewritable(m.type))
            return c.ret(c.fail(FOX_E_MEDIUM_FULL));
        if (!r.m_options.bAutoErase)
            return c.ret(c.fail(FOX_E_NOT_BLANK));
        eraseFirst = true;
    }
    if (r.m_added.empty())
        return c.ret(c.fail(FOX_E_EMPTY_PROJECT));

    // The root stands for the disc itself and has no source folder to take a time from, so it gets
    // the current one.
    burnimage::SourceNode root;
    root.isDir = true;
    root.mtime = time(nullptr);
    // Errors while the tree is built arrive as exceptions. They become a code here, with their
    // message in the log, because callers of an exported function expect a return value.
    try {
        for (const AddedDir& a : r.m_added)
            addToTree(root, a);
    } catch (const std::exception& e) {
        return c.ret(c.fail(FOX_E_SOURCE, e.what()));
    }
    burnimage::VolumeOptions vo;
    vo.label = toUtf8(std::wstring(r.m_options.szVolumeLabel, wcsnlen(r.m_options.szVolumeLabel, 128)));
    vo.volumeSet = isoText(r.m_iso.szVolumeSet, 128);
    vo.publisher = isoText(r.m_iso.szPublisher, 128);
    vo.preparer = isoText(r.m_iso.szPreparer, 128);
    vo.application = isoText(r.m_iso.szApplication, 128);
    // Without a usable creation date the volume gets the current time.
    vo.recordingTime = isoDateOr(r.m_iso.creation, int64_t(time(nullptr)));
    vo.dvdVideo = r.m_projectType == FOX_PROJECT_DVD_VIDEO;
    auto p = std::make_shared<Prepared>();
    try {
        p->plan = burnimage::ImagePlan::make(root, vo);
    } catch (const std::exception& e) {
        return c.ret(c.fail(FOX_E_IMAGE_LIMIT, e.what()));
    }
    // After an erase the whole disc counts: one of 4700372992 bytes with 1000000000 used offers
    // all 4700372992. An image of exactly that size still fits.
    uint64_t room = eraseFirst ? m.capacity : freeBytes(m);
    if (p->plan.byteSize() > room)
        return c.ret(c.fail(FOX_E_TOO_LARGE, format("the image takes %llu bytes, the disc has %llu",
                                                    (unsigned long long)p->plan.byteSize(), (unsigned long long)room)));
    // Burn compares this state with the disc it finds, since the size check and eraseFirst hold
    // for this state only.
    p->medium = m;
    p->eraseFirst = eraseFirst;
    c.note(format("%u files, %llu bytes%s", unsigned(p->plan.files().size()), (unsigned long long)p->plan.byteSize(),
                  eraseFirst ? ", erasing first" : ""));
    // Stored last, so m_prepared is set only for a plan that has passed the checks above.
    r.m_prepared = p;
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL Burn()
{
    Lock l;
    Recorder& r = Recorder::get();
    // Comes before the call is logged, so the Burn line belongs to the new job. A Burn that is
    // refused below has therefore also cleared the lines of the previous job.
    r.m_log.startJob();
    Call c("Burn", "");
    if (int32_t rc = c.begin(kInit | kDevice | kIdle))
        return c.ret(rc);
    // begin lets a job in its Ending phase pass, so its thread may still be there. The checks
    // below come afterwards and see the state the old job left.
    if (!reapWorker(l, 5000))
        return c.ret(c.fail(FOX_E_BUSY));
    if (!r.m_prepared)
        return c.ret(c.fail(FOX_E_NOT_PREPARED));
    MediumState m = r.medium();
    if (m.type == 0)
        return c.ret(c.fail(FOX_E_NO_MEDIUM));
    // The settings may describe another disc since Prepare, and the plan was checked against the
    // earlier one.
    if (!sameMedium(m, r.m_prepared->medium))
        return c.ret(c.fail(FOX_E_NOT_PREPARED, "the disc changed"));
    // The order carries copies of the settings, options and paths, so calls that reload or change
    // them do not affect the running job.
    JobOrder* order = new JobOrder;
    order->kind = JobKind::Burn;
    order->prepared = r.m_prepared;
    order->cfg = r.m_cfg;
    order->options = r.m_options;
    order->imagePath = r.imagePath();
    order->medium = m;
    order->eraseFirst = r.m_prepared->eraseFirst;
    // The disc is about to change: a second Burn needs a new Prepare.
    r.m_prepared.reset();
    // Taken before startJob, because the order is handed over there and must not be read
    // afterwards.
    std::string image = toUtf8(order->imagePath);
    // The plan is already gone at this point, so after a failed start Prepare has to run again
    // before the next Burn.
    if (!startJob(order))
        return c.ret(c.fail(FOX_E_BUSY, "cannot start the job thread"));
    c.note("image " + image);
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL Erase(int32_t quick, int32_t eject)
{
    Lock l;
    Recorder& r = Recorder::get();
    // As in Burn, the job's lines start before the call is logged, so the Erase line is among
    // them.
    r.m_log.startJob();
    Call c("Erase", format("quick=%d, eject=%d", quick, eject));
    if (int32_t rc = c.begin(kInit | kDevice | kIdle))
        return c.ret(rc);
    if (!reapWorker(l, 5000))
        return c.ret(c.fail(FOX_E_BUSY));
    MediumState m = r.medium();
    if (m.type == 0)
        return c.ret(c.fail(FOX_E_NO_MEDIUM));
    if (!r.erasable(m.type))
        return c.ret(c.fail(FOX_E_NOT_ERASABLE, r.mediumName(m)));
    // quick and eject appear in the log only; the order has no place filled from them. Whether the
    // disc is already blank is not asked, so a blank one can be erased too.
    JobOrder* order = new JobOrder;
    order->kind = JobKind::Erase;
    order->cfg = r.m_cfg;
    order->options = r.m_options;
    order->imagePath = r.imagePath();
    order->medium = m;
    // The erase changes the disc, so a plan made for its old state is dropped, even if the thread
    // then fails to start.
    unprepare();
    if (!startJob(order))
        return c.ret(c.fail(FOX_E_BUSY, "cannot start the job thread"));
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL Abort()
{
    Lock l;
    Call c("Abort", "");
    if (int32_t rc = c.begin(kInit))
        return c.ret(rc);
    Recorder& r = Recorder::get();
    // Only a burn can be aborted; during an erase the answer is "not running".
    if (r.m_jobKind != JobKind::Burn)
        return c.ret(c.fail(FOX_E_NOT_RUNNING));
    // A repeated request succeeds and keeps the first tick, so the delay does not start over. It
    // is tested before the phase, so a repeat does not turn into "too late" once writing has
    // ended.
    if (r.m_abortRequested) {
        c.note("already requested");
        return c.ret(0);
    }
    if (r.m_phase != JobPhase::Writing)
        return c.ret(c.fail(FOX_E_TOO_LATE));
    // Only requests the abort and returns without waiting for the job. The flag and the tick are
    // set before the event, so a thread woken by it finds both in place.
    r.m_abortRequested = true;
    r.m_abortTick = GetTickCount();
    SetEvent(r.m_abortEvent);
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL GetText(int32_t code, wchar_t* buffer, int32_t* size)
{
    Lock l;
    Call c("GetText", format("code=0x%X, size=%d", unsigned(code), size ? *size : -1));
    // Works before Initialize and whatever the settings say: it explains failures.
    if (!buffer || !size || *size <= 0)
        return c.ret(c.fail(FOX_E_INVALID_ARGUMENT));
    // An unknown code is no error: the caller gets a text that names the code.
    const char* t = errorText(code);
    std::wstring text = fromUtf8(t ? t : format("Unknown error code 0x%X.", unsigned(code)));
    // The terminator needs room too: 10 characters with *size = 10 do not fit, and *size becomes
    // 11, the size to try next. On success *size is the length without the terminator.
    if (int32_t(text.size()) >= *size) {
        int32_t room = *size;
        *size = int32_t(text.size()) + 1;
        if (room > 0)
            buffer[0] = 0;
        return c.ret(c.fail(FOX_E_BUFFER_TOO_SMALL));
    }
    memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    *size = int32_t(text.size());
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL SaveLogToFile(const wchar_t* path)
{
    Lock l;
    Call c("SaveLogToFile", format("path=%s", quote(path).c_str()));
    if (int32_t rc = c.begin(kInit))
        return c.ret(rc);
    if (!path || !*path)
        return c.ret(c.fail(FOX_E_INVALID_ARGUMENT));
    Recorder& r = Recorder::get();
    std::string text = "Image recorder job log\r\n";
    // The line for this call is logged by ret after the file is written, so it is not in the file.
    // An existing file is replaced.
    for (const std::string& line : r.m_log.jobLines())
        text += line + "\r\n";
    // The folder is the caller's: a missing one is an error, not made here.
    HANDLE h = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return c.ret(c.fail(FOX_E_WRITE, win32Message(GetLastError())));
    DWORD put = 0;
    // Fewer bytes written than asked for counts as a failure too.
    BOOL ok = WriteFile(h, text.data(), DWORD(text.size()), &put, nullptr) && put == text.size();
    // CloseHandle stands first, so the file is closed even when the write failed.
    ok = CloseHandle(h) && ok;
    if (!ok)
        return c.ret(c.fail(FOX_E_WRITE, win32Message(GetLastError())));
    return c.ret(0);
}

FOXSDK_API int32_t FOXSDK_CALL SetFinalizeEventCallback(FoxFinalizeEvent fn, void* user)
{
    // Both members must belong to the same event. The user slots all have the same type, so the
    // compiler would not notice a wrong one.
    return registerCallback("SetFinalizeEventCallback", fn, user, &Callbacks::finalize, &Callbacks::finalizeUser);
}
FOXSDK_API int32_t FOXSDK_CALL SetBurnDoneEventCallback(FoxBurnDoneEvent fn, void* user)
{
    return registerCallback("SetBurnDoneEventCallback", fn, user, &Callbacks::burnDone, &Callbacks::burnDoneUser);
}
FOXSDK_API int32_t FOXSDK_CALL SetJobDoneEventCallback(FoxJobDoneEvent fn, void* user)
{
    return registerCallback("SetJobDoneEventCallback", fn, user, &Callbacks::jobDone, &Callbacks::jobDoneUser);
}
FOXSDK_API int32_t FOXSDK_CALL SetProcessEventCallback(FoxProcessEvent fn, void* user)
{
    return registerCallback("SetProcessEventCallback", fn, user, &Callbacks::process, &Callbacks::processUser);
}
FOXSDK_API int32_t FOXSDK_CALL SetInfoTextEventCallback(FoxInfoTextEvent fn, int32_t minimumLevel, void* user)
{
    // Follows registerCallback but has its own body, because a minimum level is stored as well.
    Lock l;
    Call c("SetInfoTextEventCallback",
           format("fn=%s, minimumLevel=%d, user=%p", fn ? "set" : "null", minimumLevel, user));
    if (fn)
        if (int32_t rc = c.begin(kNone))
            return c.ret(rc);
    Recorder& r = Recorder::get();
    r.m_cb.infoText = fn;
    // The level is stored even when fn is null; only the user pointer is cleared then.
    r.m_cb.infoMinLevel = minimumLevel;
    r.m_cb.infoTextUser = fn ? user : nullptr;
    return c.ret(0);
}
FOXSDK_API int32_t FOXSDK_CALL SetStartVerifyEventCallback(FoxStartVerifyEvent fn, void* user)
{
    return registerCallback("SetStartVerifyEventCallback", fn, user, &Callbacks::startVerify,
                            &Callbacks::startVerifyUser);
}
FOXSDK_API int32_t FOXSDK_CALL SetVerifyFileEventCallback(FoxVerifyFileEvent fn, void* user)
{
    return registerCallback("SetVerifyFileEventCallback", fn, user, &Callbacks::verifyFile, &Callbacks::verifyFileUser);
}
FOXSDK_API int32_t FOXSDK_CALL SetVerifyErrorEventCallback(FoxVerifyErrorEvent fn, void* user)
{
    return registerCallback("SetVerifyErrorEventCallback", fn, user, &Callbacks::verifyError,
                            &Callbacks::verifyErrorUser);
}
FOXSDK_API int32_t FOXSDK_CALL SetVerifyDoneEventCallback(FoxVerifyDoneEvent fn, void* user)
{
    return registerCallback("SetVerifyDoneEventCallback", fn, user, &Callbacks::verifyDone, &Callbacks::verifyDoneUser);
}
FOXSDK_API int32_t FOXSDK_CALL SetBurnFileEventCallback(FoxBurnFileEvent fn, void* user)
{
    return registerCallback("SetBurnFileEventCallback", fn, user, &Callbacks::burnFile, &Callbacks::burnFileUser);
}
FOXSDK_API int32_t FOXSDK_CALL SetEraseDoneEventCallback(FoxEraseDoneEvent fn, void* user)
{
    // DeInitialize clears this registration with the others, so it has to be made again for the
    // next session.
    return registerCallback("SetEraseDoneEventCallback", fn, user, &Callbacks::eraseDone, &Callbacks::eraseDoneUser);
}
