#include "common/BGImageWindow.h"

#include "core/Log.h"

#include <memory>

namespace {

const Gdiplus::ARGB kBackgroundFill = 0xFF020202;
const Gdiplus::ARGB kFrameColour = 0xFFFF0000;
const float kFrameWidth = 3.0f;

// Hands SetBackImage from a worker thread to the window's thread; lParam is a
// heap CString that the handler frees.
const UINT kSetBackImageLater = ::RegisterWindowMessageW(L"CBGImageWindowEX.SetBackImage");

// Whether a DC of the window can be had, as the canvases' owner expects.
bool CanGetDC(CWnd* window)
{
    CDC* dc = window->GetDC();
    if (dc == nullptr)
        return false;
    window->ReleaseDC(dc);
    return true;
}

void DrawFrame(Gdiplus::Graphics* graphics, Gdiplus::Pen* pen, int x, int y, int width, int height)
{
    // An empty rectangle would still leave a dot of the wide pen.
    if (width > 0 && height > 0)
        graphics->DrawRectangle(pen, x, y, width, height);
}

}  // namespace

// ---------------------------------------------------------------------------
// CBGImageWindow

IMPLEMENT_DYNAMIC(CBGImageWindow, CStatic)

BEGIN_MESSAGE_MAP(CBGImageWindow, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CBGImageWindow::CBGImageWindow()
{
    Log(0, L"Set m_backImage NULL 1!\n");
}

CBGImageWindow::~CBGImageWindow()
{
    delete m_backImage;
}

void CBGImageWindow::SetBackImage(CString strPath)
{
    m_nShowBackground = 0;
    CRect client;
    GetClientRect(&client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (!CanGetDC(this)) {
        Log(1, L"[error] BG Image Window Get DC error.\n");
        return;
    }
    m_imageCarvan.Create(width, height);
    m_picture.LoadImage(strPath);
    // The aspect is not kept: it fills the window. A picture of the window's
    // size is drawn as it is (the fresh canvas is black, as the stretch's
    // ground is): the stretch would only copy it once more.
    if (m_picture.GetImageWidth() != width || m_picture.GetImageHeight() != height)
        m_picture.ResizeImage(width, height);
    Gdiplus::Graphics* image = m_imageCarvan.GetGraphics();
    if (image == nullptr) {
        Log(1, L"[error] Get normal carvan graphics error.\n");
        return;
    }
    m_picture.Draw(image, 0, 0);
    Invalidate(TRUE);
}

CCarvan& CBGImageWindow::ShownCarvan()
{
    if (!m_nShowBackground)
        return m_imageCarvan;
    // One colour: made again only when the picture's canvas changed size.
    const int width = m_imageCarvan.GetWidth();
    const int height = m_imageCarvan.GetHeight();
    if (m_imageCarvan.IsCreated() && (!m_backgroundCarvan.IsCreated() || m_backgroundCarvan.GetWidth() != width ||
                                      m_backgroundCarvan.GetHeight() != height)) {
        m_backgroundCarvan.Create(width, height);
        Gdiplus::Graphics* background = m_backgroundCarvan.GetGraphics();
        if (background != nullptr)
            background->Clear(Gdiplus::Color(kBackgroundFill));
        else
            Log(1, L"[error] Get background carvan graphics error.\n");
    }
    return m_backgroundCarvan;
}

int CBGImageWindow::ReleaseBackImage()
{
    if (m_backImage == nullptr)
        return 0;
    delete m_backImage;
    Log(0, L"Set m_backImage NULL 2!\n");
    m_backImage = nullptr;
    return 1;
}

void CBGImageWindow::OnPaint()
{
    CPaintDC dc(this);
    ShownCarvan().Paint(&dc);
}

BOOL CBGImageWindow::OnEraseBkgnd(CDC* pDC)
{
    ShownCarvan().Paint(pDC);
    return TRUE;
}

// ---------------------------------------------------------------------------
// CBGImageWindowEX

IMPLEMENT_DYNAMIC(CBGImageWindowEX, CStatic)

BEGIN_MESSAGE_MAP(CBGImageWindowEX, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_REGISTERED_MESSAGE(kSetBackImageLater, &CBGImageWindowEX::OnSetBackImageLater)
END_MESSAGE_MAP()

CBGImageWindowEX::CBGImageWindowEX()
{
    Log(0, L"Set m_backImage NULL 1!\n");
}

CBGImageWindowEX::~CBGImageWindowEX()
{
    delete m_backImage;
}

void CBGImageWindowEX::SetBackImage(CString strPath)
{
    if (m_hWnd != nullptr && ::GetWindowThreadProcessId(m_hWnd, nullptr) != ::GetCurrentThreadId()) {
        // The canvases belong to the window's thread, which may be painting
        // them right now. (A path posted to a window that is destroyed before
        // it arrives is lost with it.)
        CString* later = new CString(strPath);
        if (!::PostMessageW(m_hWnd, kSetBackImageLater, 0, reinterpret_cast<LPARAM>(later))) {
            Log(1, L"[error] BG Image Window can not take %s.\n", static_cast<LPCWSTR>(strPath));
            delete later;
        }
        return;
    }
    m_nShowBackground = 0;
    const CRect shown = GetPictureRect();
    m_picture.LoadImage(strPath);
    m_picture.ResizeImage(shown.Width(), shown.Height());
    DrawSelectRect();
}

CRect PictureRectIn(const CRect& client, double aspect)
{
    const int cw = client.Width(), ch = client.Height();
    if (!(aspect > 0.01 && aspect < 100) || cw <= 0 || ch <= 0)
        return client;
    int w = cw, h = static_cast<int>(cw / aspect + 0.5);
    if (h > ch) {
        h = ch;
        w = static_cast<int>(ch * aspect + 0.5);
    }
    w = w < 1 ? 1 : w;
    h = h < 1 ? 1 : h;
    const int x = client.left + (cw - w) / 2, y = client.top + (ch - h) / 2;
    return CRect(x, y, x + w, y + h);
}

CRect CBGImageWindowEX::GetPictureRect() const
{
    CRect client;
    ::GetClientRect(m_hWnd, &client);
    return PictureRectIn(client, m_dPictureAspect);
}

LRESULT CBGImageWindowEX::OnSetBackImageLater(WPARAM, LPARAM lParam)
{
    std::unique_ptr<CString> path(reinterpret_cast<CString*>(lParam));
    if (path != nullptr)
        SetBackImage(*path);
    return 0;
}

void CBGImageWindowEX::SetSelectRect(int x, int y, int width, int height)
{
    m_nSelectX = x;
    m_nSelectY = y;
    m_nSelectWidth = width;
    m_nSelectHeight = height;
    DrawSelectRect();
}

void CBGImageWindowEX::ResetSelectRect()
{
    CRect client;
    GetClientRect(&client);
    m_nSelectX = 0;
    m_nSelectY = 0;
    m_nSelectWidth = client.right - client.left;
    m_nSelectHeight = client.bottom - client.top;
}

void CBGImageWindowEX::DrawSelectRect()
{
    CRect client;
    GetClientRect(&client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (!CanGetDC(this)) {
        Log(1, L"[error] BG Image Window Get DC error.\n");
        return;
    }
    m_imageCarvan.Create(width, height);
    m_backgroundCarvan.Create(width, height);
    Gdiplus::Pen pen(Gdiplus::Color(kFrameColour), kFrameWidth);
    Gdiplus::Graphics* image = m_imageCarvan.GetGraphics();
    if (image == nullptr) {
        Log(1, L"[error] Get normal carvan graphics error.\n");
        return;
    }
    // The frame is given over the whole client area; it is drawn over the
    // picture's part of it.
    const CRect shown = GetPictureRect();
    const auto across = [&](int x) { return width > 0 ? shown.left + MulDiv(x, shown.Width(), width) : x; };
    const auto down = [&](int y) { return height > 0 ? shown.top + MulDiv(y, shown.Height(), height) : y; };
    const int frameX = across(m_nSelectX), frameY = down(m_nSelectY);
    const int frameWidth = across(m_nSelectX + m_nSelectWidth) - frameX;
    const int frameHeight = down(m_nSelectY + m_nSelectHeight) - frameY;
    image->Clear(Gdiplus::Color(0xFF000000));
    m_picture.Draw(image, shown.left, shown.top);
    DrawFrame(image, &pen, frameX, frameY, frameWidth, frameHeight);
    Gdiplus::Graphics* background = m_backgroundCarvan.GetGraphics();
    if (background == nullptr) {
        Log(1, L"[error] Get background carvan graphics error.\n");
        return;
    }
    background->Clear(Gdiplus::Color(kBackgroundFill));
    DrawFrame(background, &pen, frameX, frameY, frameWidth, frameHeight);
    Invalidate(TRUE);
}

void CBGImageWindowEX::OnPaint()
{
    CPaintDC dc(this);
    (m_nShowBackground ? m_backgroundCarvan : m_imageCarvan).Paint(&dc);
}

BOOL CBGImageWindowEX::OnEraseBkgnd(CDC* pDC)
{
    (m_nShowBackground ? m_backgroundCarvan : m_imageCarvan).Paint(pDC);
    return TRUE;
}
