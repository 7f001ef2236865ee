// The help pages read as text, for the program's own help window where no
// HTML engine can show them: a page's title, headings, paragraphs and list
// items, the links to other pages and the program's own words within them,
// and the topics of the contents file. Only what the help pages use is read;
// other markup (pictures, styles) leaves its text, or nothing.
// Unclosed elements end where the next block starts, as browsers have it;
// markup that breaks off inside a tag or a comment ends the page there. NUL
// characters are read as though they were not there.
#pragma once

#include <string>
#include <vector>

// A marked part of a block's text: a link to another page of the help folder
// (an a element whose href names one), or the program's own words (a span of
// class "ui": a button, a setting, a message), which the text puts in
// quotation marks so that they stay apart from the sentence around them.
struct HelpRun {
    enum Kind { kLink, kProgramWords };
    Kind kind;
    size_t start;         // in the block's text; a quoted run includes its marks
    size_t length;        // never 0
    std::wstring target;  // a link's page, its fragment taken off
};

struct HelpBlock {
    enum Kind { kHeading, kParagraph, kBullet };
    Kind kind;
    // A heading's rank (1 for h1), a list item's depth (1 for the outer list).
    int level;
    std::wstring text;
    std::vector<HelpRun> runs;  // in the order they start
};

struct HelpPage {
    enum Fault { kWhole, kTagBreaksOff, kCommentBreaksOff, kScriptBreaksOff };
    std::wstring title;  // the title element's text, else the first heading's
    std::vector<HelpBlock> blocks;
    // Whether the markup broke off, and where (a character offset into the
    // page, its NUL characters not counted): the blocks before that point are
    // kept, nothing after it.
    Fault fault = kWhole;
    size_t faultAt = 0;
};

HelpPage ReadHelpPage(const std::wstring& html);

// What one page shows at most, in characters and in blocks: the blocks past
// either are left out, and the one the characters' bound falls in ends at a
// space before it, its runs past that dropped. True when anything was left out.
bool BoundHelpBlocks(std::vector<HelpBlock>* blocks, size_t most, size_t mostBlocks);

// Where a paragraph's text is broken into paragraphs of the view: the
// places where the pieces after the first start. A piece holds at most
// `most` characters and ends at a space where it can (the space then ends
// it); a word longer than `mostWord` is broken within, every `mostWord`
// characters. A text control lays a paragraph out at a cost that grows with
// its square, and a word wider than its line at a far higher one.
std::vector<size_t> HelpParagraphBreaks(const std::wstring& text, size_t most, size_t mostWord);

// The page a link's href names within the help folder ("editor.htm#trim" ->
// "editor.htm"); empty for anything else (another folder, a scheme, a
// fragment of the same page), which is then no link.
std::wstring HelpLinkTarget(const std::wstring& href);

// An entry of the contents file (toc.hhc): the topic's name and its page.
struct HelpContentsEntry {
    std::wstring name;
    std::wstring page;
};

// The entries in their order; one without a name or a page is left out.
std::vector<HelpContentsEntry> ReadHelpContents(const std::wstring& hhc);
