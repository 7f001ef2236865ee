// The program's own reading of a source's content, where it is cheap, to hold
// a finished task's output to besides what the task said it read.
//
// Where a source's clock can jump (recordings joined, a tuner's clock reset,
// a break in a broadcast), its stamps are read by the rule the encoder reads
// its packets by (StampClock): the jumps taken out, damaged stamps passed
// over, so that both read one length of one file.
// Pure C++ over a byte reader (OutputCheck), so the native tree tests it.
#pragma once

#include "core/OutputCheck.h"

// The length of a source's content: the time stamps of a program or
// transport stream (every one of them, up to kOutputWalkBudget bytes), the
// frames of an MP3, ADTS or AC-3 stream, the data of a wave file, the last
// page of an Ogg stream, the sample tables of an MP4 (its shortest picture
// or sound track: the least a task that reads it reads). Below 0 where it is
// not read (other containers, a stream larger than that, or a source this
// reading finds damaged or cut: the task's reading is all there is then).
double SourceContentSeconds(OutputBytes& bytes);
