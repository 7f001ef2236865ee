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

// Why the item cannot be converted in the profile when it has no picture and
// the profile makes video, in the log's English words; empty otherwise (and
// without a profile). Every profile that makes video tells it alike, as soon
// as the item is listed.
CString NoPictureReason(const struCSourceInfo& item, const AVOutputProfile* profile);

// Whether a run in the profile leaves the item out: it has no picture and
// the profile makes video.
bool SkippedInProfile(const struCSourceInfo& item, const AVOutputProfile* profile);

// An item without a picture is Ready in a sound profile; in one that makes
// video its status says it is for sound profiles only. Statuses other than
// these two are left as they are.
void FollowProfileStatus(struCSourceInfo& item, const AVOutputProfile* profile);
