// Text helpers of the encoder process: wide text goes through Win32 calls and
// these helpers; FFmpeg's side takes UTF-8.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "external/wire/EncoderReasons.h"

// FFmpeg's text for an error code.
std::string AvError(int code);
// A positive number the environment gives under `name` (tests' knobs), else `fallback`.
int64_t EnvironmentNumber(const char* name, int64_t fallback);
// UTF-8 of a zero-terminated UTF-16 text (at most maxChars units are read).
std::string WideToUtf8(const WCHAR* text, int maxChars = -1);
// UTF-8 of a zero-terminated ANSI text of at most maxBytes bytes.
std::string AnsiToUtf8(const char* text, int maxBytes);
// Writes UTF-8 text into a wide array of `chars` units, cut and zero-terminated.
void Utf8ToWide(const char* text, WCHAR* out, int chars);
// printf into a wide array (the format is UTF-8; %s takes UTF-8 text).
void FormatWide(WCHAR* out, int chars, const char* format, ...) __attribute__((format(printf, 3, 4)));
std::string FormatUtf8(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A reason of the table with its parts put in for %1, %2, ... in order: the
// words of a failure reply and of the log. Every reason the program is told is
// made here, so that it can be shown in the user's language.
std::string Reason(EncoderReason reason, std::initializer_list<std::string> parts = {});
// Copies a zero-terminated array of `chars` units into a buffer of MAX_PATH,
// always terminated (records from outside may lack the terminator).
void CopyFixedWide(WCHAR* out, int outChars, const WCHAR* in, int inChars);

// The path FFmpeg's own file functions understand for a Windows path: the path
// itself as UTF-8 (FFmpeg opens it with the wide Win32 functions).
std::string FfmpegPath(const WCHAR* windowsPath);

// The folder part of a path, with its trailing backslash; empty when none.
std::string FolderOfUtf8(const std::string& path);
// Case-insensitive compare of UTF-8 texts made of ASCII.
bool EqualsNoCase(const std::string& a, const std::string& b);
