/*
 * Takes a colour apart into its three bytes, computes on each as an int or float, and packs the
 * results with RGB, which leaves the top byte zero. Sums and products go through Clamp before
 * packing, because RGB would otherwise cut them to their low byte.
 */
#include <algorithm>

#include "oxctl/skin/OXSkinColor.h"

namespace {

int Clamp(int value)
{
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}

int Channel(COLORREF colour, int shift)
{
    return static_cast<int>((colour >> shift) & 0xFF);
}

}  // namespace

COLORREF MixColors(COLORREF c1, COLORREF c2, COLORREF c3, float w1, float w2, float w3)
{
    int out[3];
    for (int i = 0; i < 3; ++i) {
        const int shift = i * 8;
        // Single precision, as the weights come: 0.3f + 0.7f on 255 must not
        // round up past 255, and a truncated sum keeps 178 for 0.7 white.
        const float v = static_cast<float>(Channel(c1, shift)) * w1 + static_cast<float>(Channel(c2, shift)) * w2 +
                        static_cast<float>(Channel(c3, shift)) * w3;
        out[i] = Clamp(static_cast<int>(v));
    }
    return RGB(out[0], out[1], out[2]);
}

COLORREF AddToColor(COLORREF colour, int red, int green, int blue)
{
    return RGB(Clamp(GetRValue(colour) + red), Clamp(GetGValue(colour) + green), Clamp(GetBValue(colour) + blue));
}

COLORREF InvertColor(COLORREF colour)
{
    return RGB(255 - GetRValue(colour), 255 - GetGValue(colour), 255 - GetBValue(colour));
}

COLORREF ScaleColor(COLORREF colour, float factor)
{
    return RGB(Clamp(static_cast<int>(GetRValue(colour) * factor)), Clamp(static_cast<int>(GetGValue(colour) * factor)),
               Clamp(static_cast<int>(GetBValue(colour) * factor)));
}

COLORREF ShiftColor(COLORREF colour, int amount)
{
    return AddToColor(colour, amount, amount, amount);
}

BOOL IsColorNear(COLORREF colour, COLORREF other, int tolerance)
{
    const int sum = abs(GetRValue(colour) - GetRValue(other)) + abs(GetGValue(colour) - GetGValue(other)) +
                    abs(GetBValue(colour) - GetBValue(other));
    // The division comes before the comparison and drops the remainder: differences of 10, 10 and
    // 12 give 32 / 3 = 10 and pass a tolerance of 10.
    return sum / 3 <= tolerance;
}

COLORREF StatusPaneBorderColor(COLORREF face)
{
    return AddToColor(face, 17, 12, 16);
}

// There is no clamp here, so alpha must stay within 0..255: 0 keeps the colour and 255 gives
// black. With alpha 51, a channel of 200 becomes 200 * 204 / 255 = 160.
COLORREF DarkenColor(int alpha, COLORREF colour)
{
    return RGB(MulDiv(GetRValue(colour), 255 - alpha, 255), MulDiv(GetGValue(colour), 255 - alpha, 255),
               MulDiv(GetBValue(colour), 255 - alpha, 255));
}
