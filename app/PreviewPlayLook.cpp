// The Play/Pause button's two looks: the preview plays (Pause) or not (Play).
#include "app/MovaltoDlg.h"

#include "core/LanguageFile.h"
#include "resources/resource.h"
#include "widgets/ButtonST.h"

void CMovaltoDlg::SetPreviewPlayLook(bool playing)
{
    CButtonST* button = LookButton(IDC_PREVIEW_PLAY);
    if (button == nullptr || !::IsWindow(button->GetSafeHwnd()))
        return;
    const UINT bitmap = playing ? IDB_PREVIEW_PAUSE : IDB_PREVIEW_PLAY;
    const COLORREF key = RGB(0xFF, 0x00, 0xFF);
    button->SetBitmapResources(bitmap, key, bitmap, key, bitmap, key);
    button->SetTooltipText(playing ? GetLanguageSectionString(L"Movie Editor", kEditorPause, L"Pause")
                                   : GetLanguageSectionString(L"Movie Editor", kEditorPlay, L"Play"),
                           TRUE);
    // Drawn over the parent's background taken at the first paint (taking it
    // again would take the old picture as background).
    button->Invalidate();
}
