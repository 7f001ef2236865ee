// The picture windows: a still scaled to the client area, or a near-black
// fill while an encoder process plays a video into the same window. The
// editor's variant adds the red crop frame. Both are static controls of their
// dialogs, attached when the dialog exchanges its controls, and paint only by
// copying one of two prepared canvases.
#pragma once

#include "core/Carvan.h"
#include "core/GDIPlusImage.h"
#include "framework/framework.h"

// The largest rectangle of the display shape `aspect` (width / height)
// centred in `client`, rounded as the encoder rounds the video it plays into a
// window; the client itself for a shape out of reason or an empty client.
CRect PictureRectIn(const CRect& client, double aspect);

class CBGImageWindow : public CStatic {
    DECLARE_DYNAMIC(CBGImageWindow)
public:
    CBGImageWindow();
    ~CBGImageWindow() override;

    // Loads a picture file, stretches it to the client area and shows it.
    void SetBackImage(CString strPath);
    // Non-zero paints the dark background canvas (a video plays in the
    // window); 0 the picture. The caller invalidates.
    void ShowBackgroundCarvan(int nShow) { m_nShowBackground = nShow; }
    // Deletes m_backImage when set; 0 when there was nothing to delete.
    int ReleaseBackImage();

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

    CGDIPlusImage* m_backImage = nullptr;
    int m_nShowBackground = 0;
    CCarvan m_imageCarvan;       // the picture at the client size
    CCarvan m_backgroundCarvan;  // the fill shown while a video plays
    CGDIPlusImage m_picture;     // the last picture loaded, at the client size

private:
    // The canvas to paint; the fill is made when it is first shown, at the
    // picture's size (most runs play nothing in the window).
    CCarvan& ShownCarvan();
};

class CBGImageWindowEX : public CStatic {
    DECLARE_DYNAMIC(CBGImageWindowEX)
public:
    CBGImageWindowEX();
    ~CBGImageWindowEX() override;

    // Loads a picture file and redraws both canvases with the crop frame.
    // From another thread (the editor's still grab) the work is handed to the
    // window's own thread, which owns the canvases.
    void SetBackImage(CString strPath);
    // The crop frame in client pixels; redraws at once.
    void SetSelectRect(int x, int y, int width, int height);
    // The frame around the whole client area; does not redraw.
    void ResetSelectRect();
    void DrawSelectRect();
    void ShowBackgroundCarvan(int nShow) { m_nShowBackground = nShow; }
    // The display shape (width / height) of the video the window shows:
    // pictures are drawn in it, centred between black bars, as the encoder
    // plays the video, and the crop frame follows the picture. 0 (the start):
    // pictures fill the client area. Takes effect with the next picture.
    void SetPictureAspect(double aspect) { m_dPictureAspect = aspect; }
    // Where pictures are drawn, in client pixels.
    CRect GetPictureRect() const;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg LRESULT OnSetBackImageLater(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CGDIPlusImage* m_backImage = nullptr;
    int m_nShowBackground = 0;
    CCarvan m_imageCarvan;
    CCarvan m_backgroundCarvan;
    CGDIPlusImage m_picture;
    int m_nSelectX = 0;
    int m_nSelectY = 0;
    int m_nSelectWidth = 0;
    int m_nSelectHeight = 0;
    double m_dPictureAspect = 0;
};
