// The one-line summary of a source item shown in the file list's "Media
// Information" column, and the multi-line note of that cell.
#pragma once

#include "core/TimeFormat.h"
#include "framework/str.h"

struct struCSourceInfo;
class AVOutputProfile;

// Returns the one-line text and rewrites the item's strMediaInfoNote. With no
// profile the text is empty and the note keeps its previous text.
CString BuildItemInformation(struCSourceInfo& item, const AVOutputProfile* profile);
