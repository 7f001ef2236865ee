/*
 * Measures and wraps toolbar button rows, and turns bar state and dragged buttons into bytes and
 * back, on plain data without a window. The layout functions share the button array: wrapping
 * leaves its result as TBSTATE_WRAP flags, which the size calculation then reads, so a wrap has to
 * come before a measurement. The blob functions go through one bounded reader and one writer, so
 * both directions must keep the same field order and widths. Readers parse into a local value and
 * hand it over only once the whole blob has been accepted. The comctl32 version is the one piece
 * of global state here.
 */
#include "oxctl/toolbar/OXCoolToolBarData.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstring>

// ---- comctl32 version ----

namespace {
DWORD g_comCtlVersion = 0;
}

DWORD OXGetCachedComCtlVersion()
{
    return g_comCtlVersion;
}

void OXSetCachedComCtlVersion(DWORD version)
{
    g_comCtlVersion = version;
}

// Packs the version so that plain integer comparison orders it: 5.82 becomes 5 * 65536 + 82 =
// 0x50052, which is above OX_COMCTL_VERSION_471. A failed query is cached as 4.0, so it is not
// repeated on the next call.
DWORD OXEnsureComCtlVersion()
{
    if (g_comCtlVersion == 0) {
        int major = 0;
        int minor = 0;
        if (SUCCEEDED(OXQueryComCtlVersion(&major, &minor)))
            g_comCtlVersion = static_cast<DWORD>(major) * 65536 + static_cast<DWORD>(minor);
        else
            g_comCtlVersion = 0x40000;
    }
    return g_comCtlVersion;
}

// Writes the outputs only on success. A failure code from DllGetVersion is replaced by E_FAIL, and
// both integers then keep what the caller had in them.
HRESULT OXQueryComCtlVersion(int* major, int* minor)
{
    // Plain null checks: probing writability would hide real faults.
    if (!major || !minor)
        return E_INVALIDARG;
    // GetModuleHandleW adds no reference to the module, while LoadLibraryW does. The flag records
    // which one gave the handle, so that only a reference taken here is released.
    HMODULE module = ::GetModuleHandleW(L"comctl32.dll");
    bool loaded = false;
    if (!module) {
        module = ::LoadLibraryW(L"comctl32.dll");
        if (!module)
            return E_FAIL;
        loaded = true;
    }
    HRESULT result = S_OK;
    typedef HRESULT(CALLBACK * GetVersionFn)(DLLVERSIONINFO*);
    GetVersionFn fn = nullptr;
    const FARPROC proc = ::GetProcAddress(module, "DllGetVersion");
    static_assert(sizeof(proc) == sizeof(fn), "function pointers differ in size");
    // Copying the bits avoids a cast between unrelated function pointer types. A null result from
    // GetProcAddress stays null and leads to the 4.0 answer.
    memcpy(&fn, &proc, sizeof(fn));
    if (fn) {
        DLLVERSIONINFO info = {};
        // DllGetVersion reads cbSize to learn which structure it was given, so it must be set
        // before the call.
        info.cbSize = sizeof(info);
        result = fn(&info);
        if (FAILED(result)) {
            result = E_FAIL;
        } else {
            *major = static_cast<int>(info.dwMajorVersion);
            *minor = static_cast<int>(info.dwMinorVersion);
        }
    } else {
        *major = 4;
        *minor = 0;
    }
    // Has to come after the call through fn, which points into this module.
    if (loaded)
        ::FreeLibrary(module);
    return result;
}

// ---- texts ----

CString OXCommandTextForType(const CString& resource, UINT type)
{
    // Find gives -1 without a line feed. For "Save the file\nSave", type 0 yields "Save the file"
    // and type 1 yields "Save"; later line feeds stay in the type 1 text.
    const int feed = resource.Find(L'\n');
    if (type == 0)
        return feed < 0 ? resource : resource.Left(feed);
    if (type == 1)
        return feed < 0 ? CString() : resource.Mid(feed + 1);
    return CString();
}

// "Open\tCtrl+O" becomes "Open"; a text without a tab comes back unchanged.
CString OXStripAccelerator(const CString& text)
{
    const int tab = text.Find(L'\t');
    return tab < 0 ? text : text.Left(tab);
}

CString OXButtonInfoText(const CString* resource)
{
    if (!resource)
        return CString(L"???");
    const int feed = resource->Find(L'\n');
    if (feed < 0)
        return CString(L"???");
    return resource->Mid(feed + 1);
}

void OXCopyTextBounded(const CString& text, LPWSTR buffer, int capacity)
{
    if (!buffer || capacity < 1)
        return;
    // One place is kept for the terminator: with a capacity of 5, "Toolbar" is cut to "Tool" plus
    // the zero.
    const int count = std::min(text.GetLength(), capacity - 1);
    const wchar_t* source = text;
    memcpy(buffer, source, static_cast<size_t>(count) * sizeof(wchar_t));
    buffer[count] = 0;
}

// ---- layout ----

int OXToolBarButtonWidth(const OXToolBarMetrics& m, const TBBUTTON* buttons, int index)
{
    const TBBUTTON& b = buttons[index];
    // For a separator, iBitmap holds its width in pixels and not an image index. Hosted windows
    // carry the separator style too, so they are measured here as well.
    if (b.fsStyle & TBSTYLE_SEP)
        return b.iBitmap;
    int width = m.button.cx;
    // Without the callback an autosize button falls back to the standard width.
    if ((b.fsStyle & TBSTYLE_AUTOSIZE) && m.autosizeWidth)
        width = m.autosizeWidth(index);
    // The arrow is added to fixed-width buttons only; an autosize width is that of the whole item
    // rectangle. With the default metrics and arrows on, a drop-down button takes 23 + 12 = 35. A
    // flat bar below 4.71 gets no addition.
    if ((b.fsStyle & TBSTYLE_DROPDOWN) && !(b.fsStyle & TBSTYLE_AUTOSIZE) && m.dropDownArrows &&
        !(m.flat && m.comCtlVersion < OX_COMCTL_VERSION_471))
        width += m.arrowWidth;
    return width;
}

// Replays the rows from the wrap flags already in the array, keeping the furthest right and bottom
// edges reached. It changes no button, and an empty array gives the indent by zero.
CSize OXToolBarCalcSize(const OXToolBarMetrics& m, TBBUTTON* buttons, int count)
{
    CPoint cur(0, 0);
    CSize size(0, 0);
    for (int i = 0; i < count; ++i) {
        const TBBUTTON& b = buttons[i];
        if (b.fsState & TBSTATE_HIDDEN)
            continue;
        const bool sep = (b.fsStyle & TBSTYLE_SEP) != 0;
        // The gap below a wrapping separator comes from its width: 8 stays 8 on a flat bar from
        // 4.71 on, and otherwise becomes 8 * 2 / 3 = 5. With buttons 22 high, the next row then
        // starts at 30 or at 27.
        int cySep = b.iBitmap;
        if (!m.flat || m.comCtlVersion < OX_COMCTL_VERSION_471)
            cySep = cySep * 2 / 3;
        const int width = OXToolBarButtonWidth(m, buttons, i);
        // A separator that ends a row counts as height below that row, so its width does not widen
        // the bar.
        if (sep && (b.fsState & TBSTATE_WRAP)) {
            size.cy = std::max<LONG>(size.cy, cur.y + m.button.cy + cySep);
        } else {
            size.cx = std::max<LONG>(size.cx, cur.x + width);
            size.cy = std::max<LONG>(size.cy, cur.y + m.button.cy);
        }
        cur.x += width;
        if (b.fsState & TBSTATE_WRAP) {
            cur.x = 0;
            cur.y += m.button.cy + (sep ? cySep : 0);
        }
    }
    // The indent is added once to the widest row, not to the separate button positions.
    size.cx += m.indent;
    return size;
}

// Sets the wrap flags greedily for the given width and returns the number of rows. On overflow it
// picks a break at or before the current button, then resumes right after it with x at 0. Three
// buttons of 23 in a width of 50 reach 46, and the third would need 69, so the second gets the
// flag and the result is 2.
int OXToolBarWrap(const OXToolBarMetrics& m, TBBUTTON* buttons, int count, int width)
{
    int breaks = 0;
    int x = 0;
    for (int i = 0; i < count; ++i) {
        // Old flags are cleared as the walk reaches them, so a flag met when scanning back was set
        // in this run and marks the end of the previous row. That keeps the scans within the
        // current row.
        buttons[i].fsState &= static_cast<BYTE>(~TBSTATE_WRAP);
        if (buttons[i].fsState & TBSTATE_HIDDEN)
            continue;
        const int dx = OXToolBarButtonWidth(m, buttons, i);
        bool found = false;
        if (x + dx > width) {
            // A plain separator is the natural break.
            for (int j = i; j >= 0 && !(buttons[j].fsState & TBSTATE_WRAP); --j) {
                if ((buttons[j].fsStyle & TBSTYLE_SEP) && buttons[j].idCommand == 0 &&
                    !(buttons[j].fsState & TBSTATE_HIDDEN)) {
                    found = true;
                    // Moving i back makes the loop lay out the buttons after the break again, now
                    // on the new row.
                    i = j;
                    break;
                }
            }
            // Else after any visible button, but never after a hosted window.
            if (!found) {
                // Starts before the current button, so one that is wider than the whole row and
                // stands first in it gets no break and stays there. That is why a width of 0 still
                // ends, with about one button to a row.
                for (int j = i - 1; j >= 0 && !(buttons[j].fsState & TBSTATE_WRAP); --j) {
                    if ((buttons[j].fsState & TBSTATE_HIDDEN) ||
                        ((buttons[j].fsStyle & TBSTYLE_SEP) && buttons[j].idCommand != 0))
                        continue;
                    found = true;
                    i = j;
                    break;
                }
            }
            if (found) {
                buttons[i].fsState |= TBSTATE_WRAP;
                ++breaks;
                x = 0;
            }
        }
        // After a break x must stay 0, since the button that carries the flag belongs to the
        // finished row.
        if (!found)
            x += dx;
    }
    return breaks + 1;
}

// Leaves its result in the wrap flags. A horizontal bar gets the narrowest width that keeps the
// row count it has at `length`; for a vertical one `length` is the wanted height, and the width is
// searched for.
void OXToolBarSize(const OXToolBarMetrics& m, TBBUTTON* buttons, int count, int length, BOOL vertical)
{
    if (!vertical) {
        int low = 0;
        int high = length;
        const int target = OXToolBarWrap(m, buttons, count, high);
        // If width 0 already gives the same row count there is nothing to search. Otherwise low
        // stays a width that fails and high one that matches. Three buttons of 23 at length 60
        // make two rows, and the search closes in on 46, as 45 would give three.
        if (OXToolBarWrap(m, buttons, count, low) != target) {
            while (low < high) {
                const int mid = (low + high) / 2;
                if (OXToolBarWrap(m, buttons, count, mid) == target) {
                    high = mid;
                } else {
                    if (low == mid) {
                        // The last trial at mid left flags for a width that failed, so the wrap
                        // for high has to be made again.
                        OXToolBarWrap(m, buttons, count, high);
                        break;
                    }
                    low = mid;
                }
            }
        }
        const CSize size = OXToolBarCalcSize(m, buttons, count);
        OXToolBarWrap(m, buttons, count, size.cx);
        return;
    }
    // Width 0 gives the tall, narrow bound and 32767 the flat, wide one. Three buttons of 23 by 22
    // give 23 by 66 and 69 by 22; for a length of 44 the first middle width, 46, makes two rows
    // and fits exactly.
    OXToolBarWrap(m, buttons, count, 0);
    CSize narrow = OXToolBarCalcSize(m, buttons, count);
    OXToolBarWrap(m, buttons, count, 32767);
    CSize wide = OXToolBarCalcSize(m, buttons, count);
    // The measured width of a wrap can fall below the asked one; a step that
    // makes no progress ends the search at the wide bound.
    for (int guard = 0; narrow.cx < wide.cx && guard < 64; ++guard) {
        const int mid = (narrow.cx + wide.cx) / 2;
        OXToolBarWrap(m, buttons, count, mid);
        const CSize measured = OXToolBarCalcSize(m, buttons, count);
        // Too tall means more width is needed, so the narrow bound moves up; too short moves the
        // wide bound down. On an exact match the flags of this trial are the answer.
        if (measured.cy > length) {
            if (measured.cx <= narrow.cx || mid == narrow.cx) {
                OXToolBarWrap(m, buttons, count, wide.cx);
                return;
            }
            narrow = measured;
        } else if (measured.cy < length) {
            if (measured.cx >= wide.cx)
                return;
            wide = measured;
        } else {
            return;
        }
    }
}

// ---- bytes ----

bool OXByteReader::ReadByte(BYTE& value)
{
    if (Remaining() < 1)
        return false;
    value = m_data[m_pos++];
    return true;
}

// Low byte first: 34 12 reads as 0x1234. When too few bytes remain, neither the value nor the
// position changes.
bool OXByteReader::ReadWord(WORD& value)
{
    if (Remaining() < 2)
        return false;
    value = static_cast<WORD>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    m_pos += 2;
    return true;
}

bool OXByteReader::ReadInt(int& value)
{
    if (Remaining() < 4)
        return false;
    // Widened to DWORD before shifting, because a top byte of 0x80 or more would otherwise be
    // shifted into the sign bit of an int. Four bytes of FF come out as -1.
    const DWORD v = static_cast<DWORD>(m_data[m_pos]) | (static_cast<DWORD>(m_data[m_pos + 1]) << 8) |
                    (static_cast<DWORD>(m_data[m_pos + 2]) << 16) | (static_cast<DWORD>(m_data[m_pos + 3]) << 24);
    value = static_cast<int>(v);
    m_pos += 4;
    return true;
}

// The length prefix grows in steps: one byte, then a word after 0xFF, then 32 bits after 0xFFFF. A
// word of 0xFFFE marks UTF-16 text and is followed by a fresh length prefix. On failure the
// position may already be past the prefix, so the caller has to give up the whole blob.
bool OXByteReader::ReadArchiveString(CString& text)
{
    bool unicode = false;
    BYTE b = 0;
    if (!ReadByte(b))
        return false;
    size_t length = b;
    if (b == 0xFF) {
        WORD w = 0;
        if (!ReadWord(w))
            return false;
        if (w == 0xFFFE) {
            unicode = true;
            if (!ReadByte(b))
                return false;
            length = b;
            if (b == 0xFF) {
                if (!ReadWord(w))
                    return false;
                length = w;
            }
        } else {
            length = w;
        }
        // Reached only when the UTF-16 marker appears a second time where a length belongs.
        if (length == 0xFFFE)
            return false;
        if (length == 0xFFFF) {
            int d = 0;
            if (!ReadInt(d))
                return false;
            // Going through DWORD turns a negative count into a huge one, which the check against
            // the remaining bytes then refuses.
            length = static_cast<DWORD>(d);
        }
    }
    const size_t bytes = unicode ? length * 2 : length;
    // The length is tested by itself because doubling can wrap where size_t has 32 bits:
    // 0x80000000 * 2 would be 0 and pass.
    if (length > Remaining() || bytes > Remaining())
        return false;
    if (unicode) {
        std::wstring chars(length, L'\0');
        for (size_t i = 0; i < length; ++i)
            chars[i] = static_cast<wchar_t>(m_data[m_pos + 2 * i] | (m_data[m_pos + 2 * i + 1] << 8));
        text = CString(chars.c_str(), static_cast<int>(length));
    } else {
        std::string chars(reinterpret_cast<const char*>(m_data + m_pos), length);
        // A NUL inside the narrow text ends the string early, but the position still moves past
        // all its bytes.
        text = CString(chars.c_str());
    }
    m_pos += bytes;
    return true;
}

// The text is assigned only after the terminator is found. A failed read has used up the words
// before it.
bool OXByteReader::ReadZeroText(CString& text)
{
    std::wstring chars;
    for (;;) {
        WORD w = 0;
        if (!ReadWord(w))
            return false;
        if (w == 0)
            break;
        chars.push_back(static_cast<wchar_t>(w));
    }
    text = CString(chars.c_str(), static_cast<int>(chars.size()));
    return true;
}

// Hands out a pointer into the caller's data without copying, so it is valid only as long as that
// data is.
bool OXByteReader::ReadBytes(size_t count, const BYTE*& bytes)
{
    if (count > Remaining())
        return false;
    bytes = m_data + m_pos;
    m_pos += count;
    return true;
}

void OXByteWriter::WriteWord(WORD value)
{
    bytes.push_back(static_cast<BYTE>(value & 0xFF));
    bytes.push_back(static_cast<BYTE>(value >> 8));
}

void OXByteWriter::WriteInt(int value)
{
    const DWORD v = static_cast<DWORD>(value);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<BYTE>((v >> shift) & 0xFF));
}

// Writes the UTF-16 form whatever the text holds. "Cut" becomes FF FE FF 03 and six bytes of
// characters, and an empty text takes 4 bytes, which the smallest record size in
// OXReadButtonsSettings relies on.
void OXByteWriter::WriteArchiveString(const CString& text)
{
    const int length = text.GetLength();
    WriteByte(0xFF);
    WriteWord(0xFFFE);
    // 0xFF is the escape to the word form, so 254 is the longest length that fits one byte. 0xFFFE
    // and 0xFFFF are taken in the same way, which sends lengths from 0xFFFE on to 32 bits.
    if (length < 0xFF) {
        WriteByte(static_cast<BYTE>(length));
    } else if (length < 0xFFFE) {
        WriteByte(0xFF);
        WriteWord(static_cast<WORD>(length));
    } else {
        WriteByte(0xFF);
        WriteWord(0xFFFF);
        WriteInt(length);
    }
    const wchar_t* chars = text;
    for (int i = 0; i < length; ++i)
        WriteWord(static_cast<WORD>(chars[i]));
}

// The text must hold no NUL of its own, since ReadZeroText stops at the first one.
void OXByteWriter::WriteZeroText(const CString& text)
{
    const wchar_t* chars = text;
    for (int i = 0; i < text.GetLength(); ++i)
        WriteWord(static_cast<WORD>(chars[i]));
    WriteWord(0);
}

// ---- saved bar state ----

std::vector<BYTE> OXWriteButtonsSettings(const std::vector<OXButtonSetting>& buttons)
{
    OXByteWriter w;
    w.WriteInt(static_cast<int>(buttons.size()));
    for (const auto& b : buttons) {
        w.WriteInt(b.idCommand);
        w.WriteInt(b.image);
        w.WriteByte(b.style);
        // Written as exactly 0 or 1, because the reader refuses other values.
        w.WriteInt(b.hasText ? 1 : 0);
        w.WriteArchiveString(b.text);
    }
    return w.bytes;
}

BOOL OXReadButtonsSettings(const BYTE* data, size_t size, std::vector<OXButtonSetting>& buttons)
{
    if (!data && size)
        return FALSE;
    OXByteReader r(data, size);
    int count = 0;
    // The smallest record is 13 bytes of fields and an empty string of 4.
    if (!r.ReadInt(count) || count < 0 || static_cast<size_t>(count) > r.Remaining() / 17)
        return FALSE;
    // The count has been checked against the data by now, so the allocation stays in proportion to
    // it: 100 remaining bytes allow at most 5 entries.
    std::vector<OXButtonSetting> read(static_cast<size_t>(count));
    for (auto& b : read) {
        int hasText = 0;
        if (!r.ReadInt(b.idCommand) || !r.ReadInt(b.image) || !r.ReadByte(b.style) || !r.ReadInt(hasText) ||
            (hasText != 0 && hasText != 1) || !r.ReadArchiveString(b.text))
            return FALSE;
        b.hasText = hasText;
    }
    // Leftover bytes mean that the count and the data disagree, so the blob is refused.
    if (!r.AtEnd())
        return FALSE;
    buttons.swap(read);
    return TRUE;
}

std::vector<BYTE> OXWriteCustomButtonsPositions(const std::vector<OXCustomButtonPosition>& positions)
{
    OXByteWriter w;
    w.WriteInt(static_cast<int>(positions.size()));
    for (const auto& p : positions) {
        w.WriteInt(p.index);
        w.WriteInt(p.windowId);
    }
    return w.bytes;
}

BOOL OXReadCustomButtonsPositions(const BYTE* data, size_t size, std::vector<OXCustomButtonPosition>& positions)
{
    if (!data && size)
        return FALSE;
    OXByteReader r(data, size);
    int count = 0;
    // Records are a fixed 8 bytes, so the size must match exactly: 3 entries need 24 bytes after
    // the count. This also stands in for a check at the end.
    if (!r.ReadInt(count) || count < 0 || r.Remaining() != static_cast<size_t>(count) * 8)
        return FALSE;
    std::vector<OXCustomButtonPosition> read(static_cast<size_t>(count));
    for (auto& p : read) {
        if (!r.ReadInt(p.index) || !r.ReadInt(p.windowId) || p.index < 0)
            return FALSE;
    }
    positions.swap(read);
    return TRUE;
}

std::vector<BYTE> OXWriteCustomButtonsSettings(const std::vector<OXCustomButtonSetting>& entries,
                                               const OXCustomSettingWriter& own)
{
    OXByteWriter w;
    w.WriteInt(static_cast<int>(entries.size()));
    for (const auto& e : entries) {
        w.WriteInt(e.key);
        w.WriteInt(e.width);
        w.WriteInt(e.height);
        w.WriteInt(e.visibility);
        w.WriteInt(e.image);
        // The callback's bytes carry no length of their own, so the reading callback has to
        // consume exactly what this one wrote.
        if (own)
            own(e, w);
    }
    return w.bytes;
}

BOOL OXReadCustomButtonsSettings(const BYTE* data, size_t size, std::vector<OXCustomButtonSetting>& entries,
                                 const OXCustomSettingReader& own)
{
    if (!data && size)
        return FALSE;
    OXByteReader r(data, size);
    int count = 0;
    // 20 bytes is the size of the five integers, a lower bound, since the callback's share is
    // unknown here.
    if (!r.ReadInt(count) || count < 0 || static_cast<size_t>(count) > r.Remaining() / 20)
        return FALSE;
    std::vector<OXCustomButtonSetting> read(static_cast<size_t>(count));
    for (auto& e : read) {
        if (!r.ReadInt(e.key) || !r.ReadInt(e.width) || !r.ReadInt(e.height) || !r.ReadInt(e.visibility) ||
            !r.ReadInt(e.image))
            return FALSE;
        // The entry's own fields are filled by now, so the callback can use them, such as the key,
        // to tell which object the bytes belong to.
        if (own && !own(e, r))
            return FALSE;
    }
    if (!r.AtEnd())
        return FALSE;
    entries.swap(read);
    return TRUE;
}

// ---- command-button records ----

namespace {

// Lays a menu out as a flat run of records. The link ending a record says what follows: 1 another
// item of the same level, 2 the end of this level, 0 the end of the block. The offset of the
// latest link is kept so that it can be overwritten at the end.
struct RecordWriter {
    OXByteWriter w;
    size_t lastLink = 0;
    void Record(int id, const CString& text, int image, BYTE style, int link)
    {
        w.WriteInt(id);
        w.WriteZeroText(text);
        w.WriteInt(image);
        w.WriteByte(style);
        lastLink = w.bytes.size();
        w.WriteInt(link);
    }
    void Level(const std::vector<OXCommandMenuItem>& items)
    {
        for (size_t i = 0; i < items.size(); ++i) {
            const auto& item = items[i];
            CString text = item.text;
            if (text.GetLength() > OX_MENU_TEXT_LIMIT)
                text = text.Left(OX_MENU_TEXT_LIMIT);
            Record(item.id, text, -1, 0, i + 1 == items.size() ? 2 : 1);
            // A submenu follows its popup at once, before the popup's siblings. For File (New,
            // Exit) and Help the links are File 1, New 1, Exit 2, Help 2.
            if (item.id == -1)
                Level(item.items);
        }
    }
};

// A popup without items would leave its reader nothing to tell where its
// submenu ends, and offers nothing to drop; it is left out.
std::vector<OXCommandMenuItem> Pruned(const std::vector<OXCommandMenuItem>& items)
{
    std::vector<OXCommandMenuItem> out;
    for (const auto& item : items) {
        if (item.id != -1) {
            out.push_back(item);
            continue;
        }
        OXCommandMenuItem copy = item;
        copy.items = Pruned(item.items);
        // Tested after the submenu was pruned, so a popup holding only empty popups goes as well.
        if (!copy.items.empty())
            out.push_back(std::move(copy));
    }
    return out;
}

bool ReadRecord(OXByteReader& r, int& id, CString& text, int& image, BYTE& style, int& link)
{
    return r.ReadInt(id) && r.ReadZeroText(text) && r.ReadInt(image) && r.ReadByte(style) && r.ReadInt(link) &&
           link >= 0 && link <= 2;
}

// LevelDone closes one level and lets the parent go on; BlockEnd stops all the levels above too.
enum LevelEnd { LevelFailed, LevelDone, BlockEnd };

// Mirrors RecordWriter::Level by recursing into a popup as soon as its record is read. The popup's
// own link is looked at only after its submenu returns, to decide whether its level goes on.
LevelEnd ReadLevel(OXByteReader& r, std::vector<OXCommandMenuItem>& items, int depth)
{
    // Bounds the recursion, as the nesting comes from the data. The button's own menu is depth 0.
    if (depth > 32)
        return LevelFailed;
    for (;;) {
        OXCommandMenuItem item;
        int image = 0;
        BYTE style = 0;
        int link = 0;
        if (!ReadRecord(r, item.id, item.text, image, style, link))
            return LevelFailed;
        if (item.id == -1 && link != 0) {
            const LevelEnd sub = ReadLevel(r, item.items, depth + 1);
            if (sub == LevelFailed)
                return LevelFailed;
            // Added before BlockEnd is passed up, so a submenu that ends the block is kept.
            items.push_back(std::move(item));
            if (sub == BlockEnd)
                return BlockEnd;
        } else {
            items.push_back(std::move(item));
        }
        if (link == 0)
            return BlockEnd;
        if (link == 2)
            return LevelDone;
    }
}

}  // namespace

// The button's record comes first, with link 2 when menu records follow. The menu is pruned
// beforehand, so that this link and the item links match what is really written.
std::vector<BYTE> OXWriteCommandButton(const OXCommandButtonData& button)
{
    RecordWriter rw;
    const std::vector<OXCommandMenuItem> menu = Pruned(button.menu);
    rw.Record(button.id, button.text, button.image, button.style, menu.empty() ? 0 : 2);
    rw.Level(menu);
    // The last record of the block ends it.
    std::fill(rw.w.bytes.begin() + static_cast<std::ptrdiff_t>(rw.lastLink),
              rw.w.bytes.begin() + static_cast<std::ptrdiff_t>(rw.lastLink) + 4, BYTE(0));
    return rw.w.bytes;
}

BOOL OXReadCommandButton(const BYTE* data, size_t size, OXCommandButtonData& button)
{
    if (!data)
        return FALSE;
    OXByteReader r(data, size);
    OXCommandButtonData read;
    int link = 0;
    // The first record stands alone, so link 1, which promises a sibling, is refused.
    if (!ReadRecord(r, read.id, read.text, read.image, read.style, link) || link == 1)
        return FALSE;
    if (link == 2) {
        // A menu whose levels all close before the block ends is malformed.
        if (ReadLevel(r, read.menu, 0) != BlockEnd)
            return FALSE;
    }
    button = std::move(read);
    return TRUE;
}
