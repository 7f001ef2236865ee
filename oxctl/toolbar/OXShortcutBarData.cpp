/*
 * Checks and converts the shortcut bar's plain data: in-place edit descriptions, the step plan of
 * an expansion, the bytes of a dragged item and tooltip text requests. The item writer and reader
 * mirror each other field by field, so a change in the order or type of one needs the same change
 * in the other. The functions work on their arguments alone; the one value kept between calls is
 * the registered clipboard format. The colour functions pass straight on to the skin's.
 */
#include "oxctl/toolbar/OXShortcutBarData.h"

#include "oxctl/skin/OXSkinColor.h"
#include "oxctl/toolbar/OXCoolToolBarData.h"

BOOL OXIsValidEditInfo(const SCBEditInfo& info, const CString& currentText, const CRect& currentClient)
{
    // The highest defined flag is 0x200, so a mask of 0x400 or more carries an unknown one.
    if (info.nMask >= 0x400)
        return FALSE;
    if ((info.nMask & SCBE_AUTOSIZE) && !(info.nMask & SCBE_BOUNDS))
        return FALSE;
    if (info.nMask & SCBE_SELECTION) {
        const CString text = (info.nMask & SCBE_TEXT) ? CString(info.pszText ? info.pszText : L"") : currentText;
        const int length = text.GetLength();
        const bool all = info.nSelStart == 0 && info.nSelEnd == -1;
        // Start 0 with end -1 means all, and a start of -1 passes with any end. Otherwise both
        // positions must lie below the length: for "abc", 1 to 2 passes and 1 to 3 fails.
        if (!all && info.nSelStart != -1 && !(info.nSelStart < length && info.nSelEnd < length))
            return FALSE;
    }
    const CRect rect = (info.nMask & SCBE_RECT) ? CRect(info.rect) : currentClient;
    if (rect.IsRectEmpty())
        return FALSE;
    auto contains = [](const CRect& outer, const CRect& inner) {
        return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
               inner.bottom <= outer.bottom;
    };
    // Only a rectangle given in the description is held to the bounds, not the client rectangle
    // used in its place. Shared edges count as inside.
    if ((info.nMask & SCBE_BOUNDS) && (info.nMask & SCBE_RECT) && !contains(CRect(info.rectBounds), rect))
        return FALSE;
    if ((info.nMask & SCBE_MIN_RECT) && (info.nMask & SCBE_BOUNDS) &&
        !contains(CRect(info.rectBounds), CRect(info.rectMin)))
        return FALSE;
    if ((info.nMask & SCBE_MIN_RECT) && CRect(info.rectMin).IsRectEmpty())
        return FALSE;
    return TRUE;
}

COLORREF ShortcutBarShiftColor(COLORREF colour, int amount)
{
    return ::ShiftColor(colour, amount);
}
COLORREF ShortcutBarInvertColor(COLORREF colour)
{
    return ::InvertColor(colour);
}
BOOL ShortcutBarIsColorNear(COLORREF a, COLORREF b, int tolerance)
{
    return ::IsColorNear(a, b, tolerance);
}

OXExpandPlan OXShortcutBarExpandPlan(int height)
{
    OXExpandPlan plan;
    // Heights below 40 give an empty plan. For 200, steps is 10, half is 5 and the delay 10: six
    // steps of 20 for i from 0 to 5, then two of 40, each using up two counts, 200 pixels in all.
    const int steps = height / 20;
    if (steps - 1 <= 0)
        return plan;
    int s = 20;
    const int half = steps / 2;
    plan.delay = 100 / steps;
    for (int i = 0; i < steps - 1; ++i) {
        if (i > half) {
            ++i;
            s = 40;
        }
        plan.steps.push_back(s);
    }
    return plan;
}

CLIPFORMAT OXShortcutItemFormat()
{
    // Registering the same name yields the same format in every process of the session, so lists
    // in different programs can exchange items.
    static const CLIPFORMAT format = static_cast<CLIPFORMAT>(::RegisterClipboardFormatW(OX_SHORTCUT_ITEM_FORMAT));
    return format;
}

std::vector<BYTE> OXWriteShortcutItem(const OXShortcutItemData& item)
{
    OXByteWriter w;
    w.WriteZeroText(item.text);
    w.WriteInt(static_cast<int>(item.value));
    w.WriteInt(static_cast<int>(item.images.size()));
    for (const OXShortcutImageBlock& block : item.images) {
        w.WriteInt(static_cast<int>(block.reserved));
        w.WriteInt(block.kind);
        w.WriteInt(static_cast<int>(block.bytes.size()));
        w.bytes.insert(w.bytes.end(), block.bytes.begin(), block.bytes.end());
    }
    w.WriteInt(static_cast<int>(item.extra.size()));
    w.bytes.insert(w.bytes.end(), item.extra.begin(), item.extra.end());
    return w.bytes;
}

BOOL OXReadShortcutItem(const BYTE* data, size_t size, OXShortcutItemData& item)
{
    if (data == nullptr)
        return FALSE;
    OXByteReader r(data, size);
    OXShortcutItemData read;
    int value = 0;
    int count = 0;
    // The counts are read as signed numbers, so negative ones are rejected before any cast to
    // size_t could turn them into huge sizes. Two blocks are the most BeginItemDrag writes, one
    // per image list.
    if (!r.ReadZeroText(read.text) || !r.ReadInt(value) || !r.ReadInt(count) || count < 0 || count > 2)
        return FALSE;
    read.value = static_cast<DWORD>(value);
    for (int i = 0; i < count; ++i) {
        OXShortcutImageBlock block;
        int reserved = 0;
        int length = 0;
        const BYTE* bytes = nullptr;
        if (!r.ReadInt(reserved) || !r.ReadInt(block.kind) || !r.ReadInt(length) || length < 0 ||
            !r.ReadBytes(static_cast<size_t>(length), bytes))
            return FALSE;
        block.reserved = static_cast<DWORD>(reserved);
        block.bytes.assign(bytes, bytes + length);
        read.images.push_back(std::move(block));
    }
    int extra = 0;
    const BYTE* bytes = nullptr;
    if (!r.ReadInt(extra) || extra < 0 || !r.ReadBytes(static_cast<size_t>(extra), bytes))
        return FALSE;
    read.extra.assign(bytes, bytes + extra);
    item = std::move(read);
    return TRUE;
}

bool SCBIsOwnTipRequest(const NMHDR* hdr)
{
    return hdr != nullptr && (hdr->code == TTN_NEEDTEXTW || hdr->code == TTN_NEEDTEXTA) &&
           ::GetDlgCtrlID(hdr->hwndFrom) == 0;
}

void SCBFillTipRequest(NMHDR* hdr, const SCBTipInfo& tip, CStringA& narrow)
{
    const size_t field = sizeof(tip.szText) / sizeof(tip.szText[0]);
    // The reply record is gone once the notice returns: a text in it goes
    // into the request's own field, read no further than the record's end.
    LPCWSTR text = tip.pszText != nullptr ? tip.pszText : tip.szText;
    // A pointer into the middle of szText also counts as lying in the record. One at szText + 10
    // is then read for at most 70 characters.
    const bool inRecord = text >= tip.szText && text < tip.szText + field;
    // Such a pointer is really a small number, a string resource id, and must not be read as text;
    // it is passed on together with the instance handle.
    const bool resource = !inRecord && IS_INTRESOURCE(text);
    const CString recorded(text, inRecord ? static_cast<int>(wcsnlen(text, tip.szText + field - text)) : 0);
    if (hdr->code == TTN_NEEDTEXTA) {
        NMTTDISPINFOA* a = reinterpret_cast<NMTTDISPINFOA*>(hdr);
        a->hinst = tip.hInstance;
        if (resource) {
            a->lpszText = reinterpret_cast<LPSTR>(const_cast<LPWSTR>(text));
            return;
        }
        // Never the owner's UTF-16 text: an ANSI copy, kept by the caller
        // until its next request.
        narrow = inRecord ? CStringA(recorded) : CStringA(text);
        if (inRecord) {
            ::lstrcpynA(a->szText, narrow, static_cast<int>(sizeof(a->szText)));
            a->lpszText = a->szText;
        } else {
            // The request points into narrow, so a text longer than the request's own field is not
            // cut, but it lives only as long as narrow is unchanged.
            a->lpszText = const_cast<LPSTR>(static_cast<const char*>(narrow));
        }
    } else {
        NMTTDISPINFOW* w = reinterpret_cast<NMTTDISPINFOW*>(hdr);
        w->hinst = tip.hInstance;
        if (inRecord) {
            ::lstrcpynW(w->szText, recorded, static_cast<int>(field));
            w->lpszText = w->szText;
        } else {
            w->lpszText = const_cast<LPWSTR>(text);
        }
    }
}
