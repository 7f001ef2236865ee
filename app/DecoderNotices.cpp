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
// Unsupported files

CDisplayUnsupportInfo::CDisplayUnsupportInfo(const CString& text, CWnd* parent, const CString& heading)
    : CDialog(IDD, parent), m_strText(text), m_strHeading(heading)
{}

BOOL CDisplayUnsupportInfo::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(GetLanguageString(kStrNoticeCaption, L"Information"));
    SetDlgItemText(IDC_LABEL, !m_strHeading.IsEmpty()
                                  ? m_strHeading
                                  : GetLanguageString(kStrCannotSupportFile, L"This file is not supported:"));
    SetDlgItemText(IDOK, GetLanguageString(kStrOk, L"OK"));
    // A multi-line edit breaks lines at CR LF only.
    CString shown = m_strText;
    shown.Replace(L"\r\n", L"\n");
    shown.Replace(L"\n", L"\r\n");
    SetDlgItemText(IDC_FILE, shown);
    FitToText();
    // Focus on OK: the edit would open with all its lines selected.
    if (CWnd* ok = GetDlgItem(IDOK)) {
        ok->SetFocus();
        return FALSE;
    }
    return TRUE;
}

namespace {

RECT RectInParent(HWND control, HWND parent)
{
    RECT r = {};
    GetWindowRect(control, &r);
    MapWindowPoints(NULL, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

void CDisplayUnsupportInfo::FitToText()
{
    HWND edit = ::GetDlgItem(m_hWnd, IDC_FILE);
    HWND label = ::GetDlgItem(m_hWnd, IDC_LABEL);
    HWND ok = ::GetDlgItem(m_hWnd, IDOK);
    if (edit == NULL || label == NULL || ok == NULL)
        return;
    const RECT editRect = RectInParent(edit, m_hWnd);
    const RECT labelRect = RectInParent(label, m_hWnd);
    const RECT okRect = RectInParent(ok, m_hWnd);

    // The widest line and the lines' height, in the edit's font; the label's
    // text in its own.
    HDC dc = ::GetDC(edit);
    if (dc == NULL)
        return;
    HGDIOBJ before = SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(edit, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    int widest = 0;
    int lines = 0;
    for (int from = 0; from <= m_strText.GetLength(); ++lines) {
        int end = m_strText.Find(L'\n', from);
        if (end < 0)
            end = m_strText.GetLength();
        const CString line = m_strText.Mid(from, end - from);
        SIZE extent = {};
        GetTextExtentPoint32W(dc, line, line.GetLength(), &extent);
        widest = std::max(widest, static_cast<int>(extent.cx));
        from = end + 1;
    }
    SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(label, WM_GETFONT, 0, 0)));
    CString heading;
    GetDlgItemText(IDC_LABEL, heading);
    SIZE headingExtent = {};
    GetTextExtentPoint32W(dc, heading, heading.GetLength(), &headingExtent);
    SelectObject(dc, before);
    ::ReleaseDC(edit, dc);

    // The edit's frame and margins around its text, and a caret's room.
    RECT client = {};
    ::GetClientRect(edit, &client);
    const int frameX = (editRect.right - editRect.left) - client.right;
    const int frameY = (editRect.bottom - editRect.top) - client.bottom;
    const DWORD margins = static_cast<DWORD>(::SendMessageW(edit, EM_GETMARGINS, 0, 0));
    const int needWidth =
        std::max(widest + frameX + LOWORD(margins) + HIWORD(margins) + 4,
                 static_cast<int>(headingExtent.cx) - static_cast<int>(labelRect.right - labelRect.left) +
                     static_cast<int>(editRect.right - editRect.left));
    const int needHeight = lines * metrics.tmHeight + frameY + 4;

    RECT window = {};
    GetWindowRect(&window);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoW(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor))
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &monitor.rcWork, 0);
    const RECT work = monitor.rcWork;
    const int windowWidth = window.right - window.left;
    const int windowHeight = window.bottom - window.top;
    // A line wider than the work area scrolls in the edit.
    const int growX = std::max(0, std::min(needWidth - static_cast<int>(editRect.right - editRect.left),
                                           static_cast<int>(work.right - work.left) - windowWidth));
    const int growY = std::max(0, std::min(needHeight - static_cast<int>(editRect.bottom - editRect.top),
                                           static_cast<int>(work.bottom - work.top) - windowHeight));
    if (growX == 0 && growY == 0)
        return;
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    ::SetWindowPos(label, NULL, 0, 0, labelRect.right - labelRect.left + growX, labelRect.bottom - labelRect.top,
                   flags | SWP_NOMOVE);
    ::SetWindowPos(edit, NULL, 0, 0, editRect.right - editRect.left + growX, editRect.bottom - editRect.top + growY,
                   flags | SWP_NOMOVE);
    // Left where it opened: the dialog is centred once it is laid out. The
    // button stands in the middle below the edit.
    SetWindowPos(nullptr, 0, 0, windowWidth + growX, windowHeight + growY, flags | SWP_NOMOVE);
    RECT inside = {};
    ::GetClientRect(m_hWnd, &inside);
    ::SetWindowPos(ok, NULL, (inside.right - (okRect.right - okRect.left)) / 2, okRect.top + growY, 0, 0,
                   flags | SWP_NOSIZE);
}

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
    // The count heads the notice; the files, a line each, fill its edit.
    const CString text = RefusedFilesText(shown, tried);
    const int firstBreak = text.Find(L'\n');
    CDisplayUnsupportInfo notice(firstBreak >= 0 ? text.Mid(firstBreak + 1) : CString(), nullptr,
                                 firstBreak >= 0 ? text.Left(firstBreak) : text);
    notice.DoModal();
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
