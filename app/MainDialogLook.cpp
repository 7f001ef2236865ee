// The main dialog's buttons: their pictures, tooltips, cursor and border, and
// the Start button's two looks (Start while idle, Stop during a run).
#include "app/MovaltoDlg.h"

#include "core/AVOutputProfileManager.h"
#include "core/LanguageFile.h"
#include "core/Log.h"
#include "core/SkinBox.h"
#include "resources/resource.h"

#include <process.h>
#include <utility>

namespace {

const COLORREF kKeyBlue = RGB(0, 0, 255);       // 0xFF0000 as a COLORREF
const COLORREF kKeyMagenta = RGB(255, 0, 255);  // 0xFF00FF

struct ButtonLook {
    int id;
    UINT icon;                   // one icon for every state, or 0
    UINT over, normal, pressed;  // three bitmaps, or 0
    COLORREF key;
    bool noBorder;
    bool hand;
    const wchar_t* section;  // tooltip; NULL: none
    int textKey;
    const wchar_t* english;
};

// In the order the buttons are set up. The snapshot's tooltip has a second
// line (see SnapshotTooltip).
const ButtonLook kButtonLooks[] = {
    {IDC_ADD_FILES, IDI_ADD_FILES, 0, 0, 0, 0, false, false, L"MainDialog", kMainAddFiles, L"Add Video File(s)"},
    {IDC_DELETE_FILE, IDI_DELETE_FILE, 0, 0, 0, 0, false, false, L"MainDialog", kMainDeleteFile, L"Delete Video File"},
    {IDC_MOVE_UP, IDI_MOVE_UP, 0, 0, 0, 0, false, false, L"MainDialog", kMainMoveUp, L"Move up"},
    {IDC_MOVE_DOWN, IDI_MOVE_DOWN, 0, 0, 0, 0, false, false, L"MainDialog", kMainMoveDown, L"Move down"},
    {IDC_EDIT_MOVIE, IDI_EDIT_MOVIE, 0, 0, 0, 0, false, false, L"MainDialog", kMainEditMovie, L"Edit Movie"},
    {IDC_OPEN_OUTPUT_FOLDER, IDI_OUTPUT_FOLDER, 0, 0, 0, 0, false, false, L"MainDialog", kMainSelectOutputFolder,
     L"Select output folder"},
    {IDC_ABOUT, 0, IDB_ABOUT_OVER, IDB_ABOUT_NORMAL, IDB_ABOUT_PRESSED, kKeyBlue, true, true, L"MainDialog", kMainAbout,
     L"About"},
    {IDC_HELP_BUTTON, 0, IDB_HELP_OVER, IDB_HELP_NORMAL, IDB_HELP_PRESSED, kKeyBlue, true, true, L"MainDialog",
     kMainHelp, L"Help"},
    {IDC_HOME_PAGE, 0, IDB_HOME_OVER, IDB_HOME_NORMAL, IDB_HOME_PRESSED, kKeyBlue, true, true, L"MainDialog",
     kMainHomePage, L"Visit our home page"},
    {IDC_CONSOLE_FILES, 0, IDB_CONSOLE_OVER, IDB_CONSOLE_NORMAL, IDB_CONSOLE_PRESSED, kKeyBlue, true, true,
     L"MainDialog", kMainConsoleMovieManager, L"PSP Movie Manager"},
    {IDC_START, 0, IDB_START_OVER, IDB_START_NORMAL, IDB_START_PRESSED, kKeyMagenta, true, true, L"MainDialog",
     kMainStartNow, L"Start now"},
    {IDC_PREVIEW_PLAY, 0, IDB_PREVIEW_PLAY, IDB_PREVIEW_PLAY, IDB_PREVIEW_PLAY, kKeyMagenta, true, true,
     L"Movie Editor", kEditorPlay, L"Play"},
    {IDC_PREVIEW_STOP, 0, IDB_PREVIEW_STOP, IDB_PREVIEW_STOP, IDB_PREVIEW_STOP, kKeyMagenta, false, true,
     L"Movie Editor", kEditorStop, L"Stop"},
    {IDC_SNAPSHOT, 0, IDB_SNAPSHOT, IDB_SNAPSHOT, IDB_SNAPSHOT, kKeyMagenta, false, true, L"MainDialog", kMainSnapshot,
     L"Snapshot: take a picture and save it in the output folder."},
    {IDC_OUTPUT_SETTINGS, 0, 0, 0, 0, 0, false, true, L"MainDialog", kMainCustomiseProfile,
     L"Customize the profile: video size, video codec and more."},
    {IDC_BURN_DVD, 0, IDB_BURN_OVER, IDB_BURN_NORMAL, IDB_BURN_PRESSED, kKeyBlue, true, true, L"MainDialog",
     kMainBurnExistingDvd, L"Burn Existing DVD Files"},
    {IDC_GENERAL_SETTINGS, 0, IDB_SETTINGS_OVER, IDB_SETTINGS_NORMAL, IDB_SETTINGS_PRESSED, kKeyBlue, true, true,
     nullptr, 0, nullptr},
};
static_assert(sizeof(kButtonLooks) / sizeof(kButtonLooks[0]) == CMovaltoDlg::kLookButtonCount,
              "one button member per look");

CString TooltipOf(const ButtonLook& look)
{
    CString text = GetLanguageSectionString(look.section, look.textKey, look.english);
    if (look.id == IDC_SNAPSHOT) {
        CString both;
        both.Format(L"%s\n%s", (const wchar_t*)text,
                    (const wchar_t*)GetLanguageSectionString(L"MainDialog", kMainSnapshotNeedsPlayback,
                                                             L"Take a picture while the movie plays."));
        return both;
    }
    return text;
}

// The buttons' pictures (bitmaps with their masks, icons) and hand cursors
// are made on a thread of their own while the window is made: under Wine a
// loaded icon costs about 2 ms and every mask two memory DCs, on whichever
// thread does it. Each state of a button has its own copy: its mask blackens it.
const DWORD kBitmapPreloadWaitMs = 10000;

struct PreparedLook {
    CButtonST::PreparedBitmap bitmaps[3] = {};
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
};

struct ButtonBitmapPreload {
    SRWLOCK lock = SRWLOCK_INIT;
    HANDLE thread = nullptr;
    bool late = false;  // not ended within the limit: the window makes its own
    PreparedLook looks[CMovaltoDlg::kLookButtonCount] = {};
};
ButtonBitmapPreload g_buttonBitmaps;

HBITMAP LoadButtonBitmap(UINT id)
{
    if (id == 0)
        return nullptr;
    return static_cast<HBITMAP>(
        ::LoadImageW(FwGetResourceHandle(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

void FreeLook(PreparedLook& look)
{
    for (CButtonST::PreparedBitmap& b : look.bitmaps) {
        if (b.image)
            ::DeleteObject(b.image);
        if (b.mask)
            ::DeleteObject(b.mask);
    }
    if (look.icon)
        ::DestroyIcon(look.icon);
    if (look.cursor)
        ::DestroyCursor(look.cursor);
    look = PreparedLook{};
}

unsigned __stdcall LoadButtonBitmaps(void*)
{
    HINSTANCE module = FwGetResourceHandle();
    for (int i = 0; i < CMovaltoDlg::kLookButtonCount; ++i) {
        const ButtonLook& look = kButtonLooks[i];
        PreparedLook& prepared = g_buttonBitmaps.looks[i];
        if (look.icon != 0) {
            prepared.icon = static_cast<HICON>(
                ::LoadImageW(module, MAKEINTRESOURCEW(look.icon), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
        } else if (look.normal != 0) {
            const UINT ids[3] = {look.over, look.normal, look.pressed};
            for (int k = 0; k < 3; ++k)
                prepared.bitmaps[k] = CButtonST::PrepareBitmap(LoadButtonBitmap(ids[k]), look.key);
        }
        if (look.hand)
            prepared.cursor = static_cast<HCURSOR>(
                ::LoadImageW(module, MAKEINTRESOURCEW(IDR_HAND_CURSOR), IMAGE_CURSOR, 0, 0, LR_DEFAULTCOLOR));
    }
    return 0;
}

// What the thread made for the index-th button, now the caller's; false when
// the thread has not ended within the limit (or never ran). The limit is
// waited once, not once a button.
bool TakeButtonLook(int index, PreparedLook& taken)
{
    AcquireSRWLockExclusive(&g_buttonBitmaps.lock);
    bool ok = false;
    if (g_buttonBitmaps.thread != nullptr && !g_buttonBitmaps.late) {
        if (WaitForSingleObject(g_buttonBitmaps.thread, kBitmapPreloadWaitMs) == WAIT_OBJECT_0) {
            taken = g_buttonBitmaps.looks[index];
            g_buttonBitmaps.looks[index] = PreparedLook{};
            ok = true;
        } else {
            g_buttonBitmaps.late = true;
        }
    }
    ReleaseSRWLockExclusive(&g_buttonBitmaps.lock);
    return ok;
}

}  // namespace

void StartButtonBitmapPreload()
{
    AcquireSRWLockExclusive(&g_buttonBitmaps.lock);
    if (g_buttonBitmaps.thread == nullptr)
        g_buttonBitmaps.thread =
            reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &LoadButtonBitmaps, nullptr, 0, nullptr));
    ReleaseSRWLockExclusive(&g_buttonBitmaps.lock);
}

void EndButtonBitmapPreload()
{
    AcquireSRWLockExclusive(&g_buttonBitmaps.lock);
    if (g_buttonBitmaps.thread != nullptr) {
        if (WaitForSingleObject(g_buttonBitmaps.thread, kBitmapPreloadWaitMs) == WAIT_OBJECT_0) {
            for (PreparedLook& look : g_buttonBitmaps.looks)
                FreeLook(look);
        } else {
            // A thread that still loads owns its bitmaps: they are left.
            Log(1, L"The buttons' bitmaps have not loaded after %u ms\n", static_cast<unsigned>(kBitmapPreloadWaitMs));
        }
        CloseHandle(g_buttonBitmaps.thread);
        g_buttonBitmaps.thread = nullptr;
    }
    g_buttonBitmaps.late = false;
    ReleaseSRWLockExclusive(&g_buttonBitmaps.lock);
}

int CMovaltoDlg::LookButtonId(int index)
{
    return index >= 0 && index < kLookButtonCount ? kButtonLooks[index].id : 0;
}

CButtonST* CMovaltoDlg::LookButton(int id)
{
    for (int i = 0; i < kLookButtonCount; ++i) {
        if (kButtonLooks[i].id == id)
            return &m_lookButtons[i];
    }
    return nullptr;
}

void CMovaltoDlg::SetupButtons()
{
    for (int i = 0; i < kLookButtonCount; ++i) {
        const ButtonLook& look = kButtonLooks[i];
        CButtonST& button = m_lookButtons[i];
        if (!::IsWindow(button.GetSafeHwnd()))
            continue;
        PreparedLook prepared;
        TakeButtonLook(i, prepared);
        // What the thread could not make is made here, as before it.
        if (look.icon != 0 && prepared.icon != nullptr)
            button.SetIcons(std::exchange(prepared.icon, nullptr), nullptr);
        else if (look.icon != 0)
            button.SetIconResources(look.icon);
        else if (look.normal != 0 && prepared.bitmaps[0].mask != nullptr && prepared.bitmaps[1].mask != nullptr &&
                 prepared.bitmaps[2].mask != nullptr) {
            button.SetPreparedBitmaps(prepared.bitmaps);
            for (CButtonST::PreparedBitmap& b : prepared.bitmaps)
                b = CButtonST::PreparedBitmap{};
        } else if (look.normal != 0)
            button.SetBitmapResources(look.over, look.key, look.normal, look.key, look.pressed, look.key);
        button.SetTransparentBackground(FALSE);
        if (look.noBorder)
            button.SetDrawBorder(FALSE, FALSE);
        if (look.hand && prepared.cursor != nullptr)
            button.SetCursorHandle(std::exchange(prepared.cursor, nullptr), FALSE);
        else if (look.hand)
            button.SetCursorResource(IDR_HAND_CURSOR, FALSE);
        FreeLook(prepared);
        if (look.icon != 0)
            SkinWindow(button.GetSafeHwnd());
    }
    ShowCurrentProfile();
}

void CMovaltoDlg::ApplyButtonTooltips()
{
    for (int i = 0; i < kLookButtonCount; ++i) {
        const ButtonLook& look = kButtonLooks[i];
        if (look.section == nullptr || !::IsWindow(m_lookButtons[i].GetSafeHwnd()))
            continue;
        // During a run the Start button is the Stop button and says so.
        if (look.id == IDC_START && m_bStopLook)
            m_lookButtons[i].SetTooltipText(GetLanguageSectionString(L"Movie Editor", kEditorStop, L"Stop"), TRUE);
        else
            m_lookButtons[i].SetTooltipText(TooltipOf(look), TRUE);
    }
}

void CMovaltoDlg::ApplyQuickSettingNames()
{
    AVOutputProfile* profile = g_ProfileManager.GetCurrentProfile();
    if (profile == nullptr || !::IsWindow(m_comboQuickSettings.GetSafeHwnd()) ||
        m_comboQuickSettings.GetCount() != profile->quicksettings.GetCount())
        return;
    // Renamed in place: refilling the list would also clear the combine
    // choice, which only a change of profile may do.
    const int selected = m_comboQuickSettings.GetCurSel();
    for (int i = 0; i < profile->quicksettings.GetCount(); ++i) {
        m_comboQuickSettings.DeleteString(i);
        m_comboQuickSettings.InsertString(i, GetQuickSettingName(profile->quicksettings.GetItem(i)->name));
    }
    m_comboQuickSettings.SetCurSel(selected);
}

void CMovaltoDlg::SetStartButtonLook(bool stop)
{
    CButtonST* button = LookButton(IDC_START);
    if (button == nullptr || !::IsWindow(button->GetSafeHwnd()))
        return;
    m_bStopLook = stop;
    if (stop) {
        button->SetBitmapResources(IDB_STOP_OVER, kKeyMagenta, IDB_STOP_NORMAL, kKeyMagenta, IDB_STOP_PRESSED,
                                   kKeyMagenta);
        button->SetTooltipText(GetLanguageSectionString(L"Movie Editor", kEditorStop, L"Stop"), TRUE);
    } else {
        button->SetBitmapResources(IDB_START_OVER, kKeyMagenta, IDB_START_NORMAL, kKeyMagenta, IDB_START_PRESSED,
                                   kKeyMagenta);
        button->SetTooltipText(GetLanguageSectionString(L"MainDialog", kMainStartNow, L"Start now"), TRUE);
    }
    // Still drawn over the parent's background, which it took at its first
    // paint: taking it again now would take the Start picture on the screen
    // as background.
    button->SetDrawBorder(FALSE, FALSE);
    button->SetCursorResource(IDR_HAND_CURSOR, FALSE);
    button->Invalidate();
}

LRESULT CMovaltoDlg::OnCheckRow(WPARAM, LPARAM)
{
    return 0;
}
