// Control wrappers where they add behaviour of their own (buffers, callback
// texts, temporaries), and the find/replace box.
#include "framework/tests/wnd_probe.h"
#include "framework/tests/wnd_resource.h"

namespace {

// Tries the control wrappers on real child windows of a host that is created anew for each test.
// The wrappers are locals of the test body, so they go out of scope before TearDown destroys the
// host. TipHost and FindOwner stand on the receiving side: their message maps catch what a tooltip
// or find box sends and record it for the test. The find box works through posted messages, so its
// test must pump the queue before it looks at the record.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(wndtest::CreateTopLevel(host, L"controls", 400, 300)); }
    void TearDown() override { host.DestroyWindow(); }
    CWnd host;
};

TEST_F(ControlsTest, ImageListFromAResourceAndItsTemporaryWrapper)
{
    CImageList images;
    ASSERT_TRUE(images.Create(IDR_TOOLBAR, 16, 0, RGB(128, 128, 128)));
    // The bitmap is 48 pixels wide and is cut into images of 16, which gives 3.
    EXPECT_EQ(3, images.GetImageCount());
    int cx = 0, cy = 0;
    EXPECT_TRUE(images.GetIconSize(cx, cy));
    EXPECT_EQ(16, cx);
    EXPECT_EQ(15, cy);
    const HICON icon = images.ExtractIcon(0);
    ASSERT_NE(nullptr, icon);
    // Add returns the new image's index. With 0 to 2 taken that is 3, and the list now holds 4
    // images. The list keeps its own copy, so the icon can be destroyed.
    EXPECT_EQ(3, images.Add(icon));
    ::DestroyIcon(icon);

    // A tree hands its list back as a temporary that never destroys it.
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASLINES, CRect(0, 0, 200, 200), &host, 40));
    tree.SetImageList(&images, TVSIL_NORMAL);
    CImageList* temp = tree.GetImageList(TVSIL_NORMAL);
    ASSERT_NE(nullptr, temp);
    EXPECT_NE(&images, temp);
    EXPECT_EQ(images.m_hImageList, temp->m_hImageList);
    // Temporary wrappers may be dropped in an idle pass, so temp must not be used after it. The
    // count of 4 below shows that the list itself lives on.
    FwIdle(nullptr, FALSE);
    EXPECT_EQ(4, ::ImageList_GetImageCount(images.m_hImageList));
}

TEST_F(ControlsTest, TreeTextOfAnyLengthAndListTextOfABadIndex)
{
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &host, 41));
    CString longText;
    // 70 rounds of 10 characters make 700, so a read through a short fixed buffer would come back
    // cut.
    for (int i = 0; i < 70; ++i)
        longText += L"0123456789";
    const HTREEITEM root = tree.InsertItem(L"root");
    const HTREEITEM child = tree.InsertItem(longText, root);
    tree.SetItemData(child, 0x1234);
    EXPECT_STREQ(longText, tree.GetItemText(child));
    EXPECT_EQ(0x1234u, tree.GetItemData(child));
    EXPECT_EQ(child, tree.GetChildItem(root));
    EXPECT_TRUE(tree.ItemHasChildren(root));
    EXPECT_FALSE(tree.ItemHasChildren(child));

    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_HASSTRINGS, CRect(210, 0, 300, 100), &host, 42));
    list.AddString(L"only");
    // Starts with text in it, so an empty result proves that GetText clears the string for a bad
    // index and doesn't just leave it alone.
    CString text(L"unchanged");
    list.GetText(5, text);
    EXPECT_TRUE(text.IsEmpty());
    list.GetText(0, text);
    EXPECT_STREQ(L"only", text);

    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(210, 110, 300, 200), &host, 43));
    combo.AddString(L"entry");
    // The string still holds "only" from the list box, so this too shows that it is cleared.
    combo.GetLBText(3, text);
    EXPECT_TRUE(text.IsEmpty());
    combo.GetLBText(0, text);
    EXPECT_STREQ(L"entry", text);
}

// A tool with LPSTR_TEXTCALLBACK asks its window for the text each time.
class TipHost : public CWnd {
public:
    int asked = 0;

protected:
    afx_msg void OnNeedText(NMHDR* nmhdr, LRESULT*)
    {
        ++asked;
        // The szText buffer holds 80 characters, the final zero included, and lstrcpynW counts
        // that zero in its limit.
        lstrcpynW(reinterpret_cast<NMTTDISPINFOW*>(nmhdr)->szText, L"from callback", 80);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TipHost, CWnd)
    ON_NOTIFY(TTN_NEEDTEXTW, 0, &TipHost::OnNeedText)
END_MESSAGE_MAP()

TEST_F(ControlsTest, TooltipToolsKeepCallbackTextsAndReadTextsSafely)
{
    TipHost tipHost;
    ASSERT_TRUE(wndtest::CreateChild(tipHost, host, 44));
    CToolTipCtrl tips;
    ASSERT_TRUE(tips.Create(&host));
    CRect area(0, 0, 50, 50);
    // The three tools share one window and one area, so only their ids 5, 6 and 7 tell them apart.
    ASSERT_TRUE(tips.AddTool(&tipHost, LPSTR_TEXTCALLBACKW, &area, 5));
    ASSERT_TRUE(tips.AddTool(&tipHost, L"plain text", &area, 6));
    ASSERT_TRUE(tips.AddTool(&tipHost, ID_TB_ADD, &area, 7));
    EXPECT_EQ(3, tips.GetToolCount());
    CString text;
    // No text is stored for this tool: the call makes the tooltip ask tipHost, which fills in the
    // answer and raises asked to 1.
    tips.GetText(text, &tipHost, 5);
    EXPECT_STREQ(L"from callback", text);
    EXPECT_EQ(1, tipHost.asked);
    tips.GetText(text, &tipHost, 6);
    EXPECT_STREQ(L"plain text", text);
    tips.GetText(text, &tipHost, 7);
    // A tool given a string id returns the whole resource string, with the part before the line
    // break, while the toolbar's tooltip shows only "Add" for the same id.
    EXPECT_STREQ(L"Add a new item\nAdd", text);
    tips.UpdateTipText(L"new text", &tipHost, 6);
    tips.GetText(text, &tipHost, 6);
    EXPECT_STREQ(L"new text", text);
    tips.DestroyWindow();
}

// The find box talks to its owner through the registered message.
const UINT kFindMessage = ::RegisterWindowMessageW(FINDMSGSTRINGW);

class FindOwner : public CWnd {
public:
    std::vector<std::string> seen;
    CString lastText;
    // Good only for comparing once the box has closed, because the box deletes itself and this
    // pointer is not reset.
    CFindReplaceDialog* lastNotifier = nullptr;

protected:
    afx_msg LRESULT OnFind(WPARAM, LPARAM lParam)
    {
        CFindReplaceDialog* box = CFindReplaceDialog::GetNotifier(lParam);
        lastNotifier = box;
        // Tested first, because the closing message is no search and must not be recorded as one.
        if (box->IsTerminating()) {
            seen.push_back("terminating");
        } else if (box->FindNext()) {
            seen.push_back(box->SearchDown() ? "find down" : "find up");
            lastText = box->GetFindString();
        }
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(FindOwner, CWnd)
    ON_REGISTERED_MESSAGE(kFindMessage, &FindOwner::OnFind)
END_MESSAGE_MAP()

TEST_F(ControlsTest, FindReplaceBoxReportsToItsOwnerAndDeletesItself)
{
    FindOwner owner;
    ASSERT_TRUE(wndtest::CreateTopLevel(owner, L"find owner"));
    // Must come from new: the box deletes itself when its window goes, so a local object would be
    // destroyed twice.
    auto* box = new CFindReplaceDialog();
    ASSERT_TRUE(box->Create(TRUE, L"needle", nullptr, FR_DOWN, &owner));
    // Copied now, because box can't be read after the cancel below; the checks that follow it use
    // only this handle.
    const HWND boxWindow = box->m_hWnd;
    ASSERT_NE(nullptr, boxWindow);
    EXPECT_EQ(box, CWnd::FromHandlePermanent(boxWindow));

    ::PostMessageW(boxWindow, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);  // "Find Next"
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !owner.seen.empty(); }, 5000));
    // The direction comes from FR_DOWN and the text from "needle", both given to Create; nothing
    // was typed into the box.
    EXPECT_EQ("find down", owner.seen[0]);
    EXPECT_STREQ(L"needle", owner.lastText);
    EXPECT_EQ(box, owner.lastNotifier);

    ::PostMessageW(boxWindow, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !::IsWindow(boxWindow); }, 5000));
    // The last record must be the closing message, which shows that the owner hears of it before
    // the window is gone.
    EXPECT_EQ("terminating", owner.seen.back());
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(boxWindow));  // and the object deleted itself
    owner.DestroyWindow();
}

}  // namespace
