#include "core/AutoUpdater.h"

#include "core/OwnMessages.h"

#include <stdlib.h>
#include <wchar.h>
#include <time.h>

#include <process.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include "core/AppSettings.h"
#include "core/LanguageFile.h"
#include "core/LanguageIds.h"
#include "core/Log.h"
#include "core/Utility.h"
#include "framework/handle.h"
#include "framework/wnd.h"

CString g_strUpdateMessage;

const wchar_t* const kUpdateServerBase = L"http://www.velm.example/movalto/configure/";

namespace {

const DWORD kPauseBeforeCheckMs = 2500;
const int kMaxVersionParts = 4;
// A version part is read as an int: a longer one is malformed, not newer.
const unsigned __int64 kMaxVersionPart = 0x7FFFFFFF;
// Reload from the server, resynchronise, hyperlink, need a file.
const DWORD kOpenFlags = 0x80000C10;

CString g_baseOverride;
ConnectedStateQuery g_connectedQuery = nullptr;
DWORD g_deadlineMs = 0;

// Set for good once the program ends (manual reset, so every later wait sees
// it); made at the first use, from whichever thread.
HANDLE CancelEvent()
{
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

bool SystemReportsConnection()
{
    DWORD flags = 0;
    return InternetGetConnectedState(&flags, 0) != FALSE;
}

// Splits at "." as a tokenizer does (empty pieces are skipped). False when the
// text has no part, a part that is not a number or does not fit an int, or
// more than four parts.
bool ParseVersion(const CString& text, unsigned __int64 parts[kMaxVersionParts])
{
    for (int i = 0; i < kMaxVersionParts; ++i)
        parts[i] = 0;
    int count = 0;
    int start = 0;
    const int length = text.GetLength();
    while (start <= length) {
        int end = text.Find(L'.', start);
        if (end < 0)
            end = length;
        if (end > start) {
            if (count == kMaxVersionParts)
                return false;
            unsigned __int64 value = 0;
            for (int i = start; i < end; ++i) {
                if (text[i] < L'0' || text[i] > L'9')
                    return false;
                value = value * 10 + static_cast<unsigned>(text[i] - L'0');
                if (value > kMaxVersionPart)
                    return false;
            }
            parts[count++] = value;
        }
        start = end + 1;
    }
    return count > 0;
}

// The length the server promised, when it named one it can keep.
bool PromisedLength(HINTERNET handle, unsigned __int64* length)
{
    wchar_t text[32] = L"";
    DWORD size = sizeof(text);
    if (!HttpQueryInfoW(handle, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr))
        return false;
    *length = 0;
    for (const wchar_t* c = text; *c != L'\0'; ++c) {
        if (*c < L'0' || *c > L'9' || *length > CAutoUpdater::kMaxFileBytes)
            return true;  // taken as too long: refused below
        *length = *length * 10 + static_cast<unsigned>(*c - L'0');
    }
    return true;
}

// Whether the address is an http or https one.
bool IsWebAddress(const wchar_t* address)
{
    URL_COMPONENTSW parts = {};
    parts.dwStructSize = sizeof(parts);
    return InternetCrackUrlW(address, 0, 0, &parts) &&
           (parts.nScheme == INTERNET_SCHEME_HTTP || parts.nScheme == INTERNET_SCHEME_HTTPS);
}

// The update file as the profile functions read it on every system: 8-bit
// text and UTF-16 with its mark stay as they came; UTF-8 with its mark is
// turned into UTF-16 with its mark, since the profile functions of some
// systems would read that mark as part of the first section's name. False
// for a file marked UTF-8 that is not.
bool ProfileBytes(const std::string& body, std::string* bytes)
{
    static const char kUtf8Mark[] = "\xEF\xBB\xBF";
    if (body.compare(0, 3, kUtf8Mark) != 0) {
        *bytes = body;
        return true;
    }
    const std::string text = body.substr(3);
    bytes->assign("\xFF\xFE", 2);
    if (text.empty())
        return true;
    const int chars =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (chars <= 0)
        return false;
    std::wstring wide(static_cast<size_t>(chars), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), &wide[0], chars);
    for (wchar_t c : wide) {
        bytes->push_back(static_cast<char>(c & 0xFF));
        bytes->push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    return true;
}

// An ini file as the update server writes one: text (UTF-16 with its mark,
// or 8-bit without NULs), no control characters, and every line a comment, a
// section header or a key with "=", with at least one section. Anything else
// (an error page, a cut binary, noise) must not take the saved file's place.
bool LooksLikeIni(const std::string& bytes)
{
    std::wstring text;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        if (bytes.size() % 2 != 0)
            return false;
        for (size_t i = 2; i < bytes.size(); i += 2)
            text += static_cast<wchar_t>(b[i] | b[i + 1] << 8);
    } else {
        for (unsigned char c : bytes)
            text += static_cast<wchar_t>(c);
    }
    bool section = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(L'\n', at);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(at, end - at);
        at = end + 1;
        for (wchar_t c : line)
            if (c < 0x20 && c != L'\t' && c != L'\r')
                return false;
        const size_t first = line.find_first_not_of(L" \t\r");
        if (first == std::wstring::npos || line[first] == L';' || line[first] == L'#')
            continue;
        if (line[first] == L'[' && line.find(L']', first) != std::wstring::npos)
            section = true;
        else if (line.find(L'=') == std::wstring::npos)
            return false;
    }
    return section;
}

}  // namespace

CString GetUpdateServerBase()
{
    if (!g_baseOverride.IsEmpty())
        return g_baseOverride;
    wchar_t fromEnvironment[1024] = L"";
    const DWORD length = GetEnvironmentVariableW(L"MOVALTO_UPDATE_BASE", fromEnvironment, 1024);
    if (length > 0 && length < 1024)
        return CString(fromEnvironment);
    return CString(kUpdateServerBase);
}

void SetUpdateServerBase(const wchar_t* base)
{
    g_baseOverride = base != nullptr ? base : L"";
}

void SetConnectedStateQuery(ConnectedStateQuery query)
{
    g_connectedQuery = query;
}

void SetUpdateCheckDeadline(DWORD milliseconds)
{
    g_deadlineMs = milliseconds;
}

void CancelUpdateCheck()
{
    SetEvent(CancelEvent());
}

void AllowUpdateCheck()
{
    ResetEvent(CancelEvent());
}

// The handles of one updater. The thread that does the network work holds
// it too: a call blocked on a stalled server does not end when its handle is
// closed, so the check may have to leave that thread behind.
struct CAutoUpdater::Connection {
    CRITICAL_SECTION lock;  // handles are made and closed under it
    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;  // the server connection of the open request
    HINTERNET request = nullptr;     // the open request
    std::atomic<bool> aborted{false};
    std::atomic<ULONGLONG> deadline{0};  // GetTickCount64 at which the check ends

    Connection() { InitializeCriticalSection(&lock); }
    ~Connection()
    {
        CloseRequest();
        if (session != nullptr)
            InternetCloseHandle(session);
        DeleteCriticalSection(&lock);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    HINTERNET OpenFollowing(const CString& address);
    HINTERNET OpenOnce(const CString& address, bool* redirected, CString* location);
    bool ReadBody(HINTERNET file, std::string& body);
    void SetTimeouts(HINTERNET handle) const;
    // Closes the request and its connection.
    void CloseRequest();
};

HINTERNET CAutoUpdater::Connection::OpenFollowing(const CString& address)
{
    // Redirects are followed here, a few at most: the system would follow a
    // loop of them for as long as the server likes.
    CString target = address;
    for (int redirects = 0; redirects <= kMaxRedirects; ++redirects) {
        bool redirected = false;
        CString location;
        HINTERNET file = OpenOnce(target, &redirected, &location);
        if (file != nullptr || !redirected)
            return file;
        wchar_t combined[1024] = L"";
        DWORD size = 1024;
        if (!InternetCombineUrlW(target, location, combined, &size, ICU_BROWSER_MODE))
            return nullptr;
        // A server may send us only to another web address: a redirect to
        // a local file, a share or an FTP site would have the check read
        // whatever the server names.
        if (!IsWebAddress(combined))
            return nullptr;
        target = combined;
    }
    return nullptr;
}

// Opens one address; a redirect gives NULL with its location.
HINTERNET CAutoUpdater::Connection::OpenOnce(const CString& address, bool* redirected, CString* location)
{
    CloseRequest();

    // An HTTP address is opened step by step, so that the time limits sit on
    // the connection and the request themselves: a limit given only to the
    // session does not reach the request the system makes for a whole URL.
    URL_COMPONENTSW parts = {};
    wchar_t host[256] = L"";
    wchar_t path[1024] = L"";
    parts.dwStructSize = sizeof(parts);
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 1024;
    const bool http = InternetCrackUrlW(address, 0, 0, &parts) &&
                      (parts.nScheme == INTERNET_SCHEME_HTTP || parts.nScheme == INTERNET_SCHEME_HTTPS);
    HINTERNET file = nullptr;
    if (http) {
        EnterCriticalSection(&lock);
        if (!aborted && session != nullptr) {
            connection = InternetConnectW(session, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
            if (connection != nullptr) {
                SetTimeouts(connection);
                const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? INTERNET_FLAG_SECURE : 0;
                request = HttpOpenRequestW(connection, L"GET", path, nullptr, nullptr, nullptr,
                                           kOpenFlags | secure | INTERNET_FLAG_NO_AUTO_REDIRECT, 0);
                if (request != nullptr)
                    SetTimeouts(request);
            }
            file = request;
        }
        LeaveCriticalSection(&lock);
        if (file != nullptr && !HttpSendRequestW(file, nullptr, 0, nullptr, 0))
            file = nullptr;
    } else {
        EnterCriticalSection(&lock);
        const HINTERNET from = aborted ? nullptr : session;
        LeaveCriticalSection(&lock);
        HINTERNET opened = from != nullptr ? InternetOpenUrlW(from, address, nullptr, 0, kOpenFlags, 0) : nullptr;
        EnterCriticalSection(&lock);
        if (opened != nullptr && aborted)
            InternetCloseHandle(opened);
        else
            file = request = opened;
        LeaveCriticalSection(&lock);
    }
    if (file == nullptr) {
        CloseRequest();
        return nullptr;
    }
    // An HTTP server answers a missing file with a page of its own: that page
    // is not the update file and must not replace the saved copy.
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (HttpQueryInfoW(file, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) &&
        status != HTTP_STATUS_OK) {
        if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
            wchar_t to[1024] = L"";
            DWORD toSize = sizeof(to);
            if (HttpQueryInfoW(file, HTTP_QUERY_LOCATION, to, &toSize, nullptr)) {
                *redirected = true;
                *location = to;
            }
        }
        CloseRequest();
        return nullptr;
    }
    return file;
}

bool CAutoUpdater::Connection::ReadBody(HINTERNET file, std::string& body)
{
    unsigned __int64 promised = 0;
    const bool hasLength = PromisedLength(file, &promised);
    if (hasLength && promised > kMaxFileBytes)
        return false;
    body.clear();
    char buffer[4096];
    for (;;) {
        DWORD read = 0;
        if (aborted || !InternetReadFile(file, buffer, sizeof(buffer), &read))
            return false;
        if (read == 0)
            break;
        if (body.size() + read > kMaxFileBytes)
            return false;
        body.append(buffer, read);
    }
    // A cut connection ends the read as the end of the file does.
    return !hasLength || body.size() == promised;
}

void CAutoUpdater::Connection::SetTimeouts(HINTERNET handle) const
{
    // A server that takes the connection and then says nothing fails a step
    // before the whole check runs out of time.
    const ULONGLONG now = GetTickCount64();
    const ULONGLONG end = deadline;
    DWORD timeout = kHttpTimeoutMs;
    if (end != 0)
        timeout = now >= end ? 1 : static_cast<DWORD>(std::min<ULONGLONG>(kHttpTimeoutMs, end - now));
    InternetSetOptionW(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof(timeout));
    InternetSetOptionW(handle, INTERNET_OPTION_SEND_TIMEOUT, &timeout, sizeof(timeout));
    InternetSetOptionW(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof(timeout));
}

void CAutoUpdater::Connection::CloseRequest()
{
    EnterCriticalSection(&lock);
    for (HINTERNET* handle : {&request, &connection}) {
        if (*handle != nullptr) {
            InternetCloseHandle(*handle);
            *handle = nullptr;
        }
    }
    LeaveCriticalSection(&lock);
}

namespace {

// One fetch of the update file, shared by the check and the thread that does
// it; whichever lets go last frees it.
struct Fetch {
    enum State { kOpening, kReading, kOpenFailed, kReadFailed, kFetched };
    std::shared_ptr<CAutoUpdater::Connection> net;
    CString address;
    std::string body;
    std::atomic<int> state{kOpening};
    FwHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

unsigned __stdcall FetchThread(void* context)
{
    std::unique_ptr<std::shared_ptr<Fetch>> own(static_cast<std::shared_ptr<Fetch>*>(context));
    Fetch& fetch = **own;
    // The framework's rule: no exception leaves a thread's entry point.
    try {
        HINTERNET file = fetch.net->OpenFollowing(fetch.address);
        if (file == nullptr) {
            fetch.state = Fetch::kOpenFailed;
        } else {
            fetch.state = Fetch::kReading;
            fetch.state = fetch.net->ReadBody(file, fetch.body) ? Fetch::kFetched : Fetch::kReadFailed;
        }
    } catch (...) {
        fetch.state = fetch.state == Fetch::kOpening ? Fetch::kOpenFailed : Fetch::kReadFailed;
    }
    // The check goes on before the request is closed: closing one whose
    // answer has not been read to its end can take a while.
    SetEvent(fetch.done.Get());
    fetch.net->CloseRequest();
    return 0;
}

// Writes the update file beside the saved one and then puts it in its place:
// the saved copy stays whole until a whole new one exists.
bool SaveIni(const std::string& answer, const CString& path)
{
    std::string body;
    if (!ProfileBytes(answer, &body) || !LooksLikeIni(body))
        return false;
    const CString temporary = path + L".download";
    {
        FwHandle file(CreateFileW(temporary, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            return false;
        DWORD written = 0;
        if (!body.empty() && (!WriteFile(file.Get(), body.data(), static_cast<DWORD>(body.size()), &written, nullptr) ||
                              written != body.size())) {
            file.Reset();
            DeleteFileW(temporary);
            return false;
        }
    }
    if (!MoveFileExW(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temporary);
        return false;
    }
    return true;
}

void Canonicalize(CString& address)
{
    wchar_t canonical[1024] = L"";
    DWORD length = 1024;
    if (InternetCanonicalizeUrlW(address, canonical, &length, ICU_BROWSER_MODE))
        address = canonical;
}

}  // namespace

CAutoUpdater::CAutoUpdater() : m_net(std::make_shared<Connection>())
{
    m_net->session = InternetOpenW(L"AutoUpdateAgent", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (m_net->session != nullptr)
        m_net->SetTimeouts(m_net->session);
}

CAutoUpdater::~CAutoUpdater()
{
    // The handles go with the last holder, which may be a fetch thread still
    // waiting on a stalled server: closing them here could wait with it.
    m_net->aborted = true;
}

int CAutoUpdater::CheckForUpdate(const CString& baseAddress)
{
    const bool connected = g_connectedQuery != nullptr ? g_connectedQuery() : SystemReportsConnection();
    if (m_net->session == nullptr || !connected || WaitForSingleObject(CancelEvent(), 0) == WAIT_OBJECT_0)
        return kNoConnection;

    wchar_t folder[MAX_PATH];
    GetExeFolder(folder);
    CString localPath;
    localPath.Format(L"%s%s", folder, L"configure.ini");
    CString address = baseAddress + L"movalto_configure.ini";
    Canonicalize(address);

    // One limit for the whole check: a server that answers a byte at a time,
    // redirects for ever or never ends its answer is left behind when it
    // passes, and at once when the program ends.
    const DWORD limit = g_deadlineMs != 0 ? g_deadlineMs : kCheckDeadlineMs;
    m_net->deadline = GetTickCount64() + limit;
    auto fetch = std::make_shared<Fetch>();
    fetch->net = m_net;
    fetch->address = address;
    if (!fetch->done)
        return kOpenFailed;
    auto* context = new std::shared_ptr<Fetch>(fetch);
    const uintptr_t thread = _beginthreadex(nullptr, 0, &FetchThread, context, 0, nullptr);
    if (thread == 0) {
        delete context;
        return kOpenFailed;
    }
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    const HANDLE waits[2] = {fetch->done.Get(), CancelEvent()};
    if (WaitForMultipleObjects(2, waits, FALSE, limit) != WAIT_OBJECT_0) {
        m_net->aborted = true;
        return fetch->state == Fetch::kOpening ? kOpenFailed : kDownloadFailed;
    }
    if (fetch->state == Fetch::kOpenFailed)
        return kOpenFailed;
    if (fetch->state != Fetch::kFetched || !SaveIni(fetch->body, localPath))
        return kDownloadFailed;

    wchar_t current[MAX_PATH] = L"";
    wchar_t version[MAX_PATH] = L"";
    if (ReadLinkIni(L"Version", version) == 0)
        wcscpy_s(current, version);

    wchar_t remote[MAX_PATH] = L"";
    CString iniPath;
    iniPath.Format(L"%s%s", folder, L"configure.ini");
    if (GetPrivateProfileStringW(L"UpdateInfo", L"Version", L"", remote, MAX_PATH, iniPath) == 0)
        wcscpy_s(remote, current);

    if (CompareVersions(remote, current) != 1)
        return kNotNewer;
    // The version goes in where the text has %s; the text is the language
    // file's, so it is never used as a format.
    g_strUpdateMessage = GetLanguageString(kStrUpdateNotice,
                                           L"Version %s is now available.\nThe update is free for you.\nDownload "
                                           L"it from the official site now?");
    g_strUpdateMessage.Replace(L"%s", remote);
    return kNewerVersion;
}

HINTERNET CAutoUpdater::OpenUrl(CString& address)
{
    Canonicalize(address);
    return m_net->OpenFollowing(address);
}

void CAutoUpdater::CloseUrl(HINTERNET handle)
{
    if (handle != nullptr)
        m_net->CloseRequest();
}

bool CAutoUpdater::DownloadToFile(HINTERNET handle, const CString& path)
{
    std::string body;
    return m_net->ReadBody(handle, body) && SaveIni(body, path);
}

int CAutoUpdater::CompareVersions(const CString& a, const CString& b)
{
    unsigned __int64 left[kMaxVersionParts];
    unsigned __int64 right[kMaxVersionParts];
    if (!ParseVersion(a, left))
        return -21;
    if (!ParseVersion(b, right))
        return -22;
    for (int i = 0; i < kMaxVersionParts; ++i) {
        if (left[i] > right[i])
            return 1;
        if (left[i] < right[i])
            return -1;
    }
    return 0;
}

bool CAutoUpdater::IsNumber(const CString& text)
{
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] < L'0' || text[i] > L'9')
            return false;
    return true;
}

void AutoUpdateThread(void* dialog)
{
    CWnd* window = static_cast<CWnd*>(dialog);
    if (window == nullptr || g_AppSettings.bUpdateDue == 0)
        return;
    // The window is read once: a post to a window already gone simply fails.
    const HWND target = window->GetSafeHwnd();
    {
        CAutoUpdater updater;
        // The pause ends early when the program ends; the check then asks
        // nothing.
        WaitForSingleObject(CancelEvent(), kPauseBeforeCheckMs);
        if (updater.CheckForUpdate(GetUpdateServerBase()) == CAutoUpdater::kNewerVersion) {
            CString* notice = new CString(g_strUpdateMessage);
            if (target == nullptr ||
                !OwnMessages::Post(target, WM_SHOW_UPDATE_NOTICE, notice, 0, reinterpret_cast<LPARAM>(notice)))
                delete notice;
        }
        g_AppSettings.tLastUpdateCheck = _time64(nullptr);
    }
}
