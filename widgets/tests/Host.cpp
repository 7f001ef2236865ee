/*
 * Connects the messages Host listens for to its handlers, and gives the tests their one shared
 * window, reset to the requested background at each call.
 */
#include "widgets/tests/Host.h"

#include "widgets/ButtonST.h"

BEGIN_MESSAGE_MAP(Host, CWnd)
    ON_WM_ERASEBKGND()
    ON_CONTROL_RANGE(BN_CLICKED, 1, 0xFFFF, &Host::OnClickedId)
    ON_MESSAGE(WM_BUTTONST_MOUSEMOVE, &Host::OnButtonMouseMove)
    ON_WM_TIMER()
END_MESSAGE_MAP()

Host& TestHost(COLORREF background)
{
    // Never destroyed: the process ends with it.
    static Host* host = [] {
        Host* made = new Host;
        made->Make();
        return made;
    }();
    host->Reset(background);
    return *host;
}
