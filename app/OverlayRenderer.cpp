#include "app/OverlayRenderer.h"

#include "common/SourceInfo.h"
#include "core/AppSettings.h"
#include "core/GDIPlusImage.h"
#include "core/GDIText.h"
#include "core/Log.h"
#include "core/Utility.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The encoder reads the whole file in one piece; one WriteFile call writes it.
const uint64_t kMaxFileBytes = 0x7FFFFFFF;

template <class T>
class OwnedObjects {
public:
    ~OwnedObjects()
    {
        for (T* object : m_objects)
            delete object;
    }
    void Add(T* object) { m_objects.push_back(object); }
    const std::vector<T*>& Items() const { return m_objects; }

private:
    std::vector<T*> m_objects;
};

// The part of the overlay that maps onto the output: all of it, or with
// applyCrop the crop rectangle carried from source pixels into model units.
Gdiplus::Rect SourceRectangle(const struCSourceInfo& item, BOOL bApplyCrop)
{
    const Gdiplus::Rect whole(0, 0, item.nOverlayWidth, item.nOverlayHeight);
    if (!item.isCroped || !bApplyCrop)
        return whole;
    if (item.nWidth <= 0 || item.nHeight <= 0) {
        Log(1, L"[error] Watermark crop skipped: the source size %dx%d is unknown.\n", item.nWidth, item.nHeight);
        return whole;
    }
    const float zoomX = static_cast<float>(item.nOverlayWidth) / static_cast<float>(item.nWidth);
    const float zoomY = static_cast<float>(item.nOverlayHeight) / static_cast<float>(item.nHeight);
    const RECT& crop = item.rcCrop;
    const Gdiplus::Rect source(static_cast<int>(crop.left * zoomX), static_cast<int>(crop.top * zoomY),
                               static_cast<int>((crop.right - crop.left) * zoomX),
                               static_cast<int>((crop.bottom - crop.top) * zoomY));
    Log(0,
        L"Watermark info: zoomx:%f, zoomy:%f, image width:%d, height:%dwatermark original width:%d, height:%d, "
        L"trim:%d,%d,%d,%d, final:%d, %d,%d,%d;\n",
        zoomX, zoomY, item.nWidth, item.nHeight, item.nOverlayWidth, item.nOverlayHeight, static_cast<int>(crop.left),
        static_cast<int>(crop.top), static_cast<int>(crop.right), static_cast<int>(crop.bottom), source.X, source.Y,
        source.Width, source.Height);
    if (source.Width <= 0 || source.Height <= 0) {
        Log(1, L"[error] Watermark crop skipped: the crop rectangle is empty.\n");
        return whole;
    }
    return source;
}

// Writes the whole buffer to a new file; a file that could not be completed
// is removed.
BOOL WritePixelFile(const CString& path, const std::vector<BYTE>& pixels)
{
    HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Log(1, L"[error] Can not create watermark file %s, error %u.\n", static_cast<LPCWSTR>(path),
            static_cast<unsigned>(::GetLastError()));
        return FALSE;
    }
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(pixels.size());
    const BOOL ok = ::WriteFile(file, pixels.data(), size, &written, nullptr) && written == size;
    const DWORD error = ok ? 0 : ::GetLastError();
    const BOOL closed = ::CloseHandle(file);
    if (!ok || !closed) {
        Log(1, L"[error] Can not write watermark file %s (%u of %u bytes), error %u.\n", static_cast<LPCWSTR>(path),
            static_cast<unsigned>(written), static_cast<unsigned>(size), static_cast<unsigned>(error));
        ::DeleteFileW(path);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL RenderOverlayImage(struCSourceInfo* pItem, int nOutputWidth, int nOutputHeight, BOOL bApplyCrop,
                        const RECT* pPicture)
{
    if (pItem == nullptr)
        return FALSE;
    // A name left from an earlier task must never reach this one.
    pItem->strWatermarkFile.Empty();
    if (!pItem->bWatermark)
        return FALSE;

    g_fZoomX = 1.0f;
    g_fZoomY = 1.0f;

    const uint64_t fileBytes = static_cast<uint64_t>(nOutputWidth > 0 ? nOutputWidth : 0) *
                               static_cast<uint64_t>(nOutputHeight > 0 ? nOutputHeight : 0) * 4;
    if (pItem->nOverlayWidth <= 0 || pItem->nOverlayHeight <= 0 || fileBytes == 0 || fileBytes > kMaxFileBytes) {
        Log(0, L"Create Bitmap Error!\n");
        return FALSE;
    }
    std::unique_ptr<Gdiplus::Bitmap> overlay(
        new Gdiplus::Bitmap(pItem->nOverlayWidth, pItem->nOverlayHeight, PixelFormat32bppARGB));
    if (overlay->GetLastStatus() != Gdiplus::Ok) {
        Log(0, L"Create Bitmap Error!\n");
        return FALSE;
    }
    {
        Gdiplus::Graphics graphics(overlay.get());
        graphics.Clear(Gdiplus::Color(0x00000000));

        OwnedObjects<CGDIText> captions;
        for (INT_PTR i = 0; i < pItem->arrTextData.GetSize(); ++i)
            captions.Add(new CGDIText(pItem->arrTextData.GetAt(i)));
        OwnedObjects<CGDIPlusImage> pictures;
        for (INT_PTR i = 0; i < pItem->arrImageData.GetSize(); ++i)
            pictures.Add(new CGDIPlusImage(pItem->arrImageData.GetAt(i), FALSE));

        // Captions lie above pictures, later entries above earlier ones.
        for (CGDIPlusImage* picture : pictures.Items())
            picture->DrawWithAlpha(&graphics);
        for (CGDIText* caption : captions.Items())
            caption->DrawText(&graphics);
    }

    std::unique_ptr<Gdiplus::Bitmap> output(new Gdiplus::Bitmap(nOutputWidth, nOutputHeight, PixelFormat32bppARGB));
    if (output->GetLastStatus() != Gdiplus::Ok) {
        Log(0, L"Create Bitmap Error!\n");
        return FALSE;
    }
    const Gdiplus::Rect source = SourceRectangle(*pItem, bApplyCrop);
    {
        Gdiplus::Graphics graphics(output.get());
        graphics.Clear(Gdiplus::Color(0x00000000));
        Gdiplus::ImageAttributes attributes;
        Gdiplus::ColorMatrix identity = {
            {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 1}}};
        attributes.SetColorMatrix(&identity);
        Gdiplus::Rect target(0, 0, nOutputWidth, nOutputHeight);
        if (pPicture != nullptr && pPicture->left >= 0 && pPicture->top >= 0 && pPicture->right > pPicture->left &&
            pPicture->bottom > pPicture->top && pPicture->right <= nOutputWidth && pPicture->bottom <= nOutputHeight)
            target = Gdiplus::Rect(pPicture->left, pPicture->top, pPicture->right - pPicture->left,
                                   pPicture->bottom - pPicture->top);
        graphics.DrawImage(overlay.get(), target, source.X, source.Y, source.Width, source.Height, Gdiplus::UnitPixel,
                           &attributes);
    }

    std::vector<BYTE> pixels(static_cast<size_t>(fileBytes));
    Gdiplus::BitmapData data = {};
    data.Width = static_cast<UINT>(nOutputWidth);
    data.Height = static_cast<UINT>(nOutputHeight);
    data.Stride = nOutputWidth * 4;
    data.PixelFormat = PixelFormat32bppARGB;
    data.Scan0 = pixels.data();
    Gdiplus::Rect whole(0, 0, nOutputWidth, nOutputHeight);
    if (output->LockBits(&whole, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppARGB,
                         &data) != Gdiplus::Ok) {
        Log(1, L"[error] Can not read the watermark pixels.\n");
        return FALSE;
    }
    output->UnlockBits(&data);

    const CString name = GetUniqueTempImageName();
    if (!WritePixelFile(name, pixels))
        return FALSE;
    pItem->strWatermarkFile = name;
    return TRUE;
}
