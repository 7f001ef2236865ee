// Shared by the burner's tests: an owner window that records what the burner
// posts, a capture of the log lines, and a fixture with its own folder,
// recorder settings, call log and program folder for every test.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "dvd/burn/FoxBurner.h"
#include "framework/framework.h"

namespace burntest {

std::wstring Widen(const std::string& s);
std::string Narrow(const std::wstring& w);
// An environment variable holding a Linux path, as Wine shows it (Z:\...).
std::wstring EnvPath(const char* name);
bool Exists(const std::wstring& path);
uint64_t FileSize(const std::wstring& path);
std::string ReadText(const std::wstring& path);
void WriteText(const std::wstring& path, const std::string& text);
void MakeDirs(const std::wstring& path);
// Sets the length without writing the bytes.
void SparseFile(const std::wstring& path, uint64_t size);
// File names (not folders) in a folder.
std::vector<std::wstring> FilesIn(const std::wstring& dir);
size_t CountOf(const std::string& text, const std::string& part);

struct PostedStatus {
    std::wstring text;  // copied on arrival through GetStatusText
    int percent;
    bool addressIsBuffer;  // wParam was the burner's own status buffer
};

// The burner's owner: records the writer lists and the status messages. On
// the first status whose percentage reaches abortAt it asks itself to abort,
// as a progress window's Cancel does, and its abort handler calls Abort as
// often as abortCalls says (each result is kept).
class BurnerOwner : public CWnd {
public:
    explicit BurnerOwner(CFoxBurner* burner);
    ~BurnerOwner() override;
    BOOL CreateOwner();

    CFoxBurner* burner;
    std::vector<std::vector<std::wstring>> lists;
    std::vector<PostedStatus> statuses;
    int abortAt = -1;
    int abortCalls = 1;
    std::vector<int> abortResults;

protected:
    afx_msg LRESULT OnDeviceList(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStatus(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAbort(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    bool m_abortAsked = false;
};

// Every line Log formats while it lives, from any thread.
class LogLines {
public:
    LogLines();
    ~LogLines();
    std::vector<std::wstring> Lines() const;
    size_t Count(const std::wstring& part) const;
    bool Has(const std::wstring& part) const { return Count(part) > 0; }

private:
    static void Hook(int level, const wchar_t* text, void* context);
    mutable std::mutex m_lock;
    std::vector<std::wstring> m_lines;
};

// Each test gets <DVDBURN_OUT>\<suite>_<name>\ with the recorder's settings
// file, image, state file and call log, and a program folder prog\ (the log
// folder of failed jobs goes there). g_FoxBurner is shut down afterwards.
class BurnerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Rewrites the recorder's settings: its paths plus `extra` lines.
    void Settings(const std::string& extra);
    std::string CallLog() const { return ReadText(dir + L"\\calls.log"); }
    std::wstring Image() const { return dir + L"\\disc.iso"; }
    std::wstring ProgramFolder() const { return dir + L"\\prog\\"; }
    std::wstring LogFolder() const { return ProgramFolder() + L"log"; }
    std::wstring DvdFolder() const { return EnvPath("DVDBURN_FIXTURES") + L"\\dvd\\VIDEO_TS\\"; }
    // A folder "<dir>\src\<name>" holding one sparse file of `bytes`.
    std::wstring SparseFolder(const std::wstring& name, uint64_t bytes);
    // InitBurner, SearchDevice and SetCurrentDevice(0), as the program starts.
    void StartBurner(int projectType = FOX_PROJECT_DVD_VIDEO);
    // The medium as GetDeviceDiscInfo describes it now.
    void ReadDisc(struDeviceDiscInfo* info);
    // Waits (pumping) until the job-done callback has put the burner back to idle.
    bool WaitIdle();

    std::wstring dir;
    BurnerOwner* owner = nullptr;
    LogLines* log = nullptr;
};

}  // namespace burntest
