// A picture overlay (or a background picture) drawn with GDI+. Built from a
// record, it writes every change of position, size, opacity and zoom back
// into that record in model units, so the record describes what the user sees.
#pragma once

#include "core/CommonImageData.h"
#include "core/MyBaseObject.h"

#include <vector>

// Decodes picture files on a thread of its own, so that the window that shows
// them is made meanwhile; CGDIPlusImage::LoadImage of one of these paths takes
// the decoded picture (waiting for the thread, within a limit) instead of
// reading the file again. EndPicturePreload waits for the thread and frees
// what was not taken: it runs before GDI+ shuts down. One preload at a time,
// started and ended by the same thread.
void StartPicturePreload(const std::vector<CString>& paths);
void EndPicturePreload();

class CGDIPlusImage : public CMyBaseObject {
    DECLARE_DYNAMIC(CGDIPlusImage)
public:
    // No picture and no record: a background that LoadImage fills.
    CGDIPlusImage();
    // A watermark from its record, placed and sized through the zoom factors.
    // With bReportErrors FALSE a bitmap that cannot be made is only logged
    // (the renderer runs on a worker thread, where a box would stall the run).
    explicit CGDIPlusImage(CCommonImageData* pData, BOOL bReportErrors = TRUE);
    ~CGDIPlusImage() override;

    using CMyBaseObject::Draw;
    using CMyBaseObject::DrawFrame;
    using CMyBaseObject::IntersectsRect;

    int HitTest(int px, int py) override;
    void Move(int dx, int dy) override;
    virtual int IntersectsRect(LPCRECT pRect);
    virtual void DrawFrame(CDC* pDC, int dx, int dy);

    // Reads a picture file at the zoom factors' scale; FALSE when the file is
    // not a readable picture (no message) or the bitmap cannot be made.
    BOOL LoadImage(LPCWSTR pszPath);
    // A picture from the program's resources, at its own size.
    BOOL LoadFromResource(UINT nId, LPCWSTR pszType);
    BOOL HasImage() const { return m_pBitmap != nullptr; }
    int GetImageWidth() const;
    int GetImageHeight() const;
    // Stretches the picture to the size over opaque black (for backgrounds).
    void ResizeImage(int width, int height);

    // The bitmap unscaled at (x + dx, y + dy).
    void Draw(Gdiplus::Graphics* pGraphics, int dx, int dy);
    // The picture stretched into the object's rectangle at its opacity.
    void DrawWithAlpha(Gdiplus::Graphics* pGraphics);
    void SetAlpha(float alpha);
    void SetZoom(float zoom);

    Gdiplus::Bitmap* m_pBitmap = nullptr;  // 32 bpp ARGB, owned
    CCommonImageData* m_pData = nullptr;   // the linked record, not owned
    float m_fAlpha = 1.0f;
    float m_fImageSize = 1.0f;
    int m_nPictureWidth = 0;  // the picture file's own size
    int m_nPictureHeight = 0;

private:
    // Writes position and size back in model units; the zoom follows the width.
    void UpdateRecord();
    void ReportBitmapError();

    BOOL m_bReportErrors = TRUE;
};
