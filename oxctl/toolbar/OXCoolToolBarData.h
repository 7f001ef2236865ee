// The window-free parts of the cool toolbar: the process-wide comctl32
// version, button texts from command strings, the row layout over button
// arrays, the saved bar-state blobs and the dragged command-button records.
// Kept apart from the window class so each can be checked on plain data.
#pragma once

#include "framework/framework.h"

#include <functional>
#include <vector>

// ---- comctl32 version: major * 65536 + minor, 0 until first asked ----
#define OX_COMCTL_VERSION_471 0x40047
DWORD OXGetCachedComCtlVersion();
// Tests force a path with this; 0 makes the next toolbar query the library again.
void OXSetCachedComCtlVersion(DWORD version);
// Fills the cache from the loaded library when it is still empty; returns the value.
DWORD OXEnsureComCtlVersion();
// Null pointers give E_INVALIDARG; a library without DllGetVersion is 4.0.
HRESULT OXQueryComCtlVersion(int* major, int* minor);

// ---- button texts ----
// The text a command string gives for a text type: 0 up to the first line
// feed, 1 after it (empty without one), anything else empty.
CString OXCommandTextForType(const CString& resource, UINT type);
// A menu item text without its accelerator (from the first tab on).
CString OXStripAccelerator(const CString& text);
// The customise dialog's text: after the first line feed, or "???" when the
// string or its line feed is missing.
CString OXButtonInfoText(const CString* resource);
// Copies at most capacity - 1 characters plus a terminator; a capacity below
// 1 (or no buffer) writes nothing.
void OXCopyTextBounded(const CString& text, LPWSTR buffer, int capacity);

// ---- layout ----
struct OXToolBarMetrics {
    CSize button{23, 22};
    BOOL flat = TRUE;
    DWORD comCtlVersion = 0x60000;
    int arrowWidth = 12;
    BOOL dropDownArrows = FALSE;
    int indent = 0;
    // Width of an autosize button (its item rectangle); index into the array.
    std::function<int(int)> autosizeWidth;
};

int OXToolBarButtonWidth(const OXToolBarMetrics& m, const TBBUTTON* buttons, int index);
CSize OXToolBarCalcSize(const OXToolBarMetrics& m, TBBUTTON* buttons, int count);
int OXToolBarWrap(const OXToolBarMetrics& m, TBBUTTON* buttons, int count, int width);
void OXToolBarSize(const OXToolBarMetrics& m, TBBUTTON* buttons, int count, int length, BOOL vertical);

// ---- bounded little-endian reading and the archive's string form ----
class OXByteReader {
public:
    OXByteReader(const BYTE* data, size_t size) : m_data(data), m_size(size) {}
    bool ReadByte(BYTE& value);
    bool ReadWord(WORD& value);
    bool ReadInt(int& value);
    bool ReadArchiveString(CString& text);
    // A NUL-terminated UTF-16 text that must end inside the data.
    bool ReadZeroText(CString& text);
    // `count` bytes in place; false (nothing read) when fewer remain.
    bool ReadBytes(size_t count, const BYTE*& bytes);
    size_t Remaining() const { return m_size - m_pos; }
    bool AtEnd() const { return m_pos == m_size; }

private:
    const BYTE* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

class OXByteWriter {
public:
    void WriteByte(BYTE value) { bytes.push_back(value); }
    void WriteWord(WORD value);
    void WriteInt(int value);
    void WriteArchiveString(const CString& text);
    void WriteZeroText(const CString& text);
    std::vector<BYTE> bytes;
};

// ---- saved bar state ----
struct OXButtonSetting {
    int idCommand = 0;
    int image = -1;
    BYTE style = 0;
    BOOL hasText = FALSE;
    CString text;  // the shown text, or the hidden one when hasText is 0
};
std::vector<BYTE> OXWriteButtonsSettings(const std::vector<OXButtonSetting>& buttons);
// FALSE, with `buttons` untouched, for a short, long or inconsistent blob.
BOOL OXReadButtonsSettings(const BYTE* data, size_t size, std::vector<OXButtonSetting>& buttons);

struct OXCustomButtonPosition {
    int index = 0;
    int windowId = 0;
};
std::vector<BYTE> OXWriteCustomButtonsPositions(const std::vector<OXCustomButtonPosition>& positions);
BOOL OXReadCustomButtonsPositions(const BYTE* data, size_t size, std::vector<OXCustomButtonPosition>& positions);

struct OXCustomButtonSetting {
    int key = 0;
    int width = 0;
    int height = 0;
    int visibility = 0;
    int image = -1;
};
// The window objects add their own bytes after each entry's fields.
using OXCustomSettingWriter = std::function<void(const OXCustomButtonSetting&, OXByteWriter&)>;
using OXCustomSettingReader = std::function<bool(const OXCustomButtonSetting&, OXByteReader&)>;
std::vector<BYTE> OXWriteCustomButtonsSettings(const std::vector<OXCustomButtonSetting>& entries,
                                               const OXCustomSettingWriter& own);
// The reader callback must read exactly its object's bytes and answer false
// on anything it cannot take; a short blob is refused as a whole.
BOOL OXReadCustomButtonsSettings(const BYTE* data, size_t size, std::vector<OXCustomButtonSetting>& entries,
                                 const OXCustomSettingReader& own);

// ---- dragged command-button records ----
#define OX_COMMAND_BUTTON_FORMAT L"Orvik_Command_Button"
#define OX_MENU_TEXT_LIMIT 1024

struct OXCommandMenuItem {
    int id = 0;  // 0 separator, -1 popup
    CString text;
    std::vector<OXCommandMenuItem> items;  // a popup's submenu
};

struct OXCommandButtonData {
    int id = 0;
    CString text;
    int image = -1;
    BYTE style = 0;
    std::vector<OXCommandMenuItem> menu;
};

std::vector<BYTE> OXWriteCommandButton(const OXCommandButtonData& button);
// FALSE for data that ends inside a record, an unterminated text, a link that
// is not 0, 1 or 2, or nesting deeper than 32. Bytes after the last record are
// allowed: a global block may be larger than what was put into it.
BOOL OXReadCommandButton(const BYTE* data, size_t size, OXCommandButtonData& button);
