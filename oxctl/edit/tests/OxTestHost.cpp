/*
 * Routes the control notifications that reach the host dialog to the handlers that record them, so
 * tests can count them by control id and code.
 */
#include "oxctl/edit/tests/OxTestHost.h"

namespace oxtest {

// Each range spans ids 0 to 0xFFFF, so a test may give its controls any id. A code without an
// entry here is never recorded, and its count stays 0.
BEGIN_MESSAGE_MAP(TestHost, CDialog)
    ON_CONTROL_RANGE(EN_UPDATE, 0, 0xFFFF, &TestHost::OnEnUpdate)
    ON_CONTROL_RANGE(EN_CHANGE, 0, 0xFFFF, &TestHost::OnEnChange)
    ON_CONTROL_RANGE(EN_KILLFOCUS, 0, 0xFFFF, &TestHost::OnEnKillFocus)
    ON_CONTROL_RANGE(BN_CLICKED, 0, 0xFFFF, &TestHost::OnBnClicked)
    ON_CONTROL_RANGE(CBN_SELCHANGE, 0, 0xFFFF, &TestHost::OnCbnSelChange)
    ON_CONTROL_RANGE(CBN_CLOSEUP, 0, 0xFFFF, &TestHost::OnCbnCloseUp)
    ON_CONTROL_RANGE(CBN_EDITCHANGE, 0, 0xFFFF, &TestHost::OnCbnEditChange)
    ON_NOTIFY_RANGE(BitmapButtonDropDown, 0, 0xFFFF, &TestHost::OnDropDownNotify)
    ON_NOTIFY_RANGE(BitmapButtonToggle, 0, 0xFFFF, &TestHost::OnToggleNotify)
    ON_NOTIFY_RANGE(MaskedEditValidate, 0, 0xFFFF, &TestHost::OnValidateNotify)
    ON_NOTIFY_RANGE(TTN_GETDISPINFOW, 0, 0xFFFF, &TestHost::OnToolTextNotify)
END_MESSAGE_MAP()

}  // namespace oxtest
