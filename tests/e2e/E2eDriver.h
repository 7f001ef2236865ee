// Drives the real Movalto.exe from a test: a private copy of the program folder, start,
// find windows, answer message boxes, screenshots. Plain Win32, no framework: the
// program runs in its own process and is reached only through its windows.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

// The program folder that scripts/build laid out, as a Windows path.
std::wstring DistFolder();
// A Linux path ("/a/b") as Wine's Windows path ("Z:\a\b"); other paths are returned as they are.
std::wstring WinePath(const std::string& unixPath);
// Copies the program folder to <working folder>\<name>\ (emptied first); returns it with a
// trailing backslash, or an empty string on failure. Its executables are deleted when the
// test program ends.
std::wstring MakeProgramFolder(const std::wstring& name);
// Copies a folder tree; `failed`, when given, is told the first path that failed and why.
bool CopyFolder(const std::wstring& from, const std::wstring& to, std::wstring* failed = nullptr);
bool DeleteFolder(const std::wstring& path);
bool WriteTextFile(const std::wstring& path, const std::wstring& text, bool utf16);
// The program's log (Log\VelmLog.txt of its folder) as UTF-8; empty when none.
std::string ProgramLog(const std::wstring& folder);
// What a program shows (its windows' titles) and the end of its log, for a failure message.
std::string ProgramState(DWORD pid, const std::wstring& folder);

class Process {
public:
    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Start(const std::wstring& exePath, const std::wstring& args = L"");
    DWORD Id() const { return m_pi.dwProcessId; }
    HANDLE Handle() const { return m_pi.hProcess; }
    // Waits for the end; returns false when the limit passed first.
    bool WaitExit(DWORD timeoutMs, DWORD* exitCode = nullptr);
    bool IsRunning() const;
    void Kill();

private:
    PROCESS_INFORMATION m_pi = {};
};

// Polls (pumping this thread's messages) until pred() holds or the limit passes.
template <class Pred>
bool WaitFor(Pred pred, DWORD timeoutMs, DWORD stepMs = 20)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (pred())
            return true;
        if (GetTickCount() - start >= timeoutMs)
            return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, stepMs, QS_ALLINPUT);
    }
}

std::vector<HWND> TopLevelWindows(DWORD pid, bool visibleOnly = true);
// The first visible top-level window of the process with the class (empty: any), or NULL.
HWND FindTopLevel(DWORD pid, const std::wstring& className = L"");
HWND WaitTopLevel(DWORD pid, const std::wstring& className, DWORD timeoutMs);
std::wstring WindowText(HWND hWnd);
std::wstring ClassName(HWND hWnd);

// A message box of the process: a visible "#32770" window with a static text 0xFFFF.
HWND FindMessageBox(DWORD pid);
std::wstring MessageBoxText(HWND hBox);
// Presses a button of a dialog (IDOK, IDCANCEL, IDYES, ...) as a click would.
bool PressButton(HWND hDialog, int id);

// Writes the window's pixels as seen on the screen to a PNG file: the whole
// window, or the part of it given in window coordinates.
bool SaveScreenshot(HWND hWnd, const std::wstring& pngPath, const RECT* part = nullptr);
// The folder for screenshots: MOVALTO_SHOTS when set, else the working folder.
std::wstring ShotFolder();

// The main window's grid, read through its query message: the row count, and
// a cell's text.
int RowCount(HWND main);
// Drops files on a window of another process. The drop block must live in that
// process's memory, as the shell's does: it is written there and the window told.
void DropFiles(HWND target, const std::vector<std::wstring>& paths);
std::wstring CellText(HWND main, int col, int row);

}  // namespace e2e

namespace e2e {

// The processes that `parent` started whose executable file is `exeName`
// (compared without case), by process id.
std::vector<DWORD> ChildProcesses(DWORD parent, const std::wstring& exeName);
// Ends one process by its id; true when it has ended.
bool EndProcessById(DWORD pid);
// Whether the process has not ended yet (an ended one may still be listed).
bool IsProcessRunning(DWORD pid);
// How many of the processes `parent` started from `exeName` have not ended.
size_t RunningChildren(DWORD parent, const std::wstring& exeName);

// Real input, as the mouse and the keyboard give it: it goes to whatever
// window is under the cursor or has the focus.
POINT ScreenPoint(HWND hWnd, int clientX, int clientY);
POINT CentreOf(HWND hWnd);
void MouseMoveTo(POINT screen);
void MouseClickAt(POINT screen);
void KeyPress(WORD vk);
// Makes a top-level window of another process the active one; true when it is.
bool BringToFront(HWND top);

// A visible top-level dialog of the process with that title, or NULL.
HWND FindDialogTitled(DWORD pid, const std::wstring& title);

// A screen point on the window's close box, as the window itself answers
// WM_NCHITTEST; false when it has none.
bool FindCloseBox(HWND top, POINT* at);

}  // namespace e2e

namespace e2e {

// Limits every test shares: the program's start and end (a loaded machine starting
// Wine programs in parallel can take half a minute), and the probing of added files.
const DWORD kStartLimitMs = 60000;
const DWORD kAddLimitMs = 90000;

// How far a conversion run has come, as the user sees it: the status cell
// (percent and state) of every row of the main window's list, and the size
// of every file below the watched folders. A test waits on a run while these
// move and gives up only when nothing has moved for a while: a busy machine
// converts slowly, a stuck run not at all.
class RunProgress {
public:
    // `folders` (with trailing backslashes) are looked at with their
    // subfolders, but those in `skipped`.
    RunProgress(HWND main, std::vector<std::wstring> folders, std::vector<std::wstring> skipped = {});
    // Looks again; true when something moved since the last look (the first
    // look counts as a move).
    bool Look();
    // Milliseconds since something last moved.
    DWORD QuietMs() const { return GetTickCount() - m_movedAt; }
    // What the last look saw of the rows, for a failure message.
    std::string Rows() const;

private:
    void AddFiles(const std::wstring& folder, int depth, std::wstring& into) const;

    HWND m_main;
    std::vector<std::wstring> m_folders, m_skipped;
    std::wstring m_rows, m_files;
    DWORD m_movedAt;
    DWORD m_filesAt = 0;
    bool m_looked = false;
};

// A run that shows no progress for this long is stuck.
const DWORD kRunStallMs = 120000;
// However it progresses, no run is waited for longer than this.
const DWORD kRunCeilingMs = 3600000;

// Polls (pumping this thread's messages) until pred() holds, for as long as
// the run progresses: false once nothing has moved for `stallMs`, or past
// kRunCeilingMs.
template <class Pred>
bool WaitWhileRunProgresses(RunProgress& progress, Pred pred, DWORD stallMs = kRunStallMs, DWORD stepMs = 100)
{
    const DWORD start = GetTickCount();
    progress.Look();
    for (;;) {
        if (pred())
            return true;
        progress.Look();
        if (progress.QuietMs() >= stallMs || GetTickCount() - start >= kRunCeilingMs)
            return pred();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, stepMs, QS_ALLINPUT);
    }
}

// The folder of the clips make_e2e_clips.py made, with a trailing backslash.
std::wstring ClipsFolder();
// The names of the files (not folders) in a folder (with a trailing
// backslash), sorted; none when it cannot be read.
std::vector<std::wstring> FilesIn(const std::wstring& folder);
// For messages: the text's ASCII letters.
std::string Narrow(const std::wstring& text);

// A row's status cell is "<percent>|<status>".
int PercentOf(HWND main, int row);
std::wstring StatusOf(HWND main, int row);

// A button's click as the dialog receives it: SendCommand returns once it is
// handled, PostCommand at once (for a command that opens a modal window).
void SendCommand(HWND dialog, int id);
void PostCommand(HWND dialog, int id);
// A click on a row of the main window's file list, in its input-file column,
// as the mouse gives it.
void ClickRow(HWND main, int row);
// A right click there, posted: the grid answers it with its menu, whose
// loop runs until the menu is closed.
void RightClickRow(HWND main, int row);
// A double click there, as the mouse gives it; the grid answers it with a
// posted message, so this returns before a window it opens has ended.
void DoubleClickRow(HWND main, int row);
// The same at a point of a window's client area.
void DoubleClickAt(HWND window, int x, int y);
// The main window's list cells, the window that takes the clicks (rows of
// 30 pixels from its top, the check boxes' column 35 pixels wide); NULL when none.
HWND GridCells(HWND main);
// The texts of a report list view of another process, row by row, columns
// 0 to columns - 1 (asked with a record written into that process's memory).
std::vector<std::vector<std::wstring>> ListViewRows(HWND list, int columns);

// The captions of a list view's columns (of another process), in their order.
std::vector<std::wstring> ListViewHeadings(HWND list);
// The first descendant window of the class, or NULL.
HWND FindDescendant(HWND parent, const std::wstring& className);
// A visible dialog of the process, other than the main window, that holds the control.
HWND FindDialogWith(DWORD pid, HWND main, int controlId);

// The window find() gives within the limit, calling whileWaiting on every
// poll; NULL when none came.
HWND WaitWindow(const std::function<HWND()>& find, DWORD limitMs, const std::function<void()>& whileWaiting = nullptr);
// The unsupported-file notice that tells the refused files of an adding (the
// dialog with the label 1231), waited for; and its heading and lines, "\n"
// between them.
HWND WaitUnsupportNotice(DWORD pid, HWND main, DWORD limitMs);
std::wstring UnsupportNoticeText(HWND notice);
// The process's first message box within the limit, left open.
HWND WaitMessageBox(DWORD pid, DWORD limitMs, const std::function<void()>& whileWaiting = nullptr);
// Presses the box's button; true when the box went away within a limit.
bool CloseBox(HWND box, int button);
// Answers the box with the button and returns the text it showed.
std::wstring AnswerBox(HWND box, int button);
// Waits for the process's next message box and answers it with OK: its
// text, empty when none came.
std::wstring AnswerMessageBox(DWORD pid, DWORD limitMs, const std::function<void()>& whileWaiting = nullptr);
// A run that ends with completed items opens its output folder: that window's
// process is the program's child. Waits for it within the limit and ends it,
// so that no window outlives the test.
void EndFolderWindows(DWORD parent, DWORD limitMs = 10000);

// What the screen shows of the rectangle, top-down 32-bit rows (empty for an empty one).
std::vector<DWORD> CaptureScreenPixels(const RECT& rc);

// The tooltip text that the process shows for the button (a tool with id 1
// of any of its tooltip windows; the mouse is brought over the button first
// when none has one yet); "(no tooltip)" when none has one.
std::wstring TooltipText(DWORD pid, HWND button);
// An entry of a combo box of another process; empty when it is too long.
std::wstring ComboEntry(HWND combo, int index);

}  // namespace e2e

namespace e2e {

// The page (a child dialog) of the window that holds the control, or NULL.
HWND PageWith(HWND window, int controlId);
// Clicks tab n of a strip of `count` tabs of equal width with the mouse (the
// strip reads the pointer), again until shown() holds: tabs that wait for
// their window's work take no click meanwhile. False once the limit passed.
bool ClickTabUntil(HWND window, HWND tabs, int n, int count, const std::function<bool()>& shown, DWORD limitMs);

// The first column's texts of a list view of another process, row by row.
std::vector<std::wstring> ListTexts(HWND list);
// A row of a list view of another process clicked as the mouse gives it.
bool ClickListRow(HWND list, int row);
// A key pressed while a modifier (VK_SHIFT, VK_CONTROL) is held.
void KeyPressWith(WORD modifier, WORD vk);

}  // namespace e2e
