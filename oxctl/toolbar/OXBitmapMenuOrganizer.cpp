/*
 * Keeps a process-wide map from window handle to organizer, so the images stored for a command can
 * be reached from a bare HWND. Attaching enters an organizer under one window and refuses a window
 * held by another. Detaching, which the destructor also does, removes the entry, so lookups find
 * no dead organizer.
 */
#include "oxctl/toolbar/OXBitmapMenuOrganizer.h"

namespace {

std::map<HWND, COXBitmapMenuOrganizer*>& Organizers()
{
    static std::map<HWND, COXBitmapMenuOrganizer*> organizers;
    return organizers;
}

}  // namespace

COXBitmapMenuOrganizer::~COXBitmapMenuOrganizer()
{
    DetachFrameWnd();
}

BOOL COXBitmapMenuOrganizer::AttachFrameWnd(HWND window)
{
    if (window == nullptr)
        return FALSE;
    auto it = Organizers().find(window);
    if (it != Organizers().end() && it->second != this)
        return FALSE;
    // Done after the refusal above, so a failed attach leaves the previous window served.
    DetachFrameWnd();
    Organizers()[window] = this;
    m_hWnd = window;
    return TRUE;
}

void COXBitmapMenuOrganizer::DetachFrameWnd()
{
    if (m_hWnd == nullptr)
        return;
    auto it = Organizers().find(m_hWnd);
    if (it != Organizers().end() && it->second == this)
        Organizers().erase(it);
    m_hWnd = nullptr;
}

void COXBitmapMenuOrganizer::SetImageInfo(UINT command, HIMAGELIST images, int index)
{
    COXImageInfo& info = m_images[command];
    info.hImageList = images;
    info.nIndex = index;
}

const COXImageInfo* COXBitmapMenuOrganizer::FindImageInfo(UINT command) const
{
    auto it = m_images.find(command);
    return it == m_images.end() ? nullptr : &it->second;
}

COXBitmapMenuOrganizer* GetBitmapMenuOrganizer(HWND window)
{
    auto it = Organizers().find(window);
    return it == Organizers().end() ? nullptr : it->second;
}
