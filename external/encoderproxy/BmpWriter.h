// Writes a decoded picture as a 24-bit BMP file (bottom-up rows), the form GDI,
// GDI+ and the program's picture windows read.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct AVCodecParameters;
struct AVFrame;

// Writes `frame` in its own size and in the colours the user sees (its
// stream's tags complete its own), turned `rotation` degrees clockwise (0, 90,
// 180, 270) as players show it.
bool WriteFrameAsBmp(const AVFrame* frame, const AVCodecParameters* stream, int rotation, const WCHAR* path,
                     std::string* error);

// Tightly packed rows of `bytesPerPixel`-byte pixels, turned `rotation`
// degrees clockwise; width and height become the turned picture's.
std::vector<uint8_t> TurnPixels(const std::vector<uint8_t>& pixels, int bytesPerPixel, int* width, int* height,
                                int rotation);
