// The program's help: the Help button and F1 open the HTML Help viewer on the
// program folder's help.chm at its overview page, with no prompt on the way;
// closing the viewer leaves the program running, and it opens again. (The burn
// dialog's help link: burn_dialog_tests.cpp.)
#include "tests/e2e/ProgramFixture.h"

using namespace e2e;

namespace {

const int kHelpButton = 1007;

class Help : public ProgramTest {};

TEST_F(Help, TheHelpButtonAndF1OpenTheOverviewOfTheProgramsHelpFile)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram(L"help"));
    ASSERT_EQ(FindHelpViewer(), nullptr);

    PostCommand(main, kHelpButton);
    HWND viewer = ExpectHelpViewer(1, {main});
    ASSERT_NE(viewer, nullptr);
    SaveScreenshot(viewer, ShotFolder() + L"help_viewer.png");
    CloseHelpViewer(viewer);

    // A real key press, to whichever of the main window's controls has the focus.
    ASSERT_TRUE(BringToFront(main));
    KeyPress(VK_F1);
    viewer = ExpectHelpViewer(2, {main});
    ASSERT_NE(viewer, nullptr);
    CloseHelpViewer(viewer);

    // The button once more, as a click gives it, after the viewer was closed.
    ASSERT_TRUE(BringToFront(main));
    MouseClickAt(CentreOf(GetDlgItem(main, kHelpButton)));
    viewer = ExpectHelpViewer(3, {main});
    ASSERT_NE(viewer, nullptr);
    CloseHelpViewer(viewer);
    CloseProgram();
}

// A program folder whose name the ANSI code page cannot spell still gets its help.
TEST_F(Help, TheHelpOpensFromAFolderNamedOutsideTheCodePage)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram(L"help_\u0416\u4e2d"));
    PostCommand(main, kHelpButton);
    HWND viewer = ExpectHelpViewer(1, {main});
    ASSERT_NE(viewer, nullptr);
    CloseHelpViewer(viewer);
    CloseProgram();
}

}  // namespace
