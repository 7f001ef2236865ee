#include "common/HelpPage.h"

#include <algorithm>
#include <cwctype>
#include <map>

namespace {

bool IsSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\f';
}

bool IsAsciiLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

std::wstring Lower(std::wstring s)
{
    for (wchar_t& c : s)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return s;
}

void AppendCodePoint(std::wstring& out, unsigned long cp)
{
    // Nothing, a surrogate on its own or a value past Unicode is no character.
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        out += L'\xFFFD';
    } else if (cp >= 0x10000) {
        cp -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (cp >> 10));
        out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    } else {
        out += static_cast<wchar_t>(cp);
    }
}

// The named references the pages may use; any other is kept as written.
const std::map<std::wstring, wchar_t>& NamedEntities()
{
    static const std::map<std::wstring, wchar_t> names = {
        {L"amp", L'&'},        {L"lt", L'<'},          {L"gt", L'>'},         {L"quot", L'"'},
        {L"apos", L'\''},      {L"nbsp", L'\xA0'},     {L"copy", L'\xA9'},    {L"reg", L'\xAE'},
        {L"trade", L'\x2122'}, {L"hellip", L'\x2026'}, {L"ndash", L'\x2013'}, {L"mdash", L'\x2014'},
        {L"lsquo", L'\x2018'}, {L"rsquo", L'\x2019'},  {L"ldquo", L'\x201C'}, {L"rdquo", L'\x201D'},
        {L"bdquo", L'\x201E'}, {L"laquo", L'\xAB'},    {L"raquo", L'\xBB'},   {L"bull", L'\x2022'},
        {L"middot", L'\xB7'},  {L"times", L'\xD7'},    {L"rarr", L'\x2192'},  {L"auml", L'\xE4'},
        {L"ouml", L'\xF6'},    {L"uuml", L'\xFC'},     {L"Auml", L'\xC4'},    {L"Ouml", L'\xD6'},
        {L"Uuml", L'\xDC'},    {L"szlig", L'\xDF'},    {L"eacute", L'\xE9'},  {L"egrave", L'\xE8'},
        {L"deg", L'\xB0'},
    };
    return names;
}

// Text with its character references resolved. A reference without its
// semicolon, or of an unknown name, stays as written.
std::wstring DecodeEntities(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'&') {
            out += text[i];
            continue;
        }
        // Names and numbers are short: a semicolon far away belongs to other
        // text, and is not looked for (a page of many "&" is read in one pass).
        size_t semi = std::wstring::npos;
        for (size_t j = i + 1; j < text.size() && j - i <= 12; ++j)
            if (text[j] == L';') {
                semi = j;
                break;
            }
        if (semi == std::wstring::npos) {
            out += L'&';
            continue;
        }
        const std::wstring name = text.substr(i + 1, semi - i - 1);
        if (name.size() >= 2 && name[0] == L'#') {
            const bool hex = name[1] == L'x' || name[1] == L'X';
            const std::wstring digits = name.substr(hex ? 2 : 1);
            bool valid = !digits.empty() && digits.size() <= 8;
            unsigned long cp = 0;
            for (wchar_t c : digits) {
                if (!(hex ? std::iswxdigit(c) : (c >= L'0' && c <= L'9'))) {
                    valid = false;
                    break;
                }
                const unsigned long digit = c <= L'9' ? c - L'0' : (std::towlower(c) - L'a' + 10);
                cp = cp * (hex ? 16 : 10) + digit;
            }
            if (!valid) {
                out += L'&';
                continue;
            }
            AppendCodePoint(out, cp);
            i = semi;
            continue;
        }
        const auto found = NamedEntities().find(name);
        if (found == NamedEntities().end()) {
            out += L'&';
            continue;
        }
        out += found->second;
        i = semi;
    }
    return out;
}

struct Token {
    enum Kind { kText, kTag, kEnd };
    Kind kind = kEnd;
    std::wstring text;  // text: decoded; tag: the lower-case name
    bool closing = false;
    std::map<std::wstring, std::wstring> attributes;  // lower-case names, decoded values
};

// Splits markup into text and tags. A '<' that starts no tag is text ("a < b").
class MarkupReader {
public:
    explicit MarkupReader(const std::wstring& markup) : m_s(markup) {}

    Token Next()
    {
        // A loop, not a call again, past comments and declarations: a page of
        // thousands of them would otherwise run the stack out.
        for (;;) {
            Token token;
            if (m_fault != HelpPage::kWhole || m_at >= m_s.size())
                return token;
            if (m_s[m_at] == L'<') {
                if (m_s.compare(m_at, 4, L"<!--") == 0) {
                    const size_t end = m_s.find(L"-->", m_at + 4);
                    if (end == std::wstring::npos)
                        return Break(HelpPage::kCommentBreaksOff);
                    m_at = end + 3;
                    continue;
                }
                const wchar_t next = m_at + 1 < m_s.size() ? m_s[m_at + 1] : L'\0';
                const wchar_t after = m_at + 2 < m_s.size() ? m_s[m_at + 2] : L'\0';
                if (next == L'!' || next == L'?') {
                    const size_t end = m_s.find(L'>', m_at);
                    if (end == std::wstring::npos)
                        return Break(HelpPage::kTagBreaksOff);
                    m_at = end + 1;
                    continue;
                }
                if (IsAsciiLetter(next) || (next == L'/' && IsAsciiLetter(after)))
                    return ReadTag();
            }
            // Text up to the next '<' that may start markup.
            size_t end = m_at + 1;
            while (end < m_s.size() && m_s[end] != L'<')
                ++end;
            token.kind = Token::kText;
            token.text = DecodeEntities(m_s.substr(m_at, end - m_at));
            m_at = end;
            return token;
        }
    }

    // Skips to the end tag of `name` (script and style hold no markup).
    void SkipRawText(const std::wstring& name)
    {
        // Looked for from here without regard to case, the page not copied:
        // a page may hold many scripts.
        const std::wstring closing = L"</" + name;
        const auto end =
            std::search(m_s.begin() + static_cast<std::ptrdiff_t>(m_at), m_s.end(), closing.begin(), closing.end(),
                        [](wchar_t a, wchar_t b) { return (a >= L'A' && a <= L'Z' ? a - L'A' + L'a' : a) == b; });
        if (end == m_s.end()) {
            Break(HelpPage::kScriptBreaksOff);
            return;
        }
        m_at = static_cast<size_t>(end - m_s.begin());
    }

    HelpPage::Fault Fault() const { return m_fault; }
    size_t FaultAt() const { return m_faultAt; }

private:
    Token Break(HelpPage::Fault fault)
    {
        m_fault = fault;
        m_faultAt = m_at;
        m_at = m_s.size();
        return Token();
    }

    Token ReadTag()
    {
        Token token;
        token.kind = Token::kTag;
        size_t i = m_at + 1;
        if (m_s[i] == L'/') {
            token.closing = true;
            ++i;
        }
        const size_t nameStart = i;
        while (i < m_s.size() && !IsSpace(m_s[i]) && m_s[i] != L'>' && m_s[i] != L'/')
            ++i;
        token.text = Lower(m_s.substr(nameStart, i - nameStart));
        for (;;) {
            while (i < m_s.size() && (IsSpace(m_s[i]) || m_s[i] == L'/'))
                ++i;
            if (i >= m_s.size())
                return Break(HelpPage::kTagBreaksOff);
            if (m_s[i] == L'>')
                break;
            const size_t attrStart = i;
            while (i < m_s.size() && !IsSpace(m_s[i]) && m_s[i] != L'>' && m_s[i] != L'=' && m_s[i] != L'/')
                ++i;
            std::wstring name = Lower(m_s.substr(attrStart, i - attrStart));
            std::wstring value;
            while (i < m_s.size() && IsSpace(m_s[i]))
                ++i;
            if (i < m_s.size() && m_s[i] == L'=') {
                ++i;
                while (i < m_s.size() && IsSpace(m_s[i]))
                    ++i;
                if (i < m_s.size() && (m_s[i] == L'"' || m_s[i] == L'\'')) {
                    const size_t close = m_s.find(m_s[i], i + 1);
                    if (close == std::wstring::npos)
                        return Break(HelpPage::kTagBreaksOff);
                    value = m_s.substr(i + 1, close - i - 1);
                    i = close + 1;
                } else {
                    const size_t valueStart = i;
                    while (i < m_s.size() && !IsSpace(m_s[i]) && m_s[i] != L'>')
                        ++i;
                    value = m_s.substr(valueStart, i - valueStart);
                }
            }
            if (!name.empty())
                token.attributes[name] = DecodeEntities(value);
        }
        m_at = i + 1;
        return token;
    }

    const std::wstring& m_s;
    size_t m_at = 0;
    HelpPage::Fault m_fault = HelpPage::kWhole;
    size_t m_faultAt = 0;
};

// Marked runs open within one another at most.
const size_t kMostOpenRuns = 16;

// The program's words in the text: typographic quotation marks, which no
// sentence of the pages uses otherwise.
const wchar_t kOpenQuote = L'\x201C';
const wchar_t kCloseQuote = L'\x201D';

// Gathers the text of one block at a time, with runs of blanks made one, and
// the marked runs within it.
class BlockBuilder {
public:
    explicit BlockBuilder(std::vector<HelpBlock>& blocks) : m_blocks(blocks) {}

    void Start(HelpBlock::Kind kind, int level)
    {
        Flush();
        m_kind = kind;
        m_level = level;
    }

    void Add(const std::wstring& text)
    {
        for (wchar_t c : text) {
            if (IsSpace(c)) {
                if (!m_text.empty() && m_text.back() != L' ')
                    m_text += L' ';
            } else {
                m_text += c;
            }
        }
    }

    bool Empty() const { return m_text.empty(); }

    // The block being gathered becomes one of another kind.
    void Retype(HelpBlock::Kind kind, int level)
    {
        m_kind = kind;
        m_level = level;
    }

    // Sets the cells of a row apart: "name: what it does". A cell that ends
    // its own sentence or has its colon ("...is complete.", "Output Folder:")
    // is followed by a blank alone.
    void SeparateCell()
    {
        TrimEnd();
        size_t last = m_text.size();
        while (last > 0 && m_text[last - 1] == kCloseQuote)
            --last;
        const wchar_t end = last > 0 ? m_text[last - 1] : L'\0';
        m_text += end == L'.' || end == L':' || end == L'!' || end == L'?' ? L" " : L": ";
    }

    // A marked run starts here and goes on until CloseRun, across blocks too
    // (each block gets its part).
    void OpenRun(HelpRun::Kind kind, const std::wstring& target)
    {
        m_open.push_back(HelpRun{kind, m_text.size(), 0, target});
        m_openFrom.push_back(m_runs.size());
    }

    size_t OpenRuns() const { return m_open.size(); }

    // Ends the innermost open run.
    void CloseRun()
    {
        if (m_open.empty())
            return;
        const HelpRun run = m_open.back();
        const size_t from = m_openFrom.back();
        m_open.pop_back();
        m_openFrom.pop_back();
        EndRun(run, from);
    }

    // Ends the block; the text that follows is a paragraph's unless a new block starts.
    void Flush()
    {
        // Open runs end with the block and go on in the next one.
        std::vector<HelpRun> open;
        std::vector<size_t> from;
        open.swap(m_open);
        from.swap(m_openFrom);
        for (size_t n = open.size(); n-- > 0;)
            EndRun(open[n], from[n]);
        TrimEnd();
        if (!m_text.empty()) {
            std::sort(m_runs.begin(), m_runs.end(),
                      [](const HelpRun& a, const HelpRun& b) { return a.start < b.start; });
            m_blocks.push_back(HelpBlock{m_kind, m_level, m_text, m_runs});
        }
        m_text.clear();
        m_runs.clear();
        m_kind = HelpBlock::kParagraph;
        m_level = 0;
        for (HelpRun& run : open)
            run.start = 0;
        m_open = open;
        m_openFrom.assign(open.size(), 0);
    }

private:
    // Takes the blanks off the text's end. The runs ended keep their length:
    // each ends on a character that is no blank.
    void TrimEnd()
    {
        while (!m_text.empty() && m_text.back() == L' ')
            m_text.pop_back();
        for (HelpRun& run : m_open)
            run.start = std::min(run.start, m_text.size());
    }

    // Keeps `run` with its end here, without the blanks at its edges; the
    // program's words get their quotation marks. The runs ended within it are
    // those from `from` on in the block's list.
    void EndRun(HelpRun run, size_t from)
    {
        size_t end = m_text.size();
        while (run.start < end && m_text[run.start] == L' ')
            ++run.start;
        while (end > run.start && m_text[end - 1] == L' ')
            --end;
        if (end <= run.start)
            return;
        if (run.kind == HelpRun::kProgramWords) {
            m_text.insert(end, 1, kCloseQuote);
            m_text.insert(run.start, 1, kOpenQuote);
            // Runs that ended within it move with their text; one still open
            // around it keeps its start, and so takes the marks in.
            for (size_t n = from; n < m_runs.size(); ++n)
                ++m_runs[n].start;
            end += 2;
        }
        run.length = end - run.start;
        m_runs.push_back(run);
    }

    std::vector<HelpBlock>& m_blocks;
    HelpBlock::Kind m_kind = HelpBlock::kParagraph;
    int m_level = 0;
    std::wstring m_text;
    std::vector<HelpRun> m_runs;     // ended in this block
    std::vector<HelpRun> m_open;     // innermost last
    std::vector<size_t> m_openFrom;  // for each open run, the size of m_runs when it opened
};

// Whether the class attribute `classes` names `name` among its words.
bool HasClass(const std::wstring& classes, const std::wstring& name)
{
    size_t at = 0;
    while (at < classes.size()) {
        while (at < classes.size() && IsSpace(classes[at]))
            ++at;
        size_t end = at;
        while (end < classes.size() && !IsSpace(classes[end]))
            ++end;
        if (end > at && Lower(classes.substr(at, end - at)) == name)
            return true;
        at = end;
    }
    return false;
}

int HeadingRank(const std::wstring& tag)
{
    if (tag.size() == 2 && tag[0] == L'h' && tag[1] >= L'1' && tag[1] <= L'6')
        return tag[1] - L'0';
    return 0;
}

bool EndsBlock(const std::wstring& tag)
{
    static const wchar_t* const blocks[] = {L"p",    L"div",  L"br",   L"ul",    L"ol",    L"li", L"table",
                                            L"tr",   L"pre",  L"hr",   L"dl",    L"dt",    L"dd", L"blockquote",
                                            L"body", L"html", L"head", L"title", L"object"};
    for (const wchar_t* b : blocks)
        if (tag == b)
            return true;
    return HeadingRank(tag) != 0;
}

// NUL is no character of a page (a slip of an editor, a page written in
// another encoding): the markup is read as though it were not there, as
// browsers read it.
std::wstring WithoutNul(const std::wstring& markup)
{
    std::wstring kept = markup;
    kept.erase(std::remove(kept.begin(), kept.end(), L'\0'), kept.end());
    return kept;
}

}  // namespace

HelpPage ReadHelpPage(const std::wstring& html)
{
    HelpPage page;
    const std::wstring markup = WithoutNul(html);
    MarkupReader reader(markup);
    BlockBuilder block(page.blocks);
    bool inHead = false;
    bool inTitle = false;
    int listDepth = 0;
    bool rowHasCell = false;
    std::vector<bool> linksOpened;  // whether each open a element made a run
    std::vector<bool> spansOpened;
    for (Token token = reader.Next(); token.kind != Token::kEnd; token = reader.Next()) {
        if (token.kind == Token::kText) {
            if (inTitle)
                page.title += token.text;
            else if (!inHead)
                block.Add(token.text);
            continue;
        }
        const std::wstring& tag = token.text;
        if (tag == L"script" || tag == L"style") {
            if (!token.closing)
                reader.SkipRawText(tag);
            continue;
        }
        if (tag == L"head") {
            inHead = !token.closing;
            continue;
        }
        if (tag == L"title") {
            inTitle = !token.closing;
            continue;
        }
        if (tag == L"body")
            inHead = false;
        if (tag == L"a" || tag == L"span") {
            // Every end tag closes what its start tag opened (a run, or nothing).
            std::vector<bool>& opened = tag == L"a" ? linksOpened : spansOpened;
            if (!token.closing) {
                const std::wstring target = tag == L"a" ? HelpLinkTarget(token.attributes[L"href"]) : L"";
                const bool programWords = tag == L"span" && HasClass(token.attributes[L"class"], L"ui");
                // Runs nest a few deep in a page; a page that opens thousands
                // would make every block's end cost as many.
                opened.push_back((!target.empty() || programWords) && block.OpenRuns() < kMostOpenRuns);
                if (opened.back())
                    block.OpenRun(programWords ? HelpRun::kProgramWords : HelpRun::kLink, target);
            } else if (!opened.empty()) {
                if (opened.back())
                    block.CloseRun();
                opened.pop_back();
            }
            continue;
        }
        if (tag == L"td" || tag == L"th") {
            // The cells of a row read as one line: "name: what it does". A
            // row of header cells is a plain line, not an item of the table.
            if (!token.closing) {
                if (rowHasCell && !block.Empty())
                    block.SeparateCell();
                rowHasCell = true;
                if (tag == L"th")
                    block.Retype(HelpBlock::kParagraph, 0);
            }
            continue;
        }
        if (!EndsBlock(tag))
            continue;
        const int rank = HeadingRank(tag);
        if (token.closing) {
            if (tag == L"ul" || tag == L"ol")
                listDepth = listDepth > 0 ? listDepth - 1 : 0;
            block.Flush();
        } else if (rank != 0) {
            block.Start(HelpBlock::kHeading, rank);
        } else if (tag == L"li") {
            block.Start(HelpBlock::kBullet, listDepth > 0 ? listDepth : 1);
        } else if (tag == L"tr") {
            block.Start(HelpBlock::kBullet, 1);
            rowHasCell = false;
        } else {
            if (tag == L"ul" || tag == L"ol")
                ++listDepth;
            block.Flush();
        }
    }
    block.Flush();
    page.fault = reader.Fault();
    page.faultAt = reader.FaultAt();

    // The title as shown: its blanks made one, else the first heading.
    std::wstring collapsed;
    for (wchar_t c : page.title)
        if (!IsSpace(c) || (!collapsed.empty() && collapsed.back() != L' '))
            collapsed += IsSpace(c) ? L' ' : c;
    while (!collapsed.empty() && collapsed.back() == L' ')
        collapsed.pop_back();
    page.title = collapsed;
    if (page.title.empty())
        for (const HelpBlock& b : page.blocks)
            if (b.kind == HelpBlock::kHeading) {
                page.title = b.text;
                break;
            }
    return page;
}

std::wstring HelpLinkTarget(const std::wstring& href)
{
    std::wstring page = href.substr(0, href.find(L'#'));
    while (!page.empty() && IsSpace(page.back()))
        page.pop_back();
    while (!page.empty() && IsSpace(page.front()))
        page.erase(0, 1);
    // A file of the folder itself: no scheme, no other folder, no query.
    if (page.empty() || page.find_first_of(L":/\\?") != std::wstring::npos || page.find(L"..") != std::wstring::npos)
        return L"";
    return page;
}

std::vector<HelpContentsEntry> ReadHelpContents(const std::wstring& hhc)
{
    std::vector<HelpContentsEntry> entries;
    const std::wstring markup = WithoutNul(hhc);
    MarkupReader reader(markup);
    bool inEntry = false;
    HelpContentsEntry entry;
    for (Token token = reader.Next(); token.kind != Token::kEnd; token = reader.Next()) {
        if (token.kind != Token::kTag)
            continue;
        if (token.text == L"object") {
            if (!token.closing) {
                inEntry = Lower(token.attributes[L"type"]) == L"text/sitemap";
                entry = HelpContentsEntry();
            } else if (inEntry) {
                if (!entry.name.empty() && !entry.page.empty())
                    entries.push_back(entry);
                inEntry = false;
            }
        } else if (token.text == L"param" && inEntry) {
            const std::wstring name = Lower(token.attributes[L"name"]);
            if (name == L"name")
                entry.name = token.attributes[L"value"];
            else if (name == L"local")
                entry.page = token.attributes[L"value"];
        }
    }
    return entries;
}

bool BoundHelpBlocks(std::vector<HelpBlock>* blocks, size_t most, size_t mostBlocks)
{
    size_t shown = 0;
    for (size_t n = 0; n < blocks->size(); ++n) {
        HelpBlock& block = (*blocks)[n];
        if (n == mostBlocks) {
            blocks->resize(n);
            return true;
        }
        if (shown + block.text.size() <= most) {
            shown += block.text.size();
            continue;
        }
        size_t keep = most - shown;
        const size_t space = block.text.rfind(L' ', keep);
        if (space != std::wstring::npos && space > 0)
            keep = space;
        block.text.resize(keep);
        block.runs.erase(std::remove_if(block.runs.begin(), block.runs.end(),
                                        [&](const HelpRun& run) { return run.start + run.length > keep; }),
                         block.runs.end());
        blocks->resize(keep > 0 ? n + 1 : n);
        return true;
    }
    return false;
}

std::vector<size_t> HelpParagraphBreaks(const std::wstring& text, size_t most, size_t mostWord)
{
    std::vector<size_t> starts;
    if (most == 0 || mostWord == 0)
        return starts;
    size_t pieceStart = 0;
    size_t wordStart = 0;
    size_t lastSpace = std::wstring::npos;  // within the piece
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L' ') {
            lastSpace = i;
            wordStart = i + 1;
            continue;
        }
        size_t start = std::wstring::npos;
        if (i - wordStart >= mostWord)
            start = i;  // a word longer than a line would be: broken within
        else if (i - pieceStart >= most)
            start = lastSpace != std::wstring::npos ? lastSpace + 1 : i;
        if (start == std::wstring::npos)
            continue;
        starts.push_back(start);
        pieceStart = start;
        if (start == i)
            wordStart = i;
        lastSpace = std::wstring::npos;
    }
    return starts;
}
