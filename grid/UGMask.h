// The input-mask rules of the masked editor as plain functions: the two
// templates built from a mask, the test of one character against one mask
// character, and the filtering of a text through a mask.
//
// Mask characters: 0 digit; 9 digit or space; # digit, space, + or -; L
// letter; ? letter or space; A letter or digit; a letter, digit or space; &
// and C any printable character. Any other character is a literal shown at
// its place; a backslash makes the next character a literal.
#pragma once

#include "framework/str.h"

// Marks a literal place in the rule template and an input place in the
// literal template.
const wchar_t UG_MASK_MARKER = L'\x08';

// Builds both templates, one entry per display position. False for an
// empty mask.
bool UGBuildMaskTemplates(LPCWSTR mask, CString* rules, CString* literals);

// Whether the mask character accepts the typed character; a literal place
// (the marker) accepts anything.
bool UGMaskAccepts(wchar_t rule, wchar_t ch);

// Whether a character counts as printable for the mask.
bool UGMaskIsPrintable(wchar_t ch);

// The text rebuilt place by place: a literal place takes its literal, an
// input place the next character of the text that it accepts (the others
// are dropped). It ends when the text is used up, so no literal follows the
// last character taken, or when the places run out.
CString UGReformatToMask(const CString& rules, const CString& literals, const CString& text);
