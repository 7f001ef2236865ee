/*
 * Builds reply records and delivers them to the program's window as WM_COPYDATA messages. Each
 * reply method fills a fresh record and hands it to Send, which adds the encoder id and the
 * channel key, then blocks until the window has handled it or the timeout ends. SetOwner has to
 * take a window first, since Send drops replies without one. Only Send and SendCode tell the
 * caller whether the reply arrived. The error event is a separate path that needs no window.
 */
#include "external/encoderproxy/ReplyChannel.h"

#include <cstdarg>
#include <cstdio>
#include <memory>

#include "external/encoderproxy/Text.h"

namespace {
const UINT kProgressTimeoutMs = 10000;
// A reply that ends a request must arrive even while the program's UI thread
// starts another encoder process; a minute covers that and still ends.
const UINT kFinalTimeoutMs = 60000;
}  // namespace

ReplyChannel::ReplyChannel(HWND self) : m_self(self) {}
ReplyChannel::~ReplyChannel() = default;

void ReplyChannel::SetOwner(HWND owner)
{
    // A null or dead window leaves the earlier owner in place.
    if (owner && IsWindow(owner))
        m_owner = owner;
}

void ReplyChannel::SetKey(uint64_t key)
{
    m_key = key;
}

void ReplyChannel::SetEncoderId(int id)
{
    InterlockedExchange(&m_encoderId, id);
}
int ReplyChannel::EncoderId() const
{
    return m_encoderId;
}
bool ReplyChannel::HasOwner() const
{
    return m_owner != nullptr;
}

void ReplyChannel::SetErrorEvent(HANDLE event)
{
    // Stores the event only while the field is still null, in one atomic step, so two threads
    // setting it cannot both succeed.
    InterlockedCompareExchangePointer(const_cast<PVOID*>(&m_errorEvent), event, nullptr);
}

void ReplyChannel::SignalError()
{
    // Read once, so that the test and SetEvent see the same handle.
    HANDLE event = m_errorEvent;
    if (event)
        SetEvent(event);
}

bool ReplyChannel::Send(ProxyCommand& reply)
{
    // A local copy, so that a SetOwner on another thread cannot change the window between the test
    // and the send.
    HWND owner = m_owner;
    if (!owner)
        return false;
    reply.nEncoderId = m_encoderId;
    COPYDATASTRUCT data;
    data.dwData = static_cast<ULONG_PTR>(m_key);
    data.cbData = sizeof(ProxyCommand);
    data.lpData = &reply;
    // These kinds repeat, so losing one to the shorter wait costs little. Of the player's replies
    // only the position counts as progress; a capture or the end of the file gets the full minute.
    bool progress =
        reply.nEventType == PROXY_REPLY_PROGRESS || reply.nEventType == PROXY_REPLY_LOG ||
        (reply.nEventType == PROXY_REPLY_PLAYER_STATUS && reply.playerStatus.nStatus == PROXY_PLAYER_POSITION);
    DWORD_PTR result = 0;
    // Nonzero says the window procedure returned in time; its own answer, in result, is not looked
    // at.
    return SendMessageTimeoutW(owner, WM_COPYDATA, reinterpret_cast<WPARAM>(m_self), reinterpret_cast<LPARAM>(&data),
                               SMTO_NORMAL, progress ? kProgressTimeoutMs : kFinalTimeoutMs, &result) != 0;
}

bool ReplyChannel::SendCode(int code)
{
    std::unique_ptr<ProxyCommand> reply(new ProxyCommand());
    reply->nEventType = code;
    return Send(*reply);
}

void ReplyChannel::Progress(int partIndex, int state, int subState, double fraction, int frames)
{
    std::unique_ptr<ProxyCommand> reply(new ProxyCommand());
    reply->nEventType = PROXY_REPLY_PROGRESS;
    reply->progress.nPartIndex = partIndex;
    reply->progress.nState = state;
    reply->progress.nSubState = subState;
    if (fraction < 0)
        fraction = 0;
    if (fraction > 1)
        fraction = 1;
    reply->progress.fFraction = float(fraction);
    reply->progress.nFrames = frames;
    Send(*reply);
}

void ReplyChannel::Complete(double readSeconds)
{
    std::unique_ptr<ProxyCommand> reply(new ProxyCommand());
    reply->nEventType = PROXY_REPLY_COMPLETE;
    // A negative or NaN time fails the comparison and is sent as 0.
    reply->complete.dReadSeconds = readSeconds > 0 ? readSeconds : 0;
    Send(*reply);
}

void ReplyChannel::PartComplete(int partIndex)
{
    std::unique_ptr<ProxyCommand> reply(new ProxyCommand());
    reply->nEventType = PROXY_REPLY_PART_COMPLETE;
    reply->partComplete.nPartIndex = partIndex;
    Send(*reply);
}

void ReplyChannel::PlayerStatus(int status, double position, const WCHAR* picturePath, int seek)
{
    std::unique_ptr<ProxyCommand> reply(new ProxyCommand());
    reply->nEventType = PROXY_REPLY_PLAYER_STATUS;
    reply->playerStatus.nStatus = status;
    reply->playerStatus.nSeek = seek;
    reply->playerStatus.dPosition = position;
    // Without a path the field keeps its initial value; a path that is too long is cut and still
    // terminated.
    if (picturePath)
        lstrcpynW(reply->playerStatus.szPicturePath, picturePath, PROXY_PATH_CHARS);
    Send(*reply);
}

void ReplyChannel::OutputFile(int state, int piece, int64_t bytes, const WCHAR* path)
{
    std::unique_ptr<ProxyCommand> reply(new ProxyCommand());
    reply->nEventType = PROXY_REPLY_OUTPUT_FILE;
    reply->outputFile.nState = state;
    reply->outputFile.nPiece = piece;
    reply->outputFile.nBytes = bytes;
    lstrcpynW(reply->outputFile.szFile, path, PROXY_PATH_CHARS);
    Send(*reply);
}

void ReplyChannel::Log(const char* format, ...)
{
    char line[2048];
    va_list args;
    va_start(args, format);
    // Longer lines are cut to 2047 bytes. The newline is added afterwards, so a cut line still
    // ends with one.
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::unique_ptr<ProxyCommand> reply(new ProxyCommand());
    reply->nEventType = PROXY_REPLY_LOG;
    // The program passes the text on unchanged; lines end with a newline there.
    std::string text = std::string("[EncoderProxy] ") + line;
    if (text.empty() || text.back() != '\n')
        text += '\n';
    // At most 15 bytes of prefix, 2047 of line and a newline make 2063 UTF-8 bytes, which never
    // need more UTF-16 units than that, so the text fits in 5000.
    Utf8ToWide(text.c_str(), reply->log.szText, 5000);
    Send(*reply);
}
