// One dialog holding every control of the toolkit, written to a PNG for
// review (MOVALTO_SCREENSHOTS, else the test's folder).
#include "oxctl/edit/OXBrowseDirEdit.h"
#include "oxctl/edit/OXCoolButton.h"
#include "oxctl/edit/OXEditResource.h"
#include "oxctl/edit/OXFontComboBox.h"
#include "oxctl/edit/tests/OxTestHost.h"

#include <gtest/gtest.h>

namespace {

using oxtest::TestHost;

// The controls are locals declared after the host, so they are destroyed before it. The test
// checks only that a picture was written; how the controls look is left to the reader of the PNG.
TEST(OXControlsScreenshot, DialogWithEveryControl)
{
    oxtest::SandboxApp app(L"MovaltoOxEditTests\\Screenshot");
    CString folder;
    folder.Format(L"C:\\oxedit_shot_%lu", ::GetCurrentProcessId());
    ::CreateDirectoryW(folder, nullptr);
    ::CreateDirectoryW(folder + L"\\Clips", nullptr);
    ::CreateDirectoryW(folder + L"\\Output", nullptr);

    TestHost host;
    ASSERT_TRUE(host.Open(440, 290));
    host.SetWindowText(L"Extended controls");
    const HFONT font = reinterpret_cast<HFONT>(host.SendMessage(WM_GETFONT));
    // A child window starts with the system font, so each control is sent the dialog's own font
    // after its creation.
    auto place = [&](CWnd& control) { control.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE); };

    COXCoolCtrl<CStatic> labels[6];
    const wchar_t* labelTexts[6] = {L"Caption:", L"Start time:", L"Output folder:",
                                    L"Profile:", L"Cool edit:",  L"Engine:"};
    for (int i = 0; i < 6; ++i) {
        // Rows are 34 pixels apart: label 2 spans 82 to 100, beside the browse field at 78 to 102.
        labels[i].Create(labelTexts[i], WS_CHILD | WS_VISIBLE, CRect(12, 14 + i * 34, 110, 32 + i * 34), &host);
        place(labels[i]);
    }

    COXEdit edit;
    edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(110, 10, 330, 34), &host, 1001);
    place(edit);
    edit.SetMask(L"Title: # (text)");
    edit.SetInputText(L"Summer holiday", 0);

    COXMaskedEdit time;
    time.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(110, 44, 230, 68), &host, 1002);
    place(time);
    time.BuildMaskElements(L"##:##:##");
    time.ChangePromptChar(L'0');
    // The six digits match the six # places of the mask, so the mask has to be built first.
    time.FillInputPositions(L"012345", 0, TRUE);

    COXBaseBrowseDirEdit<COXEdit> browse(IDS_OX_BROWSEDIRCAPTION);
    browse.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(110, 78, 330, 102), &host, 1003);
    place(browse);
    browse.SetPath(folder + L"\\Output");

    COXBitmapButton button;
    button.ChangeAttrib(OXBB_DROPDOWN, FALSE);
    button.Create(L"PSP Video\nChoose the output profile", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_LEFT,
                  CRect(110, 110, 330, 140), &host, 1004);
    place(button);
    CImageList marks;
    // Each image is 16 pixels wide, and light grey (192, 192, 192) becomes the transparent colour.
    // The button and the list box below both use this list, so it must stay alive until the
    // picture is taken.
    marks.Create(IDB_OXFONTTYPES, 16, 0, RGB(192, 192, 192));
    button.SetImageList(marks.GetSafeHandle());

    COXCoolCtrl<CEdit> coolEdit;
    coolEdit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(110, 146, 330, 170), &host, 1005);
    place(coolEdit);
    coolEdit.SetWindowText(L"Flat until hovered");

    COXCoolComboBox engine;
    // The height of a combo box includes its dropped list, so 180 to 300 is far taller than the
    // closed box.
    engine.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, CRect(110, 180, 330, 300), &host, 1006);
    place(engine);
    engine.AddString(L"Image recorder");
    engine.AddString(L"DVD writer");
    engine.SetCurSel(0);

    COXCoolButton reset;
    reset.Create(L"Reset", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(12, 216, 100, 244), &host, 1007);
    place(reset);
    COXCoolCtrl<CButton> check;
    check.Create(L"Enable", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(110, 220, 200, 240), &host, 1008);
    place(check);
    check.SetCheck(1);

    COXHistoryCombo history;
    history.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN, CRect(12, 256, 260, 360), &host, 1009);
    place(history);
    history.AddToHistory(folder + L"\\Clips");
    history.AddToHistory(folder + L"\\Output");

    COXListBoxEx list;
    list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_HASSTRINGS, CRect(12, 296, 300, 410), &host, 1010);
    place(list);
    list.SetImageList(&marks);
    list.AddString(L"Plain item");
    list.AddString(L"Red on yellow", 0, nullptr, RGB(200, 0, 0), RGB(255, 255, 160), L"A coloured item", 0, 0);
    list.AddString(L"Indented TrueType mark", 0, nullptr, ::GetSysColor(COLOR_WINDOWTEXT), ::GetSysColor(COLOR_WINDOW),
                   L"", 1, 16);
    list.AddString(L"Most recently used");
    list.SetMaxMRU(3);
    // Without LBS_SORT the strings keep the order in which they were added, so index 3 is the
    // fourth one, "Most recently used".
    list.MoveItemToMRU(3, 0, FALSE);

    COXFontComboBox fonts;
    fonts.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS,
                 CRect(350, 10, 620, 300), &host, 1011);
    place(fonts);
    // Zeroing the structure leaves the face name as the only criterion; lstrcpynW cuts the name to
    // fit and terminates it.
    LOGFONTW face{};
    ::lstrcpynW(face.lfFaceName, L"Tahoma", LF_FACESIZE);
    fonts.SelectFontByFace(&face);

    COXShellFolderTree tree(FALSE, TRUE, FALSE, FALSE, FALSE, L"");
    tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                CRect(350, 44, 620, 240), &host, 1012);
    place(tree);
    tree.InitTree(L"C:\\");
    // The loop walks the siblings at the top level only. Paths are compared without case, as
    // Windows file names ignore it.
    for (HTREEITEM item = tree.GetRootItem(); item != nullptr; item = tree.GetNextSiblingItem(item))
        if (tree.GetItemPath(item).CompareNoCase(folder) == 0) {
            tree.Expand(item, TVE_EXPAND);
            tree.SelectItem(item);
        }

    // RDW_UPDATENOW paints the host and its children before the call returns, so nothing is still
    // waiting for a paint message.
    host.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // The condition is never true, so only the limit ends the pump; this gives messages posted by
    // the controls time to be handled.
    oxtest::PumpFw([] { return false; }, 300);
    const std::wstring path = testsupport::SaveWindowPng(host.m_hWnd, L"oxctl_edit_controls");
    EXPECT_FALSE(path.empty());

    // The tree goes first so that it no longer shows the folders being deleted. RemoveDirectoryW
    // takes only empty folders, hence the two subfolders before their parent.
    tree.DestroyWindow();
    ::RemoveDirectoryW(folder + L"\\Clips");
    ::RemoveDirectoryW(folder + L"\\Output");
    ::RemoveDirectoryW(folder);
}

}  // namespace
