// The main window's Edit button: the selected item opens in the movie editor.
// While the editor is open every encoder reply goes to the editor's own pool.
#include "app/MovaltoDlg.h"

#include "common/SourceInfo.h"
#include "core/AppSettings.h"
#include "core/Log.h"
#include "editor/MovieEditorDlg.h"

void CMovaltoDlg::OnEditMovie()
{
    if (m_pMovieEditor != nullptr)
        return;
    // The editor's pool numbers its processes from 0 again: processes of a
    // run or of the adding would have their replies taken for the editor's.
    if (g_AppSettings.bConverting || IsAddingFiles()) {
        Log(0, L"Movie editor refused: the encoder pool is busy\n");
        return;
    }
    OnPreviewStop();
    const long row = CurrentRow();
    struCSourceInfo* item = row >= 0 ? GetItem(static_cast<int>(row)) : nullptr;
    if (item == nullptr)
        return;
    CMovieEditorDlg* editor = new CMovieEditorDlg(item, this);
    // Until its window exists the route names no window: replies are dropped
    // rather than given to the main pool.
    const EditorReplyRoute pending = {NULL, &editor->GetPool(), &editor->m_bClosing};
    SetEditorReplyRoute(pending);
    editor->SetReplyRouteSink([this](const EditorReplyRoute* route) {
        if (route != nullptr)
            SetEditorReplyRoute(*route);
    });
    m_pMovieEditor = editor;
    editor->DoModal();
    if (editor->IsGrabRunning())
        Log(1, L"[error] The movie editor's still grab still runs; the editor is left in memory.\n");
    else
        delete editor;
    m_pMovieEditor = nullptr;
    ClearEditorReplyRoute();
    RefreshAllRows();
}
