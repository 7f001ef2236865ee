// Reading the value texts of a profile as the convert command carries them.
// Portable: no Win32 and no FFmpeg, so the native tree tests it directly.
#pragma once

#include <cstdint>
#include <string>

// "768", "768k", "768 kbps", "1.5M", "128000": bits per second. A bare number
// below 10,000 is in kbit/s, a larger one in bit/s. 0 for empty, "Auto" and
// "Original", for text that is no number and for a rate of 2^31 bit/s or
// more: the encoder's default then.
int64_t ParseBitrate(const std::string& text);

// "25", "29.97", "30000/1001": a frame rate as a fraction (29.97 and its NTSC
// kin become their exact x000/1001 values). False for "Original", "Auto",
// empty or unreadable text, and for a fraction whose terms are past the int
// range or a rate below a thousandth: the source's rate is kept.
bool ParseFrameRate(const std::string& text, int* num, int* den);

// "44100", "44.1k", "48 kHz": samples per second; 0 keeps the source's rate.
int ParseSampleRate(const std::string& text);

// "1", "Mono", "2", "Stereo", "5.1", "6": channels; 0 keeps the source's.
int ParseChannels(const std::string& text);

// "720x480": true with both sides positive.
bool ParseSize(const std::string& text, int* width, int* height);

// "w:h:left:top": true with a positive size and a non-negative corner.
bool ParseCrop(const std::string& text, int* width, int* height, int* left, int* top);

// "16:9" and "4:3" as ratios; 0 for any other text (the picture keeps its own).
double ParseAspect(const std::string& text);

// "rrggbb00": the subtitle colour's red, green and blue bytes.
bool ParseSubtitleColor(const std::string& text, uint8_t* red, uint8_t* green, uint8_t* blue);
