// The shortcut bar without windows: group orders through inserts, swaps,
// replaces and deletes; record checks; header heights by look; the
// expansion's step plan; edit descriptions; the dragged item's bytes and
// what the reader refuses.
#include "oxctl/skin/OXSkin.h"
#include "oxctl/toolbar/OXShortcutBar.h"
#include "tests/support/guarded.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Groups without list windows: the model alone.
class ModelBar : public COXShortcutBar {
public:
    // Reports success without creating a list, so an insert goes through although neither the bar
    // nor its groups have a window.
    BOOL CreateGroupList(ShortcutGroupHandle) override { return TRUE; }
};

// INT_MIN stands for "no order given" and leaves SCB_GROUP_ORDER out of the mask. The negative
// orders cannot serve for that, because some of them are requests of their own and others are
// refusals under test. A refused record comes back as a null handle.
ShortcutGroupHandle Insert(COXShortcutBar& bar, LPCWSTR text, int order = INT_MIN)
{
    SHB_GROUPINFO info{};
    info.nMask = SCB_GROUP_TEXT;
    info.pszText = const_cast<LPWSTR>(text);
    info.nTextLength = static_cast<int>(wcslen(text));
    if (order != INT_MIN) {
        info.nMask |= SCB_GROUP_ORDER;
        info.nOrder = order;
    }
    return bar.InsertGroup(&info);
}

// The group texts from order 0 down, and whether the orders are 0..n-1.
std::vector<CString> Column(const COXShortcutBar& bar)
{
    std::vector<CString> texts;
    for (int order = 0; order < bar.GetGroupCount(); ++order)
        texts.push_back(bar.GetGroupText(bar.FindGroupByOrder(order)));
    return texts;
}

// With n groups, finding one at each order from 0 to n-1 leaves none over for a duplicate or a
// gap: orders 0, 1, 3 fail at 2. The last lookup makes sure nothing sits at order n.
bool OrdersDense(const COXShortcutBar& bar)
{
    for (int order = 0; order < bar.GetGroupCount(); ++order)
        if (bar.FindGroupByOrder(order) == nullptr)
            return false;
    return bar.FindGroupByOrder(bar.GetGroupCount()) == nullptr;
}

using Texts = std::vector<CString>;

}  // namespace

TEST(ShortcutBarModel, GroupOrdersStayDenseThroughInsertsSwapsAndReplaces)
{
    ModelBar bar;
    ShortcutGroupHandle a = Insert(bar, L"Alpha");
    EXPECT_EQ(reinterpret_cast<ShortcutGroupHandle>(1), a) << "the first handle is 1";
    EXPECT_EQ(0, bar.GetGroupOrder(a));
    Insert(bar, L"Bravo", SCB_ORDER_LAST);
    Insert(bar, L"Charlie", SCB_ORDER_LAST);

    // The steps build on each other: each one starts from the column the previous one left, and a
    // refused insert must leave that column as it was. Foxtrot asks for order 5 with five groups
    // present and is refused, so a numeric order must name a taken place; appending needs
    // SCB_ORDER_LAST. Hotel at 4 pushes Charlie from 4 to 5.
    struct Step {
        LPCWSTR text;
        int order;
        bool accepted;
        Texts expected;
    } steps[] = {
        {L"Delta", SCB_ORDER_FIRST, true, {L"Delta", L"Alpha", L"Bravo", L"Charlie"}},
        {L"Echo", 1, true, {L"Delta", L"Echo", L"Alpha", L"Bravo", L"Charlie"}},
        {L"Foxtrot", 5, false, {L"Delta", L"Echo", L"Alpha", L"Bravo", L"Charlie"}},  // order == count
        {L"Golf", -4, false, {L"Delta", L"Echo", L"Alpha", L"Bravo", L"Charlie"}},
        {L"Hotel", 4, true, {L"Delta", L"Echo", L"Alpha", L"Bravo", L"Hotel", L"Charlie"}},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.accepted, Insert(bar, s.text, s.order) != nullptr) << std::wstring(s.text);
        EXPECT_EQ(s.expected, Column(bar)) << std::wstring(s.text);
        EXPECT_TRUE(OrdersDense(bar));
    }

    // Setting one group to another's order swaps the two.
    ShortcutGroupHandle delta = bar.FindGroupByOrder(0);
    // The column is now Delta, Echo, Alpha, Bravo, Hotel, Charlie. Moving Delta to 3 puts Bravo at
    // 0 and shifts nobody in between, unlike an insert. With six groups, 6 is the first order past
    // the end.
    ShortcutGroupHandle bravo = bar.FindGroupByOrder(3);
    EXPECT_TRUE(bar.SetGroupOrder(delta, 3));
    EXPECT_EQ(3, bar.GetGroupOrder(delta));
    EXPECT_EQ(0, bar.GetGroupOrder(bravo));
    // Insert-only orders and orders past the end are refused outside an insert.
    for (int order : {-1, -2, -3, 6, 100})
        EXPECT_FALSE(bar.SetGroupOrder(delta, order)) << order;
    EXPECT_TRUE(OrdersDense(bar));

    // A replace keeps the group's place unless it names a new one, and a
    // replace that names one swaps with its holder.
    SHB_GROUPINFO info{};
    // The order field is 0 here, but its mask bit is not set, so the replace must ignore it and
    // leave the group at 3.
    info.nMask = SCB_GROUP_TEXT;
    info.pszText = const_cast<LPWSTR>(L"Delta 2");
    info.nTextLength = 7;
    EXPECT_TRUE(bar.SetGroupInfo(delta, &info, TRUE));
    EXPECT_EQ(3, bar.GetGroupOrder(delta));
    info.nMask |= SCB_GROUP_ORDER;
    info.nOrder = 1;
    // Echo's handle has to be fetched before the replace; afterwards order 1 belongs to the
    // renamed group and the lookup would return that one.
    ShortcutGroupHandle echo = bar.FindGroupByOrder(1);
    EXPECT_TRUE(bar.SetGroupInfo(delta, &info, TRUE));
    EXPECT_EQ(1, bar.GetGroupOrder(delta));
    EXPECT_EQ(3, bar.GetGroupOrder(echo));
    EXPECT_TRUE(OrdersDense(bar));

    // Sorted inserts land in case-insensitive text order.
    ModelBar sorted;
    // The mixed case matters: a comparison by character code would put Cherry before banana, since
    // capitals sort ahead of small letters.
    for (LPCWSTR t : {L"pear", L"Apple", L"banana", L"Cherry"})
        ASSERT_NE(nullptr, Insert(sorted, t, SCB_ORDER_SORTED));
    EXPECT_EQ(Texts({L"Apple", L"banana", L"Cherry", L"pear"}), Column(sorted));
    EXPECT_TRUE(OrdersDense(sorted));
}

TEST(ShortcutBarModel, DeletingTheExpandedGroup)
{
    ModelBar bar;
    ShortcutGroupHandle a = Insert(bar, L"A");
    ShortcutGroupHandle b = Insert(bar, L"B");
    ShortcutGroupHandle c = Insert(bar, L"C");
    // B is expanded at order 1. Deleting it moves C down from 2 to 1, and C takes over the
    // expansion. When C goes as well, nothing is left at order 1, so the expansion falls back to A
    // at order 0.
    bar.ExpandGroup(b);
    EXPECT_TRUE(bar.DeleteGroup(b));
    EXPECT_EQ(c, bar.GetExpandedGroup()) << "the group now at its order";
    EXPECT_EQ(Texts({L"A", L"C"}), Column(bar));
    EXPECT_TRUE(bar.DeleteGroup(c));
    EXPECT_EQ(a, bar.GetExpandedGroup()) << "the expanded last group hands over to order 0";
    EXPECT_FALSE(bar.DeleteGroup(c)) << "a handle that names no group";
    EXPECT_TRUE(bar.DeleteGroup(a));
    EXPECT_EQ(nullptr, bar.GetExpandedGroup());
    // Handles 1 to 3 went to A, B and C. The bar is empty again, yet the count goes on at 4, so an
    // old handle cannot come to mean a new group.
    EXPECT_EQ(reinterpret_cast<ShortcutGroupHandle>(4), Insert(bar, L"D")) << "handles are never reused";
}

TEST(ShortcutBarModel, RecordsAreChecked)
{
    ModelBar bar;
    ShortcutGroupHandle g = Insert(bar, L"Only");
    ASSERT_NE(nullptr, g);

    CImageList images;
    // There is room for two images but only one is added, so index 0 is the only valid one. The
    // case with image 1 shows that the check goes by the images present, not by the space
    // reserved.
    images.Create(16, 16, ILC_COLOR32, 2, 0);
    HICON icon = ::LoadIconW(nullptr, IDI_APPLICATION);
    images.Add(icon);

    struct Case {
        const char* name;
        UINT mask;
        int image;
        int view;
        bool withList;
        bool accepted;
    } cases[] = {
        {"unknown mask bit", SCB_GROUP_TEXT | 0x01000000, -1, 0, false, false},
        {"image without a header image list", SCB_GROUP_IMAGE, 0, 0, false, false},
        {"image inside the list", SCB_GROUP_IMAGE, 0, 0, true, true},
        {"image past the list", SCB_GROUP_IMAGE, 1, 0, true, false},
        {"negative image clears it", SCB_GROUP_IMAGE, -1, 0, false, true},
        {"view 3", SCB_GROUP_VIEW, -1, 3, false, true},
        {"view 4", SCB_GROUP_VIEW, -1, 4, false, false},
        {"null child window", SCB_GROUP_CHILD, -1, 0, false, false},
    };
    // The check and the insert must agree on each record. An accepted group is deleted again, so
    // every case starts with the one group "Only", which the searches below expect at order 0.
    for (const Case& c : cases) {
        bar.SetImageList(c.withList ? &images : nullptr);
        // Fields without a case column stay zero, which is what gives the last case its null child
        // window.
        SHB_GROUPINFO info{};
        info.nMask = c.mask;
        info.nImage = c.image;
        info.nView = c.view;
        info.pszText = const_cast<LPWSTR>(L"x");
        info.nTextLength = 1;
        EXPECT_EQ(c.accepted, bar.IsValidGroupInfo(&info, TRUE) != FALSE) << c.name;
        ShortcutGroupHandle inserted = bar.InsertGroup(&info);
        EXPECT_EQ(c.accepted, inserted != nullptr) << c.name;
        if (inserted != nullptr)
            bar.DeleteGroup(inserted);
    }
    // The image list is declared after the bar and destroyed before it, so the bar is left without
    // one here.
    bar.SetImageList(nullptr);

    // A search record with an unknown bit matches nothing.
    SHB_GROUPINFO search{};
    // Order 0 alone would find the group, as the second search shows; the unknown bit by itself
    // turns the match into a miss.
    search.nMask = SCB_GROUP_ORDER | 0x01000000;
    search.nOrder = 0;
    EXPECT_EQ(nullptr, bar.FindGroup(&search));
    search.nMask = SCB_GROUP_ORDER;
    EXPECT_EQ(g, bar.FindGroup(&search));

    // View 4 for every group changes nothing.
    EXPECT_TRUE(bar.SetGroupView(nullptr, SCB_VIEW_SMALL));
    // A null handle addresses all groups. The refused view must leave the small view set just
    // before in place.
    EXPECT_FALSE(bar.SetGroupView(nullptr, 4));
    EXPECT_EQ(SCB_VIEW_SMALL, bar.GetGroupView(g));

    // A descriptor given and taken away again.
    SHB_DESCRIPTOR d{};
    // The mask names the two fields that count. Taking the descriptor away with a null pointer
    // must also drop the list colour it brought.
    d.nMask = SCB_DESC_HEADER_HEIGHT | SCB_DESC_LIST_BK;
    d.nHeaderHeight = 40;
    d.clrListBk = RGB(1, 2, 3);
    EXPECT_TRUE(bar.SetGroupDescriptor(g, &d));
    EXPECT_EQ(40, bar.GetGroupHeaderHeight(g));
    EXPECT_EQ(RGB(1, 2, 3), bar.GetGroupListBkColor(g));
    EXPECT_TRUE(bar.HasGroupListBkColor(g));
    EXPECT_TRUE(bar.SetGroupDescriptor(g, nullptr));
    EXPECT_FALSE(bar.HasGroupListBkColor(g));
    // No group has handle 99, and the colour query answers -1 instead of a real colour.
    EXPECT_EQ(static_cast<COLORREF>(-1), bar.GetGroupHeaderBkColor(reinterpret_cast<ShortcutGroupHandle>(99)));

    // Freeing a record's own text leaves no pointer behind.
    SHB_GROUPINFO owned{};
    owned.pszText = new WCHAR[3]{L'a', L'b', 0};
    // The flag marks the text as the record's own heap memory. It must be cleared together with
    // the pointer, or the record would still claim a buffer that is gone.
    owned.bOwnsText = TRUE;
    COXShortcutBar::FreeInfoText(&owned);
    EXPECT_EQ(nullptr, owned.pszText);
    EXPECT_FALSE(owned.bOwnsText);
}

TEST(ShortcutBarModel, HeaderHeightFollowsTheLook)
{
    ModelBar plain;
    ShortcutGroupHandle g = Insert(plain, L"G");
    EXPECT_EQ(18, plain.GetGroupHeaderHeight(g)) << "classic without a skinned application";

    // The current application is taken out before the skinned one is constructed and put back
    // after that one is deleted, so later tests find the application they started with.
    CWinApp* previous = CWinApp::FwSetApp(nullptr);
    COXSkinnedApp* app = new COXSkinnedApp;
    {
        // The inner scope ends the bar's life before the application is deleted, as the bar's
        // header height depends on the skin chosen there.
        ModelBar bar;
        ShortcutGroupHandle h = Insert(bar, L"H");
        struct Look {
            LPCWSTR name;
            int height;
        } looks[] = {{L"Classic", 18}, {L"Office XP", 18}, {L"Office 2003", 32}};
        // The same group is asked after each switch, so the height has to follow the current skin
        // and not the one in force when the group was inserted.
        for (const Look& look : looks) {
            ASSERT_TRUE(app->SetCurrentSkin(look.name));
            EXPECT_EQ(look.height, bar.GetGroupHeaderHeight(h)) << std::wstring(look.name);
        }
    }
    delete app;
    CWinApp::FwSetApp(previous);
}

TEST(ShortcutBarModel, ExpansionStepPlan)
{
    const OXExpandPlan plan = OXShortcutBarExpandPlan(200);
    // Six steps of 20 and two of 40 cover the distance: 120 + 80 = 200. The larger steps come
    // last.
    EXPECT_EQ(std::vector<int>({20, 20, 20, 20, 20, 20, 40, 40}), plan.steps);
    EXPECT_EQ(10, plan.delay);
    int total = 0;
    for (int s : plan.steps)
        total += s;
    EXPECT_EQ(200, total);
    EXPECT_TRUE(OXShortcutBarExpandPlan(39).steps.empty()) << "one step or less: no animation";
    // 40 is the shortest distance here that yields a step, and its plan is a single 20, so the
    // steps do not add up to the distance in every case.
    EXPECT_EQ(std::vector<int>({20}), OXShortcutBarExpandPlan(40).steps);
}

TEST(ShortcutBarModel, EditDescriptions)
{
    // Stands for the edit's own rectangle, used when a description gives none. That is why the
    // record with an empty mask is valid although its rectangle is empty.
    const CRect client(0, 0, 50, 20);
    struct Case {
        const char* name;
        UINT mask;
        CRect rect;
        CRect bounds;
        CRect minimum;
        int start;
        int end;
        bool valid;
    } cases[] = {
        {"text and rectangle", SCBE_TEXT | SCBE_RECT, {0, 0, 40, 16}, {}, {}, 0, 0, true},
        {"nothing given, the edit's own rectangle", 0, {}, {}, {}, 0, 0, true},
        {"mask 0x400", 0x400, {}, {}, {}, 0, 0, false},
        {"auto size without bounds", SCBE_AUTOSIZE, {}, {}, {}, 0, 0, false},
        {"auto size with bounds",
         SCBE_AUTOSIZE | SCBE_BOUNDS | SCBE_RECT,
         {0, 0, 40, 16},
         {0, 0, 80, 40},
         {},
         0,
         0,
         true},
        {"empty rectangle", SCBE_RECT, {5, 5, 5, 20}, {}, {}, 0, 0, false},
        {"bounds that do not hold the rectangle",
         SCBE_RECT | SCBE_BOUNDS,
         {0, 0, 40, 16},
         {0, 0, 30, 40},
         {},
         0,
         0,
         false},
        {"empty minimum", SCBE_MIN_RECT, {}, {}, {3, 3, 3, 9}, 0, 0, false},
        {"minimum outside the bounds", SCBE_MIN_RECT | SCBE_BOUNDS, {}, {0, 0, 10, 10}, {0, 0, 20, 5}, 0, 0, false},
        {"select everything", SCBE_TEXT | SCBE_SELECTION, {}, {}, {}, 0, -1, true},
        {"selection from -1", SCBE_TEXT | SCBE_SELECTION, {}, {}, {}, -1, 30, true},
        {"selection inside the text", SCBE_TEXT | SCBE_SELECTION, {}, {}, {}, 1, 3, true},
        {"selection past the text", SCBE_TEXT | SCBE_SELECTION, {}, {}, {}, 1, 4, false},
    };
    // All fields are filled in for each case, but only those named in the mask count. The text has
    // four characters, indexes 0 to 3, so a selection of 1 to 3 passes and an end of 4 is refused.
    // A start of -1 is accepted even with an end of 30.
    for (const Case& c : cases) {
        SCBEditInfo info{};
        info.nMask = c.mask;
        info.pszText = L"four";
        info.rect = c.rect;
        info.rectBounds = c.bounds;
        info.rectMin = c.minimum;
        info.nSelStart = c.start;
        info.nSelEnd = c.end;
        EXPECT_EQ(c.valid, OXIsValidEditInfo(info, L"", client) != FALSE) << c.name;
    }
    // With no rectangle in the record and an empty one for the edit itself, there is nothing to
    // take a size from.
    SCBEditInfo none{};
    EXPECT_FALSE(OXIsValidEditInfo(none, L"", CRect()) != FALSE) << "an edit without a size";
}

TEST(ShortcutBarModel, ColourFunctions)
{
    // Each channel is shifted and held within 0 to 255: by 64, 10 becomes 74 while 200 and 250
    // stop at 255; by -128, 10 stops at 0 and the others become 72 and 122.
    EXPECT_EQ(RGB(74, 255, 255), ShortcutBarShiftColor(RGB(10, 200, 250), 64));
    EXPECT_EQ(RGB(0, 72, 122), ShortcutBarShiftColor(RGB(10, 200, 250), -128));
    // Each channel becomes 255 minus itself: 245, 55 and 5.
    EXPECT_EQ(RGB(245, 55, 5), ShortcutBarInvertColor(RGB(10, 200, 250)));
    // The tolerance is inclusive: channels 64 apart are still near, 65 apart are not.
    EXPECT_TRUE(ShortcutBarIsColorNear(RGB(0, 0, 0), RGB(64, 64, 64), 64));
    EXPECT_FALSE(ShortcutBarIsColorNear(RGB(0, 0, 0), RGB(65, 65, 65), 64));
}

TEST(ShortcutBarModel, ItemDragDataRoundTripAndRefusals)
{
    OXShortcutItemData item;
    item.text = L"Inbox";
    item.value = 0x12345678;
    OXShortcutImageBlock normal;
    normal.kind = 0;
    normal.bytes = {1, 2, 3, 4, 5};
    OXShortcutImageBlock small;
    small.kind = 1;
    small.bytes = {9, 8};
    item.images = {normal, small};
    item.extra = {0xAA, 0xBB, 0xCC};
    // The text takes 12 bytes with its terminator, the value 4 and the block count 4, which makes
    // 20. The image blocks add 17 and 14, the extra length 4 and its data 3, for 58 bytes in
    // total.
    const std::vector<BYTE> bytes = OXWriteShortcutItem(item);
    // 2n + 10, two blocks of 12 + s, 4 + extra.
    EXPECT_EQ(2u * 5 + 10 + (12 + 5) + (12 + 2) + 4 + 3, bytes.size());

    {
        testsupport::GuardedBytes guarded(bytes);
        OXShortcutItemData read;
        ASSERT_TRUE(OXReadShortcutItem(guarded.data, guarded.size, read));
        EXPECT_EQ(item.text, read.text);
        EXPECT_EQ(item.value, read.value);
        ASSERT_EQ(2u, read.images.size());
        EXPECT_EQ(normal.bytes, read.images[0].bytes);
        EXPECT_EQ(1, read.images[1].kind);
        EXPECT_EQ(item.extra, read.extra);
    }
    // Every shorter block ends inside a field; the guard page catches any
    // read past its end.
    for (size_t n = 0; n < bytes.size(); ++n) {
        testsupport::GuardedBytes guarded(bytes.data(), n);
        OXShortcutItemData read;
        // A refused read must leave the caller's item alone, so the text is preset and compared
        // afterwards.
        read.text = L"untouched";
        EXPECT_FALSE(OXReadShortcutItem(guarded.data, guarded.size, read)) << n;
        EXPECT_EQ(CString(L"untouched"), read.text) << n;
    }
    // Sizes that claim more than the block holds.
    auto patched = [&](size_t at, int value) {
        // Works on a copy, so each case has exactly one wrong field. The bytes are copied in
        // because a field may lie at an odd offset, such as the extra length at 51.
        std::vector<BYTE> b = bytes;
        memcpy(&b[at], &value, 4);
        return b;
    };
    const size_t count = 16;              // after "Inbox\0" and the value
    const size_t firstSize = count + 12;  // reserved, kind, size
    // Counted from the end: three extra bytes, preceded by their four-byte length.
    const size_t extraSize = bytes.size() - 3 - 4;
    struct Lie {
        const char* name;
        std::vector<BYTE> bytes;
    } lies[] = {
        {"three image blocks", patched(count, 3)},
        {"negative block count", patched(count, -1)},
        {"image larger than the data", patched(firstSize, 0x7FFFFFF0)},
        {"negative image size", patched(firstSize, -5)},
        {"extra bytes larger than the data", patched(extraSize, 4)},
        {"text without its end", std::vector<BYTE>{'a', 0, 'b', 0}},
    };
    // With a count of three, only 7 bytes are left after the two real blocks, too few for another
    // 12-byte block header. The size 0x7FFFFFF0 would overflow a signed 32-bit sum when added to
    // the data offset 32, so it has to be compared with what remains. The negative numbers would
    // turn huge if taken as unsigned.
    for (const Lie& lie : lies) {
        testsupport::GuardedBytes guarded(lie.bytes);
        OXShortcutItemData read;
        EXPECT_FALSE(OXReadShortcutItem(guarded.data, guarded.size, read)) << lie.name;
    }
    // A block rounded up by the allocator may have bytes after the data.
    std::vector<BYTE> longer = bytes;
    // The extra bytes are bounded by their own length field, not by the end of the block, so 16
    // more zeros must not change the three bytes read.
    longer.resize(bytes.size() + 16, 0);
    OXShortcutItemData read;
    EXPECT_TRUE(OXReadShortcutItem(longer.data(), longer.size(), read));
    EXPECT_EQ(item.extra, read.extra);
}
