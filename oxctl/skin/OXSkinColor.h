// Colour arithmetic of the skins. Every function works per channel (red the
// low byte) and keeps each channel within 0..255, so painters can mix and
// shift system colours without caring about overflow.
#pragma once

#include <windows.h>

// c1 * w1 + c2 * w2 + c3 * w3 per channel, truncated towards zero, at most 255.
COLORREF MixColors(COLORREF c1, COLORREF c2, COLORREF c3, float w1, float w2, float w3);
inline COLORREF MixColors(COLORREF c1, COLORREF c2, float w1, float w2)
{
    return MixColors(c1, c2, 0, w1, w2, 0.0f);
}

// Adds a signed offset to each channel, clamped both ways.
COLORREF AddToColor(COLORREF colour, int red, int green, int blue);

// 255 minus each channel.
COLORREF InvertColor(COLORREF colour);

// Each channel multiplied, truncated and capped at 255 (the XP tab background).
COLORREF ScaleColor(COLORREF colour, float factor);

// The shortcut bar's shade: one amount added to every channel, clamped.
COLORREF ShiftColor(COLORREF colour, int amount);

// TRUE when the mean absolute channel difference (integer division) is at
// most `tolerance`.
BOOL IsColorNear(COLORREF colour, COLORREF other, int tolerance);

// The XP status pane frame: `face` with 17, 12 and 16 added, capped at 255.
COLORREF StatusPaneBorderColor(COLORREF face);

// Each channel scaled by (255 - alpha) / 255, rounded as MulDiv does: the
// menu shadow's darkening.
COLORREF DarkenColor(int alpha, COLORREF colour);
