// Shared pieces of the DVD-Video format: frame rates, BCD time codes, the
// attribute store with its vocabularies, track assignment and the attribute
// block of the IFO files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dvd/author/AuthorContext.h"
#include "dvd/author/AuthorModel.h"
#include "dvd/author/DvdLayout.h"

namespace author {

// Vocabulary codes (position in the vocabulary, from 1).
enum { kMpeg1 = 1, kMpeg2 = 2 };
enum { kRes720Full = 1, kRes704Full = 2, kRes352Full = 3, kRes352Half = 4 };
enum { kNtsc = 1, kPal = 2 };
enum { kAspect43 = 1, kAspect169 = 2 };
enum { kNoLetterbox = 1, kNoPanscan = 2 };
enum { kAudioAc3 = 1, kAudioMpeg = 2, kAudioPcm = 3, kAudioDts = 4 };
enum { kQuant16 = 1, kQuant20 = 2, kQuant24 = 3, kQuantDrc = 4 };
enum { kSurround = 1 };
enum { kNoLang = 1, kLang = 2 };
enum { kRate48 = 1, kRate96 = 2 };

struct Vocabulary {
    const char* pszName;
    const char* const* ppszWords;
    int nWords;
};

extern const Vocabulary kVocMpeg, kVocResolution, kVocTvSystem, kVocAspect, kVocPermitted, kVocAudioFormat, kVocQuant,
    kVocSurround, kVocLang, kVocChannels, kVocSampleRate, kVocFrameRate;

// The text of a code; "unknown" outside the vocabulary.
const char* Word(const Vocabulary& voc, int nCode);

// Frame-rate table of the sequence-header code; code 0 reads as code 4.
int RateDenominator(int nFrameRateCode);  // 90,000 or 90,090
int FrameDuration(int nFrameRateCode);    // ticks per frame
const char* FrameRateName(int nFrameRateCode);

// First value wins: a conflicting update keeps the value and warns once per new value.
void UpdateAttribute(AuthorContext& ctx, AuthorAttr& attr, const Vocabulary& voc, int nCode);
// The same with a text of the vocabulary; a text outside it is an error.
void UpdateAttributeText(AuthorContext& ctx, AuthorAttr& attr, const Vocabulary& voc, const char* pszText);
// Sets the set's frame rate; a first rate other than 25 or 29.97 fps warns.
void SetFrameRate(AuthorContext& ctx, AuthorVobSet& set, int nCode);

// Big-endian BCD time code with the frame-rate flags in the frame byte.
uint32_t BuildTimeCode(int64_t nTicks, int nRateDenominator);

// Defaults for what the streams did not tell, and one track per stream found.
void SettleSetAttributes(AuthorContext& ctx, AuthorVobSet& set);

// The attribute areas of the information files (VTSI_MAT, VMGI_MAT and the
// video manager's VTS_ATRT): video attributes, audio and subpicture tracks.
TitleAttributeArea BuildTitleAttributes(const AuthorVobSet& set);
MenuAttributeArea BuildMenuAttributes(const AuthorVobSet& set);

// Big-endian stores for the program-stream headers the scan reads and mends.
inline void Put16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline uint32_t Get16(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 8) | p[1];
}

// Stream index of an audio format (kAudio...) and stream number 1..8.
inline int AudioStreamIndex(int nFormat, int nNumber)
{
    return (nFormat - 1) * 8 + nNumber - 1;
}

}  // namespace author
