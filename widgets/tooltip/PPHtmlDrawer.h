// Draws the small HTML-like markup of the tooltips into a device context:
// styled text runs, line breaks, tab stops and rules, tables, images and
// hyperlinks.
//
// Layout runs in two passes through one code path. MeasureHtml lays the text
// out and keeps small records (one per line, per flow part, per table and per
// animated image); DrawMeasuredHtml runs the same code again and reads the
// records back by index. Every read is checked: a drawing pass that lays out
// differently (another width, an image that no longer loads) draws less, but
// never reads a record the measuring pass did not make.
//
// Nothing in the markup is an error, and nothing in it runs code: unknown tags,
// attributes and properties are skipped, sizes, counts and spans are clamped,
// a library named by "srcdll" is opened as data only, and a "handle" must be a
// live bitmap or icon.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <map>
#include <vector>

#include "framework/str.h"
#include "widgets/tooltip/PPDrawManager.h"

// The state every drawing step reads; copied by value onto the style stack.
struct HtmlStyle {
    CString name;       // style class of the element that set this state
    int fontSize = 16;  // font height (positive: cell, negative: character)
    int fontWeight = 400;
    int italic = 0, underline = 0, strikeout = 0, overline = 0;
    CString fontFace = L"Verdana";
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF borderLightColor = RGB(0, 0, 0), borderDarkColor = RGB(0, 0, 0);
    COLORREF bkMidColor = RGB(255, 255, 255), bkEndColor = RGB(255, 255, 255);
    int bkMode = TRANSPARENT;  // or OPAQUE
    int fillEffect = -1;       // -1 none, 0 solid, 1..15 effects
    CString bkImage;           // tiled table background ("file:..." and the like)
    int hAlign = 0;            // 0 left, 1 centre, 2 right, 3 justify
    int vAlign = 3;            // 0 top, 1 middle, 2 bottom, 3 baseline
    int borderStyle = 0;       // 0 none, 1 solid, 2 dashed, 3 dotted, 6 double
    int borderWidth = 0;
    int width = 0, height = 0;  // from table and cell attributes
    int textTransform = 0;      // 0 none, 1 upper, 2 lower, 3 capitalise
    int cssMargin = 2;          // a cell's inner margin
    int cssPadding = 0;         // a table's gap between cells
    int indent = 0;             // added to the start of every following line
    int linkType = 0;           // 0 none, 1 address to open, 2 message link
    CString linkTarget;
};

struct HtmlLineInfo {
    int width = 0;   // natural width of the content
    int ascent = 0;  // after the line ends: the line's height
    int descent = 0;
    int percent = 0;  // sum of the percentages of rules on the line
    int align = 0;
    int spaces = 0;
    int notLast = 0;  // 1 when wrapping ended the line (justification applies)
};

struct HtmlTableCell {
    int colspan = 0, rowspan = 0;  // -1 for a slot that a spanning cell covers
    int contentWidth = 0, contentHeight = 0;
    int width = 0, height = 0;  // outer size: content, margins and border
    int fixedWidth = 0;
};

struct HtmlTableInfo {
    std::vector<std::vector<HtmlTableCell>> rows;  // rows x columns
    std::vector<int> colWidths, rowHeights, fixedCols;
    int Columns() const { return static_cast<int>(colWidths.size()); }
    int Rows() const { return static_cast<int>(rowHeights.size()); }
};

struct HtmlLinkArea {
    RECT rect;
    int type;  // 1 address, 2 message
    int id;    // the link's number in the text, from 0
    CString target;
};

struct HtmlAnimationState {
    int frame = 0, count = 0, tick = 0, speed = 0;
};

// Attributes of the image tags ("bmp", "icon", "ilst").
struct HtmlImageSpec {
    int index = 0;
    int idres = 0, iddll = 0;
    CString srcdll, file;
    INT_PTR handle = 0;
    BOOL useMask = FALSE;
    COLORREF maskColor = RGB(255, 0, 255);
    DWORD style = 0, hotStyle = 0;
    int cx = 0, cy = 0;
    int width = 100, height = 100;  // percent unless the flags say pixels
    BOOL widthPercent = TRUE, heightPercent = TRUE;
    int speed = 0;
};

class CPPHtmlDrawer {
public:
    // Tag ids; the handler of a tag is chosen by them.
    enum TagId {
        TAG_NONE = 0,
        TAG_BOLD,
        TAG_INDENT,
        TAG_ITALIC,
        TAG_UNDERLINE,
        TAG_STRIKEOUT,
        TAG_FONT,
        TAG_HR,
        TAG_BR,
        TAG_TAB,
        TAG_LEFT,
        TAG_CENTER,
        TAG_RIGHT,
        TAG_JUSTIFY,
        TAG_BASELINE,
        TAG_TOP,
        TAG_VCENTER,
        TAG_BOTTOM,
        TAG_BMP,
        TAG_ICON,
        TAG_ILST,
        TAG_STRING,
        TAG_STYLE,
        TAG_SPAN,
        TAG_LINK,
    };

    // Limits on what markup can ask for; larger values are clamped, deeper
    // tables are skipped. They keep a hostile text from exhausting memory,
    // the stack or the integer range.
    static constexpr int kMaxExtent = 4096;       // any width, height, indent or margin in pixels
    static constexpr int kMaxImageExtent = 1024;  // drawn size of an image
    static constexpr int kMaxBorder = 64;
    static constexpr int kMaxFontSize = 512;
    static constexpr int kMaxRepeat = 100;  // line breaks or tab stops of one tag
    static constexpr int kMaxColumns = 100;
    static constexpr int kMaxRows = 1000;
    static constexpr int kMaxTableDepth = 16;
    static constexpr int kMaxLayout = 1 << 24;  // any coordinate a pass reaches

    CPPHtmlDrawer();
    virtual ~CPPHtmlDrawer();
    CPPHtmlDrawer(const CPPHtmlDrawer&) = delete;
    CPPHtmlDrawer& operator=(const CPPHtmlDrawer&) = delete;

    // -- passes -------------------------------------------------------------
    // Keeps the text, prepares it and measures it: 0 x 0 for an empty text,
    // else the laid-out size plus one pixel each way (the width at most the
    // wrapping width plus one).
    void MeasureHtml(HDC hdc, LPCWSTR text, SIZE& size);
    // Draws the text of the last MeasureHtml into `rect`.
    void DrawMeasuredHtml(HDC hdc, const RECT& rect);
    // The widest line in pixels; 0 does not wrap.
    void SetMaxWidth(int width) { m_maxWidth = width < 0 ? 0 : width; }
    int GetMaxWidth() const { return m_maxWidth; }
    int GetTabSize() const { return m_tabSize; }

    // -- looks the program leaves at their defaults ----------------------------
    // Disabled, every colour that markup or a style sheet names becomes the
    // system's button-shadow colour, markup backgrounds are left out and
    // images are drawn in that one colour.
    void SetEnabled(BOOL enabled) { m_enabled = enabled ? 1 : 0; }
    BOOL IsEnabled() const { return m_enabled; }
    COLORREF DisabledColor() const { return m_disabledColor; }
    // Every font made from `font` instead of the style; NULL goes back to the style.
    void SetOverrideFont(const LOGFONTW* font);
    // Whether line feeds and tabs in a text break its line and stop at the
    // next tab (on), or are dropped.
    void SetNewlineTags(BOOL on) { m_newlineTags = on ? 1 : 0; }

    // -- style sheet -------------------------------------------------------
    // NULL loads the default sheet.
    void SetStyleSheet(LPCWSTR text);
    void LoadDefaultStyleSheet();
    void SetStyleRule(LPCWSTR selector, LPCWSTR declarations);
    CString GetStyleRule(LPCWSTR name) const;
    void ApplyStyleRule(LPCWSTR name, HtmlStyle& style);
    void ParseDeclarations(LPCWSTR text, HtmlStyle& style);
    // The defaults, then the system's status-bar font.
    void SetDefaultStyle(HtmlStyle& style) const;

    // -- values --------------------------------------------------------------
    // While disabled, any colour named gives the disabled colour.
    COLORREF ParseColor(const CString& value, COLORREF defaultColor) const;
    COLORREF LookupColorName(const CString& name, COLORREF defaultColor) const;
    int ColorNameCount() const { return static_cast<int>(m_colors.size()); }
    // Pixels from a length ("10pt", "2em", "50%", "3"). `fontSize` selects the
    // 1..7 size table for plain numbers.
    int ParseLength(const CString& value, int defaultValue, BOOL fontSize);
    static int ParseFontStyle(const CString& value, int defaultValue);
    static int ParseFontWeight(const CString& value, int defaultValue);
    static int ParseTextAlign(const CString& value, int defaultValue);
    static int ParseVerticalAlign(const CString& value, int defaultValue);
    static int ParseTextTransform(const CString& value, int defaultValue);
    static int ParseBorderStyle(const CString& value, int defaultValue);
    int ParseBorderWidth(const CString& value, int defaultValue);
    static void ParseTextDecoration(const CString& value, HtmlStyle& style);
    static void SetBorderWidth(HtmlStyle& style, int width);
    static void SetBorderStyle(HtmlStyle& style, int borderStyle);
    static void ParseFontFlags(const CString& value, HtmlStyle& style);
    int ParseFillEffect(const CString& value, int defaultValue);
    DWORD ParseImageStyle(const CString& value) const;

    // -- markup --------------------------------------------------------------
    // Entities, carriage returns, line feeds and tabs, as before a pass.
    CString ReplaceEntities(const CString& text) const;
    // Reads the next text run and the next tag's inner text from `pos`.
    void NextToken(const CString& text, int& pos, CString& run, CString& tag);
    static void SplitTagName(const CString& tagText, CString& name, CString& attributes);
    // The tag id (0 when unknown) and its style class; the class is also put
    // into the current style's name.
    int LookupTag(const CString& name, BOOL& closing, CString& styleName);
    // One attribute from `pos`; FALSE at the end.
    static BOOL NextAttribute(const CString& attributes, int& pos, CString& name, CString& value);
    // Every attribute, in order: visit(name, value).
    static void ForEachAttribute(const CString& attributes,
                                 const std::function<void(const CString&, const CString&)>& visit);
    // What follows "=" right after a tag's name ("<br=3>").
    static CString BareValue(const CString& attributes);
    // Saves (opening) or restores (closing) the current style.
    BOOL PushOrPopStyle(BOOL closing);
    const HtmlStyle& CurrentStyle() const { return m_style; }
    HtmlStyle& CurrentStyle() { return m_style; }
    int StyleDepth() const { return static_cast<int>(m_styleStack.size()); }

    // -- links and animations -------------------------------------------------
    // A window and message for the repaint requests (the hovered link
    // changed) and for message links; a NULL window clears both.
    void SetRepaintCallback(HWND window, UINT message, LPARAM lParam);
    void SetLinkCallback(HWND window, UINT message, LPARAM lParam);
    // TRUE when it set the hand cursor over a link at `point`.
    BOOL UpdateHotLink(POINT point);
    void ClickAt(POINT point, LPARAM lParam);
    int FindLinkAt(POINT point) const;
    void ActivateLink(int index, LPARAM lParam);
    int HotLinkId() const { return m_hotLinkId; }
    // Advances every animated strip by one timer tick; TRUE when one of them
    // moved to another cell.
    BOOL StepAnimations();

    // The text of a string resource of the program, empty for 0 or a missing id.
    static CString LoadResourceString(UINT id);
    // Its line `line` (lines end at line feeds, counted from 0); empty when
    // it has fewer.
    static CString LoadResourceStringLine(UINT id, int line);

    // -- sources of images --------------------------------------------------------
    // The image list of "ilst" tags that name no picture; the drawer owns it
    // from now on (NULL: none).
    void SetImageList(HIMAGELIST list);
    // The module of "iddll" without "srcdll" and of "iddll:" backgrounds.
    // The drawer does not free a module it is given; one it loads from a file
    // (as data, so none of its code runs) it frees. FALSE when that fails.
    void SetResourceModule(HINSTANCE module);
    BOOL LoadResourceModule(LPCWSTR path);

    CPPDrawManager& GetDrawManager() { return m_drawManager; }

    // -- records of the last passes, for those who check the layout ------------
    const std::vector<HtmlLineInfo>& Lines() const { return m_lines; }
    const std::vector<HtmlTableInfo>& Tables() const { return m_tables; }
    const std::vector<HtmlLinkArea>& Links() const { return m_links; }
    const std::vector<HtmlAnimationState>& Animations() const { return m_animations; }
    // Steps of the last pass (tokens, text measurements, characters scanned
    // by the table finders, table cells): it grows with the text's length.
    long long WorkOfLastPass() const { return m_work; }

protected:
    struct TagInfo {
        int id;
        CString styleName;
    };
    // Where the lines of one flow part lie in m_lines.
    struct FlowRecord {
        int firstLine = 0, endLine = 0;
    };

    // The colour a value names, enabled or not (a picture's transparent
    // colour is a key, never drawn).
    COLORREF ParseColorValue(const CString& value, COLORREF defaultColor) const;
    // A colour as drawn: the disabled colour while disabled.
    COLORREF ShownColor(COLORREF colour) const { return m_enabled ? colour : m_disabledColor; }
    void AddTag(LPCWSTR name, int id, LPCWSTR styleName);
    void AddEntity(LPCWSTR entity, LPCWSTR replacement);
    void AddColorName(LPCWSTR name, COLORREF color);

    // -- fonts ----------------------------------------------------------------
    void ApplyFont();
    void SelectFirstFont();
    void RestorePassDC();
    // The DC of the current pass, or a memory DC holding the current font.
    HDC WorkDC();
    SIZE TextSize(const wchar_t* text, int length);
    SIZE TextSize(const CString& text) { return TextSize(text, text.GetLength()); }

    // -- flow -------------------------------------------------------------------
    void DrawBody(SIZE& size, RECT area);
    void DrawFlow(SIZE& size, const CString& text, RECT area);
    int LineStartX(int left);
    void EndLine(int& x, int& y, int count, SIZE& size);
    int TextTop(int y, int textHeight);
    int ImageTop(int y, int imageHeight);
    void AdvanceTab(int& x, int count);
    // How many characters of s[0, n) fit into `limit` pixels (`limit` below 0
    // counts as 0), measuring no more of the text than that needs;
    // `measured` gets the extent of the text last measured, all of it when
    // everything fits.
    int CountFitting(const wchar_t* s, int n, int limit, SIZE& measured);
    // The front of s[0, n) that fits into `available` pixels, `fit` being
    // CountFitting's answer for it; `available` gets the piece's width and
    // `next` where the rest of the run starts.
    CString BreakRun(const wchar_t* s, int n, int fit, int& available, BOOL lineEmpty, int& next);
    void PlaceRun(CString run, int& x, int& y, SIZE& size);
    // One tag of a flow: a style change, or a handler (break, rule, image ...).
    void HandleTag(const CString& tag, int& x, int& y, SIZE& size);
    void RunTag(int id, const CString& attributes, int& x, int& y, SIZE& size);
    void ApplyTagEffect(int id, const CString& name, const CString& attributes);
    void DrawRule(const CString& attributes, int& x, int& y);
    void DrawResourceString(const CString& attributes, int& x, int& y);
    void StartLink(const CString& attributes);

    // -- tables -------------------------------------------------------------------
    void DrawTable(SIZE& size, const CString& text, RECT area);
    void DrawTableRow(const CString& text, const RECT& inner, HtmlTableInfo& table, int row);
    void DrawTableCell(const CString& text, const RECT& cellRect, HtmlTableCell& cell);
    void ParseTableAttributes(const CString& attributes, HtmlStyle& style, BOOL isTable, int& colspan, int& rowspan);
    void CountTableGrid(const CString& text, int& columns, int& rows);
    // Reads the tag a table part's text starts with into `style`; answers
    // the position after it.
    int ReadPartTag(const CString& text, HtmlStyle& style, BOOL isTable, int& colspan, int& rowspan);
    // A table, row or cell saves the style under its name and applies its
    // rule; closing it restores the style saved at `depth`.
    int OpenTablePart(const wchar_t* name);
    void CloseTablePart(int depth);
    // Column widths (or row heights) from the measured cells.
    static void ShareSpans(HtmlTableInfo& table, bool columns);
    // Position of the first `tag` ("<tr", "<td", "</table" ...) at or after
    // `from` on this level: nested tables are stepped over. -1 when none.
    int FindOnLevel(const CString& text, int from, const wchar_t* tag);
    // The first `tag` at or after `from` that starts a tag (not right after
    // another "<"); -1 when none.
    int FindTag(const CString& text, const wchar_t* tag, int from);
    // The matching end of the table, row or cell that starts at `start`:
    // the position of its closing tag, or the text's length when it has none.
    int FindTableEnd(const CString& text, int start);
    int FindRowEnd(const CString& text, int start);
    int FindCellEnd(const CString& text, int start);
    void PaintArea(const RECT& rect);

    // -- images and links --------------------------------------------------------
    void DrawImage(int id, const CString& attributes, int& x, int& y, SIZE& size);
    void ParseImageAttributes(const CString& attributes, HtmlImageSpec& spec);
    void DrawBackgroundImage(HDC hdc, int x, int y, int width, int height, const CString& spec);
    void AddLinkArea(int left, int top, int right, int bottom);
    void OpenLinkTarget(const CString& target, int showCommand);
    void LoadHandCursor();

    // Tables of the markup.
    std::map<CString, TagInfo> m_tags;
    std::map<CString, CString> m_entities;  // ordered by the entity text
    std::map<CString, COLORREF> m_colors;
    std::map<CString, CString> m_styleRules;
    CString m_styleSheetText;

    int m_enabled = 1;
    COLORREF m_disabledColor = 0;
    LOGFONTW m_overrideFont = {};
    int m_useOverrideFont = 0;
    int m_newlineTags = 1;

    // Style of the pass.
    HtmlStyle m_style;
    std::vector<HtmlStyle> m_styleStack;
    HFONT m_font = nullptr;
    TEXTMETRICW m_textMetric = {};

    // Pass state.
    CString m_source;
    HDC m_hdc = nullptr;
    int m_measuring = 0;
    RECT m_area = {};
    int m_maxWidth = 0;
    int m_tabSize = 32;
    std::vector<HtmlLineInfo> m_lines;
    std::vector<FlowRecord> m_flows;
    int m_lineIndex = 0;
    int m_flowIndex = -1;
    int m_flowEnd = 0;  // drawing: the first line past the current flow part
    HtmlLineInfo m_line;
    int m_lineStartX = 0;
    int m_remainingWidth = 0;  // drawing: content still to come on this line
    int m_remainingSpaces = 0;
    std::vector<HtmlTableInfo> m_tables;
    int m_tableIndex = -1;
    int m_tableDepth = 0;
    int m_linkCounter = -1;
    int m_animationIndex = -1;
    long long m_work = 0;
    const wchar_t* m_noCloseText = nullptr;  // NextToken: no ">" follows m_noCloseFrom
    int m_noCloseLength = 0;
    int m_noCloseFrom = 0;
    HGDIOBJ m_oldFont = nullptr;
    int m_oldBkMode = 0;
    COLORREF m_oldTextColor = 0, m_oldBkColor = 0;
    HDC m_scratchDC = nullptr;
    HGDIOBJ m_scratchOldFont = nullptr;

    // Links, callbacks and animations.
    std::vector<HtmlLinkArea> m_links;
    int m_hotLinkId = -2;
    HWND m_repaintWnd = nullptr;
    UINT m_repaintMsg = 0;
    LPARAM m_repaintParam = 0;
    HWND m_linkWnd = nullptr;
    UINT m_linkMsg = 0;
    LPARAM m_linkParam = 0;
    HCURSOR m_handCursor = nullptr;
    std::vector<HtmlAnimationState> m_animations;

    // Sources of images.
    HIMAGELIST m_imageList = nullptr;
    int m_imageListCx = 0, m_imageListCy = 0;
    HINSTANCE m_resourceModule = nullptr;
    BOOL m_ownsResourceModule = FALSE;

    // Image shadows.
    int m_imageShadowDx = 4, m_imageShadowDy = 4;
    int m_imageShadowDepthX = 7, m_imageShadowDepthY = 7;
    BOOL m_imageShadowSoft = TRUE;
    COLORREF m_imageShadowColor = RGB(128, 128, 128);

    CPPDrawManager m_drawManager;
};
