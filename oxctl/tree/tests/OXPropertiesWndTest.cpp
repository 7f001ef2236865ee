// The properties window in a modeless dialog run through the framework's
// message handling: its rows after a table of operations, an editor over the
// value cell, Enter and Escape kept from the dialog, its layout, and its
// frame colours following the system's.
#include "oxctl/tree/OXPropertiesWnd.h"
#include "tests/support/screenshot.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a dialog template in memory as a run of words: the fixed header, then menu, window class,
// title, point size and face name, in the order the dialog manager reads them. The header is 18
// bytes, so the vector starts with 9 zeroed words. Both strings need their closing zero, or the
// reader would run on into the next field.
std::vector<WORD> DialogTemplate(short cx, short cy)
{
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    // This pointer holds only until the first push_back, which may move the buffer, so the header
    // fields are all filled in before that. The item count stays zero: the dialog starts without
    // controls of its own.
    DLGTEMPLATE* header = reinterpret_cast<DLGTEMPLATE*>(words.data());
    // DS_SETFONT is what makes the point size and face name at the end part of the template.
    header->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_SETFONT | DS_MODALFRAME;
    header->x = 10;
    header->y = 10;
    header->cx = cx;
    header->cy = cy;
    words.push_back(0);  // no menu
    words.push_back(0);  // default class
    for (const wchar_t* t = L"Properties test"; *t != 0; ++t)
        words.push_back(static_cast<WORD>(*t));
    words.push_back(0);
    // The point size, which has to come before the face name.
    words.push_back(8);
    for (const wchar_t* f = L"MS Shell Dlg"; *f != 0; ++f)
        words.push_back(static_cast<WORD>(*f));
    words.push_back(0);
    return words;
}

// A dialog that counts what Enter and Escape would make of it.
class Host : public CDialog {
public:
    // Both counters must still be zero after keys that the properties window keeps to itself.
    int oks = 0;
    int cancels = 0;
    BOOL Open()
    {
        // The size is in dialog units, not pixels, so the tests ask for the client rectangle
        // instead of assuming one.
        m_template = DialogTemplate(260, 200);
        if (!CreateIndirect(reinterpret_cast<LPCDLGTEMPLATEW>(m_template.data()), nullptr))
            return FALSE;
        testsupport::ActivateForTest(m_hWnd);
        return TRUE;
    }

protected:
    // The base class is left out on purpose in both overrides: its handlers would end the dialog,
    // and the checks after a stray key would run on a closed one.
    void OnOK() override { ++oks; }
    void OnCancel() override { ++cancels; }
    std::vector<WORD> m_template;
};

// Runs messages as the framework's loops do (the pre-translation walk and
// IsDialogMessage) until nothing is queued.
void PumpFw()
{
    MSG msg;
    // The bound ends the loop even if handling messages keeps queuing new ones.
    for (int i = 0; i < 10000 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        // A quit message taken off the queue is posted again, so that an outer loop still sees it.
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        FwProcessMessage(msg);
    }
}

struct PropertiesFixture : ::testing::Test {
    Host host;
    COXPropertiesWnd window;

    void SetUp() override
    {
        ASSERT_TRUE(host.Open());
        CRect client;
        host.GetClientRect(&client);
        ASSERT_TRUE(window.Create(&host, client));
        PumpFw();
    }
    void TearDown() override
    {
        // Some tests destroy this window themselves and put another in its place, so it may be
        // gone already. The child goes before its host.
        if (window.m_hWnd != nullptr)
            window.DestroyWindow();
        host.DestroyWindow();
    }

    // The list view's rows: category rows by name, property rows indented
    // under theirs, with their values.
    static std::vector<std::wstring> Rows(COXPropertiesWnd& window)
    {
        std::vector<std::wstring> rows;
        COXPropertyTree* tree = window.GetTree();
        for (int row = 0; row < tree->GetItemCount(); ++row) {
            COXTreeItem* item = tree->GetItemAtRow(row);
            HTREEITEM h = item->Handle();
            const CString label = tree->GetItemText(h, 0);
            HTREEITEM parent = tree->GetParentItem(h);
            // A top-level row can report its parent as null, as TVI_ROOT or as the root item's
            // handle; a parent other than these is a category.
            const bool underCategory = parent != nullptr && parent != TVI_ROOT && parent != tree->GetRootItem();
            std::wstring text = underCategory ? L"  " : L"";
            text += static_cast<LPCWSTR>(label);
            const CString value = tree->GetItemText(h, 1);
            // A row without a value gets no equals sign, which is how category rows come out as a
            // bare name. A property under a category reads "  width=320", one without a category
            // "kind=mp4".
            if (!value.IsEmpty())
                text += L"=" + std::wstring(static_cast<LPCWSTR>(value));
            rows.push_back(text);
        }
        return rows;
    }
};

struct RowCase {
    const char* name;
    // The window is a parameter because each case acts on a new one, not on the fixture's.
    std::function<void(COXPropertiesWnd&)> act;
    std::vector<std::wstring> rows;
};

// Compares the visible rows, top to bottom, with the expected text after each case. Each case has
// a window of its own, so sort settings, the chosen view and known categories can't carry over to
// the next.
TEST_F(PropertiesFixture, RowsAfterEachCase)
{
    const std::vector<RowCase> cases = {
        {"categories in first-use order, one row each",
         [](COXPropertiesWnd& w) {
             // Each row here has a category, so nothing gets sorted: height stays behind width, as
             // added. The second Video row joins the first one's category although Audio came in
             // between.
             w.AddPropertyRow(L"width", L"320", nullptr, L"Video");
             w.AddPropertyRow(L"rate", L"48000", nullptr, L"Audio");
             w.AddPropertyRow(L"height", L"240", nullptr, L"Video");
         },
         {L"Video", L"  width=320", L"  height=240", L"Audio", L"  rate=48000"}},
        {"unsorted rows without a category above the categories, the last first",
         [](COXPropertiesWnd& w) {
             // With sorting off, a row without a category goes in at the very top: path lands
             // above Video, then kind above path.
             w.SetSortProperties(FALSE);
             w.AddPropertyRow(L"width", L"320", nullptr, L"Video");
             w.AddPropertyRow(L"path", L"a.mp4");
             w.AddPropertyRow(L"kind", L"mp4");
         },
         {L"kind=mp4", L"path=a.mp4", L"Video", L"  width=320"}},
        {"a sorted row without a category sorts the whole tree",
         [](COXPropertiesWnd& w) {
             // Adding kind sorts both levels: it goes before video, and codec, added second, moves
             // before width.
             w.AddPropertyRow(L"width", L"320", nullptr, L"video");
             w.AddPropertyRow(L"codec", L"h264", nullptr, L"video");
             w.AddPropertyRow(L"kind", L"mp4");
         },
         {L"kind=mp4", L"video", L"  codec=h264", L"  width=320"}},
        {"alphabetic view from the toolbar's command: no categories, all sorted",
         [](COXPropertiesWnd& w) {
             w.SetSortProperties(FALSE);
             w.AddPropertyRow(L"width", L"320", nullptr, L"Video");
             w.AddPropertyRow(L"rate", L"48000", nullptr, L"Audio");
             w.AddPropertyRow(L"codec", L"h264", nullptr, L"Video");
             // Sorting is off at this point, yet the command still sorts the flat list.
             w.SendMessage(WM_COMMAND, ID_OXPROPERTIES_ALPHABETIC, 0);
         },
         {L"codec=h264", L"rate=48000", L"width=320"}},
        {"and back: categories in first-use order, each one's rows sorted",
         [](COXPropertiesWnd& w) {
             w.SetSortProperties(FALSE);
             w.AddPropertyRow(L"width", L"320", nullptr, L"Video");
             w.AddPropertyRow(L"rate", L"48000", nullptr, L"Audio");
             w.AddPropertyRow(L"codec", L"h264", nullptr, L"Video");
             w.AddPropertyRow(L"path", L"a.mp4");
             w.SendMessage(WM_COMMAND, ID_OXPROPERTIES_ALPHABETIC, 0);
             // The way back restores the categories' own order, Video before Audio, but not the
             // order of the rows inside them: codec stays ahead of width, which was added first.
             w.SendMessage(WM_COMMAND, ID_OXPROPERTIES_CATEGORIZED, 0);
         },
         {L"path=a.mp4", L"Video", L"  codec=h264", L"  width=320", L"Audio", L"  rate=48000"}},
    };
    // Makes room for the cases' windows, each of which fills the same client area.
    window.DestroyWindow();
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRect client;
        host.GetClientRect(&client);
        auto fresh = std::make_unique<COXPropertiesWnd>();
        ASSERT_TRUE(fresh->Create(&host, client));
        c.act(*fresh);
        PumpFw();
        EXPECT_EQ(Rows(*fresh), c.rows);
        // Category rows are no properties.
        COXPropertyTree* tree = fresh->GetTree();
        // Walks the top level only, where the categories are. Rows without children are properties
        // and are passed over, so the alphabetic case checks nothing here.
        for (HTREEITEM row = tree->GetChildItem(TVI_ROOT); row != nullptr; row = tree->GetNextSiblingItem(row))
            if (tree->ItemHasChildren(row)) {
                tree->SelectItem(row);
                EXPECT_EQ(fresh->GetSelectedProperty(), nullptr);
            }
    }
}

TEST_F(PropertiesFixture, AnEditorOverTheValueCellEndsOnceWithEnterOrEscape)
{
    CEdit editor;
    // The edit control is handed over without a window; it has one once its row is selected, as
    // the loop below checks.
    HTREEITEM row = window.AddPropertyRow(L"title", L"old", L"The clip's title", L"Tags", &editor);
    HTREEITEM plain = window.AddPropertyRow(L"kind", L"mp4", L"Its container", L"Tags");
    ASSERT_NE(row, nullptr);
    PumpFw();

    // A row without an editor shows its description and opens nothing.
    window.GetTree()->SelectItem(plain);
    PumpFw();
    EXPECT_EQ(window.GetCurrentEditor(), nullptr);
    EXPECT_EQ(window.GetDescriptionPane()->GetTitle(), CString(L"kind"));
    EXPECT_EQ(window.GetDescriptionPane()->GetDescription(), CString(L"Its container"));
    window.GetTree()->SelectItem(nullptr);

    struct KeyCase {
        const char* name;
        UINT key;
        const wchar_t* expected;
    } keys[] = {
        {"Escape keeps the old value", VK_ESCAPE, L"old"},
        {"Enter stores the new one", VK_RETURN, L"new"},
    };
    // Escape has to come first: both passes expect the editor to open with "old", and Enter
    // replaces that value for good.
    for (const KeyCase& k : keys) {
        SCOPED_TRACE(k.name);
        window.GetTree()->SelectItem(row);
        PumpFw();
        ASSERT_EQ(window.GetCurrentEditor(), &editor);
        ASSERT_NE(editor.m_hWnd, nullptr);
        EXPECT_TRUE(editor.IsWindowVisible());
        EXPECT_EQ(editor.GetParent(), window.GetTree());
        CRect placed;
        editor.GetWindowRect(&placed);
        // The editor is a child of the tree, so its place is compared in the tree's client
        // coordinates.
        window.GetTree()->ScreenToClient(&placed);
        EXPECT_EQ(placed, window.GetValueCellRect(row));
        CString shown;
        editor.GetWindowText(shown);
        EXPECT_EQ(shown, CString(L"old"));
        EXPECT_EQ(window.GetDescriptionPane()->GetTitle(), CString(L"title"));

        // The text changes in both passes, so that Escape really has something to throw away.
        editor.SetWindowText(L"new");
        editor.SetFocus();
        PumpFw();
        // The key is posted, not sent, so that it takes the way through PumpFw, where the dialog
        // could turn it into OK or Cancel. A sent message would go straight to the edit control.
        testsupport::PostKey(editor.m_hWnd, k.key);
        PumpFw();
        EXPECT_EQ(window.GetCurrentEditor(), nullptr);
        EXPECT_FALSE(editor.IsWindowVisible());
        EXPECT_EQ(window.GetPropertyValue(row), CString(k.expected));
        // Ending the edit also clears the selection, so selecting the same row in the next pass is
        // a change again and opens the editor anew.
        EXPECT_EQ(window.GetTree()->GetFirstSelectedItem(), nullptr);
    }

    // Without an edit the tree keeps both keys from the dialog too.
    window.GetTree()->SetFocus();
    testsupport::PostKey(window.GetTree()->m_hWnd, VK_RETURN);
    testsupport::PostKey(window.GetTree()->m_hWnd, VK_ESCAPE);
    PumpFw();
    // The counts cover the whole test: the keys pressed in the editor as well as the two just
    // posted to the tree.
    EXPECT_EQ(host.oks, 0);
    EXPECT_EQ(host.cancels, 0);
    EXPECT_EQ(window.GetPropertyValue(row), CString(L"new"));
}

// A window that refuses one value.
class Refusing : public COXPropertiesWnd {
public:
    // Returning FALSE refuses the new value. Only "bad" is refused; any other text is accepted.
    BOOL OnPropertyChanged(HTREEITEM, LPCWSTR, LPCWSTR newValue) override { return wcscmp(newValue, L"bad") != 0; }
};

TEST_F(PropertiesFixture, TabCommitsAndMovesTheEditToTheNextRowUnlessRefused)
{
    window.DestroyWindow();
    Refusing refusing;
    CRect client;
    host.GetClientRect(&client);
    ASSERT_TRUE(refusing.Create(&host, client));
    // One editor for each row, so that the current editor tells which row is being edited.
    CEdit first, second;
    HTREEITEM one = refusing.AddPropertyRow(L"artist", L"a", nullptr, L"Tags", &first);
    HTREEITEM two = refusing.AddPropertyRow(L"title", L"t", nullptr, L"Tags", &second);
    PumpFw();
    refusing.GetTree()->SelectItem(one);
    PumpFw();
    ASSERT_EQ(refusing.GetCurrentEditor(), &first);
    first.SetWindowText(L"b");
    first.SetFocus();
    PumpFw();
    // In a dialog, Tab normally moves the focus to the next control; here it has to store the
    // value and open the next row's editor instead.
    testsupport::PostKey(first.m_hWnd, VK_TAB);
    PumpFw();
    EXPECT_EQ(refusing.GetPropertyValue(one), CString(L"b"));
    ASSERT_EQ(refusing.GetCurrentEditor(), &second);
    EXPECT_EQ(refusing.GetCurrentProperty(), two);
    // The focus moves along with the edit, so typing can go on without a click.
    EXPECT_EQ(::GetFocus(), second.m_hWnd);

    second.SetWindowText(L"bad");
    testsupport::PostKey(second.m_hWnd, VK_RETURN);
    PumpFw();
    EXPECT_EQ(refusing.GetPropertyValue(two), CString(L"t")) << "a refused value was stored";
    // A refusal still ends the edit; the editor doesn't stay open for another try.
    EXPECT_EQ(refusing.GetCurrentEditor(), nullptr);
    // TearDown knows only the fixture's window, so this one is destroyed here.
    refusing.DestroyWindow();
}

TEST_F(PropertiesFixture, HiddenToolbarAndPaneGiveTheTreeAllTheHeight)
{
    CRect client;
    window.GetClientRect(&client);
    auto treeRect = [&] {
        CRect r;
        window.GetTree()->GetWindowRect(&r);
        window.ScreenToClient(&r);
        return r;
    };
    CRect combo;
    window.GetComboBox()->GetClientRect(&combo);
    // The combo box's height is measured, while the toolbar's 25 and the pane's 50 pixels are
    // fixed. The further 1 on each side is the margin for the tree's frame.
    const int comboHeight = combo.Height();
    ASSERT_GT(comboHeight, 0);

    EXPECT_EQ(treeRect(), CRect(1, comboHeight + 25 + 1, client.right - 1, client.bottom - 50 - 1));
    window.ShowToolBar(FALSE);
    window.ShowDescriptionPane(FALSE);
    // The changed height brings a size message and with it a new layout; setting the same size
    // would bring none. That is why the height shrinks by 10 here and grows by 10 below.
    window.SetWindowPos(nullptr, 0, 0, client.Width(), client.Height() - 10, SWP_NOMOVE | SWP_NOZORDER);
    window.GetClientRect(&client);
    EXPECT_EQ(treeRect(), CRect(1, comboHeight + 1, client.right - 1, client.bottom - 1));
    window.ShowComboBox(FALSE);
    window.SetWindowPos(nullptr, 0, 0, client.Width(), client.Height() + 10, SWP_NOMOVE | SWP_NOZORDER);
    window.GetClientRect(&client);
    EXPECT_EQ(treeRect(), CRect(1, 1, client.right - 1, client.bottom - 1));
}

// Restores the two system colours the test changes.
struct SysColours {
    // The saved and the changed colours use the same order: background first, border second.
    int indexes[2] = {COLOR_BTNFACE, COLOR_BTNSHADOW};
    COLORREF saved[2];
    SysColours()
    {
        for (int i = 0; i < 2; ++i)
            saved[i] = ::GetSysColor(indexes[i]);
    }
    // System colours are shared by the whole desktop, so they are put back even when a failed
    // assertion leaves the test early.
    ~SysColours() { ::SetSysColors(2, indexes, saved); }
};

COLORREF Pixel(HWND window, int x, int y)
{
    HDC dc = ::GetDC(window);
    // The coordinates are the window's client ones. The point has to be visible and painted
    // already, or the result is no drawn colour.
    const COLORREF c = ::GetPixel(dc, x, y);
    ::ReleaseDC(window, dc);
    return c;
}

TEST_F(PropertiesFixture, ClassicFrameColoursFollowTheSystemsAtTheNextPaint)
{
    window.AddPropertyRow(L"width", L"320", L"The picture's width", L"Video");
    window.GetDescriptionPane()->SetTexts(L"width", L"The picture's width");
    PumpFw();
    testsupport::SaveWindowPng(host.m_hWnd, L"oxproperties_window");
    // The tree's frame is drawn by the properties window in the margin around the tree, so its
    // pixel is read from that window, one row above the tree's top.
    CRect tree;
    window.GetTree()->GetWindowRect(&tree);
    window.ScreenToClient(&tree);
    CRect pane;
    window.GetDescriptionPane()->GetClientRect(&pane);

    // Has to be made before the colours change, since its constructor is what saves the old ones.
    SysColours restore;
    const COLORREF changed[2] = {RGB(10, 120, 30), RGB(90, 20, 140)};
    ASSERT_TRUE(::SetSysColors(2, restore.indexes, changed));
    // Paints at once and includes the children; otherwise the pixels read below could still show
    // the old colours.
    window.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpFw();
    // The tree's frame in the border colour; the pane's ground in the
    // background colour and its box's edge in the border colour.
    EXPECT_EQ(Pixel(window.m_hWnd, tree.left + 20, tree.top - 1), changed[1]);
    EXPECT_EQ(Pixel(window.GetDescriptionPane()->m_hWnd, 10, 1), changed[0]);
    EXPECT_EQ(Pixel(window.GetDescriptionPane()->m_hWnd, 10, 4), changed[1]);
    // The title is drawn in bold Tahoma.
    LOGFONTW font{};
    window.GetDescriptionPane()->GetTitleFont().GetLogFont(&font);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    EXPECT_STREQ(font.lfFaceName, L"Tahoma");
}

TEST(PropertiesLayout, PlacesForEachVisibility)
{
    const CRect client(0, 0, 300, 200);
    CRect toolbar, pane, tree;
    // With a combo box 21 high, the toolbar takes 21 to 46 and the pane the last 50 rows, from
    // 150. The tree gets what lies between, less one pixel on each side: 47 to 149, and 1 to 299
    // across.
    COXPropertiesWnd::ComputeLayout(client, 21, TRUE, TRUE, toolbar, pane, tree);
    EXPECT_EQ(toolbar, CRect(0, 21, 300, 46));
    EXPECT_EQ(pane, CRect(0, 150, 300, 200));
    EXPECT_EQ(tree, CRect(1, 47, 299, 149));
    // A height of 0 stands for a hidden combo box. With the bars off as well, only the one-pixel
    // margin is left around the tree.
    COXPropertiesWnd::ComputeLayout(client, 0, FALSE, FALSE, toolbar, pane, tree);
    EXPECT_EQ(tree, CRect(1, 1, 299, 199));
}

}  // namespace
