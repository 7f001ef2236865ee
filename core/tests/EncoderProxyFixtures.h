// What the encoder-client tests share: an owner window that routes the
// replies to its pool and records the notices, the clips made by ffmpeg at
// build time, the program folder with the real EncoderProxy.exe, and a
// convert command built the way the main window will build it.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/EncoderProxyPool.h"

namespace coretest {

// A hidden top-level window owning a pool, as the main dialog does: its
// WM_COPYDATA goes to the pool, and a task that finished or failed costs its
// process, which the pool replaces.
class ProxyOwnerWnd : public CWnd {
public:
    ProxyOwnerWnd();
    ~ProxyOwnerWnd() override;

    EncoderProxyPool* pool = nullptr;
    bool replaceFinishedTasks = true;
    // Runs on each reply before the pool sees it (tests alter replies here).
    std::function<void(ProxyCommand&)> rewriteReply;

    std::vector<ProxyProgressNotice> progress;
    std::vector<ProxyScreenShotNotice> player;
    std::vector<ProxyOutputFileNotice> outputFiles;
    int playFailed = 0;

    // Notices of one encoder id, in arrival order.
    std::vector<ProxyProgressNotice> ProgressOf(int encoderId) const;
    bool HasProgress(int encoderId, int state, size_t from = 0) const;

protected:
    afx_msg BOOL OnCopyData(CWnd* from, COPYDATASTRUCT* data);
    afx_msg LRESULT OnEncoderProgress(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPlayerStatus(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPlayFailed(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnOutputFile(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// Folders as Wine sees them, each with a trailing backslash.
std::wstring EncoderDistFolder();  // the program folder holding EncoderProxy.exe
std::wstring EncoderClipFolder();  // the clips of make_clips.py
std::wstring EncoderClip(const wchar_t* name);

// The facts ffprobe gave of a clip when it was made (probe-expected.txt).
struct ClipFacts {
    double duration = 0;
    int width = 0, height = 0;
    double fps = 0;
    std::string videoCodec, audioCodec;
    std::vector<int> audioIds;
};
bool ReadClipFacts(const std::string& clip, ClipFacts* facts);

// A convert command for one clip into an MP4 (H.264/AAC) of the given size.
void FillConvertCommand(ProxyCommand& record, const std::wstring& source, const std::wstring& output, int width,
                        int height);

// Sends WM_COPYDATA of `size` bytes of `data` to a window of this thread,
// naming `from` as the sender window with `key` as its dwData (an encoder's
// window and its channel key stand for its process: the pool takes replies
// only with both).
LRESULT SendCopyData(HWND to, const void* data, DWORD size, HWND from = NULL, ULONG_PTR key = 0);

}  // namespace coretest
