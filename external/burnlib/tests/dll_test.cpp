// Drives FoxSDKU32w.dll through its exported functions as the burner wrapper
// does: plain Win32 and GoogleTest, every wait bounded. Each test has its own
// settings file (FOXIMG_SETTINGS), image, state file and call log.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "external/burnlib/FoxBurnerApi.h"

namespace {

// Called with no buffer, the conversion returns the length needed; the second call fills a string
// of that size. The source length is passed explicitly, so no terminator is counted. Empty input
// makes both calls return 0 and gives an empty string.
std::wstring widen(const std::string& s)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), &w[0], n);
    return w;
}

// The reverse of widen. UTF-8 lets file names from the callbacks be compared with plain literals
// and printed in test messages.
std::string narrow(const std::wstring& w)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), &s[0], n, nullptr, nullptr);
    return s;
}

// ctest hands us Linux paths; Wine shows the Linux root as Z:.
std::wstring envPath(const char* name)
{
    // An unset variable becomes an empty path, which SetUp checks for. A value such as /tmp/out
    // turns into Z:\tmp\out; one without a leading slash passes unchanged.
    const char* v = getenv(name);
    std::string p = v ? v : "";
    if (!p.empty() && p[0] == '/') {
        std::replace(p.begin(), p.end(), '/', '\\');
        p = "Z:" + p;
    }
    return widen(p);
}

bool exists(const std::wstring& p)
{
    // True for folders too, since they have attributes as well.
    return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Joins the two 32-bit halves of the size. A missing file also gives 0, so callers that must tell
// it from an empty one use exists() first.
uint64_t fileSize(const std::wstring& p)
{
    WIN32_FILE_ATTRIBUTE_DATA fa;
    if (!GetFileAttributesExW(p.c_str(), GetFileExInfoStandard, &fa))
        return 0;
    return (uint64_t(fa.nFileSizeHigh) << 32) | fa.nFileSizeLow;
}

std::string readText(const std::wstring& p)
{
    // Sharing both reading and writing lets a log be read while another handle still has it open
    // for writing. A file that can't be opened reads as empty text, so a search in it then simply
    // finds nothing.
    HANDLE h =
        CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::string();
    std::string s(size_t(fileSize(p)), '\0');
    DWORD got = 0;
    if (!s.empty())
        ReadFile(h, &s[0], DWORD(s.size()), &got, nullptr);
    CloseHandle(h);
    // Cuts the string to what was really read; after a failed read it becomes empty instead of a
    // run of zero bytes.
    s.resize(got);
    return s;
}

// Replaces the whole file. A failed assertion here leaves only this helper: the calling test is
// marked as failed but runs on.
void writeText(const std::wstring& p, const std::string& text)
{
    HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << narrow(p);
    DWORD put = 0;
    WriteFile(h, text.data(), DWORD(text.size()), &put, nullptr);
    CloseHandle(h);
}

// Empties the folder depth first, because RemoveDirectoryW refuses one that still has entries. A
// folder that doesn't exist is no error, and neither are failed deletions.
void removeTree(const std::wstring& dir)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring n = fd.cFileName;
            // These two entries name the folder itself and its parent; following them would
            // recurse without end or climb out of the tree.
            if (n == L"." || n == L"..")
                continue;
            std::wstring full = dir + L"\\" + n;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(full);
            else
                DeleteFileW(full.c_str());
        } while (FindNextFileW(h, &fd));
        // Closed before the removal below, since an open search handle can keep the folder from
        // going away.
        FindClose(h);
    }
    RemoveDirectoryW(dir.c_str());
}

// Creates each level in turn, as CreateDirectoryW makes one at a time. The index starts after the
// drive prefix: for Z:\a\b it creates Z:\a at 4 and Z:\a\b at 6. Levels that exist already just
// fail, which is ignored.
void makeDirs(const std::wstring& path)
{
    for (size_t i = 3; i <= path.size(); ++i)
        if (i == path.size() || path[i] == L'\\')
            CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
}

// A sparse file: Wine sets the length without writing the bytes.
void sparseFile(const std::wstring& p, uint64_t size)
{
    HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(size);
    // SetEndOfFile cuts or extends the file at the current position, so the pointer has to move
    // first.
    SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    CloseHandle(h);
}

// What the callbacks saw.
struct Recorded {
    // Callbacks append to names, threads, percents and infoTexts under this lock, because they run
    // on the library's thread while the test may be polling.
    CRITICAL_SECTION cs;
    std::vector<std::string> names;  // one per callback, "BurnFile:\VIDEO_TS\..." for files
    std::vector<float> percents;
    std::vector<DWORD> threads;
    // Shared by BurnDone and EraseDone. A null error, which means success, is stored as "(null)"
    // so that it can't be mistaken for an empty text.
    std::vector<std::wstring> doneErrors;
    std::vector<std::wstring> infoTexts;
    // Stays -1 until VerifyDone reports a count, so 0 proves that a verify ran and found nothing.
    int verifyErrors = -1;
    HANDLE jobDone;
    HANDLE progress;

    Recorded()
    {
        InitializeCriticalSection(&cs);
        // Manual reset: once the job is done, later waits succeed too. A test that starts a second
        // job and waits for it must reset the event first.
        jobDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // Auto reset: a wait consumes the signal, so a polling loop sleeps until another report
        // arrives or its timeout ends.
        progress = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    }
    ~Recorded()
    {
        CloseHandle(jobDone);
        CloseHandle(progress);
        DeleteCriticalSection(&cs);
    }
    // Both vectors grow under one lock, so entry i of threads belongs to entry i of names.
    void add(const std::string& n)
    {
        EnterCriticalSection(&cs);
        names.push_back(n);
        threads.push_back(GetCurrentThreadId());
        LeaveCriticalSection(&cs);
    }
    int count(const std::string& n)
    {
        EnterCriticalSection(&cs);
        int k = int(std::count(names.begin(), names.end(), n));
        LeaveCriticalSection(&cs);
        return k;
    }
    // Gives -1 before the first report, which is below any percentage a test waits for, so polling
    // loops can start before the job has reported.
    float maxPercent()
    {
        EnterCriticalSection(&cs);
        float m = percents.empty() ? -1.0f : *std::max_element(percents.begin(), percents.end());
        LeaveCriticalSection(&cs);
        return m;
    }
};

// Undoes the void pointer that registerAll handed over as user data; the callbacks hold no other
// link to the test.
Recorded* rec(void* user)
{
    return static_cast<Recorded*>(user);
}

void FOXSDK_CALL onFinalize(void* u)
{
    rec(u)->add("Finalize");
}
void FOXSDK_CALL onBurnDone(const wchar_t* e, void* u)
{
    rec(u)->add("BurnDone");
    rec(u)->doneErrors.push_back(e ? e : L"(null)");
}
void FOXSDK_CALL onJobDone(void* u)
{
    // The name goes in before the event is set, so a test woken by it finds JobDone already
    // recorded.
    rec(u)->add("JobDone");
    SetEvent(rec(u)->jobDone);
}
void FOXSDK_CALL onProcess(float p, float, float, double, double, int32_t, int32_t, void* u)
{
    rec(u)->add("Process");
    EnterCriticalSection(&rec(u)->cs);
    rec(u)->percents.push_back(p);
    LeaveCriticalSection(&rec(u)->cs);
    // Signalled after the percentage is stored: a woken test that calls maxPercent() sees the new
    // value.
    SetEvent(rec(u)->progress);
}
void FOXSDK_CALL onInfoText(const wchar_t* t, int32_t, void* u)
{
    rec(u)->add("InfoText");
    EnterCriticalSection(&rec(u)->cs);
    rec(u)->infoTexts.push_back(t ? t : L"");
    LeaveCriticalSection(&rec(u)->cs);
}
void FOXSDK_CALL onStartVerify(void* u)
{
    rec(u)->add("StartVerify");
}
void FOXSDK_CALL onVerifyFile(const wchar_t* f, void* u)
{
    // The path is kept behind a prefix, as in "VerifyFile:\VIDEO_TS\VIDEO_TS.IFO", so that order
    // and file name can be checked from one list.
    rec(u)->add("VerifyFile:" + narrow(f ? f : L""));
}
void FOXSDK_CALL onVerifyError(const wchar_t* f, const wchar_t*, void* u)
{
    rec(u)->add("VerifyError:" + narrow(f ? f : L""));
}
void FOXSDK_CALL onVerifyDone(int32_t n, void* u)
{
    rec(u)->add("VerifyDone");
    rec(u)->verifyErrors = n;
}
void FOXSDK_CALL onBurnFile(const wchar_t* f, void* u)
{
    rec(u)->add("BurnFile:" + narrow(f ? f : L""));
}
void FOXSDK_CALL onEraseDone(const wchar_t* e, void* u)
{
    rec(u)->add("EraseDone");
    rec(u)->doneErrors.push_back(e ? e : L"(null)");
}

// Registers the full set for a Recorded, or clears it when user is null. The setters have to
// return 0 in both cases, and even after a test has called DeInitialize itself, since TearDown
// comes through here as well.
void registerAll(void* user)
{
    bool on = user != nullptr;
    ASSERT_EQ(0, SetFinalizeEventCallback(on ? onFinalize : nullptr, user));
    ASSERT_EQ(0, SetBurnDoneEventCallback(on ? onBurnDone : nullptr, user));
    ASSERT_EQ(0, SetJobDoneEventCallback(on ? onJobDone : nullptr, user));
    ASSERT_EQ(0, SetProcessEventCallback(on ? onProcess : nullptr, user));
    ASSERT_EQ(0, SetInfoTextEventCallback(on ? onInfoText : nullptr, 0, user));
    ASSERT_EQ(0, SetStartVerifyEventCallback(on ? onStartVerify : nullptr, user));
    ASSERT_EQ(0, SetVerifyFileEventCallback(on ? onVerifyFile : nullptr, user));
    ASSERT_EQ(0, SetVerifyErrorEventCallback(on ? onVerifyError : nullptr, user));
    ASSERT_EQ(0, SetVerifyDoneEventCallback(on ? onVerifyDone : nullptr, user));
    ASSERT_EQ(0, SetBurnFileEventCallback(on ? onBurnFile : nullptr, user));
    ASSERT_EQ(0, SetEraseDoneEventCallback(on ? onEraseDone : nullptr, user));
}

// The order in which files must be burned and verified, which is not alphabetical: within a title
// set the BUP comes last, so VTS_01_0.BUP follows VTS_01_1.VOB.
const char* const kDvdOrder[] = {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_1.VOB",
                                 "VTS_01_0.BUP", "VTS_02_0.IFO", "VTS_02_1.VOB", "VTS_02_0.BUP"};

// Fixture that gives a test its own folder and a fresh Recorded. A typical test calls settings(),
// init(), options() and addFolder(), then Prepare() and Burn(), and blocks in waitJob() until the
// library's thread reports the end. Settings can be rewritten between calls without a new init().
class Burnlib : public ::testing::Test {
protected:
    std::wstring m_dir;
    Recorded m_rec;

    void SetUp() override
    {
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(t->test_suite_name()) + "_" + t->name();
        // Names of parameterized tests contain slashes, such as Burnlib/AbortTest and a trailing
        // /0, which would otherwise split the folder name into levels.
        std::replace(name.begin(), name.end(), '/', '_');
        m_dir = envPath("BURNLIB_OUT");
        // Has to stop here before removeTree: in the Produce suite an empty path would make it
        // walk the root of the current drive.
        ASSERT_FALSE(m_dir.empty()) << "BURNLIB_OUT is not set";
        // Produce works directly in BURNLIB_OUT, where the later image check looks. The clean-up
        // below therefore wipes that whole folder at its start, including folders left there by
        // other tests.
        if (std::string(t->test_suite_name()) != "Produce")
            m_dir += L"\\" + widen(name);
        removeTree(m_dir);
        makeDirs(m_dir);
        SetEnvironmentVariableW(L"FOXIMG_SETTINGS", (m_dir + L"\\ImageRecorder.ini").c_str());
        // The variable belongs to the process, so a value left by an earlier test would make calls
        // fail in this one.
        SetEnvironmentVariableW(L"FOXIMG_FAILCALL", nullptr);
        settings("");
    }

    void TearDown() override
    {
        registerAll(nullptr);
        // Also ends a job that a failed assertion left running. m_rec is destroyed only after
        // this, so its handles outlive the job.
        DeInitialize();
    }

    // Writes the file anew, so extra lines from an earlier call are gone. They land under [Output]
    // although keys like Medium have a section of their own elsewhere: the parser takes a key
    // whatever section it stands in.
    void settings(const std::string& extra)
    {
        std::string d = narrow(m_dir);
        writeText(m_dir + L"\\ImageRecorder.ini", "[Output]\r\nImagePath=" + d + "\\disc.iso\r\nStateFile=" + d +
                                                      "\\medium.state\r\nCallLog=" + d + "\\calls.log\r\n" + extra);
    }

    // Name of the finished image. While a burn is writing, the data sits under the same name with
    // .partial added.
    std::wstring image() const { return m_dir + L"\\disc.iso"; }
    // The folder src of the test's folder with one sparse file of `size` bytes.
    std::wstring sparseSource(const wchar_t* name, uint64_t size) const
    {
        std::wstring src = m_dir + L"\\src";
        makeDirs(src);
        sparseFile(src + L"\\" + name, size);
        return src;
    }
    std::string callLog() const { return readText(m_dir + L"\\calls.log"); }
    std::wstring dvdFolder() const { return envPath("BURNLIB_FIXTURES") + L"\\dvd\\VIDEO_TS"; }

    // InitBurner's sequence.
    void init(int32_t projectType = FOX_PROJECT_DVD_VIDEO)
    {
        // The last argument asks for events on the library's own thread, which the Produce test
        // checks against ours.
        ASSERT_EQ(0, Initialize(FOXSDK_INIT_STRING, 0, 1));
        registerAll(&m_rec);
        ASSERT_EQ(0, SetLanguage(L"Default", L"Burning.lng"));
        ASSERT_EQ(0, EnableImageDevice(0));
        ASSERT_EQ(0, CreateProject(projectType, -1));
    }

    // Starts from the library's current options, so fields not set here keep their values instead
    // of holding stack garbage.
    void options(const wchar_t* label, uint8_t verify, uint8_t autoErase)
    {
        FoxOptions o;
        ASSERT_EQ(0, GetOptions(&o));
        wcsncpy(o.szVolumeLabel, label, 127);
        // wcsncpy writes no terminator when the label has 127 characters or more, and SetOptions
        // refuses a label without one.
        o.szVolumeLabel[127] = 0;
        o.bVerify = verify;
        o.bFinalize = 0;
        o.bReserved30F = o.bReserved310 = o.bReserved311 = 0;
        o.nWriteMethod = 0x400000;
        o.bEject = 1;
        o.bAutoErase = autoErase;
        o.bRockRidge = 0;
        ASSERT_EQ(0, SetOptions(&o));
    }

    // Clears the project first, so repeated calls in one test don't pile up sources. The default
    // mode keeps the folder's own name: files of dvdFolder() appear under \VIDEO_TS. Returns
    // AddDir's code for the test to judge.
    int32_t addFolder(const std::wstring& folder, int32_t mode = FOX_ADD_FOLDER)
    {
        EXPECT_EQ(0, ClearAll());
        FoxDirEntry d;
        d.lpszSourceDir = folder.c_str();
        d.lpszDestination = L"\\";
        d.lpszFileMask = L"*";
        d.nAttributeMask = 0x3F;
        d.bRecursive = 1;
        d.nAddMode = mode;
        return AddDir(d);
    }

    // As the wrapper pre-fills it.
    FoxMediumInfo medium()
    {
        FoxMediumInfo m;
        // All bits set make the integer fields read -1, so a test can tell which ones the library
        // left alone. The doubles need their own -1.0 below, because this pattern is not a number
        // to them.
        memset(&m, 0xFF, sizeof m);
        wcscpy(m.szMediumName, FOXSDK_NO_MEDIUM);
        m.dFreeBytes = m.dUsedBytes = m.dCapacityBytes = -1.0;
        EXPECT_EQ(0, GetMediumInformation(-1, &m));
        return m;
    }

    // False means the time ran out, two minutes by default. The event stays signalled, so calling
    // this again after the job is harmless.
    bool waitJob(DWORD ms = 120000) { return WaitForSingleObject(m_rec.jobDone, ms) == WAIT_OBJECT_0; }

    std::wstring text(int32_t code)
    {
        wchar_t buf[2048];
        // The size goes in as the buffer's capacity in characters, terminator included.
        int32_t size = 2048;
        EXPECT_EQ(0, GetText(code, buf, &size));
        return buf;
    }
};

TEST_F(Burnlib, DescribesTheImageRecorder)
{
    // These two checks must come before init(): they cover the library in its uninitialized state
    // and a refused start.
    EXPECT_EQ(FOX_E_NOT_INITIALIZED, CreateProject(5, -1));
    EXPECT_EQ(FOX_E_BAD_INIT_STRING, Initialize(L"wrong", 0, 1));
    init();

    FoxDeviceEntry table[FOXSDK_MAX_DEVICES] = {};
    int32_t count = 0;
    ASSERT_EQ(0, GetDevices(table, &count, 1));
    ASSERT_EQ(1, count);
    EXPECT_EQ(L'I', table[0].szName[0]);
    EXPECT_STREQ(L"I: Movalto ISO Image Writer", table[0].szName);

    uint8_t ready = 9;
    EXPECT_EQ(0, IsDeviceReady(-1, &ready));  // before any device is selected
    EXPECT_EQ(0, SetBurnDevice(L'I'));
    EXPECT_EQ(FOX_E_NO_DEVICE, SetBurnDevice(L'J'));

    wchar_t vendor[9] = {}, product[17] = {}, revision[5] = {};
    ASSERT_EQ(0, GetDeviceInformation(-1, vendor, product, revision));
    EXPECT_STREQ(L"Movalto", vendor);
    EXPECT_STREQ(L"ISO Image Writer", product);
    EXPECT_STREQ(L"1.0", revision);

    FoxCapsHandle caps = nullptr;
    ASSERT_EQ(0, GetDeviceCapabilitiesHandle(-1, &caps));
    const uint32_t masks[][2] = {{FOX_CAP_LOW_DVD_R, 0},       {FOX_CAP_LOW_DVD_RW, 0},
                                 {FOX_CAP_LOW_DVD_R_DL, 0},    {FOX_CAP_LOW_DVD_PLUS_R, 0},
                                 {FOX_CAP_LOW_DVD_PLUS_RW, 0}, {0, FOX_CAP_HIGH_DVD_PLUS_R_DL}};
    for (const auto& m : masks) {
        // Starts at the opposite of the expected answer, so a call that leaves it untouched fails
        // the test. The DVD_RW check further down starts at 1 for the same reason.
        uint8_t yes = 0;
        ASSERT_EQ(0, AnalyseDeviceCapability(caps, m[0], m[1], &yes));
        EXPECT_EQ(1, yes) << std::hex << m[0] << " " << m[1];
    }
    // Takes effect at the next call without a new Initialize, but the capabilities handle has to
    // be fetched again.
    settings("Capabilities=DVD-R\r\n");
    uint8_t yes = 1;
    ASSERT_EQ(0, GetDeviceCapabilitiesHandle(-1, &caps));
    ASSERT_EQ(0, AnalyseDeviceCapability(caps, FOX_CAP_LOW_DVD_RW, 0, &yes));
    EXPECT_EQ(0, yes);

    int32_t kb = 0;
    float factor = 0;
    ASSERT_EQ(0, GetMaxReadSpeed(-1, &kb));
    ASSERT_EQ(0, ConvertSpeedFromKBPerSec(kb, &factor));
    EXPECT_FLOAT_EQ(16.0f, factor);

    FoxSpeedEntry speeds[FOXSDK_MAX_SPEEDS];
    for (auto& s : speeds)
        s.fFactor = -1.0f, s.nSpeed = -1;
    // In and out: the table's capacity going in, the number of entries filled coming out. The -1
    // still in entry 4 shows that nothing was written past the count.
    count = FOXSDK_MAX_SPEEDS;
    ASSERT_EQ(0, GetPossibleBurnSpeeds(-1, speeds, &count));
    ASSERT_EQ(4, count);
    // A factor of 1 is 1385 KB/s for DVD, so 22160 is 16x and 2.4x is 3324.
    EXPECT_NEAR(2.4f, speeds[0].fFactor, 0.01f);
    EXPECT_EQ(22160, speeds[3].nSpeed);  // ascending: the last is the fastest
    EXPECT_EQ(-1, speeds[4].nSpeed);
    EXPECT_EQ(0, SetBurnSpeed(-1, speeds[3].nSpeed));

    EXPECT_EQ(L"There is no disc in the recorder.", text(FOX_E_NO_MEDIUM));
    EXPECT_EQ(L"Unknown error code 0x4242.", text(0x4242));
    wchar_t small[4];
    int32_t size = 4;
    // On failure the size comes back as what the text needs, terminator included, so a caller can
    // allocate that much and ask again.
    EXPECT_EQ(FOX_E_BUFFER_TOO_SMALL, GetText(FOX_E_NO_MEDIUM, small, &size));
    EXPECT_EQ(int32_t(text(FOX_E_NO_MEDIUM).size() + 1), size);

    // Refused calls are logged too, with the code in hex and its text; successful ones just end in
    // "= 0".
    std::string log = callLog();
    EXPECT_NE(std::string::npos, log.find("call Initialize(initString=\"Movalto-FoxSDK-ImageRecorder\", reserved=0, "
                                          "eventsOnOwnThread=1) = 0"));
    EXPECT_NE(std::string::npos, log.find("call SetBurnDevice(letter='J') = 0x1005 (No recorder is available.)"));
}

TEST_F(Burnlib, ReportsEachKindOfDisc)
{
    init();
    // Free space is capacity minus used while the disc can still be written: 4700372992 - 1000000
    // = 4699372992. With Status=2 it is 0, even though the DVD+R case has unused capacity left. A
    // row without SpeedsKB gets the four default speeds.
    struct Case {
        const char* settings;
        const wchar_t* name;
        int32_t status;
        uint16_t type;
        double free, used;
        int32_t speeds;
    } cases[] = {
        {"Medium=DVD-R\r\n", L"DVD-R", 0, 1, 4700372992.0, 0.0, 4},
        {"Medium=DVD+RW\r\nStatus=1\r\nUsedBytes=1000000\r\n", L"DVD+RW", 1, 10, 4699372992.0, 1000000.0, 4},
        {"Medium=DVD+R\r\nStatus=2\r\nUsedBytes=4000000000\r\n", L"DVD+R", 2, 2, 0.0, 4000000000.0, 4},
        {"Medium=DVD+R DL\r\nMediumName=DVD+R DL 8.5G\r\nSpeedsKB=5540\r\n", L"DVD+R DL 8.5G", 0, 17, 8547991552.0, 0.0,
         1},
    };
    for (const Case& c : cases) {
        settings(c.settings);
        FoxMediumInfo m = medium();
        EXPECT_STREQ(c.name, m.szMediumName) << c.settings;
        EXPECT_EQ(c.status, m.nStatus) << c.settings;
        EXPECT_EQ(c.type, m.wMediumType) << c.settings;
        EXPECT_EQ(c.free, m.dFreeBytes) << c.settings;
        EXPECT_EQ(c.used, m.dUsedBytes) << c.settings;
        FoxSpeedEntry speeds[FOXSDK_MAX_SPEEDS];
        int32_t n = FOXSDK_MAX_SPEEDS;
        ASSERT_EQ(0, GetPossibleBurnSpeeds(-1, speeds, &n));
        EXPECT_EQ(c.speeds, n) << c.settings;
    }

    // No disc: only the name says so, the caller's other values stay.
    settings("Medium=none\r\n");
    FoxMediumInfo m = medium();
    EXPECT_STREQ(FOXSDK_NO_MEDIUM, m.szMediumName);
    // Still the -1 from the pre-fill in medium().
    EXPECT_EQ(-1, m.nStatus);
    FoxSpeedEntry speeds[FOXSDK_MAX_SPEEDS];
    int32_t n = FOXSDK_MAX_SPEEDS;
    ASSERT_EQ(0, GetPossibleBurnSpeeds(-1, speeds, &n));
    EXPECT_EQ(0, n);

    // No device at all: an empty list, IsDeviceReady still answers.
    settings("Present=0\r\n");
    FoxDeviceEntry table[FOXSDK_MAX_DEVICES] = {};
    // Starts at a wrong value, so the 0 below has to come from the library.
    int32_t count = 5;
    ASSERT_EQ(0, GetDevices(table, &count, 1));
    EXPECT_EQ(0, count);
    uint8_t ready = 9;
    EXPECT_EQ(0, IsDeviceReady(-1, &ready));
    EXPECT_EQ(0, ready);
    EXPECT_EQ(FOX_E_NO_DEVICE, GetMediumInformation(-1, &m));

    // A bad value doesn't fall back to the default silently here: the call fails, and the call log
    // names the key.
    settings("Medium=floppy\r\n");
    EXPECT_EQ(FOX_E_SETTINGS, GetMediumInformation(-1, &m));
    EXPECT_NE(std::string::npos, callLog().find("bad value for MEDIUM"));
}

TEST_F(Burnlib, OptionsAndIsoRecordsRoundTripWhole)
{
    init();
    FoxOptions o;
    // Fills every byte with a pattern, reserved fields and padding included, so the memcmp below
    // catches any part that isn't stored.
    memset(&o, 0xAB, sizeof o);
    wcscpy(o.szVolumeLabel, L"LABEL");
    ASSERT_EQ(0, SetOptions(&o));
    FoxOptions back;
    ASSERT_EQ(0, GetOptions(&back));
    EXPECT_EQ(0, memcmp(&o, &back, sizeof o));
    memset(o.szVolumeLabel, 'x', sizeof o.szVolumeLabel);  // no terminator
    EXPECT_EQ(FOX_E_INVALID_ARGUMENT, SetOptions(&o));

    FoxIsoInfo iso;
    ASSERT_EQ(0, GetISOInfoEx(&iso));
    EXPECT_EQ(1, iso.bIsoLevel);
    iso.bFlags[0] = 1;
    iso.bFlags[3] = 1;
    wcscpy(iso.szPublisher, L"PUBLISHER");
    ASSERT_EQ(0, SetISOInfoEx(&iso));
    FoxIsoInfo isoBack;
    ASSERT_EQ(0, GetISOInfoEx(&isoBack));
    EXPECT_EQ(0, memcmp(&iso, &isoBack, sizeof iso));
}

// The wrapper's burn of a DVD-Video folder on a blank DVD-R, with verify. The
// image is checked on the Linux side afterwards (burnlib_dll_image_check).
class Produce : public Burnlib {};

// Follows the whole path from blank disc to full one. The results are read from m_rec without its
// lock because JobDone is the last callback.
TEST_F(Produce, DvdVideoFolderBurnsWithCallbacksInOrder)
{
    settings("Medium=DVD-R\r\n");
    init();
    options(L"MOVALTO DVD", 1, 1);
    FoxIsoInfo iso;
    ASSERT_EQ(0, GetISOInfoEx(&iso));
    // Handing back the record just read, unchanged, has to be accepted.
    ASSERT_EQ(0, SetISOInfoEx(&iso));
    ASSERT_EQ(0, SetBurnDevice(L'I'));
    FoxMediumInfo m = medium();
    ASSERT_EQ(0, m.nStatus);
    ASSERT_EQ(0, SetBurnSpeed(-1, 22160));
    ASSERT_EQ(0, addFolder(dvdFolder()));
    ASSERT_EQ(0, Prepare());
    ASSERT_EQ(0, Burn());
    ASSERT_TRUE(waitJob());

    EXPECT_EQ(std::vector<std::wstring>{L"(null)"}, m_rec.doneErrors);
    std::vector<std::string> files, verified, order;
    // Sorts the callbacks into burned files, verified files and the rest. Process and InfoText are
    // left out because their number isn't fixed. A VerifyError would land in order and break its
    // comparison. The 9 and 11 are the lengths of the two prefixes.
    for (const std::string& n : m_rec.names) {
        if (n.compare(0, 9, "BurnFile:") == 0)
            files.push_back(n.substr(9));
        else if (n.compare(0, 11, "VerifyFile:") == 0)
            verified.push_back(n.substr(11));
        else if (n != "Process" && n != "InfoText")
            order.push_back(n);
    }
    std::vector<std::string> want;
    for (const char* f : kDvdOrder)
        want.push_back(std::string("\\VIDEO_TS\\") + f);
    EXPECT_EQ(want, files);
    EXPECT_EQ(want, verified);
    // BurnDone closes the verify as well, so a burn with verify on isn't reported as done when the
    // writing ends.
    EXPECT_EQ((std::vector<std::string>{"Finalize", "StartVerify", "VerifyDone", "BurnDone", "JobDone"}), order);
    EXPECT_EQ(0, m_rec.verifyErrors);
    // Progress only grows, reaches 100 and ends before Finalize.
    EXPECT_TRUE(std::is_sorted(m_rec.percents.begin(), m_rec.percents.end()));
    EXPECT_FLOAT_EQ(100.0f, m_rec.percents.back());
    // Both end as the index of the last match, so the comparison below covers even the final
    // progress report.
    size_t lastProcess = 0, finalize = 0;
    for (size_t i = 0; i < m_rec.names.size(); ++i) {
        if (m_rec.names[i] == "Process")
            lastProcess = i;
        if (m_rec.names[i] == "Finalize")
            finalize = i;
    }
    EXPECT_LT(lastProcess, finalize);
    // All on the library's one thread, not ours.
    for (DWORD t : m_rec.threads) {
        EXPECT_EQ(m_rec.threads[0], t);
        EXPECT_NE(GetCurrentThreadId(), t);
    }
    std::string log = callLog();
    // The job runs on another thread, yet the log must show Burn's return before the first event.
    size_t burn = log.find("call Burn() = 0");
    ASSERT_NE(std::string::npos, burn);
    EXPECT_LT(burn, log.find("event "));

    // The image is complete and in place; the write-once disc is now full.
    EXPECT_FALSE(exists(image() + L".partial"));
    ASSERT_TRUE(exists(image()));
    m = medium();
    EXPECT_EQ(FOX_STATUS_COMPLETE, m.nStatus);
    EXPECT_EQ(0.0, m.dFreeBytes);
    EXPECT_EQ(double(fileSize(image())), m.dUsedBytes);
    // The project is unchanged, but the disc was used up by the burn. The refused Prepare leaves
    // nothing prepared, so Burn is refused as well.
    EXPECT_EQ(FOX_E_MEDIUM_FULL, Prepare());
    EXPECT_EQ(FOX_E_NOT_PREPARED, Burn());
}

TEST_F(Burnlib, RewritableDiscWithDataIsErasedFirstOnlyWithAutoErase)
{
    settings("Medium=DVD+RW\r\nStatus=1\r\nUsedBytes=1000000000\r\n");
    init();
    ASSERT_EQ(0, addFolder(dvdFolder()));
    options(L"REDO", 0, 0);
    EXPECT_EQ(FOX_E_NOT_BLANK, Prepare());
    // Just this option changes; the project added above stays, so the next Prepare succeeds on the
    // same disc and source.
    options(L"REDO", 0, 1);
    ASSERT_EQ(0, Prepare());
    ASSERT_EQ(0, Burn());
    ASSERT_TRUE(waitJob());
    EXPECT_EQ(std::vector<std::wstring>{L"(null)"}, m_rec.doneErrors);
    EXPECT_EQ(0, m_rec.count("StartVerify"));  // verify off
    ASSERT_FALSE(m_rec.infoTexts.empty());
    EXPECT_NE(m_rec.infoTexts.end(), std::find(m_rec.infoTexts.begin(), m_rec.infoTexts.end(),
                                               std::wstring(L"Erasing the disc before writing")));
    FoxMediumInfo m = medium();
    // Unlike the DVD-R in the Produce test, a rewritable disc stays appendable. Its used size is
    // now the image alone, without the 1000000000 bytes from before.
    EXPECT_EQ(FOX_STATUS_APPENDABLE, m.nStatus);
    EXPECT_EQ(double(fileSize(image())), m.dUsedBytes);
}

TEST_F(Burnlib, EraseBlanksARewritableDisc)
{
    settings("Medium=DVD+RW\r\nStatus=2\r\nUsedBytes=5000000\r\n");
    // Gives the erase an image to delete; the exists() check after the job depends on it.
    writeText(image(), std::string(4096, 'x'));  // what the disc held
    init();
    ASSERT_EQ(0, Erase(1, 1));
    ASSERT_TRUE(waitJob());
    EXPECT_EQ(std::vector<std::wstring>{L"(null)"}, m_rec.doneErrors);
    EXPECT_EQ(1, m_rec.count("EraseDone"));
    EXPECT_EQ("JobDone", m_rec.names.back());
    EXPECT_FLOAT_EQ(100.0f, m_rec.percents.back());
    FoxMediumInfo m = medium();
    EXPECT_EQ(FOX_STATUS_BLANK, m.nStatus);
    EXPECT_EQ(0.0, m.dUsedBytes);
    EXPECT_FALSE(exists(image()));

    // Without callbacks the job still runs and changes the disc.
    registerAll(nullptr);
    settings("Medium=DVD-RW\r\nStatus=1\r\nUsedBytes=5000\r\n");
    ResetEvent(m_rec.jobDone);
    size_t seen = m_rec.names.size();
    ASSERT_EQ(0, Erase(1, 1));
    // With the callbacks cleared nothing signals jobDone, so the disc's status is the sign that
    // the job has worked. Gives up after 1200 x 50 ms, one minute.
    for (int i = 0; i < 1200 && medium().nStatus != FOX_STATUS_BLANK; ++i)
        Sleep(50);  // bounded poll
    EXPECT_EQ(FOX_STATUS_BLANK, medium().nStatus);
    EXPECT_EQ(seen, m_rec.names.size());

    // Three refusals: a write-once disc, a rewritable disc in a recorder whose capabilities lack
    // that kind, and no disc.
    struct Case {
        const char* settings;
        int32_t result;
    } refused[] = {
        {"Medium=DVD-R\r\n", FOX_E_NOT_ERASABLE},
        {"Medium=DVD-RW\r\nCapabilities=DVD-R,DVD+RW\r\n", FOX_E_NOT_ERASABLE},
        {"Medium=none\r\n", FOX_E_NO_MEDIUM},
    };
    for (const Case& c : refused) {
        settings(c.settings);
        int32_t rc = FOX_OK;
        // A job thread from the erase above may still be on its way out.
        for (int i = 0; i < 100 && (rc = Erase(1, 1)) == FOX_E_BUSY; ++i)
            Sleep(50);
        EXPECT_EQ(c.result, rc) << c.settings;
    }
}

// The parameter is extra settings text added to the abort test's own, so the same expectations
// hold with and without it.
class AbortTest : public Burnlib, public ::testing::WithParamInterface<const char*> {};

TEST_P(AbortTest, MidBurnGivesOneCancelledResultAndNoImage)
{
    // The hold pauses the burn at 30 %, which makes sure that Abort arrives in the middle of the
    // writing and not after a fast job has ended.
    settings(std::string("Medium=DVD+R\r\nHoldAtPercent=30\r\n") + GetParam());
    std::wstring src = sparseSource(L"BIG.BIN", 64ull << 20);
    init(FOX_PROJECT_DATA);
    options(L"ABORTED", 1, 1);
    ASSERT_EQ(0, addFolder(src, FOX_ADD_CONTENTS));
    ASSERT_EQ(0, Prepare());
    ASSERT_EQ(0, Burn());
    // At most 600 waits of 100 ms, a minute in all; a progress report ends a wait early.
    for (int i = 0; i < 600 && m_rec.maxPercent() < 30.0f; ++i)
        WaitForSingleObject(m_rec.progress, 100);
    ASSERT_GE(m_rec.maxPercent(), 30.0f);
    // Held at 30 %: the writing goes to the temporary name only.
    EXPECT_TRUE(exists(image() + L".partial"));
    EXPECT_FALSE(exists(image()));
    // Returns before the job has ended, so the outcome is checked after waitJob().
    EXPECT_EQ(0, Abort());
    ASSERT_TRUE(waitJob());

    // A cancelled burn ends through the normal callbacks, with the reason as BurnDone's error
    // text. It never gets to Finalize.
    EXPECT_EQ(std::vector<std::wstring>{L"Aborted by user"}, m_rec.doneErrors);
    EXPECT_EQ(1, m_rec.count("BurnDone"));
    EXPECT_EQ(1, m_rec.count("JobDone"));
    EXPECT_EQ(0, m_rec.count("Finalize"));
    EXPECT_LT(m_rec.maxPercent(), 100.0f);
    EXPECT_FALSE(exists(image()));
    EXPECT_FALSE(exists(image() + L".partial"));
    EXPECT_EQ(FOX_STATUS_BLANK, medium().nStatus);
    int32_t rc = FOX_OK;
    // JobDone comes from the job's thread, which may still be running for a moment. Abort answers
    // FOX_OK until it is gone, then FOX_E_NOT_RUNNING.
    for (int i = 0; i < 100 && (rc = Abort()) == FOX_OK; ++i)
        Sleep(50);
    EXPECT_EQ(FOX_E_NOT_RUNNING, rc);
}

// Runs the abort test twice, with no extra setting and with SlowAbortMs=300.
INSTANTIATE_TEST_SUITE_P(Burnlib, AbortTest, ::testing::Values("", "SlowAbortMs=300\r\n"));

// An owner that aborts once it sees the hold's percentage must see it at
// once, wherever that percentage falls between two reports.
TEST_F(Burnlib, AHeldBurnHasReportedThePercentageItHoldsAt)
{
    // Its 32 KiB writes are a tenth of a percent: reports come every few.
    std::wstring src = sparseSource(L"BIG.BIN", 32ull << 20);
    init(FOX_PROJECT_DATA);
    options(L"HELD", 0, 1);
    ASSERT_EQ(0, addFolder(src, FOX_ADD_CONTENTS));
    for (int hold : {3, 30, 47, 61, 94}) {
        SCOPED_TRACE(hold);
        // The 60 second hold is three times the wait below, so the hold can't run out first and
        // let later reports hide a missing one.
        settings("Medium=DVD+R\r\nHoldMaxMs=60000\r\nHoldAtPercent=" + std::to_string(hold) + "\r\n");
        EnterCriticalSection(&m_rec.cs);
        // Drops the previous round's reports, so that maxPercent() judges this burn alone.
        m_rec.percents.clear();
        LeaveCriticalSection(&m_rec.cs);
        ResetEvent(m_rec.jobDone);
        int32_t rc = FOX_OK;
        // The previous job's thread may still be on its way out.
        for (int i = 0; i < 100 && ((rc = Prepare()) == FOX_E_BUSY || (rc = Burn()) == FOX_E_BUSY); ++i)
            Sleep(50);
        ASSERT_EQ(FOX_OK, rc);
        // Well inside the hold: only a missing report makes this wait run out.
        const DWORD start = GetTickCount();
        // The unsigned subtraction gives the right elapsed time even when the tick counter wraps
        // round to 0.
        while (m_rec.maxPercent() < float(hold) && GetTickCount() - start < 20000)
            WaitForSingleObject(m_rec.progress, 100);
        EXPECT_GE(m_rec.maxPercent(), float(hold));
        EXPECT_EQ(0, Abort());
        ASSERT_TRUE(waitJob());
    }
}

TEST_F(Burnlib, DeInitializeStopsARunningBurnBeforeItReturns)
{
    settings("Medium=DVD+R\r\nHoldAtPercent=10\r\n");
    std::wstring src = sparseSource(L"BIG.BIN", 32ull << 20);
    init(FOX_PROJECT_DATA);
    ASSERT_EQ(0, addFolder(src, FOX_ADD_CONTENTS));
    ASSERT_EQ(0, Prepare());
    ASSERT_EQ(0, Burn());
    for (int i = 0; i < 600 && m_rec.maxPercent() < 10.0f; ++i)
        WaitForSingleObject(m_rec.progress, 100);
    ASSERT_EQ(0, DeInitialize());
    // The job has ended: its last callbacks came before DeInitialize returned.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m_rec.jobDone, 0));
    EXPECT_EQ(std::vector<std::wstring>{L"Aborted by user"}, m_rec.doneErrors);
    EXPECT_FALSE(exists(image() + L".partial"));
    EXPECT_EQ(FOX_E_NOT_INITIALIZED, Prepare());
}

TEST_F(Burnlib, FailedBurnLeavesNoImageAndWritesItsLog)
{
    // The burn breaks off at 40 % with this text, which BurnDone then has to pass on word for
    // word.
    settings("Medium=DVD-R\r\nFailAtPercent=40\r\nFailText=Simulated write error\r\n");
    std::wstring src = sparseSource(L"DATA.BIN", 8ull << 20);
    init(FOX_PROJECT_DATA);
    options(L"FAILS", 0, 1);
    ASSERT_EQ(0, addFolder(src, FOX_ADD_CONTENTS));
    ASSERT_EQ(0, Prepare());
    ASSERT_EQ(0, Burn());
    ASSERT_TRUE(waitJob());
    EXPECT_EQ(std::vector<std::wstring>{L"Simulated write error"}, m_rec.doneErrors);
    EXPECT_FALSE(exists(image()));
    EXPECT_FALSE(exists(image() + L".partial"));
    EXPECT_EQ(FOX_STATUS_BLANK, medium().nStatus);

    std::wstring logDir = m_dir + L"\\log";
    // SaveLogToFile doesn't create folders, so the same call fails now and succeeds once the
    // folder is there.
    EXPECT_EQ(FOX_E_WRITE, SaveLogToFile((logDir + L"\\2026_01_01_00_00_00_0.txt").c_str()));
    ASSERT_TRUE(CreateDirectoryW(logDir.c_str(), nullptr));
    ASSERT_EQ(0, SaveLogToFile((logDir + L"\\2026_01_01_00_00_00_0.txt").c_str()));
    std::string log = readText(logDir + L"\\2026_01_01_00_00_00_0.txt");
    EXPECT_NE(std::string::npos, log.find("call Burn() = 0"));
    EXPECT_NE(std::string::npos, log.find("event BurnDone(error=\"Simulated write error\")"));
    EXPECT_EQ(std::string::npos, log.find("call Prepare"));  // the job's lines only
}

// A source this large is read ahead in pieces on a thread of its own: its
// bytes must reach the image whole and in order, its end included.
TEST_F(Burnlib, LargeSourceReachesTheImageWholeAndInOrder)
{
    settings("Medium=DVD+R\r\n");
    std::wstring src = m_dir + L"\\src";
    makeDirs(src);
    const size_t size = (72u << 20) + 12345u;  // past several pieces, not a whole number of them
    // Rounds up to whole words, so the buffer covers all the bytes; just the first size bytes are
    // written to the file.
    std::vector<uint32_t> data((size + 3) / 4);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint32_t(i * 2654435761u) ^ 0x5A5A0000u;  // no two 4-byte words alike
    {
        HANDLE h = CreateFileW((src + L"\\BIG.BIN").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        DWORD put = 0;
        ASSERT_TRUE(WriteFile(h, data.data(), DWORD(size), &put, nullptr));
        ASSERT_EQ(size, put);
        CloseHandle(h);
    }
    init(FOX_PROJECT_DATA);
    options(L"LARGE", 1, 1);
    ASSERT_EQ(0, addFolder(src, FOX_ADD_CONTENTS));
    ASSERT_EQ(0, Prepare());
    ASSERT_EQ(0, Burn());
    ASSERT_TRUE(waitJob());
    EXPECT_EQ(std::vector<std::wstring>{L"(null)"}, m_rec.doneErrors);
    EXPECT_EQ(0, m_rec.verifyErrors);

    // Found by its first sector's words, then compared whole.
    HANDLE h = CreateFileW(image().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    std::vector<uint8_t> iso(size_t(GetFileSize(h, nullptr)));
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(h, iso.data(), DWORD(iso.size()), &got, nullptr));
    CloseHandle(h);
    ASSERT_EQ(iso.size(), got);
    size_t at = 0;
    // File data starts on a 2048-byte sector, so the search moves by whole sectors. The first
    // condition keeps the comparisons inside the image; when it ends the loop, the file wasn't
    // found and the assertion below fails.
    while (at + size <= iso.size() && memcmp(iso.data() + at, data.data(), 2048) != 0)
        at += 2048;
    ASSERT_LE(at + size, iso.size()) << "the file's first sector is not in the image";
    EXPECT_EQ(0, memcmp(iso.data() + at, data.data(), size));
    // The rest of the last sector must be zeros: 75509817 % 2048 is 57, which leaves 1991 bytes of
    // padding.
    EXPECT_EQ(std::vector<uint8_t>(2048 - size % 2048, 0),
              std::vector<uint8_t>(iso.begin() + long(at + size), iso.begin() + long(at + size + 2048 - size % 2048)));
}

TEST_F(Burnlib, VerifyReportsRealDifferences)
{
    // Makes one file count as different. The error has to show up in three places: the count, a
    // VerifyError for the first file burned, and BurnDone's text.
    settings("Medium=DVD-R\r\nVerifyErrors=1\r\n");
    init();
    options(L"VERIFY", 1, 1);
    ASSERT_EQ(0, addFolder(dvdFolder()));
    ASSERT_EQ(0, Prepare());
    ASSERT_EQ(0, Burn());
    ASSERT_TRUE(waitJob());
    EXPECT_EQ(1, m_rec.verifyErrors);
    EXPECT_EQ(1, m_rec.count("VerifyError:\\VIDEO_TS\\VIDEO_TS.IFO"));
    ASSERT_EQ(1u, m_rec.doneErrors.size());
    EXPECT_EQ(L"Verification failed: 1 file(s) differ from their sources", m_rec.doneErrors[0]);
}

TEST_F(Burnlib, PrepareRefusesWhatCannotBeBurned)
{
    std::wstring src = m_dir + L"\\src";
    makeDirs(src);
    init();
    // The size limits depend on the disc: 5000000000 bytes exceed the 4700372992 of a DVD-R but
    // fit the 8547991552 of a DVD+R DL. In the last row CapacityBytes shrinks the disc below the
    // 2000000 byte source.
    struct Case {
        const char* settings;
        uint64_t sparseBytes;
        int32_t result;
    } cases[] = {
        {"Medium=none\r\n", 0, FOX_E_NO_MEDIUM},
        {"Present=0\r\n", 0, FOX_E_NO_DEVICE},
        {"Medium=DVD+R\r\nStatus=2\r\nUsedBytes=4000000000\r\n", 0, FOX_E_MEDIUM_FULL},
        {"Medium=DVD-R\r\n", 5000000000ull, FOX_E_TOO_LARGE},
        {"Medium=DVD+R DL\r\n", 5000000000ull, FOX_OK},
        {"Medium=DVD+RW\r\nCapacityBytes=1000000\r\n", 2000000, FOX_E_TOO_LARGE},
    };
    options(L"X", 0, 1);
    for (const Case& c : cases) {
        settings(c.settings);
        // Rewrites the same file at the row's size. At 0 bytes it still counts as content, so
        // those rows test the disc and not an empty project.
        sparseFile(src + L"\\BIG.BIN", c.sparseBytes);
        ASSERT_EQ(0, addFolder(src));
        EXPECT_EQ(c.result, Prepare()) << c.settings;
    }
    EXPECT_NE(std::string::npos, callLog().find("the image takes"));

    settings("Medium=DVD-R\r\n");
    ASSERT_EQ(0, ClearAll());
    EXPECT_EQ(FOX_E_EMPTY_PROJECT, Prepare());
    // The DVD+R DL row was prepared successfully, but that doesn't outlast the refusals since
    // then.
    EXPECT_EQ(FOX_E_NOT_PREPARED, Burn());
    EXPECT_EQ(FOX_E_SOURCE, addFolder(m_dir + L"\\missing"));
    EXPECT_EQ(FOX_E_NOT_RUNNING, Abort());
}

TEST_F(Burnlib, InjectedCallFailuresComeFromSettingsOrEnvironment)
{
    // Names a single call, so the other calls made by init() still succeed. The code needn't be
    // one the library knows: its text is then the generic one.
    settings("FailCall=SetOptions\r\nFailCode=0x2222\r\n");
    init();
    FoxOptions o;
    ASSERT_EQ(0, GetOptions(&o));
    EXPECT_EQ(0x2222, SetOptions(&o));
    EXPECT_EQ(L"Unknown error code 0x2222.", text(0x2222));

    // Overrides just the name of the call; the code 0x2222 still comes from the settings file.
    SetEnvironmentVariableW(L"FOXIMG_FAILCALL", L"SetBurnDoneEventCallback");
    EXPECT_EQ(0x2222, SetBurnDoneEventCallback(onBurnDone, &m_rec));
    EXPECT_EQ(0, SetOptions(&o));  // the environment replaced the settings' call
    SetEnvironmentVariableW(L"FOXIMG_FAILCALL", nullptr);
    // The log marks the failure as injected, with "?" where a known code would have its text.
    EXPECT_NE(std::string::npos, callLog().find("= 0x2222 (?): injected by FailCall"));
}

}  // namespace
