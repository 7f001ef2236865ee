#include "core/AutoUpdater.h"

#include <stdlib.h>
#include <wchar.h>
#include <time.h>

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
// Reload from the server, resynchronise, hyperlink, need a file.
const DWORD kOpenFlags = 0x80000C10;

CString g_baseOverride;
ConnectedStateQuery g_connectedQuery = nullptr;

bool SystemReportsConnection()
{
    DWORD flags = 0;
    return InternetGetConnectedState(&flags, 0) != FALSE;
}

// Splits at "." as a tokenizer does (empty pieces are skipped). False when the
// text has no part, a part that is not a number, or more than four parts.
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
            const CString part = text.Mid(start, end - start);
            if (!CAutoUpdater::IsNumber(part) || count == kMaxVersionParts)
                return false;
            parts[count++] = _wcstoui64(part, nullptr, 10);
        }
        start = end + 1;
    }
    return count > 0;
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

CAutoUpdater::CAutoUpdater()
    : m_hSession(InternetOpenW(L"AutoUpdateAgent", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)),
      m_hConnection(nullptr)
{
    // A server that accepts and then says nothing must not hold the check
    // (and the program's end, which waits for it) for good.
    if (m_hSession != nullptr)
        SetTimeouts(m_hSession);
}

CAutoUpdater::~CAutoUpdater()
{
    CloseConnection();
    if (m_hSession != nullptr)
        InternetCloseHandle(m_hSession);
}

int CAutoUpdater::CheckForUpdate(const CString& baseAddress)
{
    const bool connected = g_connectedQuery != nullptr ? g_connectedQuery() : SystemReportsConnection();
    if (m_hSession == nullptr || !connected)
        return kNoConnection;

    wchar_t folder[MAX_PATH];
    GetExeFolder(folder);
    CString localPath;
    localPath.Format(L"%s%s", folder, L"configure.ini");
    CString address = baseAddress + L"movalto_configure.ini";

    HINTERNET file = OpenUrl(address);
    if (file == nullptr)
        return kOpenFailed;
    const bool downloaded = DownloadToFile(file, localPath);
    InternetCloseHandle(file);
    CloseConnection();
    if (!downloaded)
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
                                           L"The latest copy version %s is now available.\nThe update is free for "
                                           L"you.\nDownload from official hosting now?");
    g_strUpdateMessage.Replace(L"%s", remote);
    return kNewerVersion;
}

HINTERNET CAutoUpdater::OpenUrl(CString& address)
{
    wchar_t canonical[1024] = L"";
    DWORD length = 1024;
    if (InternetCanonicalizeUrlW(address, canonical, &length, ICU_BROWSER_MODE))
        address = canonical;
    CloseConnection();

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
    HINTERNET file = nullptr;
    if (InternetCrackUrlW(address, 0, 0, &parts) &&
        (parts.nScheme == INTERNET_SCHEME_HTTP || parts.nScheme == INTERNET_SCHEME_HTTPS)) {
        m_hConnection = InternetConnectW(m_hSession, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
        if (m_hConnection == nullptr)
            return nullptr;
        SetTimeouts(m_hConnection);
        const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? INTERNET_FLAG_SECURE : 0;
        file = HttpOpenRequestW(m_hConnection, L"GET", path, nullptr, nullptr, nullptr, kOpenFlags | secure, 0);
        if (file != nullptr) {
            SetTimeouts(file);
            if (!HttpSendRequestW(file, nullptr, 0, nullptr, 0)) {
                InternetCloseHandle(file);
                file = nullptr;
            }
        }
    } else {
        file = InternetOpenUrlW(m_hSession, address, nullptr, 0, kOpenFlags, 0);
    }
    if (file == nullptr) {
        CloseConnection();
        return nullptr;
    }
    // An HTTP server answers a missing file with a page of its own: that page
    // is not the update file and must not replace the saved copy.
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (HttpQueryInfoW(file, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) &&
        status != HTTP_STATUS_OK) {
        InternetCloseHandle(file);
        CloseConnection();
        return nullptr;
    }
    return file;
}

void CAutoUpdater::SetTimeouts(HINTERNET handle)
{
    DWORD timeout = kHttpTimeoutMs;
    InternetSetOptionW(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof(timeout));
    InternetSetOptionW(handle, INTERNET_OPTION_SEND_TIMEOUT, &timeout, sizeof(timeout));
    InternetSetOptionW(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof(timeout));
}

void CAutoUpdater::CloseConnection()
{
    if (m_hConnection != nullptr) {
        InternetCloseHandle(m_hConnection);
        m_hConnection = nullptr;
    }
}

bool CAutoUpdater::DownloadToFile(HINTERNET handle, const CString& path)
{
    FwHandle file(CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    char buffer[4096];
    for (;;) {
        DWORD read = 0;
        if (!InternetReadFile(handle, buffer, sizeof(buffer), &read))
            return false;
        if (read == 0)
            return true;
        DWORD written = 0;
        if (!WriteFile(file.Get(), buffer, read, &written, nullptr) || written < read)
            return false;
    }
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
    // The window is read once: the main window waits for this thread before
    // it goes, and a post to a window already gone simply fails.
    const HWND target = window->GetSafeHwnd();
    {
        CAutoUpdater updater;
        Sleep(kPauseBeforeCheckMs);
        if (updater.CheckForUpdate(GetUpdateServerBase()) == CAutoUpdater::kNewerVersion) {
            CString* notice = new CString(g_strUpdateMessage);
            if (target == nullptr || !PostMessageW(target, WM_SHOW_UPDATE_NOTICE, 0, reinterpret_cast<LPARAM>(notice)))
                delete notice;
        }
        g_AppSettings.tLastUpdateCheck = _time64(nullptr);
    }
}
