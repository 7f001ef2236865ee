// The daily update check: an ini file fetched over HTTP from the update
// server, its version compared with the program's own (link.ini), and a
// notice for the main window when the remote one is newer. CAutoUpdater does
// the network and file work; AutoUpdateThread runs it off the UI thread.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <memory>

#include "framework/str.h"

// Posted by the update thread to the main window: lParam is a CString* with
// the notice, held in OwnMessages; the receiver takes it from there and
// deletes it (wParam 0). The notifier's window and
// timers belong to the UI thread, so the thread only asks.
const UINT WM_SHOW_UPDATE_NOTICE = WM_APP + 0xA0;

// The notice of the last check that found a newer version.
extern CString g_strUpdateMessage;

// The update server's "configure/" folder (with its trailing slash).
extern const wchar_t* const kUpdateServerBase;
// The base address the check uses: kUpdateServerBase, unless the environment
// variable MOVALTO_UPDATE_BASE or the test seam below names another one.
CString GetUpdateServerBase();
// Test seam: NULL or "" restores the default.
void SetUpdateServerBase(const wchar_t* base);
// Test seam: replaces the system's answer to "is there a connection"; NULL
// restores it.
typedef bool (*ConnectedStateQuery)();
void SetConnectedStateQuery(ConnectedStateQuery query);
// Test seam: the limit of one whole check (0 restores kCheckDeadlineMs).
void SetUpdateCheckDeadline(DWORD milliseconds);

// Ends a check under way at once and any later one before it asks the
// server: for the program's end, which must not wait for the network.
void CancelUpdateCheck();
// Test seam: checks may run again after CancelUpdateCheck.
void AllowUpdateCheck();

class CAutoUpdater {
public:
    enum {
        kNewerVersion = 0,
        kNoConnection = 1,
        kOpenFailed = 2,
        kDownloadFailed = 4,
        kNotNewer = 6,
    };
    // Limits of every connection, send and receive of the check.
    static const DWORD kHttpTimeoutMs = 10000;
    // The limit of one whole check, redirects and download included.
    static const DWORD kCheckDeadlineMs = 30000;
    // The update file is a few lines; a larger answer is not one.
    static const DWORD kMaxFileBytes = 64 * 1024;
    // Redirects followed before the server counts as unreachable.
    static const int kMaxRedirects = 5;

    CAutoUpdater();
    virtual ~CAutoUpdater();
    CAutoUpdater(const CAutoUpdater&) = delete;
    CAutoUpdater& operator=(const CAutoUpdater&) = delete;

    // Fetches "movalto_configure.ini" of the base address into configure.ini
    // beside the executable and compares versions; one of the codes above.
    // Ends by the deadline, or at once after CancelUpdateCheck.
    int CheckForUpdate(const CString& baseAddress);
    // Canonicalises the address in place and opens it, following at most
    // kMaxRedirects redirects, to http and https addresses only; NULL on
    // failure or when the server answers anything but 200 OK. The handle is the updater's: release it with
    // CloseUrl (or the next OpenUrl, or the destructor).
    HINTERNET OpenUrl(CString& address);
    void CloseUrl(HINTERNET handle);
    // Reads the whole answer (at most kMaxFileBytes, and all the length the
    // server promised) and, when it is an ini file, puts it in place of the
    // file at path (one marked UTF-8 is saved as UTF-16 with its mark);
    // false leaves that file as it was.
    bool DownloadToFile(HINTERNET handle, const CString& path);

    // 1 a is greater, -1 b is greater, 0 equal; -21 a is malformed, -22 b is.
    // A version has one to four dot-separated parts of digits.
    static int CompareVersions(const CString& a, const CString& b);
    // Every character is a digit 0 to 9 (an empty text counts).
    static bool IsNumber(const CString& text);

    // The Internet handles, shared with the thread that does the fetching.
    struct Connection;

private:
    std::shared_ptr<Connection> m_net;
};

// The thread procedure (argument: the main window, a CWnd*, read once at the
// start). Ends at once unless a check is due; otherwise waits 2.5 s, checks,
// posts the notice when there is one and records the check time, whatever
// the result.
void AutoUpdateThread(void* dialog);
