// The convert command: one conversion task for an encoder process, built from
// a source item, the current output profile and the settings. The pool hands
// it to an idle encoder client (EncoderProxyPool::HandOutTask).
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "external/wire/ProxyCommand.h"
#include "framework/str.h"

struct struCSourceInfo;
struct AppSettings;
class AVOutputProfile;

// Renders the item's captions and pictures into a pixel file of the output
// size, over the picture's rectangle inside the frame, and names it in the
// item's strWatermarkFile; FALSE when no file was made. The program's is
// RenderOverlayImage (app/OverlayRenderer.h); tests replace it.
using OverlayRenderFn =
    std::function<BOOL(struCSourceInfo& item, int outputWidth, int outputHeight, BOOL applyCrop, const RECT& picture)>;

// RenderOverlayImage as an OverlayRenderFn.
OverlayRenderFn RealOverlayRenderer();

// Fills `record` (cleared first) with the convert command for `item`.
//
// combinePaths: with settings.bCombine, the source paths of every checked item
// in list order (at most PROXY_SOURCE_SLOTS), sent instead of the item's own
// path; ignored otherwise.
//
// Writes the task's frame size into the item's nOutputWidth/nOutputHeight, its
// start clock into nStartClock, and, when the item's overlays are on, has
// renderOverlay make the overlay file (a failed render sends no overlay). An
// item whose overlays are off is left naming no overlay file.
//
// False, with the record cleared (so it cannot be sent), a log line and the
// reason in *error, when the task cannot be described to the encoder: a path
// that is empty, too long for its field or (for the source paths, which travel
// in the ANSI code page) not representable there; a profile text too long for
// its field; a combine list that is empty or holds more than 50 paths; or,
// alone, an item with no picture in a profile that makes video.
// Nothing is rendered then.
//
// sourcePath: the name the encoder is to open the item's file by (an ANSI-safe
// alias of it, EncoderPathAliases); null for the item's own path.
bool FillConvertCommand(ProxyCommand& record, struCSourceInfo& item, const std::vector<CString>& combinePaths,
                        const AVOutputProfile& profile, const AppSettings& settings,
                        const OverlayRenderFn& renderOverlay, CString* error = nullptr,
                        const CString* sourcePath = nullptr);
