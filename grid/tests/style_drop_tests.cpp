// Visual-style drawing (the master switch, a missing style library) and the
// grid's drop target, which a test registers on the cell area.
#include "grid/tests/grid_fixture.h"

#include <cstring>

namespace {

using Log = std::vector<std::string>;

// Turns the styles on for one test and puts everything back afterwards.
class StylesOn {
public:
    // The switch is global to the process, so the change goes through an object: its destructor
    // runs even when a failed ASSERT leaves the test early, and later tests do not inherit the
    // styles.
    StylesOn() { CUGThemeHelper::g_themesEnabled = true; }
    ~StylesOn()
    {
        CUGThemeHelper::g_themesEnabled = false;
        CUGThemeHelper::SetLibraryName(nullptr);
    }
};

// Calls the cell type's drawing directly on a memory canvas of 40 by 30 pixels, so no window is
// needed. Everything but the value is fixed, which means that two results for the same value can
// differ only through the style state.
Pixels DrawCheckBox(CUGCtrl& ctrl, long value)
{
    CUGCell cell;
    cell.SetBackColor(RGB(255, 255, 255));
    cell.SetCellType(UGCT_CHECKBOX);
    cell.SetCellTypeOptions(UGCT_CHECKBOX_NOCAPTION | UGCT_CHECKBOX_TICK);
    cell.SetAlignment(UG_ALIGN_CENTER | UG_ALIGN_VCENTER);
    cell.SetNumber(value);
    DibCanvas canvas(40, 30);
    RECT rect = {0, 0, 40, 30};
    ctrl.m_checkBoxType.OnDraw(canvas.DC(), &rect, 0, 0, &cell, 0, 0);
    return canvas.Read();
}

// A 16 by 16 area around the middle of that canvas, where the centred mark is drawn.
const RECT kBoxArea = {10, 8, 26, 24};

}  // namespace

TEST(VisualStyles, WithTheSwitchOffNothingIsDrawnOrLoaded)
{
    // An earlier test may have loaded the style library; without this reset the module check at
    // the end would see that one.
    CUGThemeHelper::Reset();
    ASSERT_FALSE(CUGThemeHelper::g_themesEnabled);
    DibCanvas canvas(20, 20);
    HDC dc = canvas.DC()->GetSafeHdc();
    RECT r = {0, 0, 20, 20};
    EXPECT_FALSE(CUGThemeHelper::IsThemeAvailable());
    EXPECT_FALSE(CUGThemeHelper::DrawThemeBg(dc, UGTH_CHECK_TICK, UGTH_STATE_NORMAL, &r, nullptr));
    EXPECT_FALSE(CUGThemeHelper::DrawThemeLabel(dc, UGTH_CELL, UGTH_STATE_NORMAL, L"x", 1, 0, 0, &r));
    EXPECT_FALSE(
        CUGThemeHelper::DrawThemeBorder(dc, UGTH_HEADING, UGTH_STATE_NORMAL, &r, UG_BDR_RAISED, BF_RECT, nullptr));
    RECT extent;
    EXPECT_FALSE(CUGThemeHelper::GetThemeLabelExtent(dc, UGTH_CELL, UGTH_STATE_NORMAL, "x", 1, 0, &r, &extent));
    EXPECT_EQ(nullptr, CUGThemeHelper::g_uxThemeModule);
    // The false results alone do not prove that nothing was painted, so the canvas must still be
    // white throughout.
    EXPECT_EQ(0, canvas.Read().CountOther(r, RGB(255, 255, 255)));
}

TEST(VisualStyles, StateCodesAndMissingStyles)
{
    struct Case {
        bool selected, current;
        int state;
    } cases[] = {{false, false, 1}, {false, true, 2}, {true, false, 4}, {true, true, 6}};
    // Selected gives 4, current gives 2 and both give their sum, 6; a cell that is neither gives
    // 1, not 0.
    for (const Case& c : cases)
        EXPECT_EQ(c.state, CUGThemeHelper::GetState(c.selected, c.current));
    StylesOn on;
    DibCanvas canvas(20, 20);
    RECT r = {0, 0, 20, 20};
    // No style for an option mark in the disabled state.
    EXPECT_FALSE(
        CUGThemeHelper::DrawThemeBg(canvas.DC()->GetSafeHdc(), UGTH_OPTION_OFF, UGTH_STATE_DISABLED, &r, nullptr));
    // Only the system version the styles were made for counts as available.
    EXPECT_FALSE(CUGThemeHelper::IsThemeAvailable());
}

TEST(VisualStyles, TheSwitchDrawsThemedAndFallsBackWithoutTheLibrary)
{
    CUGCtrl ctrl;
    // The classic picture is taken while the styles are still off; the later pictures are compared
    // with it.
    const Pixels classic = DrawCheckBox(ctrl, 1);
    {
        StylesOn on;
        const Pixels themed = DrawCheckBox(ctrl, 1);
        // The library is loaded by the first themed drawing, not by turning the switch on.
        EXPECT_NE(nullptr, CUGThemeHelper::g_uxThemeModule);
        EXPECT_FALSE(themed.SameAs(classic, kBoxArea));
        DibCanvas canvas(20, 20);
        RECT r = {0, 0, 20, 20};
        EXPECT_TRUE(
            CUGThemeHelper::DrawThemeBg(canvas.DC()->GetSafeHdc(), UGTH_CHECK_TICK, UGTH_STATE_NORMAL, &r, nullptr));
        // The style library is gone: every call answers "not drawn" and the
        // cell looks exactly as the classic drawing makes it.
        CUGThemeHelper::SetLibraryName(L"movalto-missing-styles.dll");
        EXPECT_FALSE(
            CUGThemeHelper::DrawThemeBg(canvas.DC()->GetSafeHdc(), UGTH_CHECK_TICK, UGTH_STATE_NORMAL, &r, nullptr));
        // Drawn with the switch still on, so the classic look here comes from the fallback. The
        // whole canvas is compared, since a themed background outside the box would count as a
        // difference too.
        const Pixels fallback = DrawCheckBox(ctrl, 1);
        EXPECT_TRUE(fallback.SameAs(classic, RECT{0, 0, 40, 30}));
        // The module loaded for the earlier drawing has been let go, and the missing name put
        // nothing in its place.
        EXPECT_EQ(nullptr, CUGThemeHelper::g_uxThemeModule);
    }
    EXPECT_TRUE(DrawCheckBox(ctrl, 1).SameAs(classic, RECT{0, 0, 40, 30}));
}

namespace {

class StyleWindowTest : public GridFixture {};

}  // namespace

TEST_F(StyleWindowTest, AThemeChangeFreesTheStyles)
{
    StylesOn on;
    grid.SetColCount(2, FALSE);
    grid.SetRowCount(2, FALSE);
    Settle();
    DibCanvas canvas(20, 20);
    RECT r = {0, 0, 20, 20};
    // This drawing makes sure that the library is loaded; otherwise the check after the message
    // would pass without anything having been freed.
    CUGThemeHelper::DrawThemeBg(canvas.DC()->GetSafeHdc(), UGTH_CHECK_OFF, UGTH_STATE_NORMAL, &r, nullptr);
    ASSERT_NE(nullptr, CUGThemeHelper::g_uxThemeModule);
    EXPECT_EQ(0, SendMessageW(CellArea(), WM_THEMECHANGED, 0, 0));
    EXPECT_EQ(nullptr, CUGThemeHelper::g_uxThemeModule);
}

TEST_F(StyleWindowTest, WithStylesTheEditorDrawsOverTheThemedCell)
{
    grid.SetColCount(2, FALSE);
    grid.SetRowCount(2, FALSE);
    grid.SetTextAt(1, 1, L"styled");
    Settle();
    grid.m_allowContinue = false;
    {
        StylesOn on;
        // The edit starts and ends while the styles are on. The second edit below starts afresh
        // with them off, so the two answers to the colour message can be compared.
        ASSERT_EQ(UG_SUCCESS, grid.BeginEdit(1, 1, 0));
        HWND editor = grid.m_editCtrl.GetSafeHwnd();
        // The cell area hands the editor's colour question back to it: a
        // hollow brush and a transparent background.
        HDC dc = GetDC(editor);
        const LRESULT brush = SendMessageW(CellArea(), WM_CTLCOLOREDIT, (WPARAM)dc, (LPARAM)editor);
        EXPECT_EQ((LRESULT)GetStockObject(HOLLOW_BRUSH), brush);
        // The handler changes the device context it was given, so the mode is read from that same
        // context before it is released.
        EXPECT_EQ(TRANSPARENT, GetBkMode(dc));
        ReleaseDC(editor, dc);
        InvalidateRect(editor, nullptr, TRUE);
        // Forces the repaint at once, so that the capture does not show pixels from before the
        // invalidation.
        UpdateWindow(editor);
        const Pixels p = CaptureClient(editor);
        RECT client;
        GetClientRect(editor, &client);
        // The selected text is painted white on blue.
        EXPECT_GT(p.Count(client, RGB(0, 0, 0xD0)), 10);
        SendMessageW(editor, WM_KEYDOWN, VK_ESCAPE, 1);
        // The pending messages are handled before the styles go off at the end of this block, so
        // that the edit is over by then.
        testsupport::PumpPending();
    }
    EXPECT_FALSE(grid.IsEditing());
    // Without styles the colour question is left to the system.
    ASSERT_EQ(UG_SUCCESS, grid.BeginEdit(1, 1, 0));
    HWND editor = grid.m_editCtrl.GetSafeHwnd();
    HDC dc = GetDC(editor);
    EXPECT_NE((LRESULT)GetStockObject(HOLLOW_BRUSH),
              SendMessageW(CellArea(), WM_CTLCOLOREDIT, (WPARAM)dc, (LPARAM)editor));
    ReleaseDC(editor, dc);
    SendMessageW(editor, WM_KEYDOWN, VK_ESCAPE, 1);
    testsupport::PumpPending();
}

// The system version the styles were made for, as the availability test
// reads it, for one test.
class StylesAvailable : public StylesOn {
public:
    // The base constructor has already turned the styles on when the version query is replaced. On
    // the way out the query is restored first, and then the base destructor turns the styles off.
    StylesAvailable() { CUGThemeHelper::SetVersionQuery(&VersionTheStylesWereMadeFor); }
    ~StylesAvailable() { CUGThemeHelper::SetVersionQuery(nullptr); }

private:
    // Static, because the query is a plain function pointer with no object behind it. It reports
    // 5.1 whatever system the test runs on.
    static BOOL WINAPI VersionTheStylesWereMadeFor(OSVERSIONINFOW* version)
    {
        version->dwMajorVersion = 5;
        version->dwMinorVersion = 1;
        return TRUE;
    }
};

// The square between the two scroll bars: a button face, drawn as a heading
// of the visual style once styles are on and available; on but unavailable
// (any other system version), still the face.
TEST_F(StyleWindowTest, TheSquareBetweenTheBarsIsAHeadingOfTheStyle)
{
    // Enough columns and rows to overflow the window both ways. The square exists only when both
    // bars are shown, which the assertion below confirms.
    grid.SetColCount(20, FALSE);
    grid.SetRowCount(40, FALSE);
    Settle();
    // Read after Settle, since the corner rectangle is worked out from these bar sizes and the
    // final client area.
    const int vw = grid.m_sheet->m_vScrollWidth, hh = grid.m_sheet->m_hScrollHeight;
    ASSERT_TRUE(IsWindowVisible(Child(UG_VSCROLL_ID)) && IsWindowVisible(Child(UG_HSCROLL_ID)));
    RECT client;
    grid.GetClientRect(&client);
    const RECT corner = {client.right - vw, client.bottom - hh, client.right, client.bottom};
    auto paintedCorner = [&] {
        // Repaints and captures the whole client area on each call, so a picture always reflects
        // the style state at that moment.
        grid.Invalidate(FALSE);
        grid.UpdateWindow();
        return CaptureClient(grid.GetSafeHwnd());
    };
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    {
        StylesOn on;
        ASSERT_FALSE(CUGThemeHelper::IsThemeAvailable());
        EXPECT_EQ(0, paintedCorner().CountOther(corner, face));
    }
    StylesAvailable available;
    ASSERT_TRUE(CUGThemeHelper::IsThemeAvailable());
    // As large as the client area, so the heading is drawn at the same coordinates as in the
    // window and the two pictures can be compared directly. The odd background colour shows up any
    // pixel that the heading leaves unpainted.
    DibCanvas styled(client.right, client.bottom, RGB(1, 2, 3));
    ASSERT_TRUE(
        CUGThemeHelper::DrawThemeBg(styled.DC()->GetSafeHdc(), UGTH_HEADING, UGTH_STATE_NORMAL, &corner, nullptr));
    const Pixels expected = styled.Read();
    // If the style's heading were itself a plain face, the last check would pass even when the
    // grid ignored the style.
    ASSERT_GT(expected.CountOther(corner, face), 0) << "the style's heading is not a plain face";
    EXPECT_TRUE(paintedCorner().SameAs(expected, corner));
}

// --- drop target ---------------------------------------------------------------

namespace {

// A data object that offers one Unicode text, or nothing.
class TextData : public IDataObject {
public:
    // A null text means that no text is offered, which differs from offering an empty one;
    // m_hasText keeps the two apart, as both leave m_text empty.
    explicit TextData(const wchar_t* text)
        : m_text(text ? std::wstring(text) : std::wstring()), m_hasText(text != nullptr)
    {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
            *object = static_cast<IDataObject*>(this);
            // COM expects an interface that is handed out to carry a reference for the caller, who
            // gives it back through Release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    // Reaching 0 does not delete the object: the tests create it on the stack, and its scope ends
    // its life. The count starts at 1 for that owner.
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (QueryGetData(format) != S_OK)
            return DV_E_FORMATETC;
        // Counts the closing null as well, which CF_UNICODETEXT needs to mark the end: "x" takes
        // two characters, so 4 bytes.
        const SIZE_T bytes = (m_text.size() + 1) * sizeof(wchar_t);
        HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE, bytes);
        memcpy(GlobalLock(global), m_text.c_str(), bytes);
        GlobalUnlock(global);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = global;
        // With no releasing object named, the receiver owns the memory and frees it through
        // ReleaseStgMedium. That is why each call allocates a new block.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        // The tymed field is a set of flags, so a caller that accepts several media is served as
        // long as global memory is among them.
        return m_hasText && format && format->cfFormat == CF_UNICODETEXT && (format->tymed & TYMED_HGLOBAL)
                   ? S_OK
                   : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        // Cleared even though the call is refused, so the caller does not find a stray pointer in
        // the output.
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

    ULONG m_refs = 1;

private:
    std::wstring m_text;
    bool m_hasText;
};

class DropTest : public GridFixture {
protected:
    void SetUp() override
    {
        // The base fixture has to run first, because the lines below already use its grid.
        GridFixture::SetUp();
        grid.SetColCount(8, FALSE);
        grid.SetRowCount(40, FALSE);
        Settle();
        // The program registers no drop target; the test does.
        ASSERT_TRUE(grid.m_dropTarget.Register(grid.m_grid));
        target = grid.m_dropTarget.GetInterface();
        // Drops the entries that the setup caused, so the tests see only what the drag brings
        // about.
        grid.m_log.Clear();
    }
    // The drop target interface takes screen coordinates, while the tests think in those of the
    // cell area. The point is passed by value, so the caller's copy stays as it was.
    POINTL Screen(POINT client)
    {
        ClientToScreen(CellArea(), &client);
        return POINTL{client.x, client.y};
    }
    // Plays a complete drag in the order OLE uses: enter, over, drop. The calls go straight to the
    // interface, with no real mouse involved.
    DWORD Drop(IDataObject* data, POINT client)
    {
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        target->DragEnter(data, MK_LBUTTON, Screen(client), &effect);
        // The effect is both input and output: it goes in as the set the source allows and comes
        // back as the target's choice. Without setting it again, a refusal in one call would
        // narrow the next.
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        target->DragOver(MK_LBUTTON, Screen(client), &effect);
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        target->Drop(data, MK_LBUTTON, Screen(client), &effect);
        testsupport::PumpPending();
        return effect;
    }

    IDropTarget* target = nullptr;
};

}  // namespace

TEST_F(DropTest, DroppedTextIsPastedFromTheCellUnderThePointer)
{
    // Tabs move one column to the right and a line break starts the next row at the first column.
    // From (2, 3) this puts a and b in row 3, then c at column 2 and d at column 4 of row 4.
    TextData data(L"a\tb\nc\t\td");
    const DWORD effect = Drop(&data, CellCentre(2, 3));
    EXPECT_EQ((DWORD)DROPEFFECT_COPY, effect);
    EXPECT_EQ(Log({"OnDragEnter", "OnDragOver(2,3)", "OnDragDrop(2,3)"}),
              grid.Only({"OnDragEnter", "OnDragOver", "OnDragDrop"}));
    EXPECT_EQ(2, grid.GetCurrentCol());
    EXPECT_EQ(3, grid.GetCurrentRow());
    EXPECT_STREQ(L"a", grid.GetTextAt(2, 3));
    EXPECT_STREQ(L"b", grid.GetTextAt(3, 3));
    EXPECT_STREQ(L"c", grid.GetTextAt(2, 4));
    // The empty field between the two tabs leaves its cell without any text.
    EXPECT_EQ(nullptr, grid.GetTextAt(3, 4));
    EXPECT_STREQ(L"d", grid.GetTextAt(4, 4));
}

TEST_F(DropTest, ARefusedDropChangesNothing)
{
    // Gives the current cell a known position, so that a move to the drop point at (1, 1) would be
    // noticed.
    grid.SetCurrentCell(0, 0);
    grid.m_dropEffect = DROPEFFECT_NONE;
    TextData data(L"x");
    EXPECT_EQ((DWORD)DROPEFFECT_NONE, Drop(&data, CellCentre(1, 1)));
    EXPECT_EQ(0, grid.GetCurrentRow());
    EXPECT_EQ(nullptr, grid.GetTextAt(1, 1));
    // Data without text leaves the current cell where it was.
    grid.m_dropEffect = DROPEFFECT_COPY;
    // The grid accepts this drop, so it is the lack of text, and not a refusal, that leaves
    // everything unchanged.
    TextData nothing(nullptr);
    Drop(&nothing, CellCentre(1, 1));
    EXPECT_EQ(0, grid.GetCurrentRow());
    EXPECT_EQ(nullptr, grid.GetTextAt(1, 1));
}

TEST_F(DropTest, DraggingNearAnEdgeScrollsOneStepPerCall)
{
    grid.SetLeftCol(2);
    grid.SetTopRow(5);
    RECT client;
    GetClientRect(CellArea(), &client);
    TextData data(L"x");
    DWORD effect = DROPEFFECT_COPY;
    // The point (100, 100) is away from the edges, so entering the area does not scroll by itself.
    target->DragEnter(&data, MK_LBUTTON, Screen(POINT{100, 100}), &effect);
    // In the top-left corner only the horizontal scroll happens.
    target->DragOver(MK_LBUTTON, Screen(POINT{5, 5}), &effect);
    // The left column went from 2 to 1 while the top row stayed at 5, though the point is near
    // both edges. The calls below then take the top row to 4 and back to 5, and the left column
    // back to 2.
    EXPECT_EQ(1, grid.GetLeftCol());
    EXPECT_EQ(5, grid.GetTopRow());
    target->DragOver(MK_LBUTTON, Screen(POINT{100, 5}), &effect);
    EXPECT_EQ(4, grid.GetTopRow());
    target->DragOver(MK_LBUTTON, Screen(POINT{100, client.bottom - 5}), &effect);
    EXPECT_EQ(5, grid.GetTopRow());
    target->DragOver(MK_LBUTTON, Screen(POINT{client.right - 5, 100}), &effect);
    EXPECT_EQ(2, grid.GetLeftCol());
    target->DragLeave();
    // Over the empty area beyond the last row the cell is -1, -1.
    grid.SetRowCount(3, TRUE);
    testsupport::PumpPending();
    // The scrolling part above logged drag-over entries as well, which would end up in the
    // comparison below.
    grid.m_log.Clear();
    target->DragEnter(&data, MK_LBUTTON, Screen(POINT{100, 100}), &effect);
    target->DragOver(MK_LBUTTON, Screen(POINT{100, 200}), &effect);
    EXPECT_EQ(Log({"OnDragOver(-1,-1)"}), grid.Only({"OnDragOver"}));
    target->DragLeave();
}
