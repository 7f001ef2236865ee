// Which skin a widget paints with: the skinned application's current one, or
// a classic sub-skin of the widget's own.
#include "oxctl/skin/OXDockbarSkin.h"
#include "oxctl/skin/OXFrameSkin.h"
#include "oxctl/skin/OXMenuSkin.h"
#include "oxctl/skin/OXMiniFrameSkin.h"
#include "oxctl/skin/OXShortcutBarSkin.h"
#include "oxctl/skin/OXStatusbarSkin.h"
#include "oxctl/skin/OXTabSkin.h"
#include "oxctl/skin/OXToolbarSkin.h"
#include "oxctl/skin/tests/SkinTestDC.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

// Installs an application object for one test and puts the previous back.
template <class App>
struct InstalledApp {
    // Declared before app because members are initialised in this order: the old application is
    // taken out first, so App's constructor runs with none installed.
    CWinApp* previous;
    App* app;
    InstalledApp() : previous(CWinApp::FwSetApp(nullptr)), app(new App) { CWinApp::FwSetApp(app); }
    ~InstalledApp()
    {
        // The object is deleted while it is still installed; only then does the previous
        // application return.
        delete app;
        CWinApp::FwSetApp(previous);
    }
};

TEST(SkinLookup, AFreshSkinnedAppHoldsThreeSkinsWithOfficeXPCurrent)
{
    InstalledApp<COXSkinnedApp> installed;
    COXSkinnedApp* app = installed.app;
    ASSERT_EQ(app, FwGetApp());
    EXPECT_EQ(3, app->GetSkinCount());
    ASSERT_NE(nullptr, app->GetCurrentSkin());
    EXPECT_EQ(CString(L"Office XP"), app->GetCurrentSkin()->GetName());
    EXPECT_EQ(1, app->GetCurrentSkinType());
    EXPECT_EQ(app->GetCurrentSkin(), OXGetCurrentSkin());

    // One row per look. The type_info members are references because type_info cannot be copied.
    struct Expect {
        LPCWSTR name;
        int type;
        const std::type_info& toolbar;
        const std::type_info& miniFrame;
    } skins[] = {{L"Classic", 0, typeid(COXToolbarSkinClassic), typeid(COXMiniFrameSkinClassic)},
                 {L"Office XP", 1, typeid(COXToolbarSkinXP), typeid(COXMiniFrameSkinXP)},
                 {L"Office 2003", 1, typeid(COXToolbarSkin2003), typeid(COXMiniFrameSkinXP)}};
    // Office XP and Office 2003 both report type 1, so the type number alone cannot tell them
    // apart; the toolbar sub-skin's class does. The two share the XP mini frame class.
    for (const Expect& e : skins) {
        ASSERT_TRUE(app->SetCurrentSkin(e.name)) << e.name;
        COXSkin* skin = app->GetCurrentSkin();
        EXPECT_EQ(e.type, app->GetCurrentSkinType());
        // typeid on the dereferenced pointer gives the object's run-time class, not the declared
        // COXToolbarSkin.
        EXPECT_EQ(typeid(*skin->GetToolbarSkin()), e.toolbar);
        EXPECT_EQ(typeid(*skin->GetMiniFrameSkin()), e.miniFrame);
        // The sub-skins have unrelated pointer types, so they are cast to const void* to fit one
        // list for the null check.
        for (const void* sub :
             {static_cast<const void*>(skin->GetMenuSkin()), static_cast<const void*>(skin->GetDockbarSkin()),
              static_cast<const void*>(skin->GetTabSkin()), static_cast<const void*>(skin->GetShortcutBarSkin()),
              static_cast<const void*>(skin->GetStatusbarSkin()), static_cast<const void*>(skin->GetFrameSkin()),
              static_cast<const void*>(skin->GetSecondToolbarSkin())})
            EXPECT_NE(nullptr, sub) << e.name;
    }
    // The shortcut bar's layout flag: the 2003 layout only in the 2003 look.
    EXPECT_EQ(0, app->FindSkin(L"Office 2003")->GetShortcutBarSkin()->m_nLayout);
    EXPECT_EQ(1, app->FindSkin(L"Office XP")->GetShortcutBarSkin()->m_nLayout);
    // The second toolbar skin of the 2003 look is the XP one, unlike its main toolbar skin checked
    // in the loop above.
    EXPECT_EQ(typeid(*app->FindSkin(L"Office 2003")->GetSecondToolbarSkin()), typeid(COXToolbarSkinXP));

    // A name in the wrong case is not a skin: none is current, the type stays.
    EXPECT_FALSE(app->SetCurrentSkin(L"office 2003"));
    // A failed call does not keep the earlier skin: Office 2003 was current after the loop and is
    // now dropped. The type still reads 1 from it until a later call succeeds.
    EXPECT_EQ(nullptr, app->GetCurrentSkin());
    EXPECT_EQ(nullptr, OXGetCurrentSkin());
    EXPECT_EQ(1, app->GetCurrentSkinType());
    ASSERT_TRUE(app->SetCurrentSkin(L"Classic"));
    EXPECT_EQ(0, app->GetCurrentSkinType());
}

TEST(SkinLookup, AddSkinReplacesTheSkinOfTheSameName)
{
    InstalledApp<COXSkinnedApp> installed;
    COXSkinnedApp* app = installed.app;
    // A new COXSkinClassic already carries the name Classic, so it collides with the built-in one:
    // the count stays 3 and the lookup returns this very pointer.
    COXSkin* replacement = new COXSkinClassic;
    app->AddSkin(replacement);
    EXPECT_EQ(3, app->GetSkinCount());
    EXPECT_EQ(replacement, app->FindSkin(L"Classic"));
}

TEST(SkinLookup, APlainAppLeavesEachWidgetItsOwnClassicSkin)
{
    InstalledApp<CWinApp> installed;
    EXPECT_EQ(nullptr, OXGetCurrentSkin());
    COXToolbarSkin* first = nullptr;
    COXToolbarSkin* second = nullptr;
    // The pointer is passed by reference: the call makes a classic skin, stores it in first and
    // returns it. The caller owns it, hence the deletes below.
    COXToolbarSkin* a = OXGetToolbarSkin(first);
    COXToolbarSkin* b = OXGetToolbarSkin(second);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, OXGetToolbarSkin(first));  // made once, then kept
    EXPECT_EQ(typeid(*a), typeid(COXToolbarSkinClassic));
    delete first;
    delete second;

    COXFrameSkin* own = nullptr;
    EXPECT_EQ(typeid(*OXGetFrameSkin(own)), typeid(COXFrameSkinClassic));
    delete own;
    COXDockbarSkin* dock = nullptr;
    EXPECT_EQ(typeid(*OXGetDockbarSkin(dock)), typeid(COXDockbarSkinClassic));
    delete dock;
    COXMiniFrameSkin* mini = nullptr;
    EXPECT_EQ(typeid(*OXGetMiniFrameSkin(mini)), typeid(COXMiniFrameSkinClassic));
    delete mini;
    COXShortcutBarSkin* shortcut = nullptr;
    EXPECT_EQ(0, OXGetShortcutBarSkin(shortcut)->GetSkinType());
    delete shortcut;
}

// Restores the two system colours a test changes.
struct SysColours {
    // SetSysColors changes the whole desktop, so both values are saved up front and put back by
    // the destructor, which also runs when an ASSERT leaves the test early.
    int indexes[2] = {COLOR_BTNFACE, COLOR_BTNSHADOW};
    COLORREF saved[2];
    SysColours()
    {
        for (int i = 0; i < 2; ++i)
            saved[i] = ::GetSysColor(indexes[i]);
    }
    ~SysColours() { ::SetSysColors(2, indexes, saved); }
};

TEST(SkinLookup, FrameColoursFollowASystemColourChangeAtTheNextPaint)
{
    InstalledApp<CWinApp> installed;
    COXFrameSkin* own = nullptr;
    // Fetched before the colours change. A skin that cached them when it was made would fail the
    // two checks below.
    COXFrameSkin* skin = OXGetFrameSkin(own);
    SysColours restore;
    const COLORREF changed[2] = {RGB(10, 120, 30), RGB(90, 20, 140)};
    ASSERT_TRUE(::SetSysColors(2, restore.indexes, changed));
    EXPECT_EQ(changed[0], skin->GetBackgroundColor());
    EXPECT_EQ(changed[1], skin->GetBorderColor());
    // The classic border and expansion leave both untouched; the flat ones grow.
    CRect r(0, 0, 0, 0);
    EXPECT_EQ(CRect(0, 0, 0, 0), skin->ExpandRect(r));
    COXSkinXP xp;
    CRect empty(0, 0, 0, 0);
    // The flat frame adds one pixel on each side, so even an empty rectangle at 0,0 becomes
    // -1,-1,1,1.
    EXPECT_EQ(CRect(-1, -1, 1, 1), xp.GetFrameSkin()->ExpandRect(empty));
    delete own;
}

}  // namespace
