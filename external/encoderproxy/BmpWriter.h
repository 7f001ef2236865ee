// Writes a decoded picture as a 24-bit BMP file (bottom-up rows), the form GDI,
// GDI+ and the program's picture windows read.
#pragma once

#include <windows.h>

#include <string>

struct AVFrame;

// Scales `frame` to width x height (0 keeps the frame's size) and writes it.
bool WriteFrameAsBmp(const AVFrame* frame, int width, int height, const WCHAR* path, std::string* error);
