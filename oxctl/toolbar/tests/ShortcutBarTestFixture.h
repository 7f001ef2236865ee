// A shortcut bar of three groups with header images and list items, in a
// top-level window that records every notice it receives and answers the
// ones a test sets.
#pragma once

#include "oxctl/toolbar/OXShortcutBar.h"
#include "tests/support/support.h"

#include <map>
#include <vector>

namespace shortcuttest {

// One notice copied out of the bar's record as it arrives, so a test can still read it after the
// call that sent it has returned.
struct Notice {
    UINT code;
    HWND from;
    ShortcutGroupHandle group;
    int item;
    CString text;  // for the rename notices
};

// A list whose drag state a test can set, as a drag it started would.
class TestList : public COXSHBListCtrl {
public:
    // Sets the two drag fields and nothing else: no OLE drag runs. The drop handlers a test calls
    // next then see a list that is the source of the drag, with this row as the dragged one.
    void StartOwnDrag(int item)
    {
        m_bDragSource = TRUE;
        m_nDragItem = item;
    }
    void SetPressPoint(CPoint point, int item)
    {
        m_ptPress = point;
        m_nDragCandidate = item;
        m_nPressedItem = item;
    }
};

class TestBar : public COXShortcutBar {
public:
    // Makes every group's list a TestList, which is what allows List() to use static_cast.
    COXSHBListCtrl* NewGroupList() override { return new TestList; }
    TestList* List(ShortcutGroupHandle g) { return static_cast<TestList*>(GetGroupList(g)); }
};

// Stands in for the application around the bar. It adds each bar notice to `notices` in order of
// arrival and answers from `replies`; some notices also fill the fields below for the test to
// inspect.
class Owner : public CWnd {
public:
    std::vector<Notice> notices;
    // Answer by notice code. A code without an entry gets 0; tests put 1 here to refuse a change
    // or to say the owner has dealt with the notice itself.
    std::map<UINT, LRESULT> replies;
    // Handed out by pointer when a drag asks for extra data, so it must not be resized while a
    // drag is being built.
    std::vector<BYTE> extra{0x10, 0x20, 0x30, 0x40, 0x50};
    std::vector<BYTE> dropped;
    std::vector<BYTE> dragBytes;              // the item bytes of the last drag the owner ran
    std::vector<std::pair<UINT, UINT>> menu;  // id and state of each item offered
    std::vector<CString> menuTexts;

    std::vector<UINT> Codes() const
    {
        std::vector<UINT> codes;
        for (const Notice& n : notices)
            codes.push_back(n.code);
        return codes;
    }
    int Count(UINT code) const
    {
        int n = 0;
        for (const Notice& notice : notices)
            n += notice.code == code ? 1 : 0;
        return n;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY) {
            NMHDR* hdr = reinterpret_cast<NMHDR*>(lParam);
            // The cast to SCBNotifyInfo holds for the bar's own codes only, so other WM_NOTIFY
            // codes, and SCBN_EDIT_END, go on to CWnd unrecorded.
            if (hdr->code >= SCBN_DRAG_ENTER && hdr->code <= SCBN_CONTEXT_MENU && hdr->code != SCBN_EDIT_END) {
                SCBNotifyInfo* info = reinterpret_cast<SCBNotifyInfo*>(lParam);
                Notice n{hdr->code, hdr->hwndFrom, info->hGroup, info->nItem, CString()};
                switch (hdr->code) {
                // For these four codes lParam is a wide string; assigning it to the CString copies
                // the characters, so the record does not depend on the sender's buffer.
                case SCBN_END_GROUP_RENAME:
                case SCBN_END_ITEM_RENAME:
                case SCBN_BEGIN_GROUP_RENAME:
                case SCBN_BEGIN_ITEM_RENAME: n.text = reinterpret_cast<LPCWSTR>(info->lParam); break;
                case SCBN_GET_DRAG_DATA: {
                    SCBDragBytes* bytes = reinterpret_cast<SCBDragBytes*>(info->lParam);
                    bytes->nSize = static_cast<DWORD>(extra.size());
                    bytes->pData = extra.data();
                    break;
                }
                case SCBN_DROPPED_DATA: {
                    SCBDragBytes* bytes = reinterpret_cast<SCBDragBytes*>(info->lParam);
                    dropped.assign(bytes->pData, bytes->pData + bytes->nSize);
                    break;
                }
                // Takes the place of a real drag: the item bytes are read straight out of the data
                // source, so no modal OLE loop waits for a mouse.
                case SCBN_DO_DRAG: {
                    COleDataSource* source = reinterpret_cast<COleDataSource*>(info->lParam);
                    COleDataObject object;
                    object.Attach(source->GetInterface(TRUE));
                    // GetGlobalData gives the caller a block of its own, hence the free below.
                    // GlobalSize can exceed the size asked for at allocation, so dragBytes may end
                    // in padding.
                    if (HGLOBAL global = object.GetGlobalData(OXShortcutItemFormat())) {
                        const BYTE* p = static_cast<const BYTE*>(::GlobalLock(global));
                        dragBytes.assign(p, p + ::GlobalSize(global));
                        ::GlobalUnlock(global);
                        ::GlobalFree(global);
                    }
                    object.Release();
                    break;
                }
                // The menu is read while the notice is being answered, as it belongs to the
                // sender. Items are addressed by position because separators have no id: they are
                // stored with id 0 and an empty text.
                case SCBN_CONTEXT_MENU: {
                    SCBMenuInfo* m = reinterpret_cast<SCBMenuInfo*>(info->lParam);
                    menu.clear();
                    menuTexts.clear();
                    for (int i = 0; i < m->pMenu->GetMenuItemCount(); ++i) {
                        const UINT id = m->pMenu->GetMenuItemID(i);
                        menu.push_back({id, m->pMenu->GetMenuState(static_cast<UINT>(i), MF_BYPOSITION)});
                        CString text;
                        m->pMenu->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
                        menuTexts.push_back(text);
                    }
                    break;
                }
                default: break;
                }
                // Stored after the switch, so a rename notice already has its text. A recorded
                // notice is answered here and does not reach CWnd::WindowProc.
                notices.push_back(n);
                auto reply = replies.find(hdr->code);
                return reply != replies.end() ? reply->second : 0;
            }
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Images in plain colours, `count` of them at `size`.
inline void MakeImages(CImageList& list, int size, int count)
{
    // The mask lets the Add below take a transparent colour. Its magenta is none of the four fill
    // colours, so every square stays fully opaque.
    list.Create(size, size, ILC_COLOR32 | ILC_MASK, count, 0);
    HDC screen = ::GetDC(nullptr);
    // One strip holds all the pictures, and Add cuts it by the list's width: size 16 and count 3
    // give 48 by 16. It is made from the screen DC because a new memory DC would yield a
    // monochrome bitmap.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, size * count, size);
    HDC dc = ::CreateCompatibleDC(screen);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    const COLORREF colours[] = {RGB(200, 40, 40), RGB(40, 160, 40), RGB(40, 40, 200), RGB(200, 160, 0)};
    for (int i = 0; i < count; ++i) {
        // Square i covers i * size up to (i + 1) * size: with size 16 the second one runs from x
        // 16 to 32.
        RECT r = {i * size, 0, (i + 1) * size, size};
        ::SetBkColor(dc, colours[i % 4]);
        ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    }
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    // The wrapper owns the bitmap from Attach on and deletes it at the end of the function, which
    // works because the bitmap has been selected out of the DC by then.
    CBitmap wrapped;
    wrapped.Attach(bitmap);
    list.Add(&wrapped, RGB(255, 0, 255));
}

// Builds the window, the bar and its contents in the constructor, and leaves group 0 expanded with
// an empty notice record.
struct Fixture {
    Owner owner;
    TestBar bar;
    CImageList headerImages;
    CImageList large;
    CImageList small;
    ShortcutGroupHandle groups[3] = {};

    explicit Fixture(DWORD style, int height = 300, int items = 5, LPCWSTR title = L"Shortcut bar test")
    {
        // A popup without a frame has a client area as large as its window, so the bar fills it
        // exactly. It is topmost so that tests which move the real pointer find the bar under it.
        owner.CreateEx(WS_EX_TOPMOST, nullptr, title, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10, 160, height,
                       nullptr, nullptr);
        bar.Create(&owner, CRect(0, 0, 160, height), style, 0x7700);
        MakeImages(headerImages, 16, 3);
        MakeImages(large, 32, 4);
        MakeImages(small, 16, 4);
        bar.SetImageList(&headerImages);
        LPCWSTR names[] = {L"Mail", L"Calendar", L"Contacts"};
        for (int g = 0; g < 3; ++g) {
            SHB_GROUPINFO info{};
            info.nMask = SCB_GROUP_TEXT | SCB_GROUP_IMAGE | SCB_GROUP_PARAM;
            info.pszText = const_cast<LPWSTR>(names[g]);
            info.nTextLength = static_cast<int>(wcslen(names[g]));
            info.nImage = g;
            info.lParam = static_cast<DWORD>(g);
            groups[g] = bar.InsertGroup(&info);
            TestList* list = bar.List(groups[g]);
            list->SendMessage(LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(large.GetSafeHandle()));
            list->SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small.GetSafeHandle()));
            for (int i = 0; i < items; ++i) {
                CString text;
                text.Format(L"Item %d", i);
                // Item i gets picture i % 4 and value 100 + i: item 4 has picture 0 and value 104.
                // Tests recognise moved items by these values.
                list->InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, i, text, 0, 0, i % 4, 100 + i);
            }
        }
        // Expanding and pumping cause notices of their own; they are cleared last so that a test's
        // counts start from zero.
        bar.ExpandGroup(groups[0]);
        testsupport::PumpPending();
        owner.notices.clear();
    }
    ~Fixture()
    {
        // The windows go before the members do: the bar first, while its parent and the image
        // lists it was given still exist.
        bar.DestroyWindow();
        owner.DestroyWindow();
    }
    TestList& List(int g) { return *bar.List(groups[g]); }
    // Asked afresh on each call, since headers move when a group is expanded, reordered or
    // removed.
    CRect Header(int g)
    {
        CRect r;
        bar.GetGroupHeaderRect(groups[g], &r);
        return r;
    }
    std::vector<CString> Texts(int g)
    {
        std::vector<CString> out;
        for (int i = 0; i < List(g).GetItemCount(); ++i)
            out.push_back(List(g).GetItemText(i, 0));
        return out;
    }
    std::vector<DWORD_PTR> Values(int g)
    {
        std::vector<DWORD_PTR> out;
        for (int i = 0; i < List(g).GetItemCount(); ++i)
            out.push_back(List(g).GetItemData(i));
        return out;
    }
};

// Packs x into the low word and y into the high word, as mouse messages expect. The caller picks
// the coordinates: client for mouse moves and buttons, screen for WM_CONTEXTMENU.
inline LPARAM Point(CPoint p)
{
    return MAKELPARAM(p.x, p.y);
}

}  // namespace shortcuttest
