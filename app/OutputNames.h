// Output paths of the source items and the size estimates of their outputs.
//
// An output path is folder + base name + "." + the profile's extension, where
// the base name is the source file name without its last extension. Names are
// kept apart by " (n)" after the whole base (external/wire/OutputNameRule.h),
// the rule the encoder follows too, and compared as the file system compares
// them: without regard to case.
#pragma once

#include "framework/coll.h"
#include "framework/str.h"

struct struCSourceInfo;
class AVOutputProfile;

typedef CTypedPtrArray<CPtrArray, struCSourceInfo*> SourceInfoArray;

// Whether two paths name one file as the file system sees names: letters
// compared without regard to case, ordinally (no language's rules).
bool SameFileName(const wchar_t* a, const wchar_t* b);
// Whether the two paths' folders (up to their last backslash) are the same.
bool SameFolder(const wchar_t* a, const wchar_t* b);

// Whether a file or folder of that name exists.
typedef bool (*PathExistsProc)(const wchar_t* path);
bool OutputPathExists(const wchar_t* path);

// The source file name without folder and last extension. A name without a
// dot is its own base, so that the output never becomes "<folder>.mp4".
CString OutputBaseName(const CString& sourcePath);

// folder + base name of the source + "." + ext; a folder without its last
// backslash (an older or hand-edited settings file) is joined with one.
CString MakeOutputPath(const CString& folder, const CString& sourcePath, const CString& ext);

// The DVD folder that goes with an output folder: "<folder>DVD" or "<folder>\DVD".
CString DvdFolderFor(const CString& outputFolder);

// A path that no item but the one at excludeIndex (-1: none) uses as its
// output and that names no existing file or folder: the candidate itself when
// it is free, else the first free name of the row of `root` (the candidate
// when empty): clip.mp4, clip (2).mp4, clip (3).mp4, ...
CString MakeUniqueOutputName(const CString& candidate, const SourceInfoArray& items, int excludeIndex,
                             PathExistsProc exists = OutputPathExists, const CString& root = CString());

// The first name of the row that `output` belongs to as an output of
// `sourcePath`: the output with the number the row gave it taken off
// ("C:\out\clip (3).mp4" of "D:\clip.mov" is "C:\out\clip.mp4"). Any
// other output is its own row's first name.
CString OutputNameRoot(const CString& output, const CString& sourcePath);

// The expected output size of one item in megabytes (0 without a profile):
// the profile's bit rates in kilobits per second over the item's decode length.
double EstimateOutputSize(const struCSourceInfo& item, const AVOutputProfile* profile);

// The estimate of a run: the checked items, each counted twice for the audio
// formats that the encoder writes uncompressed or in two passes.
double EstimateTotalOutputSize(const SourceInfoArray& items, const AVOutputProfile* profile);
