// The Play/Pause button's two looks. The button is a bitmap button of the
// dialog; when nothing else has made it one yet, it is made one here.
#include "app/MovaltoDlg.h"

#include "core/LanguageFile.h"
#include "resources/resource.h"
#include "widgets/ButtonST.h"

void CMovaltoDlg::SetPreviewPlayLook(bool playing)
{
    HWND control = ::GetDlgItem(m_hWnd, IDC_PREVIEW_PLAY);
    if (control == NULL)
        return;
    CButtonST* button = dynamic_cast<CButtonST*>(CWnd::FromHandlePermanent(control));
    if (button == nullptr) {
        if (m_pPreviewPlayButton == nullptr) {
            m_pPreviewPlayButton = new CButtonST();
            if (!m_pPreviewPlayButton->SubclassDlgItem(IDC_PREVIEW_PLAY, this)) {
                delete m_pPreviewPlayButton;
                m_pPreviewPlayButton = nullptr;
                return;
            }
            // The picture is the caption; the tooltip names it.
            m_pPreviewPlayButton->SetWindowText(L"");
        }
        button = m_pPreviewPlayButton;
    }
    const UINT bitmap = playing ? IDB_PREVIEW_PAUSE : IDB_PREVIEW_PLAY;
    const COLORREF key = RGB(0xFF, 0x00, 0xFF);
    button->SetBitmapResources(bitmap, key, bitmap, key, bitmap, key);
    // A template push button becomes owner-drawn once it has bitmaps.
    if ((button->GetStyle() & BS_TYPEMASK) != BS_OWNERDRAW)
        button->SendMessage(BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    button->SetTooltipText(playing ? GetLanguageSectionString(L"Movie Editor", 10005, L"Pause")
                                   : GetLanguageSectionString(L"Movie Editor", 10004, L"Play"));
    // The button paints no face of its own under a picture with see-through
    // parts: the dialog repaints that spot first, or the old picture shows
    // through the new one.
    RECT spot;
    ::GetWindowRect(control, &spot);
    ::MapWindowPoints(NULL, m_hWnd, reinterpret_cast<POINT*>(&spot), 2);
    ::RedrawWindow(m_hWnd, &spot, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}
