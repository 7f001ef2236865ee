// The one-line summary of a source item shown in the file list's "Media
// Information" column, and the multi-line note of that cell.
#pragma once

#include "framework/str.h"

struct struCSourceInfo;
class AVOutputProfile;

// "%02d:%02d:%02d" of whole seconds; hours are not limited to two digits.
CString FormatHMS(int seconds);

// Returns the one-line text and rewrites the item's strMediaInfoNote. With no
// profile the text is empty and the note keeps its previous text.
CString BuildItemInformation(struCSourceInfo& item, const AVOutputProfile* profile);
