// Reads the names of a TrueType font file from its naming table, without a
// font engine: the family name (which serves as the face name), the rights
// notice and the trademark.
#pragma once

#include <windows.h>

#include <cstddef>

enum {
    FONT_NAME_SLOT_CHARS = 1024,
    FONT_NAME_FACE = 0,       // a copy of the family name
    FONT_NAME_COPYRIGHT = 1,  // name id 0
    FONT_NAME_TRADEMARK = 2,  // name id 7
    FONT_NAME_FAMILY = 3,     // name id 1
    FONT_NAME_SLOTS = 4,
};

// Fills four slots of FONT_NAME_SLOT_CHARS characters (cleared first, each
// zero-terminated). 1 when a family name was found, else 0. Strings are read
// byte-wise as the system's ANSI code page, so the single-byte records (the
// Macintosh platform's) are the ones taken; a record whose first byte is zero
// (UTF-16 of Latin text) is skipped. Nothing outside the file is ever read.
int ReadFontFileNames(LPCWSTR path, wchar_t (*names)[FONT_NAME_SLOT_CHARS]);

// The same on bytes already in memory; the slots hold the raw bytes.
int ParseFontFileNames(const unsigned char* data, size_t size, char (*names)[FONT_NAME_SLOT_CHARS]);
