// GoogleTest main of every PE test program: COM, common controls, strict
// message boxes, and the helper-process entry.
#include "tests/support/helper.h"
#include "tests/support/msgbox.h"

#include <commctrl.h>
#include <objbase.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    int helperExit = 0;
    if (testsupport::RunHelperIfAsked(&helperExit))
        return helperExit;

    // A crash must end the test, not wait for someone to close a dialog.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS |
                     ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES | ICC_UPDOWN_CLASS;
    ::InitCommonControlsEx(&controls);

    testing::InitGoogleTest(&argc, argv);
    int result;
    {
        // Any box that no test expects fails that test instead of hanging.
        testsupport::MessageBoxAnswers strict;
        result = RUN_ALL_TESTS();
    }
    ::CoUninitialize();
    return result;
}
