// The watermark page's surface: a still of the video as background, with the
// item's captions and pictures over it, which the user selects and drags. A
// static control of the editor (it needs SS_NOTIFY to get the mouse). Every
// change goes through the drawing objects into the editor's overlay records.
//
// The still is shown in the video's shape, centred between black bars as the
// preview shows it. The overlay objects keep their places relative to the
// picture's top-left corner (the zoom factors map the still's pixels onto the
// picture), so what the user places lands where it shows on the video.
#pragma once

#include "core/Carvan.h"
#include "core/CommonImageData.h"
#include "core/CommonTextData.h"
#include "core/GDIPlusImage.h"
#include "core/GDIText.h"
#include "framework/framework.h"

class CMenuEditPanel : public CStatic {
public:
    CMenuEditPanel();
    ~CMenuEditPanel() override;

    enum { STATE_ACTIVE = 0, STATE_INACTIVE = 2 };

    void InitPanel();
    // The display shape (width / height) of the video; 0 or out of reason:
    // the still's own shape. Takes effect with the next SetContent.
    void SetPictureAspect(double aspect) { m_dPictureAspect = aspect; }
    // Where the still is drawn, in client pixels (the whole client for the
    // shipped backdrop, or before any still).
    CRect GetPictureRect() const { return m_pictureRect; }
    // Clears the objects, loads the background, builds one object per record
    // and draws the crop frame (panel pixels).
    void SetContent(const CString& background, CCommonTextDataList* texts, CCommonImageDataList* images, int frameX,
                    int frameY, int frameWidth, int frameHeight);
    void Deactivate() { m_nState = STATE_INACTIVE; }
    void ClearObjects();
    void AddText();
    void AddImage(const CString& path);
    void DeleteSelected();
    void SetSelectedAlpha(float alpha);
    void SetSelectedZoom(float zoom);
    void SetSelectedTextFace(LPCWSTR face);
    void SetSelectedTextColor(COLORREF colour);
    void SetSelectedTextSize(int size);

    int GetState() const { return m_nState; }
    int GetTextCount() const { return static_cast<int>(m_texts.size()); }
    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    CGDIText* GetText(int index) const { return m_texts[static_cast<size_t>(index)]; }
    CGDIPlusImage* GetImage(int index) const { return m_images[static_cast<size_t>(index)]; }
    CMyBaseObject* GetSelected() const { return m_selected; }
    // Selects the object at a client point (captions first); 0 or 1.
    int SelectAt(CPoint point);
    // A client point in the objects' coordinates (relative to the picture).
    CPoint ToPicture(CPoint client) const
    {
        return CPoint(client.x - m_pictureRect.left, client.y - m_pictureRect.top);
    }

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

    // Runs the caption editor on a caption; a seam for tests.
    virtual void EditCaption(CGDIText* caption);

private:
    void SetBackground(const CString& path);
    void Redraw();
    int KindAt(CPoint point);

    CCarvan m_canvas;
    CPoint m_lastPoint;
    std::vector<CGDIPlusImage*> m_images;
    std::vector<CGDIText*> m_texts;
    CMyBaseObject* m_selected = nullptr;
    CGDIPlusImage* m_background = nullptr;
    CString m_strBackgroundPath;
    CRect m_clientRect;
    CRect m_pictureRect;
    double m_dPictureAspect = 0;
    HCURSOR m_hPictureCursor = nullptr;
    HCURSOR m_hCaptionCursor = nullptr;
    int m_nCursorKind = 0;
    BOOL m_bDragging = FALSE;
    CCommonTextDataList* m_pTextList = nullptr;
    CCommonImageDataList* m_pImageList = nullptr;
    int m_nState = STATE_INACTIVE;
    int m_nFrameX = 0;
    int m_nFrameY = 0;
    int m_nFrameWidth = 0;
    int m_nFrameHeight = 0;
};
