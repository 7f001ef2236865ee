// The movie editor's trim slider: a track with the selected range, a start
// and an end mark below it and a position thumb above it, each dragged with
// the mouse. Unit-free: the owner's doubles (tenths of a second in the
// editor). Drags are reported to the parent with two registered messages.
//
// The dialog template names the window class "MFCMovieEditSlider"; the
// constructor registers it, so the slider object must exist before the
// dialog is created (a member of the dialog does).
#pragma once

#include "framework/framework.h"

#include <gdiplus.h>

// wParam: on a press the part pressed (1 start, 2 end, 4 thumb, 0 nothing);
// on a drag step the bits of what changed (1 start, 2 end, 4 position).
extern const UINT WM_RANGE_CHANGING;
// wParam: the part dragged, when the button is released after a drag.
extern const UINT WM_RANGE_CHANGED;

enum SliderPart { SLIDER_NONE = 0, SLIDER_START = 1, SLIDER_END = 2, SLIDER_THUMB = 4 };

// The x of a value on a track of width `track` pixels starting at 15. A range
// of no length puts every value at the track's start.
int SliderValueToX(double value, double minimum, double maximum, int track);
// The value under x for a drag whose grab point lay `grabOffset` pixels right
// of the part's anchor; not clamped. A range of no length gives the minimum.
double SliderXToValue(int x, int grabOffset, double minimum, double maximum, int track);

class CMovieEditSlider : public CWnd {
public:
    CMovieEditSlider();
    ~CMovieEditSlider() override;

    static const int kHeight = 32;
    static void RegisterWndClass();

    void SetRange(double a, double b);
    void SetSelection(double start, double end);
    void SetPos(double position);

    double GetMin() const { return m_dMin; }
    double GetMax() const { return m_dMax; }
    bool IsDragging() const { return m_bDragging != 0; }
    int GetDragPart() const { return m_nDragPart; }

    // The owner reads and sets these directly (Mark-in and Mark-out).
    double m_dStart = 0.0;
    double m_dEnd = 1.0;
    double m_dPos = 0.0;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg void OnKillFocus(CWnd* newWnd);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()

private:
    int TrackWidth() const;
    // The three paths and regions at the current values.
    void RebuildShapes();
    void ReleaseBackBuffer();
    void Notify(UINT message, WPARAM wParam);

    int m_nDragPart = SLIDER_NONE;
    int m_bDragging = 0;
    double m_dMin = 0.0;
    double m_dMax = 1.0;
    int m_nTrack = 0;
    int m_nGrabOffset = 0;
    Gdiplus::Bitmap* m_pBackBitmap = nullptr;
    Gdiplus::Graphics* m_pBackGraphics = nullptr;
    Gdiplus::GraphicsPath* m_pPaths[3] = {};
    Gdiplus::Region* m_pRegions[3] = {};
};
