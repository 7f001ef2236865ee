// Images, animations and hyperlinks of the HTML drawer, on memory DCs with
// generated pictures; messages go to a message-only window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pump.h"
#include "widgets/WidgetHooks.h"
#include "widgets/tests/Canvas.h"
#include "widgets/tests/Fixtures.h"
#include "widgets/tests/HtmlProbe.h"
#include "widgets/tests/dataonly/DataOnly.h"

namespace {

// Pixels read from a Canvas are 0xRRGGBB, whereas a COLORREF has red in the low byte. Colours from
// Fixtures.h therefore go through Canvas::ToPixel before a comparison; without it red and blue
// would be swapped.
const DWORD kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF;

// Records the messages sent to it; a link message's wParam is read as text.
class MessageSink {
public:
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        // Copied while the message is handled, so the tests do not depend on the sender's string
        // living longer than the call.
        std::wstring text;
    };

    MessageSink()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &MessageSink::Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"MovaltoHtmlMessageSink";
        // The class stays registered after the first sink, so for a later one this call fails; the
        // window is still created, because it finds the class by name.
        RegisterClassW(&wc);
        m_hwnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        // Set after creation, so Proc finds no object for the messages sent during CreateWindowExW
        // and passes them on to DefWindowProcW.
        SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~MessageSink() { DestroyWindow(m_hwnd); }
    // The window holds this object's address, so a copy would leave messages going to the original
    // and destroy the window twice.
    MessageSink(const MessageSink&) = delete;
    MessageSink& operator=(const MessageSink&) = delete;

    HWND hwnd() const { return m_hwnd; }
    std::vector<Message> messages;

private:
    // Records messages from WM_USER upwards and answers them with 1; the system's own go to the
    // default procedure. For a link message with a null wParam the text stays empty.
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<MessageSink*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && message >= WM_USER) {
            Message m = {message, wParam, lParam, L""};
            if (message == kLinkMessage && wParam)
                m.text = reinterpret_cast<const wchar_t*>(wParam);
            self->messages.push_back(m);
            return 1;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

public:
    // Both must stay at or above WM_USER (0x400), or Proc would not record them.
    static constexpr UINT kRepaintMessage = 0x465, kLinkMessage = 0x8075;

private:
    HWND m_hwnd = nullptr;
};

POINT Centre(const RECT& r)
{
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Keeps the trailing backslash, so a file name can be appended directly: "C:\t\a.exe" gives
// "C:\t\". Without a backslash the result is empty, since npos + 1 is 0.
std::wstring ExeFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

}  // namespace

TEST(HtmlImages, BitmapsLieAtTheirLayoutRectanglesAndShadowsTakeRoom)
{
    HtmlProbe drawer;
    Canvas canvas(100, 40);
    SIZE size = Lay(drawer, canvas, L"<bmp idres=0x6501>");
    // The measured size is one more than the content, here 10 + 1. Markup that draws nothing
    // therefore measures 1, as later tests expect, while an empty text measures 0.
    EXPECT_EQ(size.cx, kMarker + 1);
    EXPECT_EQ(size.cy, kMarker + 1);
    EXPECT_EQ(canvas.Pixel(0, 0), kRed);
    EXPECT_EQ(canvas.Pixel(9, 9), kRed);
    EXPECT_EQ(canvas.Pixel(10, 9), kWhite);

    // With style "s" the picture casts a shadow 4 pixels out, and what
    // follows moves right by its width plus 4.
    HtmlProbe shadowed;
    Canvas second(100, 40);
    size = Lay(shadowed, second, L"<bmp idres=0x6501 style=s><bmp idres=0x6502>");
    // 10 for the picture, 4 for its shadow, 10 for the second picture and 1 extra make 25. The
    // blue one covers x = 14 to 23, and the gap before it is white in row 0 because the shadow
    // does not reach the top row.
    EXPECT_EQ(size.cx, kMarker + 4 + kMarker + 1);
    EXPECT_EQ(second.Pixel(13, 0), kWhite);
    EXPECT_EQ(second.Pixel(14, 0), kBlue);
    EXPECT_EQ(second.Pixel(23, 9), kBlue);

    // Half the size by percentages; a picture that cannot be loaded takes no room.
    HtmlProbe scaled;
    Canvas third(100, 40);
    size = Lay(scaled, third, L"<bmp idres=0x6502 width=50% height=50%><bmp idres=0x7777><bmp file=nowhere.bmp>");
    EXPECT_EQ(size.cx, 5 + 1);
    EXPECT_EQ(third.Pixel(4, 4), kBlue);
    EXPECT_EQ(third.Pixel(5, 4), kWhite);
}

TEST(HtmlImages, StripCellsAndTheirAnimation)
{
    HtmlProbe drawer;
    Canvas canvas(60, 30);
    Lay(drawer, canvas, L"<ilst idres=0x6503 cx=16 index=2>");
    // Cell 2 spans x = 32 to 47 in the strip but is drawn at 0 to 15, so (8, 8) lies in its
    // middle.
    EXPECT_EQ(canvas.Pixel(8, 8), Canvas::ToPixel(kStripColours[2]));

    HtmlProbe outside;
    SIZE size = Lay(outside, canvas, L"<ilst idres=0x6503 cx=16 index=4><ilst idres=0x6503 cx=0 cy=0 index=-1>");
    EXPECT_EQ(size.cx, 1) << "a cell outside the strip draws nothing and takes no room";

    // Four cells at two ticks each: cell 1 after two ticks, cell 0 again after eight.
    HtmlProbe animated;
    Canvas frames(60, 30);
    Lay(animated, frames, L"<ilst idres=0x6503 cx=16 speed=2>");
    ASSERT_EQ(animated.Animations().size(), 1u);
    EXPECT_EQ(animated.Animations()[0].count, 4);
    // The result tells whether a frame changed: with speed=2 the first tick only counts, and the
    // second moves on to cell 1.
    EXPECT_FALSE(animated.StepAnimations());
    EXPECT_TRUE(animated.StepAnimations());
    EXPECT_EQ(animated.Animations()[0].frame, 1);
    // Drawing again without measuring is enough to show the new frame. The rectangle is the 16
    // pixel cell plus the extra 1.
    animated.DrawMeasuredHtml(frames.dc(), RECT{0, 0, 17, 17});
    EXPECT_EQ(frames.Pixel(8, 8), Canvas::ToPixel(kStripColours[1]));
    // Six more ticks make eight in all, which is four frame changes and brings the four cells back
    // to 0.
    for (int i = 0; i < 6; ++i)
        animated.StepAnimations();
    EXPECT_EQ(animated.Animations()[0].frame, 0);
}

TEST(HtmlImages, ALibraryNamedByMarkupIsReadAsDataAndHandlesMustBeLive)
{
    // The atom is the trace by which the test sees that the library's code ran. If it existed
    // already, the same check at the end would prove nothing.
    ASSERT_EQ(GlobalFindAtomW(kDataOnlyRanAtom), 0) << "nothing loaded the library before";
    const std::wstring library = ExeFolder() + kDataOnlyLibrary;
    ASSERT_NE(GetFileAttributesW(library.c_str()), INVALID_FILE_ATTRIBUTES);
    HtmlProbe drawer;
    Canvas canvas(40, 20);
    // Quoted, because the folder of the test program may contain spaces.
    Lay(drawer, canvas, L"<bmp srcdll=\"" + library + L"\" iddll=" + std::to_wstring(IDB_DATAONLY_PICTURE) + L">");
    EXPECT_EQ(canvas.Pixel(5, 5), kBlue) << "the library's picture is drawn";
    EXPECT_EQ(GlobalFindAtomW(kDataOnlyRanAtom), 0) << "but none of its code ran";
    EXPECT_EQ(GetModuleHandleW(kDataOnlyLibrary), nullptr) << "and it was freed again";

    // "handle": a live bitmap is drawn (and not deleted); a brush, a number
    // that names nothing, and a bitmap value given to "icon" are not.
    HBITMAP bitmap = MakeDib(6, 6, [](int, int) { return 0x00FF0000u; });
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    // The markup takes a handle as a decimal number. The same bitmap value is used twice below,
    // once for "bmp" and once for "icon", where its type is wrong.
    const std::wstring live = std::to_wstring(reinterpret_cast<INT_PTR>(bitmap));
    HtmlProbe handles;
    Canvas second(60, 20);
    const SIZE size =
        Lay(handles, second,
            L"<bmp handle=" + live + L"><bmp handle=" + std::to_wstring(reinterpret_cast<INT_PTR>(brush)) +
                L"><bmp handle=123457>" + L"<icon handle=" + live + L">");
    // Of the four tags the first alone takes room: 6 for its bitmap plus the extra 1.
    EXPECT_EQ(size.cx, 6 + 1);
    EXPECT_EQ(second.Pixel(2, 2), kRed);
    EXPECT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP)) << "a handed-over bitmap is not deleted";
    DeleteObject(bitmap);
    DeleteObject(brush);
}

TEST(HtmlImages, PicturesFromTheResourceModuleAndTheImageList)
{
    // "iddll" without "srcdll" takes the drawer's resource module; a module
    // loaded from a file is read as data.
    const std::wstring library = ExeFolder() + kDataOnlyLibrary;
    const std::wstring picture = L"<bmp iddll=" + std::to_wstring(IDB_DATAONLY_PICTURE) + L">";
    HtmlProbe drawer;
    Canvas canvas(60, 40);
    EXPECT_EQ(Lay(drawer, canvas, picture).cx, 1) << "without a module: nothing, and no room";
    // From here on the same markup, which drew nothing a moment ago, finds its picture.
    ASSERT_TRUE(drawer.LoadResourceModule(library.c_str()));
    EXPECT_EQ(Lay(drawer, canvas, picture).cx, kMarker + 1);
    EXPECT_EQ(canvas.Pixel(5, 5), kBlue);

    // A table background "iddll:" tiles the module's picture over the table.
    Canvas table(60, 40);
    const SIZE size = Lay(drawer, table,
                          L"<table background=\"iddll:" + std::to_wstring(IDB_DATAONLY_PICTURE) +
                              L"\"><tr><td width=30 height=20></td></tr></table>");
    ASSERT_GT(size.cx, 30);
    // The size has one extra pixel, so the table's last column is at size.cx - 2. The table is
    // wider than 30 and the picture is 10 wide, so the far corners turn blue through repetition.
    // The check after the loop looks just outside the table.
    for (const POINT p : {POINT{0, 0}, POINT{size.cx - 2, 0}, POINT{0, size.cy - 2}, POINT{size.cx - 2, size.cy - 2}})
        EXPECT_EQ(table.Pixel(p.x, p.y), kBlue) << p.x << "," << p.y;
    EXPECT_EQ(table.Pixel(size.cx + 2, 2), kWhite);
    // Done before the atom is checked, so that letting go of the module is covered too.
    drawer.SetResourceModule(nullptr);
    EXPECT_EQ(GlobalFindAtomW(kDataOnlyRanAtom), 0) << "none of the module's code ran";

    // "ilst" naming no picture takes a cell of the image list, at the
    // list's size scaled by the percentages.
    HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR24, 2, 0);
    // Two 8 x 8 cells side by side, red then blue. ImageList_Add returns the index of the first
    // new image, hence 0, and copies the pixels, so the bitmap can be deleted straight away.
    HBITMAP cells = MakeDib(16, 8, [](int x, int) { return x < 8 ? 0x00FF0000u : 0x000000FFu; });
    ASSERT_EQ(ImageList_Add(list, cells, nullptr), 0);
    DeleteObject(cells);
    HtmlProbe listed;
    listed.SetImageList(list);
    Canvas icons(60, 40);
    EXPECT_EQ(Lay(listed, icons, L"<ilst index=1>").cx, 8 + 1);
    EXPECT_EQ(icons.Pixel(4, 4), kBlue);
    EXPECT_EQ(Lay(listed, icons, L"<ilst index=2>").cx, 1) << "an index past the list draws nothing";
    Canvas doubled(60, 40);
    EXPECT_EQ(Lay(listed, doubled, L"<ilst index=0 width=200% height=200%>").cx, 16 + 1);
    // Lies beyond the unscaled 8 x 8 cell, so it is red only if the picture was really enlarged to
    // 16 x 16.
    EXPECT_EQ(doubled.Pixel(14, 14), kRed);
}

TEST(HtmlLinks, TheHandFallsBackToTheHelpProgramsCursor)
{
    // Without the system's hand the help program's cursor 106 stands in; a
    // help program that is missing or has no such cursor leaves links
    // without a hand, and nothing fails.
    static std::wstring helpProgram;
    WidgetShellCalls calls = {};
    calls.systemHandCursor = []() -> HCURSOR { return nullptr; };
    // An empty path makes the hook itself report failure, which is the last case below. The string
    // is static, so the lambda can read it without a capture.
    calls.helpProgramPath = [](LPWSTR out, int count) -> BOOL {
        return !helpProgram.empty() && wcscpy_s(out, static_cast<size_t>(count), helpProgram.c_str()) == 0;
    };
    const WidgetShellCalls previous = WidgetSetShellCalls(calls);
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // In order: a file that has the cursor, one that exists without it, one that does not exist,
    // and no path at all.
    const struct {
        std::wstring program;
        bool hand;
    } cases[] = {
        {ExeFolder() + kDataOnlyLibrary, true},
        {self, false},
        {ExeFolder() + L"missing.exe", false},
        {L"", false},
    };
    for (const auto& k : cases) {
        helpProgram = k.program;
        HCURSOR cursor = LoadLinkHandCursor();
        EXPECT_EQ(cursor != nullptr, k.hand) << k.program;
        if (cursor)
            DestroyCursor(cursor);
        // A fresh drawer for each case, so that no cursor kept from the one before can decide the
        // result.
        HtmlProbe drawer;
        Canvas canvas(100, 30);
        Lay(drawer, canvas, L"<a msg=x>link</a>");
        ASSERT_EQ(drawer.Links().size(), 1u);
        // The link has a target in each case, so the result depends on whether a hand could be
        // loaded, not just on hitting the link.
        EXPECT_EQ(drawer.UpdateHotLink(Centre(drawer.Links()[0].rect)) != FALSE, k.hand) << k.program;
    }
    WidgetSetShellCalls(previous);
    EXPECT_EQ(GlobalFindAtomW(kDataOnlyRanAtom), 0) << "the help program was read as data";
}

TEST(HtmlLinks, TheHoveredLinkIsAnnouncedOnceAndLeavingOnce)
{
    MessageSink sink;
    HtmlProbe drawer;
    drawer.SetRepaintCallback(sink.hwnd(), MessageSink::kRepaintMessage, 7);
    Canvas canvas(200, 40);
    Lay(drawer, canvas, L"<a msg=one>One</a> and <a msg=two>Two</a>");
    ASSERT_EQ(drawer.Links().size(), 2u);
    const POINT one = Centre(drawer.Links()[0].rect), two = Centre(drawer.Links()[1].rect);

    EXPECT_TRUE(drawer.UpdateHotLink(one)) << "over a link with a target the hand is shown";
    drawer.UpdateHotLink(one);
    drawer.UpdateHotLink(two);
    EXPECT_FALSE(drawer.UpdateHotLink(POINT{199, 39}));
    drawer.UpdateHotLink(POINT{199, 39});
    std::vector<WPARAM> ids;
    for (const auto& m : sink.messages) {
        EXPECT_EQ(m.message, MessageSink::kRepaintMessage);
        EXPECT_EQ(m.lParam, 7);
        ids.push_back(m.wParam);
    }
    // Five moves give three messages: 0 on entering the first link, 1 on the second and -2 on
    // leaving them. Staying on a link, or staying outside, sends nothing.
    EXPECT_EQ(ids, (std::vector<WPARAM>{0, 1, static_cast<WPARAM>(-2)}));

    // The hovered link takes the hover rule from the next pass on.
    drawer.UpdateHotLink(one);
    // The hover colour is applied while the text is laid out and drawn, so the markup has to go
    // through another pass before it can be seen.
    Lay(drawer, canvas, L"<a msg=one>One</a> and <a msg=two>Two</a>");
    const RECT& r = drawer.Links()[0].rect;
    bool blue = false;
    // Searches the whole link area, because which pixels the letters cover depends on the font.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            blue = blue || canvas.Pixel(x, y) == kBlue;
    EXPECT_TRUE(blue);

    // The pieces of a link that wraps share its number.
    HtmlProbe wrapped;
    wrapped.SetMaxWidth(50);
    Lay(wrapped, canvas, L"<a msg=w>several words that wrap</a>");
    ASSERT_GE(wrapped.Links().size(), 2u);
    // Each piece has a rectangle of its own, and the shared id is what makes them one link for
    // hovering.
    for (const HtmlLinkArea& link : wrapped.Links())
        EXPECT_EQ(link.id, 0);
}

TEST(HtmlLinks, ClicksSendTheTargetAndTheToolOrOpenTheAddress)
{
    MessageSink sink;
    HtmlProbe drawer;
    // The 99 is there to be told apart from the tool id 1134 given to ClickAt, which is what must
    // arrive in lParam.
    drawer.SetLinkCallback(sink.hwnd(), MessageSink::kLinkMessage, 99);
    Canvas canvas(300, 40);
    Lay(drawer, canvas, L"<a msg='F1'>Help</a> <a msg=''>empty</a> <a href=\"http://example.com/x\">web</a>");
    ASSERT_EQ(drawer.Links().size(), 3u);

    drawer.ClickAt(Centre(drawer.Links()[0].rect), 1134);
    drawer.ClickAt(Centre(drawer.Links()[1].rect), 1134);
    drawer.ClickAt(POINT{299, 39}, 1134);
    // Three clicks were made: on the link with a target, on the one with an empty target, and in
    // the far corner of the canvas.
    ASSERT_EQ(sink.messages.size(), 1u) << "an empty target and a click beside the links send nothing";
    EXPECT_EQ(sink.messages[0].message, MessageSink::kLinkMessage);
    EXPECT_EQ(sink.messages[0].text, L"F1");
    EXPECT_EQ(sink.messages[0].lParam, 1134) << "the shown tool's id, not the stored value";

    // Opening an address loads the hand afresh: the pointer, on the link,
    // shows the new one, and later hovers too. A message link leaves it.
    static std::wstring opened;
    static int handsLoaded = 0;
    WidgetShellCalls calls = {};
    calls.shellExecute = [](HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR, LPCWSTR, INT) -> HINSTANCE {
        opened = std::wstring(verb) + L" " + file;
        return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
    };
    calls.systemHandCursor = []() -> HCURSOR {
        ++handsLoaded;
        return LoadCursorW(nullptr, IDC_HAND);
    };
    const WidgetShellCalls previous = WidgetSetShellCalls(calls);
    const POINT web = Centre(drawer.Links()[2].rect);
    ASSERT_TRUE(drawer.UpdateHotLink(web));
    // Reads the cursor that UpdateHotLink has just set, as the value to compare with after the
    // address is opened.
    const HCURSOR handBefore = GetCursor();
    drawer.ClickAt(Centre(drawer.Links()[0].rect), 1134);
    // The counting hook went in after the layout, so this shows that clicking a message link loads
    // no cursor.
    EXPECT_EQ(handsLoaded, 0);
    drawer.ClickAt(web, 1134);
    EXPECT_EQ(handsLoaded, 1);
    const HCURSOR handAfter = GetCursor();
    EXPECT_NE(handAfter, handBefore);
    EXPECT_NE(handAfter, nullptr);
    ASSERT_TRUE(drawer.UpdateHotLink(Centre(drawer.Links()[0].rect)));
    EXPECT_EQ(GetCursor(), handAfter);
    WidgetSetShellCalls(previous);
    EXPECT_EQ(opened, L"open http://example.com/x");
    // Both messages come from the two clicks on the first link; opening the address sent none.
    EXPECT_EQ(sink.messages.size(), 2u);
}

TEST(HtmlLinks, LinkAreasBelongToTheLastPass)
{
    HtmlProbe drawer;
    Canvas canvas(200, 40);
    Lay(drawer, canvas, L"<a msg=a>One</a> <a msg=b>Two</a>");
    // Each draw finds the two links again. If a pass did not start with an empty list, the count
    // would grow by two with every repaint.
    for (int i = 0; i < 20; ++i)
        drawer.DrawMeasuredHtml(canvas.dc(), RECT{0, 0, 200, 40});
    EXPECT_EQ(drawer.Links().size(), 2u) << "repaints do not pile up link areas";
    SIZE size;
    // Measuring an empty text is a pass as well, so it drops the old areas; otherwise clicks could
    // still hit links that are no longer shown.
    drawer.MeasureHtml(canvas.dc(), L"", size);
    EXPECT_EQ(size.cx, 0);
    EXPECT_TRUE(drawer.Links().empty());
}
