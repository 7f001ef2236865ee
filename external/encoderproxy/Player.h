// Player: PROXY_CMD_PLAY, the preview of a file drawn in real time into a
// window of the program, with the PLAY_CONTROL commands (seek, pause toggle,
// stop, capture). Runs on its own thread; pictures only (the preview has no sound
// in this encoder).
//
// Replies: 16 with status 0 (position) several times a second, 16 with status 1
// and the picture's path for each capture, 16 with status 2 at the end of the
// file, 13 (with a log line) when the file cannot be played. At the end the
// last picture is held: a capture saves it, a seek plays from its place and
// the pause toggle plays from the start. Stop ends the thread without a reply.
#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <vector>

#include "external/encoderproxy/MediaInput.h"
#include "external/encoderproxy/RgbPicture.h"
#include "external/wire/ProxyCommand.h"

class ReplyChannel;

class Player {
public:
    Player(ReplyChannel* replies, const ProxyPlayBody& body);
    ~Player();

    void Run();

    // From the window thread. `seek`: a seek's number (see ProxyPlayControlBody).
    void Control(int type, float value, int seek = 0);
    void Stop() { Control(PLAY_STOP, 0); }
    bool Finished() const { return m_finished != 0; }

private:
    struct Request {
        int type;
        float value;
        int seek;
    };
    bool TakeRequest(Request* request);
    void Draw(const AVFrame* frame);
    bool Capture(WCHAR* path, std::string* error);
    static int StopAsked(void* self);

    ReplyChannel* m_replies;
    ProxyPlayBody m_body;
    HWND m_window = nullptr;
    HANDLE m_wake;
    CRITICAL_SECTION m_lock;
    std::deque<Request> m_requests;
    FramePtr m_shown;                             // the picture in the window, for captures
    const AVCodecParameters* m_stream = nullptr;  // the video's, while it plays
    RgbPicture m_rgb{AV_PIX_FMT_BGRA, "bilinear"};
    std::vector<uint8_t> m_pixels;
    bool m_drawFailed = false;
    double m_aspect = 0;  // display aspect of the video, as turned
    int m_rotation = 0;   // clockwise turn the video is shown with
    volatile LONG m_finished = 0;
    volatile LONG m_stopAsked = 0;  // read by the reading's interrupt callback
};
