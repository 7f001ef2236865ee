// The font combo box under Wine: the installed fonts, the drop list taken
// over at its first showing, the used fonts kept in the profile, and the
// selection by face name.
#include "oxctl/edit/OXFontComboBox.h"
#include "oxctl/edit/tests/OxTestHost.h"

#include <gtest/gtest.h>

namespace {

using oxtest::TestHost;

const UINT kComboId = 901;
const DWORD kComboStyle =
    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS;

CString ItemText(const CComboBox& combo, int index)
{
    CString text;
    combo.GetLBText(index, text);
    return text;
}

// The combo's list shown once (and closed), so that it takes the list over;
// then a font chosen the way a user does: selection, close-up, change.
void ChooseFont(COXFontComboBox& combo, TestHost& host, int index)
{
    combo.ShowDropDown(TRUE);
    oxtest::PumpFw([&] { return combo.IsListBoxSubclassed(); }, 5000);
    combo.SetCurSel(index);
    combo.ShowDropDown(FALSE);
    host.SendMessage(WM_COMMAND, MAKEWPARAM(kComboId, CBN_CLOSEUP), reinterpret_cast<LPARAM>(combo.m_hWnd));
    host.SendMessage(WM_COMMAND, MAKEWPARAM(kComboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo.m_hWnd));
}

TEST(OXFontComboWindow, ListsTheInstalledFontsAndKeepsTheUsedOnes)
{
    oxtest::SandboxApp app(L"MovaltoOxEditTests\\FontCombo");
    CString chosen;
    {
        TestHost host;
        ASSERT_TRUE(host.Open(300, 220));
        COXFontComboBox combo;
        combo.SetMRUPersistent(TRUE);
        ASSERT_TRUE(combo.Create(kComboStyle, CRect(10, 10, 260, 300), &host, kComboId));
        const int count = combo.GetCount();
        ASSERT_GT(count, 3);
        EXPECT_GE(combo.FindStringExact(-1, L"Tahoma"), 0);
        // Sorted by name, without regard to case.
        for (int i = 1; i < count; ++i)
            EXPECT_LE(ItemText(combo, i - 1).CompareNoCase(ItemText(combo, i)), 0) << i;
        EXPECT_EQ(nullptr, combo.GetSelectedFont());

        const int tahoma = combo.FindStringExact(-1, L"Tahoma");
        ChooseFont(combo, host, tahoma);
        ASSERT_TRUE(combo.IsListBoxSubclassed());
        EXPECT_GE(host.CommandCount(kComboId, CBN_SELCHANGE), 1);  // the parent hears it too
        EXPECT_STREQ(L"Tahoma", ItemText(combo, 0));               // heads the used group now
        EXPECT_EQ(combo.GetCount(), count + 0);
        CFont* font = combo.GetSelectedFont();
        ASSERT_NE(nullptr, font);
        LOGFONTW logFont{};
        font->GetLogFont(&logFont);
        EXPECT_STREQ(L"Tahoma", logFont.lfFaceName);
        chosen = ItemText(combo, 0);
    }
    // Saved when the list went with the combo.
    EXPECT_EQ(1u, app.App().GetProfileInt(L"OXLISTBOXEX_MRU", L"MRU_Count", 0));
    EXPECT_EQ(6u, app.App().GetProfileInt(L"OXLISTBOXEX_MRU", L"MRU_MaxNumber", 0));
    EXPECT_STREQ(chosen, app.App().GetProfileString(L"OXLISTBOXEX_MRU", L"MRU_Entry_0"));

    // A new combo starts with it on top.
    TestHost host;
    ASSERT_TRUE(host.Open(300, 220));
    COXFontComboBox combo;
    combo.SetMRUPersistent(TRUE);
    ASSERT_TRUE(combo.Create(kComboStyle, CRect(10, 10, 260, 300), &host, kComboId));
    EXPECT_STREQ(chosen, ItemText(combo, 0));
}

TEST(OXFontComboWindow, SelectsTheExactFaceBeforeALongerOne)
{
    oxtest::SandboxApp app(L"MovaltoOxEditTests\\FontSelect");
    TestHost host;
    ASSERT_TRUE(host.Open(300, 220));
    COXFontComboBox combo;
    ASSERT_TRUE(combo.Create(kComboStyle, CRect(10, 10, 260, 300), &host, kComboId));

    // A face whose name begins another installed face's name.
    CString shorter;
    CString longer;
    for (int i = 0; i + 1 < combo.GetCount() && shorter.IsEmpty(); ++i) {
        const CString a = ItemText(combo, i);
        const CString b = ItemText(combo, i + 1);
        if (b.GetLength() > a.GetLength() && b.Left(a.GetLength()).CompareNoCase(a) == 0) {
            shorter = a;
            longer = b;
        }
    }
    if (shorter.IsEmpty())
        GTEST_SKIP() << "no installed face name begins another one";

    // The longer name heads the used group, before the shorter one.
    ChooseFont(combo, host, combo.FindStringExact(-1, longer));
    ASSERT_STREQ(longer, ItemText(combo, 0));
    LOGFONTW wanted{};
    ::lstrcpynW(wanted.lfFaceName, shorter, LF_FACESIZE);
    combo.SelectFontByFace(&wanted);
    EXPECT_STREQ(shorter, ItemText(combo, combo.GetCurSel()));

    LOGFONTW none{};
    combo.SelectFontByFace(&none);
    EXPECT_EQ(-1, combo.GetCurSel());
}

}  // namespace
