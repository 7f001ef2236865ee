#include "common/HelpWindow.h"

#include "core/LanguageFile.h"
#include "core/Log.h"
#include "resources/resource.h"

#include <richedit.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

const UINT kTopicsId = 101;
const UINT kTextId = 102;
// Posted to itself when a link was clicked.
const UINT kFollowLink = WM_APP + 1;
const int kMargin = 8;
const int kTopicsWidth = 220;
const int kWidth = 780;
const int kHeight = 580;
// The look of a link and of the program's words in the page view.
const COLORREF kLinkColour = RGB(0x00, 0x4C, 0xB0);
const COLORREF kWordsColour = RGB(0x7A, 0x30, 0x00);
// Pages are a few kilobytes; anything far bigger is not a help page.
const DWORD kMaxPageBytes = 4 * 1024 * 1024;
// What one page shows at most, and the longest paragraph the text control is
// given: it lays a paragraph out at a cost that grows with its square (an 8 KB
// one took seconds), and a page at one that grows with its length.
const size_t kMostShownChars = 256 * 1024;
const size_t kMostParagraphChars = 600;
// And the most blocks it shows: a paragraph of one letter costs the control
// what some seven characters of words do, so that this many take about as
// long as 200,000 characters.
const size_t kMostShownBlocks = 30000;
// A word longer than a line is broken by the control character by character,
// at a cost that grows far faster than its length: a longer one goes to it in
// pieces of this many characters (a path still fits in one).
const size_t kMostWordChars = 256;

enum class FileRead { kRead, kUnreadable, kTooLong };

// Reads a file of UTF-8 text (the help pages' encoding) whole, unless it is
// too big to be a page.
FileRead ReadUtf8File(const CString& path, std::wstring* text)
{
    FwHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL));
    if (!file)
        return FileRead::kUnreadable;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.Get(), &size))
        return FileRead::kUnreadable;
    if (size.QuadPart > kMaxPageBytes)
        return FileRead::kTooLong;
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!bytes.empty() &&
        (!ReadFile(file.Get(), &bytes[0], static_cast<DWORD>(bytes.size()), &read, NULL) || read != bytes.size()))
        return FileRead::kUnreadable;
    size_t skip = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    text->clear();
    if (bytes.size() == skip)
        return FileRead::kRead;
    // Invalid sequences become replacement characters: a page with one bad byte is still read.
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, bytes.data() + skip, static_cast<int>(bytes.size() - skip), NULL, 0);
    if (length <= 0)
        return FileRead::kUnreadable;
    text->resize(static_cast<size_t>(length));
    MultiByteToWideChar(CP_UTF8, 0, bytes.data() + skip, static_cast<int>(bytes.size() - skip), &(*text)[0], length);
    return FileRead::kRead;
}

// A page named by the contents file is a file of the help folder itself.
bool IsPlainPageName(const std::wstring& page)
{
    if (page.empty() || page.find(L"..") != std::wstring::npos)
        return false;
    for (wchar_t c : page)
        if (c == L'\\' || c == L'/' || c == L':')
            return false;
    return true;
}

// The rich edit control's library, loaded once for good: its windows use it
// until they end. NULL where it is missing (the plain edit control is used).
HMODULE RichEditLibrary()
{
    static HMODULE library = LoadLibraryW(L"riched20.dll");
    return library;
}

}  // namespace

CHelpWindow* CHelpWindow::s_open = nullptr;

BEGIN_MESSAGE_MAP(CHelpWindow, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_WM_SETFOCUS()
    ON_NOTIFY(TVN_SELCHANGEDW, kTopicsId, &CHelpWindow::OnTopicChanged)
    ON_NOTIFY(EN_MSGFILTER, kTextId, &CHelpWindow::OnTextMouse)
    ON_MESSAGE(kFollowLink, &CHelpWindow::OnFollowLink)
END_MESSAGE_MAP()

BOOL CHelpWindow::Show(const CString& folder, const CString& page, HWND from)
{
    if (s_open == nullptr) {
        // Centred on the window that asked, within the work area of its screen.
        CRect area;
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof(monitor);
        HMONITOR screen = from != NULL ? MonitorFromWindow(from, MONITOR_DEFAULTTONEAREST)
                                       : MonitorFromPoint(CPoint(0, 0), MONITOR_DEFAULTTOPRIMARY);
        if (GetMonitorInfoW(screen, &monitor))
            area = monitor.rcWork;
        else
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        CRect around = area;
        if (from != NULL && !::IsIconic(from))
            ::GetWindowRect(from, &around);
        const CSize size(std::min(kWidth, area.Width()), std::min(kHeight, area.Height()));
        const int left =
            std::max<int>(area.left, std::min<int>(around.CenterPoint().x - size.cx / 2, area.right - size.cx));
        const int top =
            std::max<int>(area.top, std::min<int>(around.CenterPoint().y - size.cy / 2, area.bottom - size.cy));
        CHelpWindow* window = new CHelpWindow;
        window->m_folder = folder;
        HINSTANCE instance = GetModuleHandleW(NULL);
        LPCWSTR windowClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursorW(NULL, IDC_ARROW),
                                                  reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1),
                                                  LoadIconW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME)));
        const CString caption = GetLanguageValue(L"Help Window", L"Caption", L"Movalto Help");
        if (!window->CreateEx(0, windowClass, caption, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, left, top, size.cx,
                              size.cy, NULL, NULL)) {
            Log(1, L"[error] The help window could not be made (error %lu).\n", GetLastError());
            delete window;
            return FALSE;
        }
        window->m_owned = true;
        s_open = window;
    }
    s_open->ShowPage(static_cast<const wchar_t*>(page));
    s_open->ShowWindow(s_open->IsIconic() ? SW_RESTORE : SW_SHOW);
    s_open->SetForegroundWindow();
    return TRUE;
}

int CHelpWindow::OnCreate(LPCREATESTRUCT)
{
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const CRect none(0, 0, 0, 0);
    m_label.Create(GetLanguageValue(L"Help Window", L"Contents", L"Contents"), WS_CHILD | WS_VISIBLE | SS_LEFT, none,
                   this);
    m_label.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    m_topics.CreateEx(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_SHOWSELALWAYS | TVS_FULLROWSELECT | TVS_TRACKSELECT,
                      none, this, kTopicsId);
    m_topics.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    m_rich = RichEditLibrary() != NULL && MakeTextView(true);
    if (!m_rich) {
        MakeTextView(false);
        m_text.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    // The first page is laid out before the window shows, when no WM_SIZE has
    // come yet: a view of no width would put each character on a line of its own.
    CRect client;
    GetClientRect(&client);
    Layout(client.Width(), client.Height());
    FillTopics();
    return 0;
}

void CHelpWindow::FillTopics()
{
    std::wstring contents;
    std::vector<HelpContentsEntry> entries;
    if (ReadUtf8File(m_folder + L"toc.hhc", &contents) == FileRead::kRead)
        entries = ReadHelpContents(contents);
    else
        Log(1, L"[error] Help: the contents %stoc.hhc cannot be read.\n", static_cast<const wchar_t*>(m_folder));
    m_filling = true;
    for (const HelpContentsEntry& entry : entries) {
        if (!IsPlainPageName(entry.page))
            continue;
        HTREEITEM item = m_topics.InsertItem(entry.name.c_str());
        m_topics.SetItemData(item, m_pages.size());
        m_pages.push_back(entry.page);
    }
    m_filling = false;
}

void CHelpWindow::ShowPage(const std::wstring& page)
{
    // The topic's entry is selected, and its selection brings the page here once more: no second read.
    m_filling = true;
    for (HTREEITEM item = m_topics.GetRootItem(); item != nullptr; item = m_topics.GetNextSiblingItem(item))
        if (m_pages[m_topics.GetItemData(item)] == page) {
            m_topics.SelectItem(item);
            break;
        }
    m_filling = false;
    if (page == m_current)
        return;
    m_current = page;

    const CString path = m_folder + page.c_str();
    std::wstring html;
    const FileRead read = IsPlainPageName(page) ? ReadUtf8File(path, &html) : FileRead::kUnreadable;
    if (read == FileRead::kTooLong) {
        Log(1, L"[error] Help: the page %s is longer than the %u bytes a page may be.\n",
            static_cast<const wchar_t*>(path), static_cast<unsigned>(kMaxPageBytes));
        ShowBlocks({}, GetLanguageValue(L"Help Window", L"TooLong", L"This help page is too long to be shown:") +
                           L"\r" + path);
        return;
    }
    if (read != FileRead::kRead) {
        Log(1, L"[error] Help: the page %s cannot be read.\n", static_cast<const wchar_t*>(path));
        ShowBlocks({},
                   GetLanguageValue(L"Help Window", L"Unreadable", L"This help page cannot be read:") + L"\r" + path);
        return;
    }
    HelpPage shown = ReadHelpPage(html);
    const bool bounded = BoundHelpBlocks(&shown.blocks, kMostShownChars, kMostShownBlocks);
    CString note;
    if (bounded) {
        Log(1,
            L"[error] Help: %s is longer than the %u characters or %u paragraphs a page shows; the rest is left "
            L"out.\n",
            static_cast<const wchar_t*>(path), static_cast<unsigned>(kMostShownChars),
            static_cast<unsigned>(kMostShownBlocks));
        note = GetLanguageValue(L"Help Window", L"Long", L"The rest of this page is not shown: the page is too long.");
    } else if (shown.fault != HelpPage::kWhole) {
        Log(1, L"[error] Help: the markup of %s breaks off at character %u.\n", static_cast<const wchar_t*>(path),
            static_cast<unsigned>(shown.faultAt));
        note = GetLanguageValue(L"Help Window", L"Broken",
                                L"The rest of this page cannot be shown: its markup breaks off.");
    } else if (shown.blocks.empty()) {
        note = GetLanguageValue(L"Help Window", L"Empty", L"This help page holds no text:") + L"\r" + path;
    }
    ShowBlocks(shown.blocks, note);
}

namespace {

// The look of one paragraph of the view and the marked parts in it, for the
// rich text the view is given.
struct ViewParagraph {
    LONG start;  // in the view's text
    LONG end;    // its paragraph end not included
    HelpBlock::Kind kind;
    int level;
    bool note;
    bool first;  // the first of its block's paragraphs
    bool last;   // the last of them
};

// A character of the view's text as rich text: the markup's own characters
// escaped, others than ASCII by their UTF-16 value.
void AppendRtfText(std::string& rtf, const std::wstring& text, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i) {
        const wchar_t c = text[i];
        if (c == L'\\' || c == L'{' || c == L'}') {
            rtf += '\\';
            rtf += static_cast<char>(c);
        } else if (c == L'\t') {
            rtf += "\\tab ";
        } else if (c < 0x20) {
            // No control character is text of a page.
        } else if (c < 0x80) {
            rtf += static_cast<char>(c);
        } else {
            rtf += "\\u" + std::to_string(static_cast<short>(c)) + "?";
        }
    }
}

// The view's text with its looks as rich text, made in one pass, so that the
// control reads and lays the page out once: formatting a laid-out text part
// by part costs the control a walk over the whole text each time.
std::string MakeViewRtf(const std::wstring& text, const std::vector<ViewParagraph>& paragraphs,
                        const std::vector<HelpRun>& runs)
{
    // The text's own look is set once, from the plain one (the control's own
    // is bold), and a paragraph of another look keeps it in a group of its
    // own: each reset of the character format (\plain) costs the control more
    // the more came before it, so that one per paragraph made a page's cost
    // grow with the square of its paragraphs.
    std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil Tahoma;}}"
        "{\\colortbl;\\red31\\green60\\blue120;\\red122\\green48\\blue0;\\red0\\green76\\blue176;}"
        "\\plain\\f0\\fs20\n";
    rtf.reserve(text.size() * 5 / 4 + 1024);
    // Where each run starts and ends, in order: a sweep over them gives each
    // part of a paragraph its looks.
    struct Mark {
        size_t at;
        HelpRun::Kind kind;
        int step;
    };
    std::vector<Mark> marks;
    marks.reserve(runs.size() * 2);
    for (const HelpRun& run : runs) {
        marks.push_back(Mark{run.start, run.kind, 1});
        marks.push_back(Mark{run.start + run.length, run.kind, -1});
    }
    std::stable_sort(marks.begin(), marks.end(), [](const Mark& x, const Mark& y) { return x.at < y.at; });
    size_t nextMark = 0;
    int words = 0;
    int links = 0;
    for (size_t n = 0; n < paragraphs.size(); ++n) {
        const ViewParagraph& p = paragraphs[n];
        // Spacing in twips; a block's later paragraphs read as one with its first.
        int before = 0, after = 0, start = 0, offset = 0;
        std::string look;
        if (p.kind == HelpBlock::kHeading) {
            before = p.start == 0 ? 0 : 160;
            after = 100;
            // In colour too: not every rich edit control draws the bold face.
            look = p.level == 1 ? "\\fs32\\b\\cf1" : p.level == 2 ? "\\fs26\\b\\cf1" : "\\fs22\\b\\cf1";
        } else if (p.kind == HelpBlock::kBullet) {
            start = 200 + 300 * (p.level - 1);
            offset = 220;  // wrapped lines start under the text, not under the bullet
            after = 60;
        } else {
            before = p.note ? 160 : 0;
            after = 120;
            if (p.note)
                look = "\\i";
        }
        if (!p.first) {
            before = 0;
            start += offset;
            offset = 0;
        }
        if (!p.last)
            after = 0;
        // RTF's left indent is that of the wrapped lines; the first line's is relative to it.
        rtf += "\\pard\\sb" + std::to_string(before) + "\\sa" + std::to_string(after) + "\\li" +
               std::to_string(start + offset) + "\\fi" + std::to_string(-offset) + " ";
        if (!look.empty())
            rtf += "{" + look + " ";
        // The program's words in bold and in colour (their quotation marks
        // show them where neither is drawn); links underlined in the link
        // colour, which a link holding such words takes too.
        size_t at = static_cast<size_t>(p.start);
        const size_t end = static_cast<size_t>(p.end);
        while (at < end) {
            while (nextMark < marks.size() && marks[nextMark].at <= at) {
                (marks[nextMark].kind == HelpRun::kLink ? links : words) += marks[nextMark].step;
                ++nextMark;
            }
            const size_t next = nextMark < marks.size() ? std::min(end, marks[nextMark].at) : end;
            if (words > 0 || links > 0) {
                rtf += words > 0 ? "{\\b" : "{";
                rtf += links > 0 ? "\\ul\\cf3 " : "\\cf2 ";
                AppendRtfText(rtf, text, at, next);
                rtf += "}";
            } else {
                AppendRtfText(rtf, text, at, next);
            }
            at = next;
        }
        if (!look.empty())
            rtf += "}";
        if (n + 1 < paragraphs.size())
            rtf += "\\par\n";
    }
    rtf += "}";
    return rtf;
}

struct RtfSource {
    const std::string* rtf;
    size_t at;
};

DWORD CALLBACK ReadRtf(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given)
{
    RtfSource* source = reinterpret_cast<RtfSource*>(cookie);
    const size_t count =
        std::min<size_t>(static_cast<size_t>(std::max<LONG>(wanted, 0)), source->rtf->size() - source->at);
    memcpy(buffer, source->rtf->data() + source->at, count);
    source->at += count;
    *given = static_cast<LONG>(count);
    return 0;
}

}  // namespace

void CHelpWindow::ShowBlocks(const std::vector<HelpBlock>& blocks, const CString& note)
{
    // The rich edit control counts a paragraph's end as one character; the
    // plain one shows blocks apart by an empty line instead of by spacing.
    const std::wstring paragraphEnd = m_rich ? L"\r" : L"\r\n";
    std::wstring all;
    std::vector<ViewParagraph> paragraphs;
    std::vector<HelpRun> runs;  // their places in the view's text
    HelpBlock::Kind lastKind = HelpBlock::kParagraph;
    auto add = [&](const std::wstring& text, HelpBlock::Kind kind, int level, bool isNote,
                   const std::vector<HelpRun>& blockRuns) {
        if (!all.empty()) {
            all += paragraphEnd;
            const bool listGoesOn = kind == HelpBlock::kBullet && lastKind == kind;
            if (!m_rich && !listGoesOn)
                all += paragraphEnd;
        }
        lastKind = kind;
        std::wstring shown;
        if (kind == HelpBlock::kBullet)
            shown = std::wstring(m_rich ? 0 : static_cast<size_t>(level) * 3, L' ') + L"\x2022  ";
        // Where each character of the text lands in the view (a line break may
        // take two). A long paragraph goes to the rich edit control as several:
        // a piece that ends at a space ends in its place, one character for
        // one; one within a word too long for a line ends before its character.
        std::vector<size_t> at;
        at.reserve(text.size() + 1);
        const size_t base = all.size();
        std::vector<LONG> pieceStarts{static_cast<LONG>(base)};
        const std::vector<size_t> breaks =
            m_rich ? HelpParagraphBreaks(text, kMostParagraphChars, kMostWordChars) : std::vector<size_t>();
        size_t nextBreak = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const wchar_t c = text[i];
            if (nextBreak < breaks.size() && breaks[nextBreak] == i + 1 && c == L' ') {
                ++nextBreak;
                at.push_back(base + shown.size());
                shown += paragraphEnd;
                pieceStarts.push_back(static_cast<LONG>(base + shown.size()));
                continue;
            }
            if (nextBreak < breaks.size() && breaks[nextBreak] == i) {
                ++nextBreak;
                shown += paragraphEnd;
                pieceStarts.push_back(static_cast<LONG>(base + shown.size()));
            }
            at.push_back(base + shown.size());
            if (c == L'\r') {
                shown += paragraphEnd;
                pieceStarts.push_back(static_cast<LONG>(base + shown.size()));
            } else {
                shown += c;
            }
        }
        at.push_back(base + shown.size());
        for (size_t n = 0; n < pieceStarts.size(); ++n) {
            const LONG end = n + 1 < pieceStarts.size() ? pieceStarts[n + 1] - static_cast<LONG>(paragraphEnd.size())
                                                        : static_cast<LONG>(base + shown.size());
            paragraphs.push_back(
                ViewParagraph{pieceStarts[n], end, kind, level, isNote, n == 0, n + 1 == pieceStarts.size()});
        }
        for (HelpRun run : blockRuns) {
            if (run.start + run.length > text.size())
                continue;
            const size_t end = at[run.start + run.length];
            run.start = at[run.start];
            run.length = end - run.start;
            runs.push_back(run);
        }
        all += shown;
    };
    for (const HelpBlock& block : blocks)
        add(block.text, block.kind, block.level, false, block.runs);
    if (!note.IsEmpty())
        add(static_cast<const wchar_t*>(note), HelpBlock::kParagraph, 0, true, {});

    m_links.clear();
    m_pressedLink = -1;
    for (const HelpRun& run : runs)
        if (run.kind == HelpRun::kLink)
            m_links.push_back(
                Link{static_cast<LONG>(run.start), static_cast<LONG>(run.start + run.length), run.target});

    if (m_rich && m_text.GetWindowTextLength() > 0) {
        // A page in a view of its own: the control takes the square of a
        // page's paragraphs to take its text away, minutes for one of 30,000,
        // and but a walk over them to end with it.
        const bool focused = ::GetFocus() == m_text.m_hWnd;
        m_text.DestroyWindow();
        if (m_text.m_hWnd != NULL || !MakeTextView(true))
            return;
        CRect client;
        GetClientRect(&client);
        Layout(client.Width(), client.Height());
        if (focused)
            m_text.SetFocus();
    }
    m_text.SetRedraw(FALSE);
    if (m_rich) {
        const std::string rtf = MakeViewRtf(all, paragraphs, runs);
        RtfSource source{&rtf, 0};
        EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&source), 0, ReadRtf};
        m_text.SendMessage(EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    } else {
        m_text.SetWindowText(all.c_str());
    }
    m_text.SendMessage(EM_SETSEL, 0, 0);
    m_text.SendMessage(WM_VSCROLL, SB_TOP, 0);
    m_text.SetRedraw(TRUE);
    m_text.Invalidate();
}

bool CHelpWindow::MakeTextView(bool rich)
{
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
    if (!m_text.CreateEx(WS_EX_CLIENTEDGE, rich ? RICHEDIT_CLASSW : L"EDIT", L"", style, CRect(0, 0, 0, 0), this,
                         kTextId))
        return false;
    if (rich) {
        m_text.SendMessage(EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_WINDOW)));
        // The mouse over the page comes here as EN_MSGFILTER: links are found
        // by their places, not marked in the control (one format call per
        // link would cost a walk over the page each).
        m_text.SendMessage(EM_SETEVENTMASK, 0, ENM_MOUSEEVENTS);
        // A page is read, never typed into: no undo, and no limit short of the longest page.
        m_text.SendMessage(EM_SETUNDOLIMIT, 0, 0);
        m_text.SendMessage(EM_EXLIMITTEXT, 0, static_cast<LPARAM>(kMostShownChars * 2));
    }
    m_text.SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(10, 10));
    return true;
}

void CHelpWindow::OnSize(UINT, int cx, int cy)
{
    Layout(cx, cy);
}

void CHelpWindow::Layout(int cx, int cy)
{
    if (m_topics.m_hWnd == NULL || m_text.m_hWnd == NULL)
        return;
    const int labelHeight = 18;
    m_label.MoveWindow(kMargin, kMargin, kTopicsWidth, labelHeight);
    const int listTop = kMargin + labelHeight + 2;
    m_topics.MoveWindow(kMargin, listTop, kTopicsWidth, std::max(0, cy - listTop - kMargin));
    const int textLeft = kMargin * 2 + kTopicsWidth;
    m_text.MoveWindow(textLeft, kMargin, std::max(0, cx - textLeft - kMargin), std::max(0, cy - 2 * kMargin));
}

void CHelpWindow::OnGetMinMaxInfo(MINMAXINFO* info)
{
    info->ptMinTrackSize.x = 480;
    info->ptMinTrackSize.y = 300;
}

void CHelpWindow::OnSetFocus(CWnd*)
{
    if (m_topics.m_hWnd != NULL)
        m_topics.SetFocus();
}

void CHelpWindow::OnTopicChanged(NMHDR* header, LRESULT* result)
{
    *result = 0;
    if (m_filling)
        return;
    const NMTREEVIEWW* change = reinterpret_cast<const NMTREEVIEWW*>(header);
    if (change->itemNew.hItem == nullptr)
        return;
    const DWORD_PTR index = m_topics.GetItemData(change->itemNew.hItem);
    if (index < m_pages.size())
        ShowPage(m_pages[index]);
}

// The link at a point of the page view's client area; -1 for none.
int CHelpWindow::LinkAt(POINT point)
{
    if (m_links.empty())
        return -1;
    auto position = [this](LONG c) {
        POINTL at = {0, 0};
        m_text.SendMessage(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), c);
        return at;
    };
    POINTL asked = {point.x, point.y};
    const LONG nearest = static_cast<LONG>(m_text.SendMessage(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&asked)));
    // The control gives the nearest place between two characters, also for a
    // point past a line's end: the character is the one before or after it
    // whose box holds the point.
    for (LONG c = nearest; c >= 0 && c >= nearest - 1; --c) {
        const POINTL left = position(c);
        const POINTL right = position(c + 1);
        const LONG width = right.y == left.y ? right.x - left.x : 8;  // the last of its line: a letter's width
        if (point.y < left.y || point.x < left.x || point.x >= left.x + width)
            continue;
        const auto found = std::upper_bound(m_links.begin(), m_links.end(), c,
                                            [](LONG at, const Link& link) { return at < link.end; });
        if (found != m_links.end() && c >= found->start)
            return static_cast<int>(found - m_links.begin());
        return -1;
    }
    return -1;
}

void CHelpWindow::OnTextMouse(NMHDR* header, LRESULT* result)
{
    *result = 0;  // the control goes on with the message
    const MSGFILTER* filter = reinterpret_cast<const MSGFILTER*>(header);
    const POINT point = {GET_X_LPARAM(filter->lParam), GET_Y_LPARAM(filter->lParam)};
    switch (filter->msg) {
    case WM_MOUSEMOVE:
        if (LinkAt(point) >= 0)
            SetCursor(LoadCursorW(NULL, IDC_HAND));
        break;
    case WM_LBUTTONDOWN: m_pressedLink = LinkAt(point); break;
    case WM_LBUTTONUP: {
        // A press and a release on one link follow it; the page changes after
        // the control has done with the click, not within it.
        const int link = LinkAt(point);
        if (link >= 0 && link == m_pressedLink) {
            m_followed = m_links[static_cast<size_t>(link)].page;
            PostMessage(kFollowLink);
        }
        m_pressedLink = -1;
        break;
    }
    default: break;
    }
}

LRESULT CHelpWindow::OnFollowLink(WPARAM, LPARAM)
{
    if (!m_followed.empty())
        ShowPage(m_followed);
    m_followed.clear();
    return 0;
}

BOOL CHelpWindow::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        PostMessage(WM_CLOSE);
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB) {
        if (::GetFocus() == m_text.m_hWnd)
            m_topics.SetFocus();
        else
            m_text.SetFocus();
        return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}

void CHelpWindow::PostNcDestroy()
{
    if (s_open == this)
        s_open = nullptr;
    if (m_owned)
        delete this;
}
