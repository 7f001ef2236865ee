// Output paths of the source items and the size estimates of their outputs.
//
// An output path is folder + base name + "." + the profile's extension, where
// the base name is the source file name without its last extension. Names are
// kept apart with "_N" before the extension.
#pragma once

#include "framework/coll.h"
#include "framework/str.h"

struct struCSourceInfo;
class AVOutputProfile;

typedef CTypedPtrArray<CPtrArray, struCSourceInfo*> SourceInfoArray;

// Whether a file or folder of that name exists.
typedef bool (*PathExistsProc)(const wchar_t* path);
bool OutputPathExists(const wchar_t* path);

// The source file name without folder and last extension. A name without a
// dot is its own base, so that the output never becomes "<folder>.mp4".
CString OutputBaseName(const CString& sourcePath);

// folder + base name of the source + "." + ext.
CString MakeOutputPath(const CString& folder, const CString& sourcePath, const CString& ext);

// The DVD folder that goes with an output folder: "<folder>DVD" or "<folder>\DVD".
CString DvdFolderFor(const CString& outputFolder);

// A path that no item but the one at excludeIndex (-1: none) uses as its
// output and that names no existing file or folder: clip.mp4, clip_0.mp4,
// clip_1.mp4, ...; my_clip_9.mp4 goes on with my_clip_10.mp4.
CString MakeUniqueOutputName(const CString& candidate, const SourceInfoArray& items, int excludeIndex,
                             PathExistsProc exists = OutputPathExists);

// The expected output size of one item in megabytes (0 without a profile):
// the profile's bit rates in kilobits per second over the item's decode length.
double EstimateOutputSize(const struCSourceInfo& item, const AVOutputProfile* profile);

// The estimate of a run: the checked items, each counted twice for the audio
// formats that the encoder writes uncompressed or in two passes.
double EstimateTotalOutputSize(const SourceInfoArray& items, const AVOutputProfile* profile);
