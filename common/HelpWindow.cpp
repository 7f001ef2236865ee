#include "common/HelpWindow.h"

#include "core/LanguageFile.h"
#include "core/Log.h"
#include "resources/resource.h"

#include <richedit.h>

#include <algorithm>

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

// Reads a file of UTF-8 text (the help pages' encoding) whole. False when it
// cannot be opened or read, or is too big to be a page.
bool ReadUtf8File(const CString& path, std::wstring* text)
{
    FwHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL));
    if (!file)
        return false;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > kMaxPageBytes)
        return false;
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!bytes.empty() &&
        (!ReadFile(file.Get(), &bytes[0], static_cast<DWORD>(bytes.size()), &read, NULL) || read != bytes.size()))
        return false;
    size_t skip = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    text->clear();
    if (bytes.size() == skip)
        return true;
    // Invalid sequences become replacement characters: a page with one bad byte is still read.
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, bytes.data() + skip, static_cast<int>(bytes.size() - skip), NULL, 0);
    if (length <= 0)
        return false;
    text->resize(static_cast<size_t>(length));
    MultiByteToWideChar(CP_UTF8, 0, bytes.data() + skip, static_cast<int>(bytes.size() - skip), &(*text)[0], length);
    return true;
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
    ON_NOTIFY(EN_LINK, kTextId, &CHelpWindow::OnLink)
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
    const DWORD textStyle =
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
    m_rich = RichEditLibrary() != NULL &&
             m_text.CreateEx(WS_EX_CLIENTEDGE, RICHEDIT_CLASSW, L"", textStyle, none, this, kTextId);
    if (!m_rich) {
        m_text.CreateEx(WS_EX_CLIENTEDGE, L"EDIT", L"", textStyle, none, this, kTextId);
        m_text.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    } else {
        m_text.SendMessage(EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_WINDOW)));
        // A click on a link comes here as EN_LINK.
        m_text.SendMessage(EM_SETEVENTMASK, 0, ENM_LINK);
    }
    m_text.SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(10, 10));
    FillTopics();
    return 0;
}

void CHelpWindow::FillTopics()
{
    std::wstring contents;
    std::vector<HelpContentsEntry> entries;
    if (ReadUtf8File(m_folder + L"toc.hhc", &contents))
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
    if (!IsPlainPageName(page) || !ReadUtf8File(path, &html)) {
        Log(1, L"[error] Help: the page %s cannot be read.\n", static_cast<const wchar_t*>(path));
        ShowBlocks({},
                   GetLanguageValue(L"Help Window", L"Unreadable", L"This help page cannot be read:") + L"\r" + path);
        return;
    }
    HelpPage read = ReadHelpPage(html);
    const bool bounded = BoundHelpBlocks(&read.blocks, kMostShownChars);
    CString note;
    if (bounded) {
        Log(1, L"[error] Help: %s is longer than the %u characters a page shows; the rest is left out.\n",
            static_cast<const wchar_t*>(path), static_cast<unsigned>(kMostShownChars));
        note = GetLanguageValue(L"Help Window", L"Long",
                                L"The rest of this page is not shown: it is longer than a help page may be.");
    } else if (read.fault != HelpPage::kWhole) {
        Log(1, L"[error] Help: the markup of %s breaks off at character %u.\n", static_cast<const wchar_t*>(path),
            static_cast<unsigned>(read.faultAt));
        note = GetLanguageValue(L"Help Window", L"Broken",
                                L"The rest of this page cannot be shown: its markup breaks off.");
    } else if (read.blocks.empty()) {
        note = GetLanguageValue(L"Help Window", L"Empty", L"This help page holds no text:") + L"\r" + path;
    }
    ShowBlocks(read.blocks, note);
}

void CHelpWindow::ShowBlocks(const std::vector<HelpBlock>& blocks, const CString& note)
{
    struct Span {
        LONG start;
        LONG length;
        HelpBlock::Kind kind;
        int level;
        bool note;
        std::vector<HelpRun> runs;  // their starts in the view's text
        // Where the view's paragraphs after the block's first one start (a
        // long paragraph's later pieces, a note's later lines).
        std::vector<LONG> laterPieces;
    };
    // The rich edit control counts a paragraph's end as one character; the
    // plain one shows blocks apart by an empty line instead of by spacing.
    const std::wstring paragraphEnd = m_rich ? L"\r" : L"\r\n";
    std::wstring all;
    std::vector<Span> spans;
    auto add = [&](const std::wstring& text, HelpBlock::Kind kind, int level, bool isNote,
                   const std::vector<HelpRun>& runs) {
        if (!all.empty()) {
            all += paragraphEnd;
            const bool listGoesOn = kind == HelpBlock::kBullet && !spans.empty() && spans.back().kind == kind;
            if (!m_rich && !listGoesOn)
                all += paragraphEnd;
        }
        std::wstring shown;
        if (kind == HelpBlock::kBullet)
            shown = std::wstring(m_rich ? 0 : static_cast<size_t>(level) * 3, L' ') + L"\x2022  ";
        // Where each character of the text lands in the view (a line break may
        // take two). A long paragraph goes to the rich edit control as several,
        // each ending where a space was: one character for one.
        std::vector<size_t> at;
        std::vector<LONG> laterPieces;
        const std::vector<size_t> breaks =
            m_rich ? HelpParagraphBreaks(text, kMostParagraphChars) : std::vector<size_t>();
        size_t nextBreak = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const wchar_t c = text[i];
            at.push_back(all.size() + shown.size());
            const bool broken = nextBreak < breaks.size() && breaks[nextBreak] == i;
            if (broken)
                ++nextBreak;
            if (c == L'\r' || broken) {
                shown += paragraphEnd;
                laterPieces.push_back(static_cast<LONG>(all.size() + shown.size()));
            } else {
                shown += c;
            }
        }
        at.push_back(all.size() + shown.size());
        Span span{static_cast<LONG>(all.size()), static_cast<LONG>(shown.size()), kind, level, isNote, {}, laterPieces};
        for (HelpRun run : runs) {
            if (run.start + run.length > text.size())
                continue;
            const size_t end = at[run.start + run.length];
            run.start = at[run.start];
            run.length = end - run.start;
            span.runs.push_back(run);
        }
        spans.push_back(span);
        all += shown;
    };
    for (const HelpBlock& block : blocks)
        add(block.text, block.kind, block.level, false, block.runs);
    if (!note.IsEmpty())
        add(static_cast<const wchar_t*>(note), HelpBlock::kParagraph, 0, true, {});

    m_links.clear();
    for (const Span& span : spans)
        for (const HelpRun& run : span.runs)
            if (run.kind == HelpRun::kLink)
                m_links.push_back(
                    Link{static_cast<LONG>(run.start), static_cast<LONG>(run.start + run.length), run.target});

    m_text.SetRedraw(FALSE);
    m_text.SetWindowText(all.c_str());
    if (m_rich) {
        CHARFORMAT2W base = {};
        base.cbSize = sizeof(base);
        // Weight and bold flag both: a control may draw by either.
        base.dwMask = CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_WEIGHT | CFM_ITALIC | CFM_COLOR;
        base.dwEffects = CFE_AUTOCOLOR;
        base.wWeight = FW_NORMAL;
        base.yHeight = 200;  // twips: 10 points
        lstrcpynW(base.szFaceName, L"Tahoma", LF_FACESIZE);
        m_text.SendMessage(EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&base));
        for (const Span& span : spans) {
            CHARRANGE range = {span.start, span.start + span.length};
            m_text.SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
            CHARFORMAT2W look = {};
            look.cbSize = sizeof(look);
            PARAFORMAT2 layout = {};
            layout.cbSize = sizeof(layout);
            layout.dwMask = PFM_SPACEBEFORE | PFM_SPACEAFTER | PFM_STARTINDENT | PFM_OFFSET;
            if (span.kind == HelpBlock::kHeading) {
                // In colour too: not every rich edit control draws the bold face.
                look.dwMask = CFM_BOLD | CFM_WEIGHT | CFM_SIZE | CFM_COLOR;
                look.dwEffects = CFE_BOLD;
                look.wWeight = FW_BOLD;
                look.crTextColor = RGB(0x1F, 0x3C, 0x78);
                look.yHeight = span.level == 1 ? 320 : span.level == 2 ? 260 : 220;
                layout.dySpaceBefore = span.start == 0 ? 0 : 160;
                layout.dySpaceAfter = 100;
            } else if (span.kind == HelpBlock::kBullet) {
                layout.dxStartIndent = 200 + 300 * (span.level - 1);
                layout.dxOffset = 220;  // wrapped lines start under the text, not under the bullet
                layout.dySpaceAfter = 60;
            } else {
                layout.dySpaceBefore = span.note ? 160 : 0;
                layout.dySpaceAfter = 120;
                if (span.note) {
                    look.dwMask = CFM_ITALIC;
                    look.dwEffects = CFE_ITALIC;
                }
            }
            if (look.dwMask != 0)
                m_text.SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&look));
            m_text.SendMessage(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&layout));
            if (!span.laterPieces.empty()) {
                // The view's paragraphs of one block read as one: the space
                // after it follows its last, the space before and the first
                // line's indent go to its first, and the later ones start
                // where its wrapped lines do. (The selection ends on the end
                // of the paragraph before the last, so that it holds no more.)
                CHARRANGE firsts = {span.start, span.laterPieces.back() - 1};
                m_text.SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&firsts));
                PARAFORMAT2 joined = {};
                joined.cbSize = sizeof(joined);
                joined.dwMask = PFM_SPACEAFTER;
                m_text.SendMessage(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&joined));
                CHARRANGE laters = {span.laterPieces.front(), span.start + span.length};
                m_text.SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&laters));
                joined.dwMask = PFM_SPACEBEFORE | PFM_STARTINDENT | PFM_OFFSET;
                joined.dxStartIndent = layout.dxStartIndent + layout.dxOffset;
                m_text.SendMessage(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&joined));
            }
            // The program's words in bold and in colour (their quotation
            // marks show them where neither is drawn); links underlined in
            // colour, after the words, so that a link holding such words is
            // drawn as a link.
            std::vector<HelpRun> runs = span.runs;
            std::stable_partition(runs.begin(), runs.end(),
                                  [](const HelpRun& run) { return run.kind == HelpRun::kProgramWords; });
            for (const HelpRun& run : runs) {
                CHARRANGE part = {static_cast<LONG>(run.start), static_cast<LONG>(run.start + run.length)};
                m_text.SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&part));
                CHARFORMAT2W mark = {};
                mark.cbSize = sizeof(mark);
                if (run.kind == HelpRun::kProgramWords) {
                    mark.dwMask = CFM_BOLD | CFM_WEIGHT | CFM_COLOR;
                    mark.dwEffects = CFE_BOLD;
                    mark.wWeight = FW_BOLD;
                    mark.crTextColor = kWordsColour;
                } else {
                    mark.dwMask = CFM_LINK | CFM_UNDERLINE | CFM_COLOR;
                    mark.dwEffects = CFE_LINK | CFE_UNDERLINE;
                    mark.crTextColor = kLinkColour;
                }
                m_text.SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&mark));
            }
        }
    }
    m_text.SendMessage(EM_SETSEL, 0, 0);
    m_text.SendMessage(WM_VSCROLL, SB_TOP, 0);
    m_text.SetRedraw(TRUE);
    m_text.Invalidate();
}

void CHelpWindow::OnSize(UINT, int cx, int cy)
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

void CHelpWindow::OnLink(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const ENLINK* link = reinterpret_cast<const ENLINK*>(header);
    if (link->msg != WM_LBUTTONUP)
        return;
    // The control names the part of the link under the mouse: a link drawn
    // in two looks comes as two parts.
    // The page changes after the control has done with the click, not within it.
    for (const Link& known : m_links)
        if (link->chrg.cpMin >= known.start && link->chrg.cpMin < known.end) {
            m_followed = known.page;
            PostMessage(kFollowLink);
            return;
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
