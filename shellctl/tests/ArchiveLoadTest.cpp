// Crafted archives through every class of the controls that loads one: each
// ends in an archive exception and leaves the object as it was, with no
// object owned twice.
#include <gtest/gtest.h>

#include "shellctl/ClipboardData.h"
#include "shellctl/tests/TestHost.h"
#include "shellctl/UIODListCtrl.h"
#include "shellctl/UIStatusBar.h"

#include "framework/file.h"
#include "tests/support/archive_load.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

// Archive bytes, written by hand as a crafted file would be.
struct Bytes {
    // Holds zeros as well as text, so its size, not a terminator, marks the end.
    std::string data;
    Bytes& Word(WORD value) { return Raw(&value, sizeof value); }
    Bytes& Dword(DWORD value) { return Raw(&value, sizeof value); }
    Bytes& Raw(const void* bytes, size_t count)
    {
        data.append(static_cast<const char*>(bytes), count);
        return *this;
    }
    // The head of a new object's record; its fields follow.
    Bytes& New(const char* className)
    {
        // The name is stored with its length and no terminator: "CCF_App" gives the words 2, 0 and
        // 7, then seven characters.
        return Word(2).Word(0).Word(static_cast<WORD>(strlen(className))).Text(className);
    }
    Bytes& Text(const char* text) { return Raw(text, strlen(text)); }
    // Refers back to an object already read. The rows below use number 1 for the first object in
    // the archive.
    Bytes& Again(DWORD number) { return Word(1).Dword(number); }
    Bytes& Pane(UINT id) { return New("CStatusBarPane").Dword(id).Dword(0).Dword(0); }
    Bytes& String(const wchar_t* text)
    {
        // The length takes one byte and counts characters, not bytes, so this suits short texts
        // only. L"A|B" becomes FF FE FF 03 and six bytes of UTF-16.
        const BYTE length = static_cast<BYTE>(wcslen(text));
        return Raw("\xFF\xFE\xFF", 3).Raw(&length, 1).Raw(text, length * sizeof(wchar_t));
    }
};

int LoadCause(const Bytes& bytes, const std::function<void(CArchive&)>& load)
{
    return testsupport::ArchiveLoadCause(bytes.data.data(), bytes.data.size(), load);
}

// The causes in CArchiveException start at 0, so -1 cannot be mistaken for one of them.
const int kLoaded = -1;

// Lets the layout test read the view type, to see whether a refused load has changed it.
struct ListProbe : CUIODListCtrl {
    DWORD ViewType() const { return m_viewType; }
};

}  // namespace

TEST(ArchiveLoad, StatusBarPanesAreOwnedOnceAndLoadedWhole)
{
    // In the first row the count is 2, but the second entry names pane 7 again, which would put
    // one pointer in the bar twice. In the last row the zero word is an entry without an object:
    // it uses up one of the three counted and adds no pane.
    const struct {
        const char* what;
        Bytes bytes;
        int cause;
    } rows[] = {
        {"one pane listed twice", Bytes().Dword(2).Pane(7).Again(1), CArchiveException::badIndex},
        {"a pane named before any was read", Bytes().Dword(1).Again(1), CArchiveException::badIndex},
        {"more panes counted than follow", Bytes().Dword(3).Pane(7).Pane(8), CArchiveException::endOfFile},
        {"the largest count and no panes", Bytes().Dword(0xFFFFFFFF), CArchiveException::endOfFile},
        {"an object of another class", Bytes().Dword(1).New("CCF_App").Dword(1), CArchiveException::badClass},
        {"two panes and an empty record", Bytes().Dword(3).Pane(7).Word(0).Pane(8), kLoaded},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CUIStatusBar bar;
        // Pane 5 is there before the load, so the checks can tell replaced panes from kept ones.
        bar.AddPane(5);
        EXPECT_EQ(LoadCause(row.bytes, [&](CArchive& ar) { bar.Serialize(ar); }), row.cause);
        if (row.cause == kLoaded) {
            EXPECT_EQ(bar.FindPane(0)->m_id, 7u) << "the loaded panes replace the bar's own";
            EXPECT_NE(bar.FindPane(8), nullptr);
            EXPECT_EQ(bar.FindPane(5), nullptr);
        } else {
            EXPECT_EQ(bar.FindPane(0)->m_id, 5u) << "a refused load keeps the bar's panes";
            EXPECT_EQ(bar.FindPane(7), nullptr);
        }
    }

    // Two bars from one archive may not share a pane, and a bar read as an
    // object may not hold itself.
    CUIStatusBar first, second;
    // Both bars read from one archive, so object 1 is still known when the second bar asks for it.
    // The first bar keeps pane 7 and the second is refused.
    const Bytes shared = Bytes().Dword(1).Pane(7).Dword(1).Again(1);
    EXPECT_EQ(LoadCause(shared,
                        [&](CArchive& ar) {
                            first.Serialize(ar);
                            second.Serialize(ar);
                        }),
              CArchiveException::badIndex);
    EXPECT_NE(first.FindPane(7), nullptr);
    EXPECT_EQ(second.FindPane(7), nullptr);
    // The bar itself is object 1 here, so its only pane entry leads back to a CUIStatusBar where a
    // CStatusBarPane is required.
    const Bytes itself = Bytes().New("CUIStatusBar").Dword(1).Again(1);
    EXPECT_EQ(LoadCause(itself, [](CArchive& ar) { delete ar.ReadObject(RUNTIME_CLASS(CUIStatusBar)); }),
              CArchiveException::badClass);
}

TEST(ArchiveLoad, ListLayoutIsCheckedBeforeItIsKept)
{
    // Headings, count, (order, width) per column, extended style, row
    // selection, view type, column sizing.
    auto layout = [](int columns, std::initializer_list<int> orderAndWidths, DWORD viewType) {
        // The count is written as given, whatever the number of pairs, so a row can make the two
        // disagree. A count of -1 is stored as 0xFFFFFFFF.
        Bytes bytes;
        bytes.String(L"A|B").Dword(static_cast<DWORD>(columns));
        for (int value : orderAndWidths)
            bytes.Dword(static_cast<DWORD>(value));
        return bytes.Dword(0).Dword(1).Dword(viewType).Dword(1);
    };
    // For two columns the orders must be 0 and 1, once each: {1, 50, 0, 60} has orders 1 and 0 and
    // loads, {1, 50, 1, 60} repeats 1, and 9 lies outside the range. WS_POPUP adds a bit that does
    // not belong to a list view type.
    const struct {
        const char* what;
        Bytes bytes;
        int cause;
    } rows[] = {
        {"a negative column count", layout(-1, {}, LVS_LIST), CArchiveException::badIndex},
        {"more columns counted than follow", Bytes().String(L"A|B").Dword(3).Dword(0).Dword(50),
         CArchiveException::endOfFile},
        {"an order naming one column twice", layout(2, {1, 50, 1, 60}, LVS_LIST), CArchiveException::badIndex},
        {"an order naming a column past the last", layout(2, {0, 50, 9, 60}, LVS_LIST), CArchiveException::badIndex},
        {"a view type with other style bits", layout(2, {0, 50, 1, 60}, WS_POPUP | LVS_LIST),
         CArchiveException::badIndex},
        {"a layout as stored", layout(2, {1, 50, 0, 60}, LVS_LIST), kLoaded},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A new list has no headings and is in report view. The rows with a full layout carry
        // "A|B" and list view, so anything kept from a refused load would show.
        ListProbe list;
        EXPECT_EQ(LoadCause(row.bytes, [&](CArchive& ar) { list.Serialize(ar); }), row.cause);
        EXPECT_STREQ(list.GetHeadings(), row.cause == kLoaded ? L"A|B" : L"");
        EXPECT_EQ(list.ViewType(), static_cast<DWORD>(row.cause == kLoaded ? LVS_LIST : LVS_REPORT));
    }
}

TEST(ArchiveLoad, ListLayoutsTheListStoresLoadAgain)
{
    CUIODListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | LVS_REPORT, CRect(0, 0, 200, 100), &SharedHost(), 3101));
    ASSERT_EQ(list.InitColumns(L"Name|Size|Date"), 3);
    // Shows Date, Name, Size. An order other than the default makes the stored order values matter
    // when they are checked on loading.
    int order[] = {2, 0, 1};
    list.SetColumnOrderArray(3, order);
    auto store = [&] {
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        list.Serialize(ar);
        // Closing flushes the archive's buffer into the file; the length read next would otherwise
        // miss what is still buffered.
        ar.Close();
        std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
        file.SeekToBegin();
        file.Read(&bytes[0], static_cast<UINT>(bytes.size()));
        return Bytes{bytes};
    };
    const Bytes shown = store();
    list.DestroyWindow();
    const Bytes gone = store();  // the held layout, the window closed
    for (const Bytes* bytes : {&shown, &gone}) {
        CUIODListCtrl loaded;
        EXPECT_EQ(LoadCause(*bytes, [&](CArchive& ar) { loaded.Serialize(ar); }), kLoaded);
        EXPECT_STREQ(loaded.GetHeadings(), L"Name|Size|Date");
    }
}

TEST(ArchiveLoad, ClipboardObjectsRefuseLyingCounts)
{
    // The first three rows promise more elements than follow, such as five sites with text for
    // one. The descriptor count of 0x7FFFFFFF comes with 592 bytes, the size of one
    // FILEDESCRIPTORW, so a load that reserved room for the full count up front could fail in
    // another way than the one expected. The other rows end in the middle of a single object.
    const struct {
        const char* what;
        Bytes bytes;
        std::function<void(CArchive&)> load;
    } rows[] = {
        {"web sites", Bytes().Dword(1).Dword(5).String(L"a").String(L"b"),
         [](CArchive& ar) { CCF_WebSites().Serialize(ar); }},
        {"folder list", Bytes().Dword(1).String(L"n").Dword(4).Dword(1).String(L"a").String(L"b"),
         [](CArchive& ar) { CCF_DBFolderList(1).Serialize(ar); }},
        {"file descriptors", Bytes().Dword(0x7FFFFFFF).Raw(std::string(592, 'd').data(), 592),
         [](CArchive& ar) { CCF_FileGroupDescriptor().Serialize(ar); }},
        {"a value cut short", Bytes().Word(1), [](CArchive& ar) { CCF_App().Serialize(ar); }},
        {"a web site's second text missing", Bytes().String(L"a"), [](CArchive& ar) { CCF_WebSite().Serialize(ar); }},
        {"a folder type cut short", Bytes().Dword(1).String(L"a"),
         [](CArchive& ar) { CCF_FolderType().Serialize(ar); }},
        {"a flag missing", Bytes(), [](CArchive& ar) { CCF_RightMenu().Serialize(ar); }},
        {"a pane cut short", Bytes().Dword(1), [](CArchive& ar) { CStatusBarPane().Serialize(ar); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Running out of data is the one accepted outcome for all rows, whichever class was
        // reading.
        EXPECT_EQ(LoadCause(row.bytes, row.load), CArchiveException::endOfFile);
    }
}
