// Shared pieces of the main window's tests: the shipped data folder as the
// program folder, the shipped profiles in g_ProfileManager, a driver for
// modal dialogs, and a plain top-level window that records what it receives.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/framework.h"

namespace apptest {

// The repository's data folder (profiles, language files, link.ini) as Wine
// sees it, with a trailing backslash.
std::wstring DataFolder();
// The program folder with EncoderProxy.exe (as ctest names it) and the
// encoder clips made for the core tests, as Wine sees them, with a trailing
// backslash; empty when unknown (the clips are known to app_tests only).
std::wstring EncoderFolder();
std::wstring EncoderClipFolder();
// Points the encoder pool at the program folder's EncoderProxy.exe; false,
// changing nothing, when there is none.
bool UseProgramFoldersEncoders();

// While it lives, the data folder stands in for the program folder: the
// language files and link.ini are the shipped ones, the language is English.
class ShippedDataFolder {
public:
    ShippedDataFolder();
    ~ShippedDataFolder();
    ShippedDataFolder(const ShippedDataFolder&) = delete;
    ShippedDataFolder& operator=(const ShippedDataFolder&) = delete;

private:
    std::wstring m_language;
};

// The file names of the shipped language files ("English.ini", ...).
std::vector<std::wstring> ShippedLanguageFiles();

// Loads the shipped profiles into g_ProfileManager with an empty recent list
// and the first profile current.
void LoadShippedProfiles();
// The position in the manager of the profile with this short description; -1
// when there is none.
int FindProfile(const wchar_t* shortDescription);

// Runs a modal dialog and, once its window is up, the script (once). A
// dialog still open after the limit is ended with IDABORT and the run counts
// as failed.
class ModalDriver {
public:
    ModalDriver(CDialog& dialog, std::function<void(CDialog&)> script, DWORD limitMs = 15000);
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    INT_PTR Run();
    bool ScriptRan() const { return m_ran; }
    bool TimedOut() const { return m_timedOut; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);

    CDialog& m_dialog;
    std::function<void(CDialog&)> m_script;
    DWORD m_limitMs;
    ULONGLONG m_start = 0;
    UINT_PTR m_timer = 0;
    bool m_ran = false;
    bool m_running = false;
    bool m_timedOut = false;
};

// While it lives, answers each unsupported-file notice this thread shows
// (a dialog with the label 1231): `look` runs once it is up, its heading and
// lines are kept as one text ("\n" between them) with the thread that showed
// it, and its OK button closes it.
class UnsupportNoticeAnswerer {
public:
    explicit UnsupportNoticeAnswerer(std::function<void(HWND)> look = nullptr);
    ~UnsupportNoticeAnswerer();
    UnsupportNoticeAnswerer(const UnsupportNoticeAnswerer&) = delete;
    UnsupportNoticeAnswerer& operator=(const UnsupportNoticeAnswerer&) = delete;

    std::vector<std::wstring> shown;
    std::vector<DWORD> threads;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);

    std::function<void(HWND)> m_look;
    UnsupportNoticeAnswerer* m_outer;
    UINT_PTR m_timer = 0;
    HWND m_answered = nullptr;
};

// The heading and lines of an unsupported-file notice, "\n" between them.
std::wstring UnsupportNoticeText(HWND notice);

// Clicks a button of a dialog as the user would: BN_CLICKED to its parent.
void ClickButton(HWND dialog, int id);
// Selects a combo box item and tells the parent (CBN_SELCHANGE).
void SelectComboItem(HWND dialog, int id, int index);
// The window text of a control.
std::wstring ItemText(HWND dialog, int id);
// Drops files on a window as the shell does (WM_DROPFILES, wide names).
void DropFile(HWND window, const wchar_t* path);
void DropFiles(HWND window, const std::vector<std::wstring>& paths);

// A top-level window that records the messages of interest sent or posted to it.
class RecordingHost : public CWnd {
public:
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    // Records the messages in `watched`; the window is visible at (x, y).
    RecordingHost(std::vector<UINT> watched, int x, int y, int width, int height);
    ~RecordingHost() override;

    std::vector<Message> Received(UINT message) const;
    size_t Count(UINT message) const { return Received(message).size(); }
    void Clear() { m_messages.clear(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::vector<UINT> m_watched;
    std::vector<Message> m_messages;
};

// The text as UTF-8, for messages.
std::string Utf8(const std::wstring& text);
// Writes `bytes` as the whole of the file at `path`; false when it cannot.
bool WriteBytes(const std::wstring& path, const std::string& bytes);

// Where a control's text does not show whole: measured in the control's own
// font the way the control lays it out (wrapped at word ends for a plain
// label, on one line for buttons, check boxes and one-line labels), against
// the control's client area. One line per control that cuts its text; empty
// when every visible text of the window fits.
std::vector<std::string> TextsThatDoNotFit(HWND window);

// Saves the screen area covering all the windows (their union) as a PNG for
// review; returns its path, empty when it could not be written.
std::wstring SaveScreenAreaPng(const std::vector<HWND>& windows, const std::wstring& name);

}  // namespace apptest
