/*
 * Chooses a reply's pool from the editor's state at the call.
 */
#include "common/EditorReplyRoute.h"

ReplyRoute RouteOfReply(const EditorReplyRoute& route)
{
    if (route.pPool == nullptr)
        return REPLY_TO_MAIN_POOL;
    // A null pClosing counts as not closing.
    if (::IsWindow(route.hWindow) && (route.pClosing == nullptr || *route.pClosing == 0))
        return REPLY_TO_EDITOR_POOL;
    return REPLY_DROPPED;
}
