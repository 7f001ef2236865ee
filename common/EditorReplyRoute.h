// Where the main window sends an encoder reply while the movie editor may be
// open: the editor owns a pool of its own for its preview, and its replies
// must never reach the main pool.
#pragma once

#include <windows.h>

class EncoderProxyPool;

// The open movie editor as the reply routing sees it: while pPool is set,
// every encoder reply goes to the editor's pool (while its window exists and
// it is not closing) and never to the main pool.
struct EditorReplyRoute {
    HWND hWindow = NULL;
    EncoderProxyPool* pPool = nullptr;
    const volatile int* pClosing = nullptr;
};

enum ReplyRoute { REPLY_DROPPED = 0, REPLY_TO_MAIN_POOL = 1, REPLY_TO_EDITOR_POOL = 2 };

ReplyRoute RouteOfReply(const EditorReplyRoute& route);
