/*
 * Gives the burner's tests their surroundings: UTF-8 and path helpers, small file tools, a hidden
 * window for the burner's messages and a capture of log lines. The fixture's set-up makes a folder
 * for the test and writes the recorder settings, then hooks the log and hands the owner window to
 * the one global burner. What the burner posts reaches the window's records only while messages
 * are pumped, so a test pumps before it looks. Tear-down shuts the burner down and drains the
 * queue before the window and the log go.
 */
#include "dvd/burn/tests/BurnerTestSupport.h"

#include <algorithm>

#include "core/Log.h"
#include "core/OwnMessages.h"
#include "core/Utility.h"
#include "tests/support/folders.h"
#include "tests/support/support.h"

namespace burntest {

std::wstring Widen(const std::string& s)
{
    // The length is passed explicitly, so the count holds no terminator and embedded nulls
    // survive. Empty or unconvertible text gives 0 and so an empty result.
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), &w[0], n);
    return w;
}

std::string Narrow(const std::wstring& w)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), &s[0], n, nullptr, nullptr);
    return s;
}

std::wstring EnvPath(const char* name)
{
    const char* v = getenv(name);
    std::string p = v ? v : "";
    // "/tmp/out" becomes "Z:\tmp\out"; a value that does not start with a slash is kept as it is,
    // and an unset variable gives an empty path.
    if (!p.empty() && p[0] == '/') {
        std::replace(p.begin(), p.end(), '/', '\\');
        p = "Z:" + p;
    }
    return Widen(p);
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

uint64_t FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA fa;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &fa))
        return 0;
    return (uint64_t(fa.nFileSizeHigh) << 32) | fa.nFileSizeLow;
}

std::string ReadText(const std::wstring& path)
{
    return testsupport::ReadFileBytes(path);
}

void WriteText(const std::wstring& path, const std::string& text)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << Narrow(path);
    DWORD put = 0;
    WriteFile(h, text.data(), DWORD(text.size()), &put, nullptr);
    CloseHandle(h);
}

void MakeDirs(const std::wstring& path)
{
    // Starts past the "Z:\" root, so the path must begin with a drive. For "Z:\a\b" it creates
    // "Z:\a" at 4 and the whole path at 6; a folder that already exists just makes its call fail,
    // which is ignored.
    for (size_t i = 3; i <= path.size(); ++i)
        if (i == path.size() || path[i] == L'\\')
            CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
}

void SparseFile(const std::wstring& path, uint64_t size)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << Narrow(path);
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(size);
    SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    CloseHandle(h);
}

std::vector<std::wstring> FilesIn(const std::wstring& dir)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(fd.cFileName);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    // The order of a listing depends on the file system; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    // Matches do not overlap: "aa" is counted twice in "aaaa". The part must not be empty, or the
    // search would never advance.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(BurnerOwner, CWnd)
    ON_MESSAGE(WM_BURNER_DEVICE_LIST, &BurnerOwner::OnDeviceList)
    ON_MESSAGE(WM_BURNER_STATUS, &BurnerOwner::OnStatus)
    ON_MESSAGE(WM_BURNER_ABORT, &BurnerOwner::OnAbort)
END_MESSAGE_MAP()

BurnerOwner::BurnerOwner(CFoxBurner* b) : burner(b) {}

BurnerOwner::~BurnerOwner()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL BurnerOwner::CreateOwner()
{
    // A message-only window is never shown and gets no broadcasts, but receives posted messages
    // like any other.
    return CreateEx(0, AfxRegisterWndClass(0), L"burner owner", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr);
}

LRESULT BurnerOwner::OnDeviceList(WPARAM wParam, LPARAM)
{
    CStringList* list = reinterpret_cast<CStringList*>(wParam);
    // The handler owns the list from here and deletes it below. A failed expectation does not
    // return, so the list is still recorded and freed.
    EXPECT_TRUE(OwnMessages::Take(list, WM_BURNER_DEVICE_LIST)) << "the list is not held as the burner's";
    std::vector<std::wstring> texts;
    for (POSITION pos = list->GetHeadPosition(); pos;)
        texts.push_back(std::wstring(static_cast<LPCWSTR>(list->GetNext(pos))));
    delete list;
    lists.push_back(texts);
    return 0;
}

LRESULT BurnerOwner::OnStatus(WPARAM wParam, LPARAM lParam)
{
    PostedStatus s;
    s.text = static_cast<LPCWSTR>(burner->GetStatusText());
    s.percent = static_cast<int>(lParam);
    // Only the addresses are compared; the text behind wParam is not read.
    s.addressIsBuffer = reinterpret_cast<const wchar_t*>(wParam) == burner->m_szStatus;
    statuses.push_back(s);
    // With abortAt 30, percentages 10, 30 and 55 ask once, at 30; the default of -1 never asks.
    // Posting lets this handler return before Abort is called.
    if (abortAt >= 0 && s.percent >= abortAt && !m_abortAsked) {
        m_abortAsked = true;
        PostMessage(WM_BURNER_ABORT);
    }
    return 0;
}

LRESULT BurnerOwner::OnAbort(WPARAM, LPARAM)
{
    for (int i = 0; i < abortCalls; ++i)
        abortResults.push_back(burner->Abort());
    return 0;
}

// ---------------------------------------------------------------------------

LogLines::LogLines()
{
    SetLogHook(&LogLines::Hook, this);
}

LogLines::~LogLines()
{
    SetLogHook(nullptr, nullptr);
}

void LogLines::Hook(int, const wchar_t* text, void* context)
{
    LogLines* self = static_cast<LogLines*>(context);
    // Lines may come from other threads while the test reads them.
    std::lock_guard<std::mutex> l(self->m_lock);
    self->m_lines.push_back(text ? text : L"");
}

std::vector<std::wstring> LogLines::Lines() const
{
    std::lock_guard<std::mutex> l(m_lock);
    return m_lines;
}

size_t LogLines::Count(const std::wstring& part) const
{
    // Counts lines, not occurrences: a line holding the part twice adds one.
    std::lock_guard<std::mutex> l(m_lock);
    size_t n = 0;
    for (const std::wstring& line : m_lines)
        if (line.find(part) != std::wstring::npos)
            ++n;
    return n;
}

// ---------------------------------------------------------------------------

void BurnerFixture::SetUp()
{
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(t->test_suite_name()) + "_" + t->name();
    // Parameterized tests have slashes in their names, which would split the folder name:
    // "Sizes/Burn" and "Fits/0" give "Sizes_Burn_Fits_0".
    std::replace(name.begin(), name.end(), '/', '_');
    dir = EnvPath("DVDBURN_OUT");
    // Must come before DeleteTree, which would otherwise get a path outside the output folder.
    ASSERT_FALSE(dir.empty()) << "DVDBURN_OUT is not set";
    dir += L"\\" + Widen(name);
    testsupport::DeleteTree(dir);
    MakeDirs(dir + L"\\prog");
    ASSERT_TRUE(Exists(dir + L"\\prog"));
    SetEnvironmentVariableW(L"FOXIMG_SETTINGS", (dir + L"\\ImageRecorder.ini").c_str());
    Settings("");
    SetExeFolderOverride(ProgramFolder().c_str());
    log = new LogLines;
    owner = new BurnerOwner(&g_FoxBurner);
    ASSERT_TRUE(owner->CreateOwner());
    g_FoxBurner.SetOwner(owner);
}

void BurnerFixture::TearDown()
{
    g_FoxBurner.DeInit();
    g_FoxBurner.SetOwner(nullptr);
    g_FoxBurner.SetWaitLimits(10 * 60 * 1000, 60 * 1000);
    // Delivers what is still queued while the owner exists, so that OnDeviceList can free any
    // waiting list.
    testsupport::PumpPending();
    delete owner;
    owner = nullptr;
    delete log;
    log = nullptr;
    SetExeFolderOverride(nullptr);
}

void BurnerFixture::Settings(const std::string& extra)
{
    std::string d = Narrow(dir);
    // The file is replaced whole, so extra lines from an earlier call are gone. They land in the
    // [Recorder] section unless they open their own.
    WriteText(dir + L"\\ImageRecorder.ini", "[Recorder]\r\nImagePath=" + d + "\\disc.iso\r\nStateFile=" + d +
                                                "\\medium.state\r\nCallLog=" + d + "\\calls.log\r\n" + extra);
}

std::wstring BurnerFixture::SparseFolder(const std::wstring& name, uint64_t bytes)
{
    std::wstring folder = dir + L"\\src\\" + name;
    MakeDirs(folder);
    SparseFile(folder + L"\\BIG.BIN", bytes);
    return folder;
}

void BurnerFixture::StartBurner(int projectType)
{
    // A failed assertion leaves only this function; the calling test goes on.
    ASSERT_EQ(1, g_FoxBurner.InitBurner(projectType));
    g_FoxBurner.SearchDevice();
    g_FoxBurner.SetCurrentDevice(0);
    testsupport::PumpPending();
}

void BurnerFixture::ReadDisc(struDeviceDiscInfo* info)
{
    ASSERT_EQ(1, g_FoxBurner.GetDeviceDiscInfo(info));
}

bool BurnerFixture::WaitIdle()
{
    return testsupport::PumpUntil([] { return g_FoxBurner.GetState() == CFoxBurner::kIdle; }, 10000);
}

}  // namespace burntest
