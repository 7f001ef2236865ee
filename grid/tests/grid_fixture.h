// What the grid's window tests share: a host window for the whole suite, a
// recording grid per test, pixel read-back and mouse and key messages.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "grid/tests/recording_grid.h"
#include "tests/support/support.h"

// The pixels of a bitmap or a window, read into memory (top-down, 32 bits).
class Pixels {
public:
    int width = 0;
    int height = 0;
    std::vector<DWORD> bits;  // 0x00RRGGBB

    COLORREF At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return CLR_INVALID;
        const DWORD p = bits[(size_t)y * (size_t)width + (size_t)x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // How many pixels of a rectangle have the colour.
    int Count(const RECT& r, COLORREF colour) const
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; y++)
            for (int x = r.left; x < r.right; x++)
                n += At(x, y) == colour ? 1 : 0;
        return n;
    }
    // How many pixels of a rectangle differ from the colour.
    int CountOther(const RECT& r, COLORREF colour) const
    {
        return (r.right - r.left) * (r.bottom - r.top) - Count(r, colour);
    }
    bool SameAs(const Pixels& other, const RECT& r) const
    {
        for (int y = r.top; y < r.bottom; y++)
            for (int x = r.left; x < r.right; x++)
                if (At(x, y) != other.At(x, y))
                    return false;
        return true;
    }
};

// A memory DC over a 32-bit DIB section, filled with one colour: cell types
// draw into it and the test reads the pixels back.
class DibCanvas {
public:
    DibCanvas(int width, int height, COLORREF fill = RGB(255, 255, 255)) : m_width(width), m_height(height)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        m_dc.CreateCompatibleDC(nullptr);
        m_bitmap = CreateDIBSection(m_dc.GetSafeHdc(), &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        m_old = SelectObject(m_dc.GetSafeHdc(), m_bitmap);
        m_dc.FillSolidRect(0, 0, width, height, fill);
    }
    ~DibCanvas()
    {
        SelectObject(m_dc.GetSafeHdc(), m_old);
        DeleteObject(m_bitmap);
    }
    CDC* DC() { return &m_dc; }
    HBITMAP Bitmap() const { return m_bitmap; }
    Pixels Read()
    {
        GdiFlush();
        Pixels p;
        p.width = m_width;
        p.height = m_height;
        const DWORD* src = static_cast<const DWORD*>(m_bits);
        p.bits.assign(src, src + (size_t)m_width * (size_t)m_height);
        return p;
    }

private:
    int m_width;
    int m_height;
    CDC m_dc;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    void* m_bits = nullptr;
};

// The client area of a window as it is on screen.
inline Pixels CaptureClient(HWND wnd)
{
    RECT client;
    GetClientRect(wnd, &client);
    DibCanvas canvas(client.right, client.bottom, RGB(1, 2, 3));
    HDC source = GetDC(wnd);
    BitBlt(canvas.DC()->GetSafeHdc(), 0, 0, client.right, client.bottom, source, 0, 0, SRCCOPY);
    ReleaseDC(wnd, source);
    return canvas.Read();
}

inline LPARAM At(int x, int y)
{
    return MAKELPARAM(x, y);
}

// The grid's window tests: one host for the suite, a grid per test.
class GridFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sm_host = new CWnd;
        if (!sm_host->CreateEx(0, nullptr, L"grid host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 700, 460, nullptr,
                               nullptr))
            return;
        testsupport::ActivateForTest(sm_host->GetSafeHwnd());
    }
    static void TearDownTestSuite()
    {
        sm_host->DestroyWindow();
        delete sm_host;
        sm_host = nullptr;
        testsupport::PumpPending();
    }
    void SetUp() override
    {
        ASSERT_NE(nullptr, sm_host->GetSafeHwnd());
        testsupport::ActivateForTest(sm_host->GetSafeHwnd());
        const RECT rect = {10, 10, 560, 330};
        ASSERT_TRUE(grid.CreateGrid(WS_CHILD | WS_VISIBLE, rect, sm_host, 1000));
        testsupport::PumpPending();
    }
    void TearDown() override
    {
        grid.DestroyWindow();
        testsupport::PumpPending();
    }
    HWND Child(int id) const { return GetDlgItem(grid.GetSafeHwnd(), id); }
    HWND CellArea() const { return grid.m_grid->GetSafeHwnd(); }
    // Lets pending painting and posted work happen.
    void Settle()
    {
        grid.RedrawAll();
        testsupport::PumpPending();
    }
    RECT CellRect(int col, long row)
    {
        RECT r;
        grid.GetCellRect(col, row, &r);
        return r;
    }
    POINT CellCentre(int col, long row)
    {
        const RECT r = CellRect(col, row);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void Click(HWND wnd, POINT pt, UINT extra = 0)
    {
        SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON | extra, At(pt.x, pt.y));
        SendMessageW(wnd, WM_LBUTTONUP, extra, At(pt.x, pt.y));
    }
    void Key(HWND wnd, UINT vk)
    {
        SendMessageW(wnd, WM_KEYDOWN, vk, 1);
        SendMessageW(wnd, WM_KEYUP, vk, 0xC0000001);
    }

    inline static CWnd* sm_host = nullptr;
    RecordingGrid grid;
};
