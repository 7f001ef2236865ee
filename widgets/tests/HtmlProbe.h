// Access to the HTML drawer's inner steps for the tests, and the pinned
// font they lay text out with.
#pragma once

#include "widgets/tooltip/PPHtmlDrawer.h"

#include <string>

#include "widgets/tests/Canvas.h"

// Tahoma is in the test prefix; 12 pixels is its cell height.
#define PINNED_BODY L"body {font-size: 12px; font-family: Tahoma}\r\n"
const wchar_t* const kPinnedSheet = PINNED_BODY L"a:hover {text-decoration:underline; color:blue}\r\n";

class HtmlProbe : public CPPHtmlDrawer {
public:
    HtmlProbe() { SetStyleSheet(kPinnedSheet); }

    // Runs one tag as a flow does, outside any pass.
    void Tag(const wchar_t* tagText)
    {
        int x = 0, y = 0;
        SIZE size = {0, 0};
        HandleTag(tagText, x, y, size);
    }
    using CPPHtmlDrawer::FindTableEnd;
    using CPPHtmlDrawer::HandleTag;
};

// The pinned font as the drawer makes it, for expected widths.
class PinnedFont {
public:
    explicit PinnedFont(int weight = 400, BOOL italic = FALSE)
    {
        LOGFONTW font = {};
        font.lfHeight = 12;
        font.lfWeight = weight;
        font.lfItalic = italic;
        wcscpy_s(font.lfFaceName, L"Tahoma");
        m_font = CreateFontIndirectW(&font);
        m_dc = CreateCompatibleDC(nullptr);
        m_old = SelectObject(m_dc, m_font);
    }
    ~PinnedFont()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_font);
        DeleteDC(m_dc);
    }
    PinnedFont(const PinnedFont&) = delete;
    PinnedFont& operator=(const PinnedFont&) = delete;

    int Width(const std::wstring& text) const
    {
        SIZE size = {0, 0};
        GetTextExtentPoint32W(m_dc, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }
    TEXTMETRICW Metrics() const
    {
        TEXTMETRICW tm = {};
        GetTextMetricsW(m_dc, &tm);
        return tm;
    }

private:
    HFONT m_font;
    HDC m_dc;
    HGDIOBJ m_old;
};

// Measures `text` and draws it at (0, 0) in a rectangle of its measured size
// (or `width` wide). Answers the measured size.
inline SIZE Lay(CPPHtmlDrawer& drawer, Canvas& canvas, const std::wstring& text, int width = 0)
{
    SIZE size = {0, 0};
    drawer.MeasureHtml(canvas.dc(), text.c_str(), size);
    drawer.DrawMeasuredHtml(canvas.dc(), RECT{0, 0, width ? width : size.cx, size.cy});
    return size;
}
