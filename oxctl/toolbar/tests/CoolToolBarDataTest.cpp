// The cool toolbar's window-free parts: layout over button arrays, texts,
// the saved state blobs and the dragged command-button records.
#include "oxctl/toolbar/OXCoolToolBar.h"
#include "oxctl/toolbar/OXCoolToolBarData.h"
#include "tests/support/guarded.h"

#include <gtest/gtest.h>

using testsupport::GuardedBytes;

namespace {

// Zeroing the structure first leaves the fields not set here at 0. The image argument goes into
// iBitmap, which for TBSTYLE_SEP holds the width in pixels; Separator and Hosted rely on that.
TBBUTTON Button(int id, BYTE style = TBSTYLE_BUTTON, int image = 0, BYTE state = TBSTATE_ENABLED)
{
    TBBUTTON b = {};
    b.idCommand = id;
    b.fsStyle = style;
    b.iBitmap = image;
    b.fsState = state;
    return b;
}

// Command id 0 marks this as a plain gap; Hosted builds the same style with an id of its own.
TBBUTTON Separator(int width = 8)
{
    return Button(0, TBSTYLE_SEP, width);
}

// A hosted window sits in a separator that carries its command id.
TBBUTTON Hosted(int id, int width)
{
    return Button(id, TBSTYLE_SEP, width);
}

// Collects the indices that carry the wrap mark, in ascending order, so a whole layout compares as
// one vector: {2} means that the first row ends with button 2 and there is no other break.
std::vector<int> Wraps(const std::vector<TBBUTTON>& buttons)
{
    std::vector<int> out;
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].fsState & TBSTATE_WRAP)
            out.push_back(static_cast<int>(i));
    return out;
}

// Baseline for the layout tests: a flat bar on version 6.0 with 20 by 18 buttons. The arrow switch
// and the indent stay at their defaults, and the expected sizes below count on no arrows and no
// indent.
OXToolBarMetrics Metrics()
{
    OXToolBarMetrics m;
    m.button = CSize(20, 18);
    m.flat = TRUE;
    m.comCtlVersion = 0x60000;
    m.arrowWidth = 10;
    return m;
}

}  // namespace

TEST(CoolToolBarLayout, ButtonWidthsFollowStyleVersionAndArrows)
{
    OXToolBarMetrics m = Metrics();
    // 57 matches neither a plain button (20) nor one with an arrow (30), so the result shows which
    // rule gave it.
    m.autosizeWidth = [](int) { return 57; };
    std::vector<TBBUTTON> b = {Button(1), Button(2, TBSTYLE_DROPDOWN), Button(3, TBSTYLE_AUTOSIZE | TBSTYLE_DROPDOWN),
                               Separator(6)};
    EXPECT_EQ(20, OXToolBarButtonWidth(m, b.data(), 0));
    EXPECT_EQ(20, OXToolBarButtonWidth(m, b.data(), 1)) << "no arrows drawn";
    m.dropDownArrows = TRUE;
    EXPECT_EQ(30, OXToolBarButtonWidth(m, b.data(), 1));
    // This button is autosize and drop-down while arrows are on. Getting 57 and not 67 shows that
    // the arrow width is not added to a measured width.
    EXPECT_EQ(57, OXToolBarButtonWidth(m, b.data(), 2)) << "autosize measures its item rectangle";
    EXPECT_EQ(6, OXToolBarButtonWidth(m, b.data(), 3));
    // The major version is in the high word and the minor in the low one, so 0x40046 is 4.70.
    m.comCtlVersion = 0x40046;
    EXPECT_EQ(20, OXToolBarButtonWidth(m, b.data(), 1)) << "flat bar on old comctl32 draws no arrow";
    m.flat = FALSE;
    // Same old version, but not flat: 20 + 10 again. The arrow is lost only when both conditions
    // meet.
    EXPECT_EQ(30, OXToolBarButtonWidth(m, b.data(), 1));
}

TEST(CoolToolBarLayout, CalcSizeRowsSeparatorsAndIndent)
{
    OXToolBarMetrics m = Metrics();
    std::vector<TBBUTTON> b = {Button(1), Button(2), Separator(9), Button(3),
                               Button(4, TBSTYLE_BUTTON, 0, TBSTATE_HIDDEN)};
    // 20 + 20 + 9 + 20 = 69. The hidden fifth button adds nothing.
    EXPECT_EQ(CSize(69, 18), OXToolBarCalcSize(m, b.data(), 5));
    m.indent = 7;
    EXPECT_EQ(CSize(76, 18), OXToolBarCalcSize(m, b.data(), 5)) << "indent widens the layout";
    m.indent = 0;

    // A wrapped separator gives its row room below: full on a flat bar, two
    // thirds when the bar is not flat.
    b[2].fsState |= TBSTATE_WRAP;
    // Once wrapped, the separator's 9 counts as height and no longer as width. The first row is 20
    // + 20 = 40 wide, the second only 20, so 40 wins and the height is 45.
    EXPECT_EQ(CSize(40, 18 + 9 + 18), OXToolBarCalcSize(m, b.data(), 5));
    m.flat = FALSE;
    // Two thirds of 9 is 6, giving a height of 42.
    EXPECT_EQ(CSize(40, 18 + 6 + 18), OXToolBarCalcSize(m, b.data(), 5));
    m.flat = TRUE;
    m.comCtlVersion = 0x40046;
    // Flat again but on 4.70, with the same two thirds: the full gap needs both a flat bar and the
    // newer version.
    EXPECT_EQ(CSize(40, 18 + 6 + 18), OXToolBarCalcSize(m, b.data(), 5));

    // A wrapped button starts a plain row.
    m.comCtlVersion = 0x60000;
    // The separator has to lose its mark before button 1 gets one, or there would be two breaks.
    // It then opens the second row as plain width, 9 + 20 = 29, which is below the 40 of the first
    // row, and it adds no height.
    b[2].fsState &= ~TBSTATE_WRAP;
    b[1].fsState |= TBSTATE_WRAP;
    EXPECT_EQ(CSize(40, 36), OXToolBarCalcSize(m, b.data(), 5));
}

TEST(CoolToolBarLayout, WrapPrefersSeparatorsAndNeverBreaksAfterHostedWindows)
{
    const OXToolBarMetrics m = Metrics();
    // rows is the expected return value and wraps the expected marks. At width 50, 20 + 20 + 8 =
    // 48 fits and the next button makes 68, so the break goes on separator 2. At width 45 two
    // buttons take 40 and a third makes 60, so it goes after button 1. The hosted window is 60
    // wide, over the limit of 50, yet gets no mark.
    struct Case {
        const char* name;
        std::vector<TBBUTTON> buttons;
        int width;
        int rows;
        std::vector<int> wraps;
    } cases[] = {
        {"fits", {Button(1), Button(2), Button(3)}, 60, 1, {}},
        {"breaks at the separator", {Button(1), Button(2), Separator(8), Button(3), Button(4)}, 50, 2, {2}},
        {"no separator: after the last button that fits", {Button(1), Button(2), Button(3)}, 45, 2, {1}},
        {"one per row at zero", {Button(1), Button(2), Button(3)}, 0, 3, {0, 1}},
        {"hosted windows only before: the row grows", {Hosted(100, 60), Button(1)}, 50, 1, {}},
        {"hidden separator is no break", {Button(1), Separator(8), Button(2), Button(3)}, 45, 2, {2}},
    };
    // Addresses the last case by position, so a case inserted before it needs a new index here.
    // With the separator hidden, two buttons take 40 of the 45 and the third would make 60, so the
    // break lands on index 2 and not on the separator at 1.
    cases[5].buttons[1].fsState |= TBSTATE_HIDDEN;
    for (auto& c : cases) {
        // None of the expected lists holds the last index, so a mark that survived would fail the
        // comparison below.
        c.buttons.back().fsState |= TBSTATE_WRAP;  // a stale mark is cleared
        EXPECT_EQ(c.rows, OXToolBarWrap(m, c.buttons.data(), static_cast<int>(c.buttons.size()), c.width)) << c.name;
        EXPECT_EQ(c.wraps, Wraps(c.buttons)) << c.name;
    }
    // Here the old mark is on the first button rather than the last. Everything fits into 1000, so
    // the mark can only vanish by being cleared.
    std::vector<TBBUTTON> stale = {Button(1, TBSTYLE_BUTTON, 0, TBSTATE_WRAP), Button(2)};
    EXPECT_EQ(1, OXToolBarWrap(m, stale.data(), 2, 1000));
    EXPECT_TRUE(Wraps(stale).empty());
}

TEST(CoolToolBarLayout, SizeToolBarFindsTheNarrowestWidthForTheRows)
{
    const OXToolBarMetrics m = Metrics();
    // Six buttons, 20 wide: 70 gives two rows of three; the narrowest width
    // with two rows is 60.
    std::vector<TBBUTTON> b(6, Button(1));
    // With FALSE the size is a width: 70 holds three buttons (60) but not four (80).
    OXToolBarSize(m, b.data(), 6, 70, FALSE);
    EXPECT_EQ(std::vector<int>({2}), Wraps(b));
    EXPECT_EQ(CSize(60, 36), OXToolBarCalcSize(m, b.data(), 6));

    // Vertical: a height of three rows gives two buttons a row.
    OXToolBarSize(m, b.data(), 6, 54, TRUE);
    // 54 / 18 = 3 rows, and six buttons over three rows make two a row, 40 wide. The array still
    // carried the mark of the horizontal call, so this also shows that old marks are replaced.
    EXPECT_EQ(CSize(40, 54), OXToolBarCalcSize(m, b.data(), 6));

    // A height nothing matches ends at a bound without looping.
    OXToolBarSize(m, b.data(), 6, 50, TRUE);
    // 50 lies between two rows (36) and three (54), so no layout is exactly that high. The test
    // only asks that the call returns with a usable layout and leaves open which bound it ends at.
    const CSize odd = OXToolBarCalcSize(m, b.data(), 6);
    EXPECT_GT(odd.cx, 0);

    // data() of an empty vector may be null, so a count of 0 has to be handled without reading the
    // array. The size is then 0 by 0, not one row high.
    std::vector<TBBUTTON> none;
    OXToolBarSize(m, none.data(), 0, 100, TRUE);
    EXPECT_EQ(CSize(0, 0), OXToolBarCalcSize(m, none.data(), 0));
}

TEST(CoolToolBarTexts, SplitterGivesEachTypeItsPart)
{
    // The newline divides the text: part 0 is what stands before it, part 1 what follows.
    const CString full(L"Open a file\nOpen");
    const CString plain(L"Open a file");
    EXPECT_EQ(CString(L"Open a file"), OXCommandTextForType(full, 0));
    EXPECT_EQ(CString(L"Open"), OXCommandTextForType(full, 1));
    EXPECT_EQ(plain, OXCommandTextForType(plain, 0));
    // Without a newline there is no second part, and the result is empty rather than the whole
    // text. The same goes for a type beyond the parts, such as 4 below.
    EXPECT_EQ(CString(), OXCommandTextForType(plain, 1));
    EXPECT_EQ(CString(), OXCommandTextForType(full, 4));
    EXPECT_EQ(CString(L"Save"), OXStripAccelerator(CString(L"Save\tCtrl+S")));
    EXPECT_EQ(CString(L"Save"), OXStripAccelerator(CString(L"Save")));

    // Takes the second part of the text. A text without one and a null pointer both give the same
    // placeholder.
    EXPECT_EQ(CString(L"Open"), OXButtonInfoText(&full));
    EXPECT_EQ(CString(L"???"), OXButtonInfoText(&plain));
    EXPECT_EQ(CString(L"???"), OXButtonInfoText(nullptr));
}

TEST(CoolToolBarTexts, BoundedCopyWritesNothingWithoutRoom)
{
    wchar_t buffer[8];
    // The filler makes each written cell visible, including a terminator.
    wmemset(buffer, L'#', 8);
    OXCopyTextBounded(CString(L"Open"), buffer, 0);
    EXPECT_EQ(L'#', buffer[0]);
    // The size counts the terminator: 3 leaves room for two characters and the zero, and the
    // fourth cell must keep its filler.
    OXCopyTextBounded(CString(L"Open"), buffer, 3);
    EXPECT_STREQ(L"Op", buffer);
    EXPECT_EQ(L'#', buffer[3]);
    OXCopyTextBounded(CString(L"Open"), buffer, 8);
    EXPECT_STREQ(L"Open", buffer);
    // Nothing to compare here: the call passes by returning without writing through the null
    // pointer.
    OXCopyTextBounded(CString(L"Open"), nullptr, 8);
}

TEST(CoolToolBarVersion, CacheCanBeForcedAndQueried)
{
    int major = 0;
    int minor = 0;
    EXPECT_EQ(E_INVALIDARG, OXQueryComCtlVersion(nullptr, &minor));
    EXPECT_EQ(E_INVALIDARG, OXQueryComCtlVersion(&major, nullptr));
    // An ASSERT, because both numbers are used below to work out the value the cache should hold.
    ASSERT_EQ(S_OK, OXQueryComCtlVersion(&major, &minor));
    EXPECT_GE(major, 4);

    // The cached version outlives this test, so it is put back at the end. The checks in between
    // are EXPECTs, which do not leave the function, so a failure still reaches the restore.
    const DWORD saved = OXGetCachedComCtlVersion();
    OXSetCachedComCtlVersion(0x40046);
    EXPECT_EQ(0x40046u, OXEnsureComCtlVersion()) << "a forced value stays";
    // 0 means not yet known, so the next OXEnsureComCtlVersion asks the library again. It packs
    // the answer as major * 65536 + minor, so that 6 and 0 give 0x60000.
    OXSetCachedComCtlVersion(0);
    EXPECT_EQ(static_cast<DWORD>(major) * 65536 + static_cast<DWORD>(minor), OXEnsureComCtlVersion());
    OXSetCachedComCtlVersion(saved);
}

TEST(CoolToolBarState, ButtonsSettingsRoundTripByteForByte)
{
    std::vector<OXButtonSetting> buttons(2);
    buttons[0].idCommand = 0x101;
    buttons[0].image = 2;
    buttons[0].style = TBSTYLE_DROPDOWN;
    buttons[0].hasText = TRUE;
    buttons[0].text = L"Go";
    buttons[1].idCommand = 0;
    buttons[1].image = 8;
    buttons[1].style = TBSTYLE_SEP;
    // Numbers are little-endian, so 0x101 becomes 1, 1, 0, 0. A record has 13 fixed bytes: id 4,
    // image 4, style 1, has-text 4. Its string follows as FF FE FF, a length in characters and
    // UTF-16 units, and is written even when empty. The total is 4 + 21 + 17 = 42 bytes.
    const std::vector<BYTE> expected = {
        2,    0,    0,    0,                                                // count
        0x01, 0x01, 0,    0, 2,   0, 0,   0, TBSTYLE_DROPDOWN, 1, 0, 0, 0,  // id, image, style, has text
        0xFF, 0xFE, 0xFF, 2, 'G', 0, 'o', 0,                                // "Go"
        0,    0,    0,    0, 8,   0, 0,   0, TBSTYLE_SEP,      0, 0, 0, 0,  // the separator
        0xFF, 0xFE, 0xFF, 0,                                                // no text
    };
    const std::vector<BYTE> bytes = OXWriteButtonsSettings(buttons);
    EXPECT_EQ(expected, bytes);

    GuardedBytes guarded(bytes);
    std::vector<OXButtonSetting> read;
    ASSERT_TRUE(OXReadButtonsSettings(guarded.data, guarded.size, read));
    ASSERT_EQ(2u, read.size());
    EXPECT_EQ(0x101, read[0].idCommand);
    EXPECT_EQ(CString(L"Go"), read[0].text);
    EXPECT_TRUE(read[0].hasText);
    EXPECT_EQ(TBSTYLE_SEP, read[1].style);
    // Writing the result again also covers the fields not checked one by one, such as the images.
    EXPECT_EQ(bytes, OXWriteButtonsSettings(read));

    // Long texts take the word and the 32-bit length forms.
    for (int length : {300, 70000}) {
        std::vector<OXButtonSetting> one(1);
        // 300 is too large for the one-byte length and 70000 too large for a 16-bit one, so each
        // takes a different form.
        one[0].text = CString(L'x', length);
        const std::vector<BYTE> long_bytes = OXWriteButtonsSettings(one);
        GuardedBytes g(long_bytes);
        std::vector<OXButtonSetting> back;
        ASSERT_TRUE(OXReadButtonsSettings(g.data, g.size, back)) << length;
        EXPECT_EQ(length, back[0].text.GetLength());
    }
}

TEST(CoolToolBarState, EveryTruncatedOrLyingButtonsBlobIsRefused)
{
    std::vector<OXButtonSetting> buttons(2);
    buttons[0].idCommand = 7;
    buttons[0].text = L"Seven";
    buttons[0].hasText = TRUE;
    buttons[1].idCommand = 8;
    buttons[1].text = L"hidden";
    const std::vector<BYTE> good = OXWriteButtonsSettings(buttons);
    // One element rather than none, so that a failed read which cleared or filled the output would
    // show.
    const std::vector<OXButtonSetting> before(1);

    for (size_t cut = 0; cut < good.size(); ++cut) {
        GuardedBytes g(good.data(), cut);
        std::vector<OXButtonSetting> read = before;
        EXPECT_FALSE(OXReadButtonsSettings(g.data, g.size, read)) << cut;
        EXPECT_EQ(1u, read.size()) << "left as it was";
    }
    // Patches a fresh copy of the good blob at a byte offset and returns the reader's verdict. In
    // the first record the id starts at 4, the image at 8, the style at 12, has-text at 13, the
    // string mark at 17, the length at 20 and the characters at 21.
    auto lie = [&](size_t at, std::vector<BYTE> patch) {
        std::vector<BYTE> bad = good;
        std::copy(patch.begin(), patch.end(), bad.begin() + static_cast<std::ptrdiff_t>(at));
        GuardedBytes g(bad);
        std::vector<OXButtonSetting> read;
        return OXReadButtonsSettings(g.data, g.size, read);
    };
    EXPECT_FALSE(lie(0, {3, 0, 0, 0})) << "count above the records";
    EXPECT_FALSE(lie(0, {0xFF, 0xFF, 0xFF, 0x7F})) << "huge count";
    EXPECT_FALSE(lie(0, {0xFF, 0xFF, 0xFF, 0xFF})) << "negative count";
    // The first record reads correctly here; the refusal comes from the second one remaining
    // unread.
    EXPECT_FALSE(lie(0, {1, 0, 0, 0})) << "bytes left over";
    EXPECT_FALSE(lie(13, {2, 0, 0, 0})) << "has-text neither 0 nor 1";
    EXPECT_FALSE(lie(20, {200})) << "string longer than the blob";
    // A length byte of FF calls for a 16-bit length, and FFFF there calls for a 32-bit one. That
    // is then read from the old text bytes 'e', 0, 'v', 0, which make 0x00760065, about 7.7
    // million characters.
    EXPECT_FALSE(lie(17, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF})) << "32-bit length beyond the blob";
    EXPECT_FALSE(lie(17, {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF})) << "reserved word length";
    std::vector<OXButtonSetting> none;
    // The size claims enough bytes for a count, so the null pointer itself has to be checked.
    EXPECT_FALSE(OXReadButtonsSettings(nullptr, 4, none));
}

TEST(CoolToolBarState, CustomButtonBlobsRoundTripAndRefuseLies)
{
    const std::vector<OXCustomButtonPosition> positions = {{3, 0x4001}, {5, 0x4002}};
    const std::vector<BYTE> bytes = OXWriteCustomButtonsPositions(positions);
    // The count, then an index and a window id of four bytes each: 4 + 2 * 8 = 20 bytes.
    const std::vector<BYTE> expected = {2, 0, 0, 0, 3, 0, 0, 0, 1, 0x40, 0, 0, 5, 0, 0, 0, 2, 0x40, 0, 0};
    EXPECT_EQ(expected, bytes);
    // The loop includes the full length, so one check covers both outcomes: each shorter cut is
    // refused and only the last one is accepted.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        GuardedBytes g(bytes.data(), cut);
        std::vector<OXCustomButtonPosition> read;
        EXPECT_EQ(cut == bytes.size(), OXReadCustomButtonsPositions(g.data, g.size, read) != FALSE) << cut;
        if (cut == bytes.size()) {
            ASSERT_EQ(2u, read.size());
            EXPECT_EQ(5, read[1].index);
            EXPECT_EQ(0x4002, read[1].windowId);
        }
    }
    std::vector<BYTE> negative = bytes;
    // Bytes 4 to 7 are the first record's index; all FF makes it -1. Count and window ids stay
    // valid, so only the sign can cause the refusal.
    negative[4] = 0xFF, negative[5] = 0xFF, negative[6] = 0xFF, negative[7] = 0xFF;
    GuardedBytes gn(negative);
    std::vector<OXCustomButtonPosition> read;
    EXPECT_FALSE(OXReadCustomButtonsPositions(gn.data, gn.size, read)) << "negative index";

    // Registry entries carry their window object's own bytes: here a text.
    const std::vector<OXCustomButtonSetting> entries = {{0x9001, 120, 22, 7, 3}, {0x9002, 80, 20, 1, -1}};
    // These bytes follow the entry's five fixed values directly, with no size in front. The read
    // callback must therefore consume exactly what this one wrote, or the next entry would start
    // at the wrong place.
    auto writeOwn = [](const OXCustomButtonSetting& e, OXByteWriter& w) {
        w.WriteArchiveString(e.key == 0x9001 ? CString(L"combo") : CString());
    };
    std::vector<CString> owns;
    // Returning false makes the whole read fail, which is how a cut inside an own text is
    // reported.
    auto readOwn = [&owns](const OXCustomButtonSetting&, OXByteReader& r) {
        CString text;
        if (!r.ReadArchiveString(text))
            return false;
        owns.push_back(text);
        return true;
    };
    const std::vector<BYTE> settings = OXWriteCustomButtonsSettings(entries, writeOwn);
    // Covers the count, the five values of the first entry and the start of its own text: 4 + 20 +
    // 6 = 30 bytes. The 5 is the length of "combo".
    const std::vector<BYTE> head = {2, 0, 0, 0, 0x01, 0x90, 0, 0, 120, 0,    0,    0,    22, 0,   0,
                                    0, 7, 0, 0, 0,    3,    0, 0, 0,   0xFF, 0xFE, 0xFF, 5,  'c', 0};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), settings.begin()));
    for (size_t cut = 0; cut < settings.size(); ++cut) {
        GuardedBytes g(settings.data(), cut);
        std::vector<OXCustomButtonSetting> back;
        // A cut in the second entry comes after the first text was gathered, so the list has to be
        // emptied for each round. The entries themselves must stay empty on failure.
        owns.clear();
        EXPECT_FALSE(OXReadCustomButtonsSettings(g.data, g.size, back, readOwn)) << cut;
        EXPECT_TRUE(back.empty());
    }
    GuardedBytes g(settings);
    std::vector<OXCustomButtonSetting> back;
    owns.clear();
    ASSERT_TRUE(OXReadCustomButtonsSettings(g.data, g.size, back, readOwn));
    ASSERT_EQ(2u, back.size());
    EXPECT_EQ(-1, back[1].image);
    EXPECT_EQ(CString(L"combo"), owns[0]);
    EXPECT_EQ(settings, OXWriteCustomButtonsSettings(back, writeOwn));
}

TEST(CoolToolBarDrag, CommandButtonChainNestsPopupsAndEnds)
{
    OXCommandButtonData button;
    button.id = 0x200;
    button.text = L"Tools";
    button.image = 4;
    button.style = TBSTYLE_DROPDOWN;
    // In a menu, id -1 marks a popup and id 0 a separator.
    OXCommandMenuItem popup;
    popup.id = -1;
    popup.text = L"More";
    popup.items = {{0x301, L"Deep\tF2", {}}};
    OXCommandMenuItem empty;
    empty.id = -1;
    empty.text = L"Empty";
    button.menu = {{0x201, L"Cut\tCtrl+X", {}}, {0, L"", {}}, popup, empty, {0x202, L"Last", {}}};

    const std::vector<BYTE> bytes = OXWriteCommandButton(button);
    // Each record is twice its text length plus 15 bytes.
    size_t expectedSize = 0;
    // The 15 bytes are id 4, terminator 2, image 4, style 1 and link 4. The records take 25 + 35 +
    // 15 + 23 + 29 + 23 = 150 bytes.
    for (const wchar_t* t : {L"Tools", L"Cut\tCtrl+X", L"", L"More", L"Deep\tF2", L"Last"})
        expectedSize += 2 * wcslen(t) + 15;
    EXPECT_EQ(expectedSize, bytes.size()) << "the empty popup is left out";
    // The button record: id, "Tools", image, style, link 2 (a menu follows).
    const std::vector<BYTE> head = {
        0, 2, 0, 0, 'T', 0, 'o', 0, 'o', 0, 'l', 0, 's', 0, 0, 0, 4, 0, 0, 0, TBSTYLE_DROPDOWN, 2, 0, 0, 0};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    // The link is the last field of a record, so the final four bytes are the last record's link,
    // and 0 there means the end.
    EXPECT_EQ(0, bytes[bytes.size() - 4]) << "the last record ends the block";

    GuardedBytes g(bytes);
    OXCommandButtonData read;
    ASSERT_TRUE(OXReadCommandButton(g.data, g.size, read));
    EXPECT_EQ(0x200, read.id);
    EXPECT_EQ(CString(L"Tools"), read.text);
    // Five entries went in, but the empty popup was never written.
    ASSERT_EQ(4u, read.menu.size());
    EXPECT_EQ(CString(L"Cut"), OXStripAccelerator(read.menu[0].text));
    EXPECT_EQ(0, read.menu[1].id);
    ASSERT_EQ(1u, read.menu[2].items.size());
    EXPECT_EQ(0x301, read.menu[2].items[0].id);
    EXPECT_EQ(CString(L"Last"), read.menu[3].text) << "the level goes on after the submenu";
    EXPECT_EQ(bytes, OXWriteCommandButton(read));

    // A plain button is one record ending the block.
    OXCommandButtonData plain;
    plain.id = 5;
    plain.text = L"Five";
    const std::vector<BYTE> one = OXWriteCommandButton(plain);
    EXPECT_EQ(2u * 4 + 15, one.size());
    GuardedBytes g1(one);
    // read still holds the Tools menu from above, so an empty menu shows that the reader replaces
    // the old contents.
    ASSERT_TRUE(OXReadCommandButton(g1.data, g1.size, read));
    EXPECT_TRUE(read.menu.empty());

    // A global block may be larger than its records.
    std::vector<BYTE> padded = one;
    // GlobalSize may report more than was asked for. The reader has to stop at the record whose
    // link is 0 and ignore the rest, whereas the settings blobs refuse leftover bytes.
    padded.resize(one.size() + 9, 0xCC);
    GuardedBytes gp(padded);
    EXPECT_TRUE(OXReadCommandButton(gp.data, gp.size, read));
}

TEST(CoolToolBarDrag, MalformedCommandRecordsAreRefusedWithinTheirSize)
{
    OXCommandButtonData button;
    button.id = 9;
    button.text = L"Nine";
    OXCommandMenuItem popup;
    popup.id = -1;
    popup.text = L"Sub";
    popup.items = {{11, L"Eleven", {}}};
    button.menu = {{10, L"Ten", {}}, popup};
    const std::vector<BYTE> bytes = OXWriteCommandButton(button);

    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        GuardedBytes g(bytes.data(), cut);
        OXCommandButtonData read;
        // 77 occurs in none of the records, so a partly stored result would show.
        read.id = 77;
        EXPECT_FALSE(OXReadCommandButton(g.data, g.size, read)) << cut;
        EXPECT_EQ(77, read.id) << "left as it was";
    }
    // Overwrites one four-byte number, low byte first, in a fresh copy and returns the reader's
    // verdict.
    auto patched = [&](size_t at, int value) {
        std::vector<BYTE> bad = bytes;
        for (int i = 0; i < 4; ++i)
            bad[at + static_cast<size_t>(i)] = static_cast<BYTE>((static_cast<DWORD>(value) >> (8 * i)) & 0xFF);
        GuardedBytes g(bad);
        OXCommandButtonData read;
        return OXReadCommandButton(g.data, g.size, read);
    };
    // The button's link lies behind id 4, "Nine" 8, terminator 2, image 4 and style 1, at offset
    // 19.
    const size_t buttonLink = 2 * 4 + 11;
    EXPECT_FALSE(patched(buttonLink, 3)) << "unknown link";
    EXPECT_FALSE(patched(buttonLink, 1)) << "a button has no level";
    EXPECT_FALSE(patched(bytes.size() - 4, 2)) << "levels close without the block ending";

    // A text without its terminator running to the end of the data.
    std::vector<BYTE> open = {1, 0, 0, 0, 'A', 0, 'B', 0};
    GuardedBytes go(open);
    OXCommandButtonData read;
    // After the id only two characters remain and no zero, so the search for the terminator has to
    // stop at the size.
    EXPECT_FALSE(OXReadCommandButton(go.data, go.size, read));

    // Popups nested past any real menu are refused, not followed.
    OXByteWriter deep;
    // Written field by field in record order: id, text, image, style, link. The link 2 says that a
    // menu follows.
    deep.WriteInt(1);
    deep.WriteZeroText(CString());
    deep.WriteInt(0);
    deep.WriteByte(0);
    deep.WriteInt(2);
    for (int i = 0; i < 40; ++i) {
        deep.WriteInt(-1);
        deep.WriteZeroText(CString());
        deep.WriteInt(-1);
        deep.WriteByte(0);
        deep.WriteInt(2);
    }
    GuardedBytes gd(deep.bytes);
    EXPECT_FALSE(OXReadCommandButton(gd.data, gd.size, read));
}

TEST(CoolToolBarData, ACustomButtonDescriptorRecordIsFourValuesAndAShortOneChangesNothing)
{
    OXCUSTOMBUTTONDESCRIPTOR saved;
    saved.m_nID = 0x7001;
    saved.m_nWidth = 120;
    saved.m_nHeight = 22;
    saved.m_nFlags = 3;
    saved.m_nImageIndex = 5;
    OXByteWriter writer;
    saved.Save(writer);
    // Width, height, flags and image index, four bytes each; the id is not written.
    const std::vector<BYTE> expected = {120, 0, 0, 0, 22, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0};
    EXPECT_EQ(expected, writer.bytes);

    OXCUSTOMBUTTONDESCRIPTOR read;
    // Differs from the saved id, so a Load that touched it would show.
    read.m_nID = 0x7002;
    GuardedBytes whole(writer.bytes);
    OXByteReader reader(whole.data, whole.size);
    ASSERT_TRUE(read.Load(reader));
    // Load must consume the whole record and no more, so that whatever is stored after it starts
    // at the right place.
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(0x7002, read.m_nID) << "the id is not part of the record";
    EXPECT_EQ(120, read.m_nWidth);
    EXPECT_EQ(22, read.m_nHeight);
    EXPECT_EQ(3, read.m_nFlags);
    EXPECT_EQ(5, read.m_nImageIndex);

    OXCUSTOMBUTTONDESCRIPTOR kept;
    // One byte short: width, height and flags are complete and only the image index is cut. The
    // width must still keep its default of -1, so nothing may be stored until all four values are
    // read.
    GuardedBytes cut(writer.bytes.data(), writer.bytes.size() - 1);
    OXByteReader shortReader(cut.data, cut.size);
    EXPECT_FALSE(kept.Load(shortReader));
    EXPECT_EQ(-1, kept.m_nWidth);
    EXPECT_EQ(7, kept.m_nFlags);
    EXPECT_EQ(-1, kept.m_nImageIndex);
}
