// Private messages between the movie editor and its pages and panels. Every
// handler returns 0.
#pragma once

#include <windows.h>

// To the trim page: wParam whole seconds, lParam 0. The length message also
// goes from the trim page to the editor (Reset, wParam 0).
const UINT WM_SET_START_TIME = WM_APP + 0x77;
const UINT WM_SET_END_TIME = WM_APP + 0x78;
const UINT WM_SELECTED_LENGTH = WM_APP + 0x79;
// To the crop page: wParam the crop width, lParam its height.
const UINT WM_CROP_ASPECT = WM_APP + 0x7A;
// From the crop page: wParam 0..8, which edge moves which way (8 resets).
const UINT WM_CROP_NUDGE = WM_APP + 0x7B;
// From the watermark page: wParam the slider position 0..100.
const UINT WM_IMAGE_TRANSPARENCY = WM_APP + 0x7E;
const UINT WM_IMAGE_SIZE = WM_APP + 0x7F;
// From the overlay panel: wParam alpha x 100, lParam zoom x 100.
const UINT WM_IMAGE_SELECTED = WM_APP + 0x80;
// From the overlay panel: wParam the still's width, lParam its height.
const UINT WM_OVERLAY_FRAME_SIZE = WM_APP + 0x81;
// From the watermark page, no parameters.
const UINT WM_ADD_TEXT = WM_APP + 0x85;
const UINT WM_DEL_TEXT = WM_APP + 0x86;
const UINT WM_ADD_IMAGE = WM_APP + 0x87;
const UINT WM_DEL_IMAGE = WM_APP + 0x88;
// Posted by the editor to itself once its window is set up: the still grab starts.
const UINT WM_GRAB_STILL = WM_APP + 0x9A;
// Posted by the still-grab thread to the editor when it is done: wParam 1
// when the still file was written. The UI thread shows it.
const UINT WM_STILL_GRABBED = WM_APP + 0x9B;
