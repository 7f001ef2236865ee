#include "external/encoderproxy/Player.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "external/encoderproxy/BmpWriter.h"
#include "external/encoderproxy/MediaInput.h"
#include "external/encoderproxy/SourceTimeline.h"
#include "external/encoderproxy/ReplyChannel.h"
#include "external/encoderproxy/Text.h"

namespace {

const DWORD kPositionIntervalMs = 250;
// A picture this late is not drawn; the next one may still be on time.
const double kLateSeconds = 0.1;

double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) / double(frequency.QuadPart);
}

}  // namespace

Player::Player(ReplyChannel* replies, const ProxyPlayBody& body) : m_replies(replies), m_body(body)
{
    m_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    InitializeCriticalSection(&m_lock);
}

Player::~Player()
{
    DeleteCriticalSection(&m_lock);
    CloseHandle(m_wake);
}

void Player::Control(int type, float value, int seek)
{
    if (type == PLAY_STOP)
        InterlockedExchange(&m_stopAsked, 1);
    EnterCriticalSection(&m_lock);
    m_requests.push_back(Request{type, value, seek});
    LeaveCriticalSection(&m_lock);
    SetEvent(m_wake);
}

int Player::StopAsked(void* self)
{
    return static_cast<Player*>(self)->m_stopAsked != 0;
}

bool Player::TakeRequest(Request* request)
{
    EnterCriticalSection(&m_lock);
    bool any = !m_requests.empty();
    if (any) {
        *request = m_requests.front();
        m_requests.pop_front();
    }
    LeaveCriticalSection(&m_lock);
    return any;
}

void Player::Draw(const AVFrame* frame)
{
    if (!IsWindow(m_window))
        return;
    RECT client;
    GetClientRect(m_window, &client);
    int cw = client.right - client.left, ch = client.bottom - client.top;
    if (cw <= 0 || ch <= 0)
        return;
    // The largest rectangle of the video's display shape inside the window;
    // a turned video is scaled to it on its side, then turned.
    int w = cw, h = int(cw / m_aspect + 0.5);
    if (h > ch) {
        h = ch;
        w = int(ch * m_aspect + 0.5);
    }
    w = w < 1 ? 1 : w;
    h = h < 1 ? 1 : h;
    if (m_rotation % 180)
        std::swap(w, h);
    std::string error;
    if (!m_rgb.Convert(frame, m_stream, w, h, &m_pixels, &error)) {
        // The window keeps what it shows; the next picture tries again, and
        // the log gets the reason once.
        if (!m_drawFailed)
            m_replies->Log("Play: %s", error.c_str());
        m_drawFailed = true;
        return;
    }
    const std::vector<uint8_t> pixels = TurnPixels(m_pixels, 4, &w, &h, m_rotation);

    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;  // top-down rows
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    int x = (cw - w) / 2, y = (ch - h) / 2;
    // A child window of the program is drawn through its top-level window,
    // clipped to the child: Wine shows nothing drawn through the DC of
    // another process's child window, while its top-level window's DC works
    // (and does the same on Windows).
    HWND target = m_window;
    POINT origin = {0, 0};
    HWND root = GetAncestor(m_window, GA_ROOT);
    if (root != nullptr && root != m_window) {
        MapWindowPoints(m_window, root, &origin, 1);
        target = root;
    }
    // Without DCX_USESTYLE the top-level window's WS_CLIPCHILDREN does not
    // take the child's area out of the DC.
    HDC dc = target != m_window ? GetDCEx(target, nullptr, DCX_CACHE) : GetDC(target);
    if (!dc)
        return;
    if (target != m_window) {
        SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
        IntersectClipRect(dc, 0, 0, cw, ch);
    }
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RECT bars[4] = {{0, 0, cw, y}, {0, y + h, cw, ch}, {0, y, x, y + h}, {x + w, y, cw, y + h}};
    for (const RECT& bar : bars)
        if (bar.right > bar.left && bar.bottom > bar.top)
            FillRect(dc, &bar, black);
    SetDIBitsToDevice(dc, x, y, w, h, 0, 0, 0, h, pixels.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(target, dc);
}

bool Player::Capture(WCHAR* path, std::string* error)
{
    if (!m_shown) {
        *error = "no picture is shown yet";
        return false;
    }
    WCHAR folder[MAX_PATH];
    CopyFixedWide(folder, MAX_PATH, m_body.szScreenshotFolder, PROXY_PATH_CHARS);
    if (!folder[0])
        GetTempPathW(MAX_PATH, folder);
    int length = lstrlenW(folder);
    if (length > 0 && folder[length - 1] != '\\' && length < MAX_PATH - 1)
        lstrcatW(folder, L"\\");
    for (int n = 1; n < 10000; ++n) {
        WCHAR name[MAX_PATH + 32];
        wsprintfW(name, L"%sCapture_%04d.bmp", folder, n);
        if (lstrlenW(name) >= MAX_PATH) {
            *error = "the screenshot folder's name is too long";
            return false;
        }
        if (GetFileAttributesW(name) == INVALID_FILE_ATTRIBUTES) {
            lstrcpynW(path, name, MAX_PATH);
            return WriteFrameAsBmp(m_shown.Get(), m_stream, m_rotation, path, error);
        }
    }
    *error = "the screenshot folder is full";
    return false;
}

void Player::Run()
{
    WCHAR file[MAX_PATH];
    CopyFixedWide(file, MAX_PATH, m_body.szMediaFile, PROXY_PATH_CHARS);
    m_window = reinterpret_cast<HWND>(static_cast<LONG_PTR>(m_body.nWindow));
    std::string error;
    MediaInput input;
    // A stop (another file played, the preview closed) ends a reading of the
    // file's time line within a packet, as a task's does.
    input.StopWhen(&Player::StopAsked, this);
    CodecContextPtr decoder;
    int stream = -1;
    if (!IsWindow(m_window))
        error = "the window to play into does not exist";
    else if (input.Open(FfmpegPath(file), &error)) {
        stream = input.VideoStream();
        if (stream < 0)
            error = "the file has no video";
        else
            decoder = input.OpenDecoder(stream, 0, &error);
    }
    PacketPtr packet(av_packet_alloc());
    FramePtr pending(av_frame_alloc());
    if (decoder && (!packet || !pending)) {
        error = "out of memory for playing";
        decoder.Reset();
    }
    if (!decoder) {
        m_replies->Log("Play %s failed: %s", WideToUtf8(file).c_str(), error.c_str());
        m_replies->SendCode(PROXY_REPLY_EXCEPTION);
        InterlockedExchange(&m_finished, 1);
        return;
    }
    m_stream = input.Context()->streams[stream]->codecpar;
    int shownWidth = 0, shownHeight = 0;
    AVRational sar;
    input.ShownShape(stream, &shownWidth, &shownHeight, &sar);
    m_aspect = shownHeight > 0 ? double(shownWidth) * sar.num / (double(shownHeight) * sar.den) : 0;
    if (m_aspect <= 0.01 || m_aspect > 100)
        m_aspect = 4.0 / 3.0;
    m_rotation = input.VideoRotation();
    bool havePending = false, endOfFile = false, endReported = false, paused = false;
    double clockWall = 0, clockMedia = 0;  // wall time at which clockMedia is shown
    bool clockSet = false;
    double dropBefore = -1;  // after a seek: pictures before this are skipped
    double position = 0;
    // Every piece of news carries the number of the last seek taken: what was
    // sent before a seek the program can tell from what follows it.
    int seek = 0;
    auto report = [this, &seek](int status, double at, const WCHAR* path) {
        m_replies->PlayerStatus(status, at, path, seek);
    };
    DWORD lastReport = 0;
    // The file is played on its one clock, as a conversion reads it, so that
    // the positions run on across jumps (recordings joined, a tuner's clock
    // reset) to the length the list shows. A seek in a file whose clock
    // jumps is placed by its time line: a time may stand in it twice.
    const bool jumps = input.ClockJumps();
    std::unique_ptr<DecodeFromKeyBefore> seekRead;  // after a seek in such a file
    const double endPosition = input.LengthSeconds();
    auto endAt = [endPosition](double shown) { return endPosition > shown ? endPosition : shown; };

    for (;;) {
        Request request;
        bool stop = false;
        while (TakeRequest(&request)) {
            if (request.type == PLAY_STOP) {
                stop = true;
                break;
            }
            // At the end the last picture is held; Play starts over from the beginning.
            if (request.type == PLAY_PAUSE_TOGGLE && endReported) {
                request.type = PLAY_SEEK;
                request.value = 0;
            }
            if (request.type == PLAY_PAUSE_TOGGLE) {
                paused = !paused;
                clockSet = false;  // the clock restarts from the shown picture
                if (!paused && havePending) {
                    clockWall = Now();
                    clockMedia = position;
                    clockSet = true;
                }
            } else if (request.type == PLAY_SEEK) {
                // Taken even when the seek fails: the news after it is of now.
                // Play at the end seeks without a number of its own.
                if (request.seek != 0)
                    seek = request.seek;
                double target = request.value < 0 ? 0 : request.value;
                if (!input.SeekTo(target, jumps ? -1 : stream)) {
                    // The picture stays where it was; playing goes on from there.
                    m_replies->Log("Play %s: cannot seek to %.3f s", WideToUtf8(file).c_str(), target);
                    paused = false;
                    continue;
                }
                avcodec_flush_buffers(decoder.Get());
                if (jumps)
                    seekRead.reset(new DecodeFromKeyBefore(input.SecondsToStream(stream, target),
                                                           input.Context()->streams[stream]->time_base));
                havePending = false;
                endOfFile = false;
                endReported = false;
                dropBefore = target;
                clockSet = false;
                paused = false;
            } else if (request.type == PLAY_CAPTURE) {
                WCHAR path[MAX_PATH] = {0};
                std::string why;
                if (Capture(path, &why)) {
                    // At the end the picture held stands at the end, where
                    // the end put the program's time: a capture there does
                    // not move it back to the last frame's start.
                    report(PROXY_PLAYER_PICTURE_SAVED, endReported ? endAt(position) : position, path);
                    // The capture does not play on from the end: the program,
                    // which reads a capture as resuming, is told so again.
                    if (endReported)
                        report(PROXY_PLAYER_ENDED, endAt(position), nullptr);
                } else {
                    // The program waits for the capture; its error event ends that wait.
                    m_replies->Log("Capture failed: %s", why.c_str());
                    m_replies->SignalError();
                }
                paused = false;
                clockSet = false;
            }
        }
        if (stop || !IsWindow(m_window))
            break;
        if (paused) {
            WaitForSingleObject(m_wake, 200);
            continue;
        }
        if (!havePending) {
            if (endOfFile) {
                // The last picture stays, for a capture, a seek or a new start,
                // until the program stops the player.
                if (!endReported)
                    report(PROXY_PLAYER_ENDED, endAt(position), nullptr);
                endReported = true;
                WaitForSingleObject(m_wake, 200);
                continue;
            }
            int ret = input.ReadPacket(packet.Get());
            // Read from the start toward a seek's place: the pictures far
            // before it are not decoded.
            if (ret >= 0 && seekRead && packet->stream_index == stream && !seekRead->Take(packet.Get())) {
                av_packet_unref(packet.Get());
                continue;
            }
            // A packet the decoder refuses is skipped, as in the conversion.
            if (ret < 0) {
                avcodec_send_packet(decoder.Get(), nullptr);
            } else if (packet->stream_index == stream) {
                avcodec_send_packet(decoder.Get(), packet.Get());
            }
            bool readEnded = ret < 0;
            av_packet_unref(packet.Get());
            ret = avcodec_receive_frame(decoder.Get(), pending.Get());
            if (ret == AVERROR_EOF || (ret < 0 && readEnded && ret != AVERROR(EAGAIN))) {
                endOfFile = true;
                continue;
            }
            if (ret < 0) {
                if (readEnded)
                    endOfFile = true;
                continue;
            }
            double t = input.StreamToSeconds(stream, pending->best_effort_timestamp);
            if (dropBefore >= 0 && t < dropBefore - 0.001) {
                av_frame_unref(pending.Get());
                continue;
            }
            dropBefore = -1;
            seekRead.reset();
            havePending = true;
        }
        double t = input.StreamToSeconds(stream, pending->best_effort_timestamp);
        if (!clockSet) {
            clockWall = Now();
            clockMedia = t;
            clockSet = true;
        }
        double due = clockWall + (t - clockMedia);
        double wait = due - Now();
        if (wait > 0.002) {
            // Waits on the wake event, so that a control is taken at once; the
            // loop's top then takes the requests and waits again if need be.
            DWORD ms = DWORD(wait * 1000) + 1;
            WaitForSingleObject(m_wake, ms > 500 ? 500 : ms);
            continue;
        }
        if (Now() - due < kLateSeconds || !m_shown)
            Draw(pending.Get());
        position = t;
        // The shown picture takes the decoded one's buffers; the next is
        // decoded into a fresh frame.
        m_shown = std::move(pending);
        pending.Reset(av_frame_alloc());
        if (!pending) {
            m_replies->Log("Play %s: out of memory for the next picture", WideToUtf8(file).c_str());
            break;
        }
        havePending = false;
        DWORD tick = GetTickCount();
        if (tick - lastReport >= kPositionIntervalMs) {
            lastReport = tick;
            report(PROXY_PLAYER_POSITION, position, nullptr);
        }
    }
    m_stream = nullptr;  // the input closes with this function
    InterlockedExchange(&m_finished, 1);
}
