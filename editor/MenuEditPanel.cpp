/*
 * Keeps a drawing object for each overlay record and composes background, crop frame and objects
 * into an off-screen canvas, which the paint handlers merely copy to the window. The object
 * vectors run parallel to the record lists: the same index means the same overlay, and adding or
 * deleting touches both. Mouse input goes through the hit test into the selection, and a drag
 * moves the selected object and redraws. InitPanel has to run before SetContent, because the
 * picture's rectangle and the canvas come from the client size it stores.
 */
#include "editor/MenuEditPanel.h"

#include "common/BGImageWindow.h"
#include "core/Log.h"
#include "core/SkinBox.h"
#include "core/Utility.h"
#include "editor/DialogTextEdit.h"
#include "editor/EditorMessages.h"
#include "editor/EditorResource.h"
#include "resources/resource.h"

#include <algorithm>
#include <cmath>

namespace {

const wchar_t kFallbackBackground[] = L"template\\81Soccer\\basic_bk.jpg";
// A new caption's height on the panel, as a share of the picture's height.
const int kNewCaptionShare = 12;
// What KindAt finds under the mouse; OnSetCursor turns it into a cursor shape.
enum { CURSOR_DEFAULT = 0, CURSOR_CAPTION = 1, CURSOR_PICTURE = 2 };

// Frees the objects and empties the vector, so that no dangling pointer stays behind and a second
// call does nothing.
template <class T>
void DeleteAll(std::vector<T*>& objects)
{
    for (T* object : objects)
        delete object;
    objects.clear();
}

// Compares addresses, not contents. A null object gives -1, since the vectors hold no nulls; the
// SetSelected functions rely on this to cover "nothing selected".
template <class T>
int IndexOf(const std::vector<T*>& objects, const CMyBaseObject* object)
{
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i] == object)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMenuEditPanel, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CMenuEditPanel::CMenuEditPanel()
{
    HINSTANCE instance = FwGetResourceHandle();
    // LoadCursorW gives shared cursors, which need no destroying; a failed load leaves null, which
    // OnSetCursor checks for.
    m_hPictureCursor = ::LoadCursorW(instance, MAKEINTRESOURCEW(IDR_HAND_CURSOR));
    m_hCaptionCursor = ::LoadCursorW(instance, MAKEINTRESOURCEW(IDR_CAPTION_CURSOR));
}

CMenuEditPanel::~CMenuEditPanel()
{
    ClearObjects();
    delete m_background;
}

// Needs an existing window, since it measures the client area. The canvas is created on the first
// call and kept on later ones.
void CMenuEditPanel::InitPanel()
{
    GetClientRect(&m_clientRect);
    m_pictureRect = m_clientRect;
    if (!m_canvas.IsCreated())
        m_canvas.Create(m_clientRect.Width(), m_clientRect.Height());
}

void CMenuEditPanel::ClearObjects()
{
    // The selection points into one of the vectors, so it is dropped before their objects are
    // freed. The record lists are not emptied.
    m_selected = nullptr;
    DeleteAll(m_images);
    DeleteAll(m_texts);
    m_nState = STATE_INACTIVE;
}

// Keeps the two list pointers rather than copies, so the lists must outlive their use here. Either
// may be null; that kind of overlay then has no objects and cannot be added.
void CMenuEditPanel::SetContent(const CString& background, CCommonTextDataList* texts, CCommonImageDataList* images,
                                int frameX, int frameY, int frameWidth, int frameHeight)
{
    ClearObjects();
    // ClearObjects has just set the state to inactive, so this must come after it.
    m_nState = STATE_ACTIVE;
    m_pTextList = texts;
    m_pImageList = images;
    // Comes before the objects are built, so that the zoom factors already fit the new still.
    SetBackground(background);
    if (m_pTextList != nullptr) {
        for (INT_PTR i = 0; i < m_pTextList->GetSize(); ++i)
            m_texts.push_back(new CGDIText(m_pTextList->GetAt(i)));
    }
    if (m_pImageList != nullptr) {
        for (INT_PTR i = 0; i < m_pImageList->GetSize(); ++i)
            m_images.push_back(new CGDIPlusImage(m_pImageList->GetAt(i)));
    }
    m_nFrameX = frameX;
    m_nFrameY = frameY;
    m_nFrameWidth = frameWidth;
    m_nFrameHeight = frameHeight;
    // SetBackground has drawn once already, but without objects and with the previous frame; this
    // pass shows the finished content.
    Redraw();
    Invalidate(TRUE);
}

void CMenuEditPanel::SetBackground(const CString& path)
{
    delete m_background;
    m_background = new CGDIPlusImage();
    g_fZoomX = 1.0f;
    g_fZoomY = 1.0f;
    const int clientWidth = m_clientRect.Width();
    const int clientHeight = m_clientRect.Height();
    // The whole client is the default; it stays in force when the still cannot be loaded or
    // reports no size.
    m_pictureRect = m_clientRect;
    if (m_background->LoadImage(path)) {
        // Read before any resizing, because the zoom factors and the message to the parent both
        // need the still's own size.
        const int pw = m_background->GetImageWidth();
        const int ph = m_background->GetImageHeight();
        if (pw > 0 && ph > 0) {
            // Stretched to the panel, a portrait or 4:3 still would be
            // squashed and the user would place overlays on a distorted
            // picture: it keeps the video's shape, between bars.
            const bool known = m_dPictureAspect > 0.01 && m_dPictureAspect < 100;
            // The video's shape wins when it lies between 0.01 and 100; otherwise the still's own
            // width / height is used.
            m_pictureRect = PictureRectIn(m_clientRect, known ? m_dPictureAspect : static_cast<double>(pw) / ph);
            if (pw != m_pictureRect.Width() || ph != m_pictureRect.Height()) {
                // Panel pixels per still pixel: a still 1920 wide shown 480 wide gives 0.25. The
                // two axes may differ when the video's shape is not the still's.
                g_fZoomX = static_cast<float>(m_pictureRect.Width()) / static_cast<float>(pw);
                g_fZoomY = static_cast<float>(m_pictureRect.Height()) / static_cast<float>(ph);
                m_background->ResizeImage(m_pictureRect.Width(), m_pictureRect.Height());
            }
        }
        // Sent synchronously, while the panel still has no objects and holds the old crop frame.
        CWnd* parent = GetParent();
        if (parent != nullptr)
            parent->SendMessage(WM_OVERLAY_FRAME_SIZE, static_cast<WPARAM>(pw), static_cast<LPARAM>(ph));
    } else {
        CString text;
        text.Format(L"Can not load file %s", static_cast<LPCWSTR>(path));
        Log(1, L"%s\n", static_cast<LPCWSTR>(text));
        wchar_t folder[MAX_PATH] = L"";
        GetExeFolder(folder);
        CString fallback = folder;
        fallback += kFallbackBackground;
        // The backdrop fills the client without regard to its shape, matching the picture
        // rectangle set above. The parent gets no frame size in this branch.
        if (m_background->LoadImage(fallback)) {
            if (m_background->GetImageWidth() != clientWidth || m_background->GetImageHeight() != clientHeight)
                m_background->ResizeImage(clientWidth, clientHeight);
        } else {
            // Redraw takes a null background as "no picture" and draws the rest.
            delete m_background;
            m_background = nullptr;
        }
        // Overlays placed over the fallback have no frame size to map them
        // onto the video: the zoom factors stay 1.0.
        g_fZoomX = 1.0f;
        g_fZoomY = 1.0f;
    }
    m_selected = nullptr;
    m_strBackgroundPath = path;
    Redraw();
    Invalidate(TRUE);
}

// The drawing order is the stacking order: background, crop frame, pictures, captions, selection
// marks. Call it after any change, since OnPaint shows just what the canvas holds.
void CMenuEditPanel::Redraw()
{
    Gdiplus::Graphics* g = m_canvas.GetGraphics();
    if (g == nullptr)
        return;
    if (m_background != nullptr) {
        // Black is needed only where the picture leaves bars; a picture as large as the client
        // covers the old drawing itself.
        if (!m_pictureRect.EqualRect(m_clientRect))
            g->Clear(Gdiplus::Color(0xFF000000));
        m_background->Draw(g, m_pictureRect.left, m_pictureRect.top);
    }
    // The crop frame comes over the whole client area, as the preview takes
    // it; it is drawn over the picture's part of it.
    const int cw = m_clientRect.Width(), ch = m_clientRect.Height();
    const int pw = m_pictureRect.Width(), ph = m_pictureRect.Height();
    // Scales a client coordinate to the picture: with a client 480 wide and a picture 152 wide, x
    // = 120 becomes 120 * 152 / 480 = 38. A client of no size leaves the value as it is.
    const auto across = [&](int x) { return cw > 0 ? MulDiv(x, pw, cw) : x; };
    const auto down = [&](int y) { return ch > 0 ? MulDiv(y, ph, ch) : y; };
    const int frameX = across(m_nFrameX), frameY = down(m_nFrameY);
    // From here on the origin is the picture's corner, the drawing counterpart of ToPicture. The
    // background went before it because its position is in client pixels.
    g->TranslateTransform(static_cast<Gdiplus::REAL>(m_pictureRect.left),
                          static_cast<Gdiplus::REAL>(m_pictureRect.top));
    Gdiplus::Pen red(Gdiplus::Color(0xFFFF0000), 3.0f);
    // Width and height are differences of scaled edges, so the far edges land where the scaling
    // puts them instead of adding up two roundings.
    g->DrawRectangle(&red, frameX, frameY, across(m_nFrameX + m_nFrameWidth) - frameX,
                     down(m_nFrameY + m_nFrameHeight) - frameY);
    for (CGDIPlusImage* picture : m_images)
        picture->DrawWithAlpha(g);
    for (CGDIText* caption : m_texts)
        caption->DrawText(g);
    if (m_selected != nullptr)
        m_selected->DrawSelection(g);
    // Without this, a Graphics kept between calls would carry the offset into the next pass and
    // shift the background.
    g->ResetTransform();
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

// A miss clears the selection. Captions go first because they are drawn over the pictures; within
// one kind the earliest in the list wins.
int CMenuEditPanel::SelectAt(CPoint point)
{
    point = ToPicture(point);
    m_selected = nullptr;
    for (CGDIText* caption : m_texts) {
        if (caption->HitTest(point.x, point.y)) {
            m_selected = caption;
            return 1;
        }
    }
    for (CGDIPlusImage* picture : m_images) {
        if (picture->HitTest(point.x, point.y)) {
            m_selected = picture;
            return 1;
        }
    }
    return 0;
}

// Searches in the same order as SelectAt, so the cursor announces what a click would select, but
// leaves the selection alone.
int CMenuEditPanel::KindAt(CPoint point)
{
    point = ToPicture(point);
    for (CGDIText* caption : m_texts) {
        if (caption->HitTest(point.x, point.y))
            return CURSOR_CAPTION;
    }
    for (CGDIPlusImage* picture : m_images) {
        if (picture->HitTest(point.x, point.y))
            return CURSOR_PICTURE;
    }
    return CURSOR_DEFAULT;
}

void CMenuEditPanel::AddText()
{
    if (m_pTextList == nullptr)
        return;
    CCommonTextData* record = new CCommonTextData();
    // The record's size is in the still's pixels, which an HD or portrait
    // still shrinks to a few on the panel: a new caption takes a share of the
    // picture's height as shown, so that it reads alike whatever the clip's
    // size and comes out at that share of the video.
    const float shown = static_cast<float>(std::max(1, static_cast<int>(m_pictureRect.Height()) / kNewCaptionShare));
    // With a picture 270 high the share is 270 / 12 = 22 panel pixels; at a zoom of 0.25 the
    // record gets 22 / 0.25 = 88. Rounding up and the minimum of 1 keep the size above zero.
    if (g_fZoomY > 0)
        record->nSize = std::max(1, static_cast<int>(std::ceil(shown / g_fZoomY)));
    m_pTextList->Add(record);
    // Built after the size is set in the record. The Move below takes an offset, as in a drag: a
    // caption 100 wide on a picture 480 wide is shifted by 190.
    CGDIText* caption = new CGDIText(record);
    m_texts.push_back(caption);
    // In the middle of the picture, where it is seen at once: the corner is
    // where a new picture, a logo, comes.
    caption->Move((m_pictureRect.Width() - caption->m_nWidth) / 2, (m_pictureRect.Height() - caption->m_nHeight) / 2);
    Redraw();
    Invalidate(FALSE);
}

void CMenuEditPanel::AddImage(const CString& path)
{
    if (m_pImageList == nullptr)
        return;
    CCommonImageData* record = new CCommonImageData(path);
    // Appended to the list and to the vector alike, which keeps their indexes in step.
    m_pImageList->Add(record);
    m_images.push_back(new CGDIPlusImage(record));
    Redraw();
    Invalidate(FALSE);
}

void CMenuEditPanel::DeleteSelected()
{
    if (m_selected == nullptr || m_pTextList == nullptr)
        return;
    // Both indexes are looked up before anything is deleted, while the selected pointer is still
    // valid.
    const int text = IndexOf(m_texts, m_selected);
    const int image = IndexOf(m_images, m_selected);
    if (text >= 0) {
        // The object goes before its record is taken off the list, and the same index is removed
        // from both.
        delete m_texts[static_cast<size_t>(text)];
        m_texts.erase(m_texts.begin() + text);
        m_pTextList->RemoveAt(text);
    } else if (image >= 0 && m_pImageList != nullptr) {
        delete m_images[static_cast<size_t>(image)];
        m_images.erase(m_images.begin() + image);
        m_pImageList->RemoveAt(image);
    }
    m_selected = nullptr;
    Redraw();
}

void CMenuEditPanel::SetSelectedAlpha(float alpha)
{
    // This check also makes the cast below valid: the selection must be one of the pictures, not a
    // caption or null.
    if (IndexOf(m_images, m_selected) < 0)
        return;
    static_cast<CGDIPlusImage*>(m_selected)->SetAlpha(alpha);
    Redraw();
    Invalidate(FALSE);
}

void CMenuEditPanel::SetSelectedZoom(float zoom)
{
    if (IndexOf(m_images, m_selected) < 0)
        return;
    static_cast<CGDIPlusImage*>(m_selected)->SetZoom(zoom);
    Redraw();
    Invalidate(FALSE);
}

void CMenuEditPanel::SetSelectedTextFace(LPCWSTR face)
{
    // The caption counterpart of the picture check: it rules out pictures and null before the
    // cast.
    if (IndexOf(m_texts, m_selected) < 0)
        return;
    static_cast<CGDIText*>(m_selected)->SetFaceName(face);
    Redraw();
}

void CMenuEditPanel::SetSelectedTextColor(COLORREF colour)
{
    if (IndexOf(m_texts, m_selected) < 0)
        return;
    static_cast<CGDIText*>(m_selected)->SetColor(colour);
    Redraw();
}

void CMenuEditPanel::SetSelectedTextSize(int size)
{
    if (IndexOf(m_texts, m_selected) < 0)
        return;
    static_cast<CGDIText*>(m_selected)->SetFontHeight(size);
    Redraw();
}

void CMenuEditPanel::OnPaint()
{
    CPaintDC dc(this);
    m_canvas.Paint(&dc);
}

BOOL CMenuEditPanel::OnEraseBkgnd(CDC* dc)
{
    // Copying the canvas instead of filling with a brush avoids a flash between erasing and
    // painting; TRUE tells Windows that the erasing is done.
    m_canvas.Paint(dc);
    return TRUE;
}

void CMenuEditPanel::OnLButtonDown(UINT, CPoint point)
{
    // Keeps the mouse messages coming when a drag leaves the panel.
    SetCapture();
    if (SelectAt(point)) {
        const int image = IndexOf(m_images, m_selected);
        if (image >= 0) {
            const CGDIPlusImage* picture = m_images[static_cast<size_t>(image)];
            CWnd* parent = GetParent();
            // Tells the parent the picture's opacity and size in hundredths: an alpha of 0.5 is
            // sent as 50.
            if (parent != nullptr)
                parent->SendMessage(WM_IMAGE_SELECTED, static_cast<WPARAM>(picture->m_fAlpha * 100.0f),
                                    static_cast<LPARAM>(picture->m_fImageSize * 100.0f));
        } else {
            // A caption was hit. The default cursor kind stays for the whole drag, because
            // OnMouseMove does not look for a new one until the button is up.
            m_nCursorKind = CURSOR_DEFAULT;
        }
    }
    m_lastPoint = point;
    Redraw();
    // Set even when nothing was hit; OnMouseMove therefore tests the selection before moving it.
    m_bDragging = TRUE;
}

void CMenuEditPanel::OnMouseMove(UINT, CPoint point)
{
    if (m_bDragging) {
        if (m_selected != nullptr)
            m_selected->Move(point.x - m_lastPoint.x, point.y - m_lastPoint.y);
        // Each step is measured from the previous one: going from x = 100 to 104 and then 110
        // moves the object by 4 and by 6.
        m_lastPoint = point;
        Redraw();
        return;
    }
    m_nCursorKind = KindAt(point);
}

void CMenuEditPanel::OnLButtonUp(UINT, CPoint)
{
    if (::GetCapture() == m_hWnd)
        ReleaseCapture();
    m_bDragging = FALSE;
}

BOOL CMenuEditPanel::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    // Uses the kind found by the last mouse move. TRUE stops the default handling, which would set
    // its own cursor again.
    if (m_nCursorKind == CURSOR_CAPTION && m_hCaptionCursor != nullptr) {
        ::SetCursor(m_hCaptionCursor);
        return TRUE;
    }
    if (m_nCursorKind == CURSOR_PICTURE && m_hPictureCursor != nullptr) {
        ::SetCursor(m_hPictureCursor);
        return TRUE;
    }
    return CStatic::OnSetCursor(wnd, hitTest, message);
}

void CMenuEditPanel::OnLButtonDblClk(UINT, CPoint point)
{
    if (m_nState != STATE_ACTIVE)
        return;
    // A miss or a picture has still changed the selection, so the panel is redrawn even though no
    // editor opens.
    if (!SelectAt(point) || IndexOf(m_texts, m_selected) < 0) {
        Redraw();
        return;
    }
    EditCaption(static_cast<CGDIText*>(m_selected));
    Redraw();
}

void CMenuEditPanel::EditCaption(CGDIText* caption)
{
    SkinBracketBegin();
    // The editor works on the caption object itself. The dialog's result is not used: the caller
    // redraws either way.
    CDialogTextEdit editor(caption, this);
    editor.DoModal();
    SkinBracketEnd();
}
