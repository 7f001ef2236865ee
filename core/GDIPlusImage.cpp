#include "core/GDIPlusImage.h"

#include "core/LanguageFile.h"
#include "core/Log.h"
#include "core/SkinBox.h"

#include <process.h>

#include <memory>
#include <string>
#include <utility>

IMPLEMENT_DYNAMIC(CGDIPlusImage, CMyBaseObject)

namespace {

// The longest LoadImage waits for a preload before it reads the file itself,
// and the end of the program for the preload thread.
const DWORD kPreloadWaitMs = 10000;

struct PicturePreload {
    SRWLOCK lock = SRWLOCK_INIT;
    HANDLE thread = nullptr;
    // The paths are set before the thread starts; the thread writes only the
    // pictures, which are read after it ended.
    struct Picture {
        std::wstring path;
        Gdiplus::Bitmap* bitmap = nullptr;
        bool copied = false;  // the copy LoadImage makes at the picture's own size
    };
    std::vector<Picture> pictures;
};

PicturePreload g_preload;

// A transparent 32 bpp ARGB bitmap with the picture drawn into (0, 0, w, h);
// NULL when the bitmap cannot be made.
Gdiplus::Bitmap* CopyPicture(Gdiplus::Image* picture, int width, int height)
{
    std::unique_ptr<Gdiplus::Bitmap> copy(new Gdiplus::Bitmap(width, height, PixelFormat32bppARGB));
    if (copy->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    Gdiplus::Graphics graphics(copy.get());
    if (graphics.GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    graphics.Clear(Gdiplus::Color(0x00000000));
    // An explicit size everywhere: the file's own resolution must not scale it.
    graphics.DrawImage(picture, Gdiplus::Rect(0, 0, width, height), 0, 0, static_cast<INT>(picture->GetWidth()),
                       static_cast<INT>(picture->GetHeight()), Gdiplus::UnitPixel);
    return copy.release();
}

unsigned __stdcall PreloadPictures(void*)
{
    // No exception leaves a thread's entry point: a picture that cannot be
    // decoded here is read by LoadImage as it would have been. The thread also
    // makes the copy LoadImage keeps at the picture's own size, the common
    // case, so that the window's thread only takes it.
    for (auto& picture : g_preload.pictures) {
        try {
            std::unique_ptr<Gdiplus::Bitmap> bitmap(new Gdiplus::Bitmap(picture.path.c_str()));
            if (bitmap->GetLastStatus() != Gdiplus::Ok)
                continue;
            std::unique_ptr<Gdiplus::Bitmap> copy(
                CopyPicture(bitmap.get(), static_cast<int>(bitmap->GetWidth()), static_cast<int>(bitmap->GetHeight())));
            picture.copied = copy != nullptr;
            picture.bitmap = copy ? copy.release() : bitmap.release();
        } catch (...) {}
    }
    return 0;
}

// The preloaded picture of the path, now the caller's; NULL when there is
// none or the thread has not ended within the limit. *copied tells whether it
// is already the copy LoadImage makes at the picture's own size.
Gdiplus::Bitmap* TakePreloadedPicture(LPCWSTR path, bool* copied)
{
    *copied = false;
    AcquireSRWLockExclusive(&g_preload.lock);
    Gdiplus::Bitmap* taken = nullptr;
    if (g_preload.thread != nullptr) {
        for (auto& picture : g_preload.pictures) {
            if (lstrcmpiW(picture.path.c_str(), path) != 0)
                continue;
            // Only a path of the preload waits for its thread.
            if (WaitForSingleObject(g_preload.thread, kPreloadWaitMs) == WAIT_OBJECT_0) {
                taken = picture.bitmap;
                *copied = picture.copied;
                picture.bitmap = nullptr;
            }
            break;
        }
    }
    ReleaseSRWLockExclusive(&g_preload.lock);
    return taken;
}

}  // namespace

CGDIPlusImage::CGDIPlusImage() = default;

CGDIPlusImage::CGDIPlusImage(CCommonImageData* pData, BOOL bReportErrors)
    : m_pData(pData), m_bReportErrors(bReportErrors)
{
    if (pData == nullptr)
        return;
    m_nX = ZoomTimes(static_cast<float>(pData->nX), g_fZoomX);
    m_nY = ZoomTimes(static_cast<float>(pData->nY), g_fZoomY);
    m_fAlpha = pData->fAlpha;

    std::unique_ptr<Gdiplus::Bitmap> picture(new Gdiplus::Bitmap(static_cast<LPCWSTR>(pData->strPath)));
    if (picture->GetLastStatus() != Gdiplus::Ok) {
        // An unreadable file leaves an object of 0 × 0 that draws nothing and
        // cannot be hit.
        Log(1, L"[error] Can not read overlay picture %s.\n", static_cast<LPCWSTR>(pData->strPath));
        return;
    }
    m_nPictureWidth = static_cast<int>(picture->GetWidth());
    m_nPictureHeight = static_cast<int>(picture->GetHeight());
    if (pData->nWidth != 0) {
        m_fImageSize = pData->fZoom;
        m_nWidth = ZoomTimes(pData->fZoom * m_nPictureWidth, g_fZoomX);
        m_nHeight = ZoomTimes(pData->fZoom * m_nPictureHeight, g_fZoomY);
    } else {
        m_fImageSize = 1.0f;
        m_nWidth = ZoomTimes(static_cast<float>(m_nPictureWidth), g_fZoomX);
        m_nHeight = ZoomTimes(static_cast<float>(m_nPictureHeight), g_fZoomY);
    }
    Log(0,
        L"Init Image, alpha value:%f, orgw:%d, orgh:%d, x:%d, y:%d, cx:%d, cy:%d, m_fImageSize:%f, "
        L"zoom:%f,%f;\n",
        m_fAlpha, m_nPictureWidth, m_nPictureHeight, m_nX, m_nY, m_nWidth, m_nHeight, m_fImageSize, g_fZoomX, g_fZoomY);
    // Our own copy, so the file is not held open while the object lives.
    m_pBitmap = CopyPicture(picture.get(), m_nPictureWidth, m_nPictureHeight);
    if (m_pBitmap == nullptr)
        ReportBitmapError();
}

CGDIPlusImage::~CGDIPlusImage()
{
    delete m_pBitmap;
}

void CGDIPlusImage::ReportBitmapError()
{
    Log(1, L"[error] Load Image Error!\n");
    if (m_bReportErrors)
        PlainMessageBox(GetLanguageString(kStrLoadImageError, L"The picture could not be loaded."),
                        MB_OK | MB_ICONINFORMATION);
}

int CGDIPlusImage::HitTest(int px, int py)
{
    return px >= m_nX && px < m_nX + m_nWidth && py >= m_nY && py < m_nY + m_nHeight;
}

void CGDIPlusImage::Move(int dx, int dy)
{
    CMyBaseObject::Move(dx, dy);
    UpdateRecord();
}

int CGDIPlusImage::IntersectsRect(LPCRECT pRect)
{
    if (pRect == nullptr)
        return FALSE;
    return CMyBaseObject::IntersectsRect(CRect(*pRect));
}

void CGDIPlusImage::DrawFrame(CDC* pDC, int, int)
{
    CMyBaseObject::DrawFrame(pDC);
}

BOOL CGDIPlusImage::LoadImage(LPCWSTR pszPath)
{
    delete m_pBitmap;
    m_pBitmap = nullptr;
    if (pszPath == nullptr)
        return FALSE;
    bool copied = false;
    std::unique_ptr<Gdiplus::Bitmap> picture(TakePreloadedPicture(pszPath, &copied));
    if (!picture)
        picture.reset(new Gdiplus::Bitmap(pszPath));
    if (picture->GetLastStatus() != Gdiplus::Ok)
        return FALSE;
    const int width = ZoomTimes(static_cast<float>(picture->GetWidth()), g_fZoomX);
    const int height = ZoomTimes(static_cast<float>(picture->GetHeight()), g_fZoomY);
    // The preload's copy, at the size asked for, is what the copy here would
    // make (a picture read from its file here is copied: GDI+ keeps the file).
    const bool prepared =
        copied && static_cast<int>(picture->GetWidth()) == width && static_cast<int>(picture->GetHeight()) == height;
    m_pBitmap = prepared ? picture.release() : CopyPicture(picture.get(), width, height);
    if (m_pBitmap == nullptr) {
        ReportBitmapError();
        return FALSE;
    }
    m_nWidth = width;
    m_nHeight = height;
    return TRUE;
}

BOOL CGDIPlusImage::LoadFromResource(UINT nId, LPCWSTR pszType)
{
    HINSTANCE module = FwGetResourceHandle();
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(nId), pszType);
    if (resource == nullptr)
        return FALSE;
    const DWORD size = ::SizeofResource(module, resource);
    HGLOBAL loaded = ::LoadResource(module, resource);
    const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (bytes == nullptr || size == 0)
        return FALSE;

    // The stream needs memory of its own: resource memory is read-only.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (block == nullptr)
        return FALSE;
    void* target = ::GlobalLock(block);
    if (target == nullptr) {
        ::GlobalFree(block);
        return FALSE;
    }
    memcpy(target, bytes, size);
    ::GlobalUnlock(block);

    BOOL loadedOk = FALSE;
    IStream* stream = nullptr;
    if (::CreateStreamOnHGlobal(block, FALSE, &stream) == S_OK) {
        std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus::Bitmap::FromStream(stream));
        if (picture != nullptr && picture->GetLastStatus() == Gdiplus::Ok) {
            const int width = static_cast<int>(picture->GetWidth());
            const int height = static_cast<int>(picture->GetHeight());
            delete m_pBitmap;
            m_pBitmap = CopyPicture(picture.get(), width, height);
            if (m_pBitmap != nullptr) {
                m_nWidth = width;
                m_nHeight = height;
                loadedOk = TRUE;
            }
        }
        // The decoded picture reads the stream until it is deleted above.
        stream->Release();
    }
    ::GlobalFree(block);
    if (!loadedOk)
        ReportBitmapError();
    return loadedOk;
}

int CGDIPlusImage::GetImageWidth() const
{
    return m_pBitmap != nullptr ? static_cast<int>(m_pBitmap->GetWidth()) : 0;
}

int CGDIPlusImage::GetImageHeight() const
{
    return m_pBitmap != nullptr ? static_cast<int>(m_pBitmap->GetHeight()) : 0;
}

void CGDIPlusImage::ResizeImage(int width, int height)
{
    if (m_pBitmap == nullptr)
        return;
    std::unique_ptr<Gdiplus::Bitmap> resized(new Gdiplus::Bitmap(width, height, PixelFormat32bppARGB));
    if (resized->GetLastStatus() != Gdiplus::Ok) {
        ReportBitmapError();
        return;
    }
    {
        Gdiplus::Graphics graphics(resized.get());
        graphics.Clear(Gdiplus::Color(0xFF000000));
        // Mirrored edges: the stretch must not blend the picture's last row and
        // column with the nothing beyond them, which would leave a dark seam.
        Gdiplus::ImageAttributes attributes;
        attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
        graphics.DrawImage(m_pBitmap, Gdiplus::Rect(0, 0, width, height), 0, 0, GetImageWidth(), GetImageHeight(),
                           Gdiplus::UnitPixel, &attributes);
    }
    delete m_pBitmap;
    m_pBitmap = resized.release();
    m_nWidth = width;
    m_nHeight = height;
}

void CGDIPlusImage::Draw(Gdiplus::Graphics* pGraphics, int dx, int dy)
{
    if (pGraphics == nullptr || m_pBitmap == nullptr)
        return;
    pGraphics->DrawImage(m_pBitmap, Gdiplus::Rect(m_nX + dx, m_nY + dy, GetImageWidth(), GetImageHeight()), 0, 0,
                         GetImageWidth(), GetImageHeight(), Gdiplus::UnitPixel);
}

void CGDIPlusImage::DrawWithAlpha(Gdiplus::Graphics* pGraphics)
{
    if (pGraphics == nullptr || m_pBitmap == nullptr)
        return;
    Gdiplus::ColorMatrix matrix = {
        {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, m_fAlpha, 0}, {0, 0, 0, 0, 1}}};
    Gdiplus::ImageAttributes attributes;
    attributes.SetColorMatrix(&matrix, Gdiplus::ColorMatrixFlagsDefault, Gdiplus::ColorAdjustTypeBitmap);
    pGraphics->DrawImage(m_pBitmap, Gdiplus::Rect(m_nX, m_nY, m_nWidth, m_nHeight), 0, 0, m_nPictureWidth,
                         m_nPictureHeight, Gdiplus::UnitPixel, &attributes);
}

void CGDIPlusImage::SetAlpha(float alpha)
{
    m_fAlpha = alpha;
    if (m_pData != nullptr)
        m_pData->fAlpha = alpha;
}

void CGDIPlusImage::SetZoom(float zoom)
{
    m_fImageSize = zoom;
    m_nWidth = ZoomTimes(zoom * m_nPictureWidth, g_fZoomX);
    m_nHeight = ZoomTimes(zoom * m_nPictureHeight, g_fZoomY);
    UpdateRecord();
}

void CGDIPlusImage::UpdateRecord()
{
    if (m_pData == nullptr)
        return;
    m_pData->nX = ZoomDivide(static_cast<float>(m_nX), g_fZoomX);
    m_pData->nY = ZoomDivide(static_cast<float>(m_nY), g_fZoomY);
    m_pData->nWidth = ZoomDivide(static_cast<float>(m_nWidth), g_fZoomX);
    m_pData->nHeight = ZoomDivide(static_cast<float>(m_nHeight), g_fZoomY);
    // The stored zoom is what the stored width implies, so a later rebuild at
    // another panel size lands on the same size. Without a picture there is
    // nothing to divide by, and the zoom stays as it was.
    if (m_nPictureWidth > 0) {
        m_pData->fZoom = static_cast<float>(m_pData->nWidth) / static_cast<float>(m_nPictureWidth);
        m_fImageSize = m_pData->fZoom;
    }
}

void StartPicturePreload(const std::vector<CString>& paths)
{
    AcquireSRWLockExclusive(&g_preload.lock);
    if (g_preload.thread == nullptr) {
        g_preload.pictures.clear();
        for (const CString& path : paths)
            g_preload.pictures.push_back({std::wstring(path)});
        g_preload.thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &PreloadPictures, nullptr, 0, nullptr));
        if (g_preload.thread == nullptr)
            g_preload.pictures.clear();
    }
    ReleaseSRWLockExclusive(&g_preload.lock);
}

void EndPicturePreload()
{
    AcquireSRWLockExclusive(&g_preload.lock);
    if (g_preload.thread != nullptr) {
        if (WaitForSingleObject(g_preload.thread, kPreloadWaitMs) == WAIT_OBJECT_0) {
            for (auto& picture : g_preload.pictures)
                delete picture.bitmap;
        } else {
            // A thread that still decodes owns its pictures: they are left.
            Log(1, L"The picture preload has not ended after %u ms\n", static_cast<unsigned>(kPreloadWaitMs));
        }
        g_preload.pictures.clear();
        CloseHandle(g_preload.thread);
        g_preload.thread = nullptr;
    }
    ReleaseSRWLockExclusive(&g_preload.lock);
}
