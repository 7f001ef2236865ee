// The doc/view subset: views in frames, documents with their views, and the
// templates that make them.
#include "framework/bars.h"
#include "framework/viewframe.h"

#include <algorithm>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------
// CView

IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CPreviewView, CView)

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

CView::~CView()
{
    // When this is the last view and the document has m_bAutoDelete set, RemoveView ends by
    // deleting the document, so nothing after this call may use it.
    if (m_pDocument != nullptr)
        m_pDocument->RemoveView(this);
}

int CView::OnCreate(LPCREATESTRUCTW cs)
{
    if (Default() == -1)
        return -1;
    // The creation parameter is cast unchecked: code that creates a view window must pass a
    // CCreateContext or null. With null, or with no current document, the view starts without a
    // document.
    auto* context = cs != nullptr ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
    if (context != nullptr && context->m_pCurrentDoc != nullptr)
        context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy()
{
    // The lending property has to go while the window handle is still valid, so this runs before
    // the default handling.
    FwReturnView(this);
    auto* frame = dynamic_cast<CFrameWnd*>(GetParentFrame());
    // The frame would otherwise keep a pointer to a view that PostNcDestroy is about to delete.
    if (frame != nullptr && frame->GetActiveView() == this)
        frame->SetActiveView(nullptr, FALSE);
    Default();
}

void CView::PostNcDestroy()
{
    // Views must therefore be created with new. The destructor then takes the view out of its
    // document's list.
    delete this;
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    OnDraw(&dc);
}

int CView::OnMouseActivate(CWnd*, UINT, UINT)
{
    // The default handling answers first. If it refuses activation, the frame's active view stays
    // as it was.
    const int result = static_cast<int>(Default());
    if (result == MA_NOACTIVATE || result == MA_NOACTIVATEANDEAT)
        return result;
    if (auto* frame = dynamic_cast<CFrameWnd*>(GetParentFrame()))
        frame->SetActiveView(this);
    return result;
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*)
{
    // The base version ignores sender and hint and repaints the whole view; an override can use
    // the hint to repaint less.
    if (m_hWnd != nullptr)
        Invalidate();
}

void CView::OnActivateView(BOOL activate, CView* activateView, CView*)
{
    // The focus moves only to the view being activated, and only while it is visible; a hidden one
    // is left alone.
    if (activate && activateView == this && m_hWnd != nullptr && ::IsWindowVisible(m_hWnd))
        SetFocus();
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, FwHandlerInfo* pHandlerInfo)
{
    // Commands go to the view first, then to the document, which passes them on to its template.
    // FW_CN_NOTIFY codes stop at the view.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocument != nullptr && nCode != FW_CN_NOTIFY && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---------------------------------------------------------------------------
// CDocument

IMPLEMENT_DYNCREATE(CDocument, CCmdTarget)

CDocument::~CDocument()
{
    // Set again here because OnCloseDocument clears the flag before it deletes the document; while
    // it is set, RemoveView cannot start another close.
    m_bClosing = TRUE;
    // Views that outlive the document lose their pointer to it, so their destructors do not call
    // back into a deleted object.
    for (POSITION pos = m_viewList.GetHeadPosition(); pos != nullptr;)
        static_cast<CView*>(m_viewList.GetNext(pos))->m_pDocument = nullptr;
    m_viewList.RemoveAll();
    if (m_pDocTemplate != nullptr)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCWSTR title)
{
    m_strTitle = title != nullptr ? title : L"";
    UpdateFrameCounts();
}

void CDocument::AddView(CView* view)
{
    // A view is listed at most once, so a single RemoveView takes it out completely.
    if (view == nullptr || m_viewList.Find(view) != nullptr)
        return;
    m_viewList.AddTail(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view)
{
    POSITION pos = m_viewList.Find(view);
    if (pos == nullptr)
        return;
    m_viewList.RemoveAt(pos);
    // Cleared before the possible close below, so the view's destructor does not call RemoveView a
    // second time.
    view->m_pDocument = nullptr;
    // During a close the views leave one by one as their frames are destroyed. Going on from here
    // would renumber and retitle frames that are on their way out.
    if (m_bClosing)
        return;
    // The last view gone: the document goes with it.
    if (m_viewList.IsEmpty() && m_bAutoDelete) {
        // This deletes the document, so the function must return without touching a member.
        OnCloseDocument();
        return;
    }
    UpdateFrameCounts();
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject)
{
    // pos has moved to the next view before OnUpdate runs: a view may remove itself there, but
    // must not remove the one that follows.
    for (POSITION pos = m_viewList.GetHeadPosition(); pos != nullptr;) {
        CView* view = static_cast<CView*>(m_viewList.GetNext(pos));
        if (view != sender)
            view->OnUpdate(sender, hint, hintObject);
    }
}

namespace {
// Window property naming the frame a view belongs to while it is shown elsewhere. Setting, reading
// and removing it must use this same string.
const wchar_t kLentFromProp[] = L"FwViewLentFrom";
}  // namespace

// The frame recorded by FwLendView wins over the parent frame. A recorded handle that no longer
// leads to a CFrameWnd object falls through to the parent frame.
CFrameWnd* FwFrameOfView(CView* view)
{
    if (view == nullptr)
        return nullptr;
    if (view->m_hWnd != nullptr) {
        if (HWND own = static_cast<HWND>(::GetPropW(view->m_hWnd, kLentFromProp))) {
            if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(own)))
                return frame;
        }
    }
    return dynamic_cast<CFrameWnd*>(view->GetParentFrame());
}

void FwLendView(CView* view, CFrameWnd* own)
{
    if (view != nullptr && view->m_hWnd != nullptr && own != nullptr)
        ::SetPropW(view->m_hWnd, kLentFromProp, own->m_hWnd);
}

void FwReturnView(CView* view)
{
    if (view != nullptr && view->m_hWnd != nullptr)
        ::RemovePropW(view->m_hWnd, kLentFromProp);
}

namespace {
// The distinct frames of a document's views, in the views' order.
std::vector<CFrameWnd*> FramesOf(const CDocument* doc)
{
    // Several views may share a frame: views in frames A, B, A give A, B. The result is a separate
    // list, so callers can destroy frames while walking it, although the document's view list
    // shrinks meanwhile.
    std::vector<CFrameWnd*> frames;
    for (POSITION pos = doc->GetFirstViewPosition(); pos != nullptr;) {
        CView* view = doc->GetNextView(pos);
        CFrameWnd* frame = FwFrameOfView(view);
        if (frame != nullptr && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    }
    return frames;
}
}  // namespace

void CDocument::UpdateFrameCounts()
{
    const std::vector<CFrameWnd*> frames = FramesOf(this);
    int number = 1;
    for (CFrameWnd* frame : frames) {
        // Zero stands for a lone frame. Three frames get 1, 2, 3; when one closes the others are
        // renumbered 1, 2, and the last one left goes back to 0.
        frame->m_nWindow = frames.size() > 1 ? number++ : 0;
        frame->OnUpdateFrameTitle(TRUE);
    }
}

BOOL CDocument::CanCloseFrame(CFrameWnd* frame)
{
    // Another frame still shows the document, so closing this one loses nothing and no question
    // about saving is asked.
    for (CFrameWnd* other : FramesOf(this))
        if (other != frame)
            return TRUE;
    return !m_bModified || SaveModified();
}

// Destroys the frames showing the document, then deletes the document if m_bAutoDelete is set. It
// does not ask about saving; CanCloseFrame and SaveAllModified do that beforehand.
void CDocument::OnCloseDocument()
{
    if (m_bClosing)
        return;
    m_bClosing = TRUE;
    for (CFrameWnd* frame : FramesOf(this)) {
        PreCloseFrame(frame);
        if (frame->m_hWnd != nullptr)
            frame->DestroyWindow();
    }
    // A document without m_bAutoDelete survives the close, and must be able to gain views and be
    // closed again.
    m_bClosing = FALSE;
    if (m_bAutoDelete)
        delete this;
}

BOOL CDocument::OnNewDocument()
{
    m_bModified = FALSE;
    return TRUE;
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, FwHandlerInfo* pHandlerInfo)
{
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocTemplate != nullptr && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---------------------------------------------------------------------------
// CDocTemplate

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT idResource, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                           CRuntimeClass* viewClass)
    : m_nIDResource(idResource), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass)
{
    // A resource id of 0 means no menu. The template owns the loaded menu and destroys it in its
    // destructor; MDI child frames are only lent the handle.
    if (idResource != 0)
        m_hMenuShared = ::LoadMenuW(FwGetResourceHandle(), MAKEINTRESOURCEW(idResource));
}

CDocTemplate::~CDocTemplate()
{
    // Documents may outlive their template. Without this, ~CDocument would call RemoveDocument on
    // a deleted one.
    for (POSITION pos = m_docList.GetHeadPosition(); pos != nullptr;)
        static_cast<CDocument*>(m_docList.GetNext(pos))->m_pDocTemplate = nullptr;
    m_docList.RemoveAll();
    if (m_hMenuShared != nullptr)
        ::DestroyMenu(m_hMenuShared);
}

void CDocTemplate::AddDocument(CDocument* doc)
{
    if (doc != nullptr && m_docList.Find(doc) == nullptr) {
        m_docList.AddTail(doc);
        doc->m_pDocTemplate = this;
    }
}

void CDocTemplate::RemoveDocument(CDocument* doc)
{
    POSITION pos = m_docList.Find(doc);
    if (pos != nullptr)
        m_docList.RemoveAt(pos);
}

CDocument* CDocTemplate::CreateNewDocument()
{
    CObject* object = m_pDocClass != nullptr ? m_pDocClass->CreateObject() : nullptr;
    // A missing class, a failed creation and an object of another type all end up null here;
    // deleting a null object does nothing, so one path serves them.
    auto* doc = dynamic_cast<CDocument*>(object);
    if (doc == nullptr) {
        delete object;
        FwLog(L"CDocTemplate: the document class makes no document");
        return nullptr;
    }
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd* other)
{
    // The context lives on this stack and is valid only during Create. CView::OnCreate reads the
    // document from it and attaches the view.
    CCreateContext context;
    context.m_pCurrentDoc = doc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    context.m_pCurrentFrame = other;
    CObject* object = m_pFrameClass != nullptr ? m_pFrameClass->CreateObject() : nullptr;
    auto* frame = dynamic_cast<CFrameWnd*>(object);
    if (frame == nullptr) {
        delete object;
        FwLog(L"CDocTemplate: the frame class makes no frame");
        return nullptr;
    }
    BOOL created;
    if (auto* child = dynamic_cast<CMDIChildWnd*>(frame)) {
        // Set before Create, so the child already has the template's menu while its window is
        // being made.
        child->m_hMenuShared = m_hMenuShared;
        created = child->Create(nullptr, nullptr, WS_CHILD | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                                CFrameWnd::rectDefault, nullptr, &context);
    } else {
        created = frame->Create(nullptr, nullptr, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CFrameWnd::rectDefault, nullptr,
                                nullptr, 0, &context);
    }
    if (!created) {
        // A frame that never had a window is deleted here; one whose window
        // came and went deleted itself.
        if (frame->m_hWnd == nullptr)
            delete frame;
        else
            frame->DestroyWindow();
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible)
{
    if (frame != nullptr)
        frame->InitialUpdateFrame(doc, makeVisible);
}

// Makes a document and its frame, initialises it with OnNewDocument, sets the title and then
// updates the views. The path serves only as the title here; no file is read.
CDocument* CDocTemplate::OpenDocumentFile(LPCWSTR path, BOOL makeVisible)
{
    CDocument* doc = CreateNewDocument();
    if (doc == nullptr)
        return nullptr;
    // Not shown yet: it must not close itself when a frame fails.
    const BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;
    CFrameWnd* frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (frame == nullptr || !doc->OnNewDocument()) {
        if (frame != nullptr)
            frame->DestroyWindow();
        delete doc;
        return nullptr;
    }
    if (path != nullptr) {
        doc->SetTitle(path);
    } else {
        CString title;
        // The count only goes up, so numbers are not reused after a close: the titles run
        // Untitled, Untitled2, Untitled3.
        ++m_nUntitledCount;
        if (m_nUntitledCount > 1)
            title.Format(L"Untitled%d", m_nUntitledCount);
        else
            title = L"Untitled";
        doc->SetTitle(title);
    }
    // Comes last, so the views' first update finds the document initialised and titled.
    InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    // Closing removes the document from the list: take the head each time,
    // bounded by the count at the start.
    for (INT_PTR n = m_docList.GetCount(); n > 0 && !m_docList.IsEmpty(); --n) {
        auto* doc = static_cast<CDocument*>(m_docList.GetHead());
        // Read before the close, which may delete the document.
        const BOOL autoDelete = doc->m_bAutoDelete;
        doc->OnCloseDocument();
        if (!autoDelete) {
            // A document that survives its close would stay at the head and be closed again on the
            // next round, while those behind it were never reached.
            RemoveDocument(doc);
            doc->m_pDocTemplate = nullptr;
        }
    }
}

BOOL CDocTemplate::SaveAllModified()
{
    // The first document that refuses ends the walk; those saved before it stay saved.
    for (POSITION pos = m_docList.GetHeadPosition(); pos != nullptr;) {
        auto* doc = static_cast<CDocument*>(m_docList.GetNext(pos));
        if (doc->IsModified() && !doc->SaveModified())
            return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// The application's templates

namespace {
// Owns the templates added through AfxAddDocTemplate and deletes them at program exit. Adding the
// same pointer twice would delete it twice.
struct TemplateList {
    std::vector<CDocTemplate*> list;
    ~TemplateList()
    {
        for (CDocTemplate* t : list)
            delete t;
    }
};
TemplateList& Templates()
{
    // Built on first use, so a template may be added even from another static object's
    // constructor.
    static TemplateList templates;
    return templates;
}
}  // namespace

void AfxAddDocTemplate(CDocTemplate* docTemplate)
{
    if (docTemplate != nullptr)
        Templates().list.push_back(docTemplate);
}

CDocTemplate* FwGetDocTemplate(int index)
{
    const auto& list = Templates().list;
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)] : nullptr;
}

BOOL AfxSaveAllModified()
{
    for (CDocTemplate* t : Templates().list)
        if (!t->SaveAllModified())
            return FALSE;
    return TRUE;
}

void AfxCloseAllDocuments(BOOL endSession)
{
    for (CDocTemplate* t : Templates().list)
        t->CloseAllDocuments(endSession);
}

void AfxHideApplication()
{
    auto* frame = dynamic_cast<CFrameWnd*>(FwGetMainWnd());
    if (frame == nullptr || frame->m_hWnd == nullptr)
        return;
    // Floating dock bars sit in frame windows of their own, so each of those frames is hidden
    // separately before the main window.
    for (POSITION pos = frame->m_listControlBars.GetHeadPosition(); pos != nullptr;) {
        auto* bar = static_cast<CControlBar*>(frame->m_listControlBars.GetNext(pos));
        if (bar->IsDockBar() && static_cast<CDockBar*>(bar)->m_bFloating && bar->GetParent() != nullptr)
            bar->GetParent()->ShowWindow(SW_HIDE);
    }
    frame->ShowWindow(SW_HIDE);
}
