// COXBitmapMenuOrganizer: the images of a window's menu commands. An
// organizer serves one window and is found by it through a process-wide map;
// a toolbar button dragged without an image of its own takes its command's
// image from the organizer of the main window.
#pragma once

#include "framework/framework.h"

#include <map>

// A command's image: the image list and the index in it.
struct COXImageInfo {
    HIMAGELIST hImageList = nullptr;
    int nIndex = -1;
};

class COXBitmapMenuOrganizer {
public:
    COXBitmapMenuOrganizer() = default;
    ~COXBitmapMenuOrganizer();
    COXBitmapMenuOrganizer(const COXBitmapMenuOrganizer&) = delete;
    COXBitmapMenuOrganizer& operator=(const COXBitmapMenuOrganizer&) = delete;

    // Serves `window` until detached or destroyed; FALSE when the window
    // already has another organizer.
    BOOL AttachFrameWnd(HWND window);
    void DetachFrameWnd();
    HWND GetFrameWnd() const { return m_hWnd; }

    void SetImageInfo(UINT command, HIMAGELIST images, int index);
    // The command's image, or null when the organizer has none for it.
    const COXImageInfo* FindImageInfo(UINT command) const;

private:
    HWND m_hWnd = nullptr;
    std::map<UINT, COXImageInfo> m_images;
};

// The organizer serving a window, or null. UI thread only, like the toolbars
// that ask.
COXBitmapMenuOrganizer* GetBitmapMenuOrganizer(HWND window);
