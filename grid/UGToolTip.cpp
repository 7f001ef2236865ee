/*
 * Shows a tip only after two hit tests in a row land on the same cell, then supplies its text on
 * request. Both functions share the caller's UGTipState: the hit test keeps the last cell there
 * and the fill keeps the text buffer. The hit test hands out no text, since LPSTR_TEXTCALLBACKW
 * makes the tooltip ask for it later.
 */
#include "grid/UGToolTip.h"

#include "grid/UGCtrl.h"

namespace {
// FW-NEED: the framework's private TOOLINFO flags for "not a button" and
// "tip even when inactive".
const UINT kToolNotButton = 0x10000;
const UINT kToolAlwaysTip = 0x20000;
}  // namespace

INT_PTR UGToolHitTest(UGTipState& state, HWND wnd, int col, long row, TOOLINFOW* info)
{
    if (state.col != col || state.row != row) {
        state.col = col;
        state.row = row;
        CWnd::CancelToolTips();
        return -1;
    }
    if (info) {
        info->uFlags = TTF_IDISHWND | kToolNotButton | kToolAlwaysTip;
        info->hwnd = wnd;
        info->uId = (UINT_PTR)wnd;
        info->lpszText = LPSTR_TEXTCALLBACKW;
    }
    return 1;
}

BOOL UGFillToolTip(UGTipState& state, CUGCtrl* ctrl, NMHDR* nmhdr, int col, long row, int section, bool setTimes)
{
    if (!ctrl || !nmhdr)
        return FALSE;
    CString text;
    if (ctrl->OnGetTooltipText(col, row, section, &text) != 1)
        return FALSE;
    if (setTimes) {
        ::SendMessageW(nmhdr->hwndFrom, TTM_SETMAXTIPWIDTH, 0, 32767);
        ::SendMessageW(nmhdr->hwndFrom, TTM_SETDELAYTIME, TTDT_AUTOPOP, 32767);
        ::SendMessageW(nmhdr->hwndFrom, TTM_SETDELAYTIME, TTDT_INITIAL, 200);
        ::SendMessageW(nmhdr->hwndFrom, TTM_SETDELAYTIME, TTDT_RESHOW, 200);
    }
    // Copied because `text` dies on return while the tooltip still reads the pointer. lstrcpynW
    // cuts longer text to 1023 characters plus the terminator.
    lstrcpynW(state.text, text, (int)(sizeof(state.text) / sizeof(state.text[0])));
    reinterpret_cast<NMTTDISPINFOW*>(nmhdr)->lpszText = state.text;
    return TRUE;
}
