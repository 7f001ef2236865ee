// The family name of a TrueType or OpenType font file, so that subtitles can
// ask for the font the command names by file.
#pragma once

#include <windows.h>

#include <string>

// UTF-8 family name, or empty when the file is no readable font.
std::string FontFamilyName(const WCHAR* fontFile);
