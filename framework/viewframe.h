// A view can be shown inside a window other than its own frame: a docked view
// is parented into a bar of the main frame while its frame stays hidden. It
// still belongs to that frame: the document counts, numbers, titles and
// closes frames through FwFrameOfView, never through the view's parents.
#pragma once

class CFrameWnd;
class CView;

// The frame the view belongs to: the one it was lent from, else its parent frame.
CFrameWnd* FwFrameOfView(CView* view);
// The view's window now lies outside its frame, which it still belongs to.
void FwLendView(CView* view, CFrameWnd* own);
// The view is back in its frame.
void FwReturnView(CView* view);
