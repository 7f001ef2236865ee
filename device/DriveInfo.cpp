/*
 * Measures the drive behind a path and paints its used and free space as a pie with a legend.
 * SetPath stores the path, refreshes the three byte counts and invalidates the control; the later
 * WM_PAINT reaches Draw, which works from those stored counts and does not ask the drive again.
 * LayOutPie does the geometry without touching a device context, and Draw turns its slices into
 * GDI calls. A capacity of 0 stands for a drive that could not be measured and leaves just the
 * background.
 */
#include "device/DriveInfo.h"

#include "core/LanguageFile.h"
#include "framework/gdi.h"

#include <cmath>

namespace driveinfo {

CString SizeText(const wchar_t* caption, uint64_t bytes)
{
    CString text;
    // The limits are exclusive: exactly 0x40000000 bytes is still shown as 1024 MB. Shifting
    // before the division drops the part below the next smaller unit, so 1610612736 bytes become
    // 1536 whole megabytes and then 1.5 GB.
    if (bytes > 0x40000000ULL)
        text.Format(L"%s: %s GB", caption, (LPCWSTR)FormatDecimal(static_cast<double>(bytes >> 20) / 1024.0, 2));
    else if (bytes > 0x100000ULL)
        text.Format(L"%s: %s MB", caption, (LPCWSTR)FormatDecimal(static_cast<double>(bytes >> 10) / 1024.0, 2));
    else
        text.Format(L"%s: %s KB", caption, (LPCWSTR)FormatDecimal(static_cast<double>(bytes) / 1024.0, 2));
    return text;
}

Pie LayOutPie(const RECT& client, uint64_t used, uint64_t capacity, uint64_t freeBytes)
{
    Pie pie;
    pie.area = {client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
    if (capacity == 0)
        return pie;
    const int w = pie.area.right - pie.area.left;
    const int h = pie.area.bottom - pie.area.top;
    // The pie sits in the left half, leaving the right half to the legend. A client of 202 by 102
    // gives w 200 and h 100, so the centre is (51, 51) and the radius 50.
    pie.centre = {pie.area.left + w / 4, pie.area.top + h / 2};
    pie.radius = (h < w / 2 ? h : w / 2) / 2;
    const int r = pie.radius;

    // A drive under one megabyte has no whole megabytes to divide by.
    double usedFraction;
    double freeFraction;
    if ((capacity >> 20) != 0) {
        usedFraction = static_cast<double>(used >> 20) / static_cast<double>(capacity >> 20);
        freeFraction = static_cast<double>(freeBytes >> 20) / static_cast<double>(capacity >> 20);
    } else {
        usedFraction = static_cast<double>(used) / static_cast<double>(capacity);
        freeFraction = static_cast<double>(freeBytes) / static_cast<double>(capacity);
    }

    // Slices start at three o'clock and run counterclockwise, because the sine is subtracted from
    // a y that grows downwards. Pie() draws in that direction too by default.
    POINT start = {pie.centre.x + r, pie.centre.y};
    double cumulative = 0.0;
    const struct {
        COLORREF colour;
        double fraction;
    } parts[] = {{kUsedColour, usedFraction}, {kFreeColour, freeFraction}};
    for (const auto& part : parts) {
        // The angle comes from the running total, not from the slice alone: with a quarter used,
        // the first slice ends at 0.25 of a turn, near the top, and the free slice goes on from
        // there.
        cumulative += part.fraction;
        const double angle = cumulative * 2 * 3.141592;
        POINT end = {pie.centre.x + static_cast<int>(std::cos(angle) * r),
                     pie.centre.y - static_cast<int>(std::sin(angle) * r)};
        // Pie() with equal end points draws the whole ellipse: an empty
        // slice must not be drawn at all, a (nearly) whole one is a circle.
        const bool coincide = end.x == start.x && end.y == start.y;
        if (part.fraction > 0.0) {
            // A fraction of 1.0 is a circle whatever its end points are, as for the free part of
            // an empty drive.
            if (part.fraction >= 1.0 || (coincide && part.fraction >= 0.5))
                pie.slices.push_back({part.colour, true, start, end});
            else if (!coincide)
                pie.slices.push_back({part.colour, false, start, end});
        }
        start = end;
    }
    return pie;
}

}  // namespace driveinfo

BEGIN_MESSAGE_MAP(CDriveInfo, CStatic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

void CDriveInfo::SetPath(const wchar_t* path)
{
    m_path = path;
    QueryDriveSpace();
    if (m_hWnd != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CDriveInfo::QueryDriveSpace()
{
    // Clearing first means a failed query leaves zeros and not the numbers of the previous path.
    m_used = m_capacity = m_free = 0;
    ULARGE_INTEGER available;
    ULARGE_INTEGER capacity;
    ULARGE_INTEGER freeBytes;
    if (m_path.IsEmpty() || !::GetDiskFreeSpaceExW(m_path, &available, &capacity, &freeBytes))
        return;
    m_capacity = capacity.QuadPart;
    m_free = freeBytes.QuadPart;
    // The counts are unsigned, so a capacity below the free space, which per-user quotas can
    // cause, would wrap to a huge number if subtracted.
    m_used = m_capacity >= m_free ? m_capacity - m_free : 0;
}

void CDriveInfo::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    Draw(dc.m_hDC, client);
}

void CDriveInfo::Draw(HDC dc, const RECT& client)
{
    if (m_path.IsEmpty())
        return;
    const driveinfo::Pie pie = driveinfo::LayOutPie(client, m_used, m_capacity, m_free);
    HBRUSH background = ::CreateSolidBrush(driveinfo::kBackground);
    ::FillRect(dc, &pie.area, background);
    ::DeleteObject(background);
    // With no capacity the legend is left out as well as the pie.
    if (m_capacity == 0)
        return;

    const int r = pie.radius;
    for (const auto& slice : pie.slices) {
        HBRUSH brush = ::CreateSolidBrush(slice.colour);
        // The pen has the slice's colour, so no outline in another colour shows around it. Both
        // old objects are selected back before the deletes, as GDI objects must not be deleted
        // while selected into a device context.
        HPEN pen = ::CreatePen(PS_SOLID, 1, slice.colour);
        HGDIOBJ oldBrush = ::SelectObject(dc, brush);
        HGDIOBJ oldPen = ::SelectObject(dc, pen);
        if (slice.whole)
            ::Ellipse(dc, pie.centre.x - r, pie.centre.y - r, pie.centre.x + r, pie.centre.y + r);
        else
            ::Pie(dc, pie.centre.x - r, pie.centre.y - r, pie.centre.x + r, pie.centre.y + r, slice.start.x,
                  slice.start.y, slice.end.x, slice.end.y);
        ::SelectObject(dc, oldBrush);
        ::SelectObject(dc, oldPen);
        ::DeleteObject(brush);
        ::DeleteObject(pen);
    }

    RECT legend = client;
    legend.left += 5;
    legend.right -= 5;
    // The legend starts at the middle of the client area, to the right of the pie.
    const int x = legend.left + (legend.right - legend.left) / 2;
    const int top = legend.top;
    HFONT font = ::CreateFontW(14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, L"Tahoma");
    HGDIOBJ oldFont = ::SelectObject(dc, font);
    const wchar_t section[] = L"PSP DOWNLOADER";
    const CString lines[] = {driveinfo::SizeText(GetLanguageSectionString(section, 7261, L"Capacity"), m_capacity),
                             driveinfo::SizeText(GetLanguageSectionString(section, 7262, L"Used"), m_used),
                             driveinfo::SizeText(GetLanguageSectionString(section, 7263, L"Free"), m_free)};
    ::TextOutW(dc, x, top + 5, lines[0], lines[0].GetLength());
    ::TextOutW(dc, x + 10, top + 24, lines[1], lines[1].GetLength());
    ::TextOutW(dc, x + 10, top + 43, lines[2], lines[2].GetLength());
    ::SelectObject(dc, oldFont);
    ::DeleteObject(font);

    // The boxes share their top with the second and third text rows and are 8 wide; those texts
    // start at x + 10, which leaves a gap of 2.
    const RECT usedBox = {x, top + 24, x + 8, top + 37};
    const RECT freeBox = {x, top + 43, x + 8, top + 56};
    HBRUSH usedBrush = ::CreateSolidBrush(driveinfo::kUsedColour);
    HBRUSH freeBrush = ::CreateSolidBrush(driveinfo::kFreeColour);
    ::FillRect(dc, &usedBox, usedBrush);
    ::FillRect(dc, &freeBox, freeBrush);
    ::DeleteObject(usedBrush);
    ::DeleteObject(freeBrush);
}
