/*
 * Gives the encoder pool tests a live owner window, paths to programs and clips, and a filled
 * convert command. An encoder's reply arrives in OnCopyData, which hands it to the pool, altered
 * first if the test asks; notices come back as window messages and are copied into plain members.
 * Tests pump messages and poll those members on the window's own thread, so they carry no lock. A
 * test sets the pool pointer once the pool is built and clears it before deleting the pool.
 */
#include "core/tests/EncoderProxyFixtures.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/OwnMessages.h"
#include "core/tests/TestFiles.h"

namespace coretest {

ProxyOwnerWnd::ProxyOwnerWnd()
{
    CreateEx(0, AfxRegisterWndClass(0), L"encoder client test owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 120, nullptr,
             nullptr);
}

ProxyOwnerWnd::~ProxyOwnerWnd()
{
    // Done here because the base destructor runs too late for this class's message handlers to see
    // the window go.
    DestroyWindow();
}

std::vector<ProxyProgressNotice> ProxyOwnerWnd::ProgressOf(int encoderId) const
{
    std::vector<ProxyProgressNotice> out;
    for (const ProxyProgressNotice& n : progress) {
        if (n.nEncoderId == encoderId)
            out.push_back(n);
    }
    return out;
}

bool ProxyOwnerWnd::HasProgress(int encoderId, int state, size_t from) const
{
    // The index counts notices of every encoder. A test saves progress.size() before an action and
    // passes it here, so an earlier notice with the same state cannot satisfy the wait.
    for (size_t i = from; i < progress.size(); ++i) {
        if (progress[i].nEncoderId == encoderId && progress[i].nState == state)
            return true;
    }
    return false;
}

BOOL ProxyOwnerWnd::OnCopyData(CWnd* from, COPYDATASTRUCT* data)
{
    // With the pointer cleared, a late reply is refused instead of reaching a deleted pool.
    if (pool == nullptr)
        return FALSE;
    const HWND sender = from != nullptr ? from->GetSafeHwnd() : NULL;
    // Only a whole record can be rewritten; a null or short one goes on to the pool unaltered, so
    // its own size check is what the tests exercise.
    if (rewriteReply && data != nullptr && data->lpData != nullptr && data->cbData >= sizeof(ProxyCommand)) {
        std::unique_ptr<ProxyCommand> copy(new ProxyCommand);
        // The receiver of WM_COPYDATA must treat the data as read-only, so the test's change is
        // made on a copy.
        memcpy(copy.get(), data->lpData, sizeof(ProxyCommand));
        rewriteReply(*copy);
        pool->DispatchProxyReply(*copy, sender, data->dwData);
        return TRUE;
    }
    return pool->DispatchProxyReply(data, sender) ? TRUE : FALSE;
}

// A stopped task is only recorded: its process is kept, unlike that of a finished or failed one.
LRESULT ProxyOwnerWnd::OnEncoderProgress(WPARAM wParam, LPARAM)
{
    const ProxyProgressNotice& notice = *reinterpret_cast<const ProxyProgressNotice*>(wParam);
    // Every notice is held as the client's own, as the main window asks.
    EXPECT_TRUE(OwnMessages::Take(&notice, WM_ENCODER_PROGRESS));
    progress.push_back(notice);
    // As the main window: a finished or failed task costs its process, which
    // is replaced off this thread.
    if (replaceFinishedTasks && pool != nullptr &&
        (notice.nState == PROXY_STATE_FINISHED || notice.nState == PROXY_STATE_FAILED))
        pool->ReplaceEncoderProxyAsync(notice.nEncoderId);
    return 0;
}

LRESULT ProxyOwnerWnd::OnPlayerStatus(WPARAM wParam, LPARAM)
{
    EXPECT_TRUE(OwnMessages::Take(reinterpret_cast<const ProxyScreenShotNotice*>(wParam), WM_PLAYER_STATUS));
    player.push_back(*reinterpret_cast<const ProxyScreenShotNotice*>(wParam));
    return 0;
}

LRESULT ProxyOwnerWnd::OnOutputFile(WPARAM wParam, LPARAM)
{
    EXPECT_TRUE(OwnMessages::Take(reinterpret_cast<const ProxyOutputFileNotice*>(wParam), WM_ENCODER_OUTPUT_FILE));
    outputFiles.push_back(*reinterpret_cast<const ProxyOutputFileNotice*>(wParam));
    return 0;
}

LRESULT ProxyOwnerWnd::OnPlayFailed(WPARAM, LPARAM lParam)
{
    EXPECT_TRUE(TakePlayFailed(lParam));
    ++playFailed;
    return 0;
}

BEGIN_MESSAGE_MAP(ProxyOwnerWnd, CWnd)
    ON_WM_COPYDATA()
    ON_MESSAGE(WM_ENCODER_PROGRESS, &ProxyOwnerWnd::OnEncoderProgress)
    ON_MESSAGE(WM_PLAYER_STATUS, &ProxyOwnerWnd::OnPlayerStatus)
    ON_MESSAGE(WM_PLAY_FAILED, &ProxyOwnerWnd::OnPlayFailed)
    ON_MESSAGE(WM_ENCODER_OUTPUT_FILE, &ProxyOwnerWnd::OnOutputFile)
END_MESSAGE_MAP()

namespace {

std::wstring WithBackslash(std::wstring path)
{
    // An empty path stays empty; a lone backslash would name the drive's root.
    if (!path.empty() && path.back() != L'\\')
        path += L'\\';
    return path;
}

}  // namespace

std::wstring EncoderDistFolder()
{
    // ctest names the program folder; run by hand, the build's own one.
    const char* dist = std::getenv("MOVALTO_DIST_DIR");
    return WithBackslash(WinePath(dist != nullptr && *dist != '\0' ? dist : MOVALTO_DIST_FOLDER));
}

std::wstring EncoderClipFolder()
{
    return WithBackslash(WinePath(CORE_ENCODER_CLIPS));
}

std::wstring EncoderClip(const wchar_t* name)
{
    return EncoderClipFolder() + name;
}

// Each "clip" line opens a block that lasts until the next one. Returns false if the clip is not
// listed or the file cannot be opened. Facts are not reset and audio ids are appended, so pass a
// fresh struct.
bool ReadClipFacts(const std::string& clip, ClipFacts* facts)
{
    std::ifstream in(Narrow(EncoderClipFolder() + L"probe-expected.txt"));
    std::string line;
    bool inClip = false, found = false;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        // A line without a space is all key, with an empty value.
        const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (key == "clip") {
            inClip = value == clip;
            // Kept apart from inClip, which the next clip's line turns off again.
            found = found || inClip;
        } else if (!inClip) {
            continue;
        } else if (key == "duration") {
            facts->duration = std::atof(value.c_str());
        } else if (key == "width") {
            facts->width = std::atoi(value.c_str());
        } else if (key == "height") {
            facts->height = std::atoi(value.c_str());
        } else if (key == "fps") {
            facts->fps = std::atof(value.c_str());
        } else if (key == "video_codec") {
            facts->videoCodec = value;
        } else if (key == "audio_codec") {
            facts->audioCodec = value == "-" ? std::string() : value;
        } else if (key == "audio_ids") {
            std::istringstream ids(value);
            int id;
            while (ids >> id)
                facts->audioIds.push_back(id);
        }
    }
    return found;
}

void FillConvertCommand(ProxyCommand& record, const std::wstring& source, const std::wstring& output, int width,
                        int height)
{
    // A client's record may hold an earlier command; fields not set below must read as zero.
    memset(&record, 0, sizeof record);
    record.nEventType = PROXY_CMD_CONVERT;
    ProxyConvertBody& b = record.convert;
    // The source goes out in the ANSI code page, unlike the wide output path. The limit keeps the
    // slot's last two bytes zero.
    WideCharToMultiByte(CP_ACP, 0, source.c_str(), -1, b.szSourceFiles[0], PROXY_SOURCE_SLOT_BYTES - 2, nullptr,
                        nullptr);
    const std::wstring size = std::to_wstring(width) + L"x" + std::to_wstring(height);
    lstrcpynW(b.szOutputFile, output.c_str(), PROXY_PATH_CHARS);
    // The count includes the terminator, so 29 characters fit.
    lstrcpynW(b.szFormat, L"MP4", 30);
    lstrcpynW(b.szVideoCodec, L"H.264", 30);
    lstrcpynW(b.szVideoBitrate, L"768k", 30);
    lstrcpynW(b.szAspect, L"Keep original aspect rate", 30);
    lstrcpynW(b.szPictureSize, size.c_str(), 30);
    lstrcpynW(b.szFrameSize, size.c_str(), 30);
    lstrcpynW(b.szFrameRate, L"25", 30);
    lstrcpynW(b.szAudioCodec, L"AAC", 30);
    lstrcpynW(b.szAudioBitrate, L"128k", 30);
    lstrcpynW(b.szSampleRate, L"44100", 30);
    lstrcpynW(b.szChannels, L"2", 30);
    lstrcpynW(b.szMaker, L"Velm", 128);
    b.fVolume = 100.0f;
    b.nOutputWidth = width;
    b.nOutputHeight = height;
    const size_t slash = output.rfind(L'\\');
    // Keeps the backslash: for C:\out\a.mp4 slash is 6, and 7 characters give C:\out\. Without a
    // backslash, npos + 1 wraps to 0 and the folder is empty.
    lstrcpynW(b.szOutputFolder, output.substr(0, slash + 1).c_str(), PROXY_PATH_CHARS);
    b.nConstantOne = 1;
    b.nThreads = 2;
    b.nAudioStreamId = -1;
    b.fFps = 25.0f;
}

LRESULT SendCopyData(HWND to, const void* data, DWORD size, HWND from, ULONG_PTR key)
{
    COPYDATASTRUCT cds;
    cds.dwData = key;
    cds.cbData = size;
    cds.lpData = const_cast<void*>(data);
    // SendMessage returns only after the window has handled the message, so the struct on this
    // stack lives long enough; the result is the handler's answer.
    return ::SendMessageW(to, WM_COPYDATA, reinterpret_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&cds));
}

}  // namespace coretest
