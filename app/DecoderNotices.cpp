#include "app/DecoderNotices.h"

#include "app/FailureReasons.h"
#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "core/LanguageFile.h"
#include "core/SkinBox.h"
#include "external/skinlib/SkinMagicApi.h"

#include <algorithm>
#include <vector>

// ---------------------------------------------------------------------------
// Download notices

BEGIN_MESSAGE_MAP(CDownloadNoticeDlg, CDialog)
    ON_BN_CLICKED(IDC_CONFIRM, &CDownloadNoticeDlg::OnConfirm)
END_MESSAGE_MAP()

CDownloadNoticeDlg::CDownloadNoticeDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

void CDownloadNoticeDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LINK, m_link);
}

void CDownloadNoticeDlg::SetupLink(const wchar_t* key)
{
    wchar_t address[256] = {};
    // A missing file or key has been reported by the reader; the link then
    // opens nothing.
    if (ReadLinkIni(key, address) != 0)
        address[0] = L'\0';
    m_link.SetURL(address);
    m_link.SetUnderline(1);
    SkinWindow(m_link.GetSafeHwnd());
}

void CDownloadNoticeDlg::OnConfirm()
{
    EndDialog(IDOK);
}

CDownloadDecoderDlg::CDownloadDecoderDlg(const CString& text, CWnd* parent)
    : CDownloadNoticeDlg(IDD, parent), m_strText(text)
{}

BOOL CDownloadDecoderDlg::OnInitDialog()
{
    CDownloadNoticeDlg::OnInitDialog();
    SetupLink(L"Download decoder");
    SetWindowText(GetLanguageString(kStrNoticeCaption, L"Information"));
    SetDlgItemText(IDC_FILE, m_strText);
    SetDlgItemText(IDC_CONFIRM, GetLanguageString(kStrOk, L"OK"));
    SetDlgItemText(IDC_NO_DECODER, GetLanguageString(kStrNoDecoder, L"No decoder can read this file:"));
    SetDlgItemText(IDC_SOLVE,
                   GetLanguageString(kStrDownloadDecoder, L"To solve this problem, please download Kodarix"));
    SetDlgItemText(IDC_INSTALL, GetLanguageString(kStrInstallDecoder, L"Then install it. "));
    SetDlgItemText(IDC_FROM, GetLanguageString(kStrFrom, L"from:"));
    return TRUE;
}

CDownloadWMFSDKDlg::CDownloadWMFSDKDlg(CWnd* parent) : CDownloadNoticeDlg(IDD, parent) {}

BOOL CDownloadWMFSDKDlg::OnInitDialog()
{
    CDownloadNoticeDlg::OnInitDialog();
    SetupLink(L"wmfsdk");
    SetWindowText(GetLanguageString(kStrNoticeCaption, L"Information"));
    SetDlgItemText(IDC_NEEDED, GetLanguageString(kStrRuntimeNeeded,
                                                 L"To encode WMV and Zune files, the Windows Media "
                                                 L"Format SDK must be installed."));
    SetDlgItemText(IDC_DOWNLOAD,
                   GetLanguageString(kStrDownloadRuntime, L"Please download the Windows Media Format SDK"));
    SetDlgItemText(IDC_FROM, GetLanguageString(kStrFrom, L"from:"));
    SetDlgItemText(IDC_INSTALL, GetLanguageString(kStrInstallDecoder, L"Then install it. "));
    SetDlgItemText(IDC_CONFIRM, GetLanguageString(kStrOk, L"OK"));
    return TRUE;
}

// ---------------------------------------------------------------------------
// Which notice

bool IsDecoderAddOnInstalled()
{
    bool installed = false;
    HKEY key = NULL;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Movalto\\codec\\path", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        wchar_t value[513] = {};
        DWORD size = 1024;
        DWORD type = 0;
        if (RegQueryValueExW(key, L"path", NULL, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
            type == REG_SZ) {
            value[512] = 0;
            const DWORD attributes = value[0] != 0 ? GetFileAttributesW(value) : INVALID_FILE_ATTRIBUTES;
            installed = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        }
        RegCloseKey(key);
    }
    return installed;
}

CString RefusedFilesText(const std::vector<RefusedFile>& refused, int tried, size_t maxNamed)
{
    // The texts come from one reading of the language file.
    IniReadScope texts;
    CString text;
    // One refused file has a form of its own: languages whose verb agrees
    // with the count need it.
    if (refused.size() == 1)
        text.Format(GetLanguageString(kStrOneFileNotAdded, L"1 of %d files could not be added:"), tried);
    else
        text.Format(GetLanguageString(kStrFilesNotAdded, L"%d of %d files could not be added:"),
                    static_cast<int>(refused.size()), tried);
    for (size_t i = 0; i < refused.size() && i < maxNamed; ++i)
        text += L"\n" + refused[i].path + L": " + ShownFailureReason(refused[i].reason);
    if (refused.size() > maxNamed) {
        CString more;
        more.Format(GetLanguageString(kStrMoreFilesNotAdded, L"... and %d more; the log holds each reason."),
                    static_cast<int>(refused.size() - maxNamed));
        text += L"\n" + more;
    }
    return text;
}

namespace {

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// How many characters of `path` name its root: "C:\", "\\server\share\",
// "\\?\C:\", "\\?\UNC\server\share\", "\"; 0 for a relative path.
int PathRootLength(const CString& path)
{
    const int length = path.GetLength();
    // A share's server and name, from `at`.
    const auto share = [&](int at) {
        for (int parts = 0; parts < 2 && at < length; ++parts) {
            while (at < length && !IsSeparator(path[at]))
                ++at;
            if (at < length)
                ++at;
        }
        return at;
    };
    int at = 0;
    if (length >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == L'?' || path[2] == L'.') &&
        IsSeparator(path[3])) {
        at = 4;
        if (path.Mid(4, 4).CompareNoCase(L"UNC\\") == 0)
            return share(8);
    } else if (length >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        return share(2);
    }
    if (at + 1 < length && path[at + 1] == L':') {
        at += 2;
        if (at < length && IsSeparator(path[at]))
            ++at;
        return at;
    }
    if (at < length && IsSeparator(path[at]))
        ++at;
    return at;
}

// `text` cut in its middle so that `prefix` and it measure at most `most`: as
// much of its start and of its end as fits around "...", taken in turn, the
// end first (a name's extension); a surrogate pair is never parted.
CString CutMiddle(const CString& prefix, const CString& text, int most, const std::function<int(const CString&)>& width)
{
    const CString dots = L"...";
    const int length = text.GetLength();
    int head = 0;
    int tail = 0;
    bool fromEnd = true;
    for (int misses = 0; misses < 2 && head + tail < length; fromEnd = !fromEnd) {
        int nextHead = head;
        int nextTail = tail;
        if (fromEnd)
            nextTail += IS_LOW_SURROGATE(text[length - tail - 1]) && length - tail - 2 >= head ? 2 : 1;
        else
            nextHead += IS_HIGH_SURROGATE(text[head]) && head + 1 < length - tail ? 2 : 1;
        if (nextHead + nextTail <= length &&
            width(prefix + text.Left(nextHead) + dots + text.Right(nextTail)) <= most) {
            head = nextHead;
            tail = nextTail;
            misses = 0;
        } else {
            ++misses;
        }
    }
    if (head + tail >= length)
        return prefix + text;
    return prefix + text.Left(head) + dots + text.Right(tail);
}

}  // namespace

CString ShortenPathMiddle(const CString& path, int most, const std::function<int(const CString&)>& width)
{
    if (width(path) <= most)
        return path;
    const int root = PathRootLength(path);
    int nameStart = path.GetLength();
    while (nameStart > root && !IsSeparator(path[nameStart - 1]))
        --nameStart;
    if (nameStart <= root)
        return CutMiddle(L"", path, most, width);
    // The folders between the root and the name, each with its separator.
    std::vector<CString> folders;
    for (int at = root; at < nameStart;) {
        int end = at;
        while (end < nameStart && !IsSeparator(path[end]))
            ++end;
        folders.push_back(path.Mid(at, end + 1 - at));
        at = end + 1;
    }
    const CString start = path.Left(root);
    const CString name = path.Mid(nameStart);
    const CString gap = CString(L"...") + path[nameStart - 1];
    size_t first = 0;  // folders kept after the root
    size_t last = 0;   // folders kept before the name
    auto shown = [&](size_t keepFirst, size_t keepLast) {
        CString text = start;
        for (size_t i = 0; i < keepFirst; ++i)
            text += folders[i];
        text += gap;
        for (size_t i = folders.size() - keepLast; i < folders.size(); ++i)
            text += folders[i];
        return text + name;
    };
    if (width(shown(0, 0)) > most) {
        // Even the name does not fit beside the root: the name is cut too,
        // or the whole path where the root alone leaves no room.
        if (width(start + gap + L"...") > most)
            return CutMiddle(L"", path, most, width);
        return CutMiddle(start + gap, name, most, width);
    }
    // Folders are taken from each end in turn, as long as any still fits.
    for (bool fromStart = true; first + last < folders.size(); fromStart = !fromStart) {
        if (fromStart && width(shown(first + 1, last)) <= most)
            ++first;
        else if (!fromStart && width(shown(first, last + 1)) <= most)
            ++last;
        else if (width(shown(first + 1, last)) <= most)
            ++first;
        else if (width(shown(first, last + 1)) <= most)
            ++last;
        else
            break;
    }
    return shown(first, last);
}

namespace {

// Whether the window is of the system class `name`; a class of a versioned
// library is named with its version before a "!".
bool IsOfClass(HWND window, const wchar_t* name)
{
    wchar_t kind[128] = {};
    GetClassNameW(window, kind, 128);
    const wchar_t* bare = wcsrchr(kind, L'!');
    return _wcsicmp(bare != nullptr ? bare + 1 : kind, name) == 0;
}

// The static control of `box` that shows `text`, or NULL.
HWND FindBoxText(HWND box, const CString& text)
{
    for (HWND child = GetWindow(box, GW_CHILD); child != NULL; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsOfClass(child, L"Static") || GetWindowTextLengthW(child) != text.GetLength())
            continue;
        CString shown;
        const int length = text.GetLength() + 1;
        GetWindowTextW(child, shown.GetBuffer(length), length);
        shown.ReleaseBuffer();
        if (shown == text)
            return child;
    }
    return NULL;
}

// A message box wraps its text at a width of its own, which can be far
// narrower than a shortened path, and then breaks the path itself. The box
// is widened (within its work area) until its widest line fits, made as
// much shorter as the wider text needs fewer lines, and kept centred.
void WidenBoxToItsLines(HWND box, HWND text)
{
    RECT textRect = {};
    GetWindowRect(text, &textRect);
    MapWindowPoints(NULL, box, reinterpret_cast<POINT*>(&textRect), 2);
    const int width = textRect.right - textRect.left;
    const int length = GetWindowTextLengthW(text);
    std::vector<wchar_t> shown(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(text, shown.data(), length + 1);

    HDC dc = GetDC(text);
    if (dc == NULL)
        return;
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(text, WM_GETFONT, 0, 0));
    HGDIOBJ before = SelectObject(dc, font != NULL ? font : GetStockObject(SYSTEM_FONT));
    const UINT format = DT_LEFT | DT_NOPREFIX | DT_EXPANDTABS;
    int widest = 0;
    for (const wchar_t* line = shown.data(); *line != L'\0';) {
        const wchar_t* end = wcschr(line, L'\n');
        const int count = end != nullptr ? static_cast<int>(end - line) : static_cast<int>(wcslen(line));
        RECT need = {0, 0, 0, 0};
        if (count > 0)
            DrawTextW(dc, line, count, &need, format | DT_SINGLELINE | DT_CALCRECT);
        widest = std::max(widest, static_cast<int>(need.right));
        line += count + (end != nullptr ? 1 : 0);
    }
    RECT boxRect = {};
    GetWindowRect(box, &boxRect);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoW(MonitorFromWindow(box, MONITOR_DEFAULTTONEAREST), &monitor))
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &monitor.rcWork, 0);
    const RECT work = monitor.rcWork;
    const int boxWidth = boxRect.right - boxRect.left;
    const int grow = std::min(widest - width, static_cast<int>(work.right - work.left) - boxWidth);
    RECT wrapped = {0, 0, width + std::max(grow, 0), 0};
    if (grow > 0)
        DrawTextW(dc, shown.data(), length, &wrapped, format | DT_WORDBREAK | DT_CALCRECT);
    SelectObject(dc, before);
    ReleaseDC(text, dc);
    if (grow <= 0)
        return;

    // What lies beside the text (the icon) may hold the box's height; the
    // buttons below rise by what the text gives back.
    const int textBottom = textRect.top + static_cast<int>(wrapped.bottom);
    int lowestBefore = textRect.bottom;
    int lowestAfter = textBottom;
    std::vector<HWND> buttons;
    for (HWND child = GetWindow(box, GW_CHILD); child != NULL; child = GetWindow(child, GW_HWNDNEXT)) {
        // The box is not shown yet: its children's own style says which
        // are used (a box hides the buttons it does not need).
        if (child == text || (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) == 0)
            continue;
        if (IsOfClass(child, L"Button")) {
            buttons.push_back(child);
            continue;
        }
        RECT r = {};
        GetWindowRect(child, &r);
        MapWindowPoints(NULL, box, reinterpret_cast<POINT*>(&r), 2);
        lowestBefore = std::max(lowestBefore, static_cast<int>(r.bottom));
        lowestAfter = std::max(lowestAfter, static_cast<int>(r.bottom));
    }
    const int rise = std::max(0, lowestBefore - lowestAfter);
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    SetWindowPos(text, NULL, textRect.left, textRect.top, width + grow,
                 std::max(textBottom, static_cast<int>(textRect.bottom) - rise) - textRect.top, flags);
    for (HWND button : buttons) {
        RECT r = {};
        GetWindowRect(button, &r);
        MapWindowPoints(NULL, box, reinterpret_cast<POINT*>(&r), 2);
        SetWindowPos(button, NULL, r.left + grow / 2, r.top - rise, 0, 0, flags | SWP_NOSIZE);
    }
    const int newWidth = boxWidth + grow;
    const int newHeight = boxRect.bottom - boxRect.top - rise;
    const int left = std::max(static_cast<int>(work.left), std::min(static_cast<int>(boxRect.left) - grow / 2,
                                                                    static_cast<int>(work.right) - newWidth));
    SetWindowPos(box, NULL, left, boxRect.top + rise / 2, newWidth, newHeight, flags);
}

// While it lives, the first box of this thread that shows `text` is widened
// to its lines once it has laid itself out (its WM_INITDIALOG has returned),
// before it is seen.
class BoxWidening {
public:
    explicit BoxWidening(const CString& text) : m_text(text), m_outer(s_current)
    {
        s_current = this;
        m_hook = SetWindowsHookExW(WH_CALLWNDPROCRET, &BoxWidening::Hook, NULL, GetCurrentThreadId());
    }
    ~BoxWidening()
    {
        if (m_hook != NULL)
            UnhookWindowsHookEx(m_hook);
        s_current = m_outer;
    }
    BoxWidening(const BoxWidening&) = delete;
    BoxWidening& operator=(const BoxWidening&) = delete;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        BoxWidening* self = s_current;
        if (self == nullptr)
            return CallNextHookEx(NULL, code, wParam, lParam);
        const CWPRETSTRUCT* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (code == HC_ACTION && !self->m_done && call != nullptr && call->message == WM_INITDIALOG) {
            try {
                if (HWND text = FindBoxText(call->hwnd, self->m_text)) {
                    self->m_done = true;
                    WidenBoxToItsLines(call->hwnd, text);
                }
            } catch (...) {
                // The box shows as the system laid it out.
                self->m_done = true;
            }
        }
        return CallNextHookEx(self->m_hook, code, wParam, lParam);
    }

    static thread_local BoxWidening* s_current;
    CString m_text;
    BoxWidening* m_outer;
    HHOOK m_hook = NULL;
    bool m_done = false;
};

thread_local BoxWidening* BoxWidening::s_current = nullptr;

}  // namespace

void ShowRefusedFiles(const std::vector<RefusedFile>& refused, int tried)
{
    if (refused.empty())
        return;
    // Each path at most half as wide as the work area the box opens in, in
    // the boxes' font: the box, with its icon and margins, fits beside it.
    HWND owner = FwGetSafeOwner();
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY), &monitor))
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &monitor.rcWork, 0);
    const int most = std::max(200L, (monitor.rcWork.right - monitor.rcWork.left) / 2);
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    HFONT font = SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)
                     ? CreateFontIndirectW(&metrics.lfMessageFont)
                     : NULL;
    HDC dc = GetDC(NULL);
    HGDIOBJ before = SelectObject(dc, font != NULL ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    auto width = [dc](const CString& text) {
        SIZE size = {};
        GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
        return static_cast<int>(size.cx);
    };
    std::vector<RefusedFile> shown = refused;
    for (RefusedFile& file : shown)
        file.path = ShortenPathMiddle(file.path, most, width);
    SelectObject(dc, before);
    ReleaseDC(NULL, dc);
    if (font != NULL)
        DeleteObject(font);
    {
        const CString text = RefusedFilesText(shown, tried);
        BoxWidening widening(text);
        SkinMessageBox(text, MB_OK | MB_ICONINFORMATION);
    }
    // The add-on's offer names where to get it, which the box cannot.
    for (const RefusedFile& file : refused) {
        if (!file.needsDecoder)
            continue;
        if (!IsDecoderAddOnInstalled()) {
            CDownloadDecoderDlg offer(file.path, nullptr);
            offer.DoModal();
        }
        break;
    }
}
