// Types shared by every wire record of Movalto.
//
// The records travel between programs built by different compilers: the Windows
// programs (mingw-w64: long is 32 bits) and portable tools (g++ on Linux: long is
// 64 bits, wchar_t is 32 bits). Records therefore use fixed-width types only, and
// text is 16-bit code units.
#pragma once

#include <cstddef>
#include <cstdint>

// One UTF-16 code unit. On Windows builds it is wchar_t, so the fields take
// L"..." texts and Win32 calls directly; elsewhere char16_t keeps the size.
#if defined(_WIN32)
typedef wchar_t WireChar;
#else
typedef char16_t WireChar;
#endif
static_assert(sizeof(WireChar) == 2, "wire text is UTF-16");
static_assert(sizeof(float) == 4 && sizeof(double) == 8, "wire records hold IEEE single and double values");
