// The in-memory model of an authoring run: title sets, their program chains
// (titles), the sources and chapter cells of each chain, and what the stream
// scan learns about each VOB (VOBUs, audio packets, attributes).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dvd/author/DvdLayout.h"

namespace author {

// One attribute of a VOB set: a vocabulary code (0 = unknown) and the last
// value a conflicting update was warned about.
struct AuthorAttr {
    int nValue = 0;
    int nWarned = 0;
};

struct AuthorCell {
    // 64 bits: 32 would overflow after 6.6 hours.
    int64_t nStart = 0;  // 90 kHz ticks from the start of the source
    int64_t nEnd = -1;   // negative: to the end of the source
    int nKind = 1;       // 0 none, 1 chapter, 2 program
    int nPause = 0;      // still time after the cell
    int nFirstCell = 0;  // VOB cells [nFirstCell, nLastCell) after the cell marking
    int nLastCell = 0;
};

struct AuthorVob;

struct AuthorSource {
    std::string strFile;
    std::vector<AuthorCell> cells;
    AuthorVob* pVob = nullptr;
};

using AuthorCommand = std::array<uint8_t, 8>;
using AuthorColourTable = std::array<uint32_t, 16>;
// A colour-table entry never set: the chain writer writes it as black.
constexpr uint32_t kUnsetColour = 0x1000000u;

// Menu entries: the menus a chain can be reached as, one bit per entry
// number (kMenuTitle .. kMenuChapter). Title menus belong to the video
// manager, the others to a title set.
enum MenuEntry { kMenuTitle = 2, kMenuRoot = 3, kMenuSubpicture = 4, kMenuAudio = 5, kMenuAngle = 6, kMenuChapter = 7 };
constexpr int EntryBit(int nEntry)
{
    return 1 << nEntry;
}

// One program chain: a title, or a menu of a title set.
struct AuthorChain {
    std::vector<std::unique_ptr<AuthorSource>> sources;
    int nEntries = 0;  // EntryBit()s of the menus it serves

    std::shared_ptr<AuthorColourTable> pColours;
    std::vector<AuthorCommand> preCommands;
    std::vector<AuthorCommand> postCommands;
    int nStillTime = 0;
    int nPlaybackMode = 0;
    // Counted by the cell marking.
    int nCells = 0;
    int nPrograms = 0;
    int nChapters = 0;
};

struct AuthorAudioTrack {
    AuthorAttr format, quant, surround, channels, lang, sampleRate;
    char szLanguage[2] = {0, 0};
    int nStream = 0;  // stream number within its format, 1..8; 0 none yet
};

struct AuthorSubpTrack {
    AuthorAttr lang;
    char szLanguage[2] = {0, 0};
    int nStream = 0;  // 1..32; 0 none yet
};

// A packet of an audio or subpicture stream: its presentation interval and sector.
struct AuthorPacket {
    int64_t nStart;
    int64_t nEnd;
    uint32_t nSector;
};

// Stream numbers: 0-7 AC-3, 8-15 MPEG audio, 16-23 LPCM, 24-31 DTS, 32-63 subpicture.
constexpr int kStreamCount = 64;
constexpr int kFirstSubpStream = 32;

struct AuthorAudioStream {
    std::vector<AuthorPacket> packets;
    AuthorAttr format, quant, surround, channels, sampleRate;
};

struct AuthorVobu {
    uint32_t nSector = 0;  // from the start of the set's title VOBs
    uint32_t nLastSector = 0;
    uint32_t nFileSector = 0;    // inside its VOB part
    int nFileNumber = 0;         // part number (VTS_nn_<n>.VOB)
    uint64_t nSourceSector = 0;  // of the navigation pack in its source, for messages
    bool bCellStart = false;
    int nVobCellId = 0;  // VOB id * 256 + cell number
    int nCellFirstVobu = 0;
    int nCellLastVobu = 0;
    bool bHasVideo = false;
    bool bHasSeqEnd = false;
    int64_t nStart = 0;  // presentation interval, 90 kHz ticks
    int64_t nEnd = 0;
    int64_t nVideoStart = 0;
    int64_t nVideoEnd = 0;
    int64_t nFirstVideoPts = -1;
    int nFieldsBefore = 0;  // fields shown before the first decoded picture
    int nFieldCount = 0;
    int nRefCount = 0;
    uint32_t aRefSectors[3] = {0, 0, 0};
    uint8_t header[kNavPackHeaderBytes] = {};  // pack header and system header of the navigation pack
};

struct AuthorVob {
    std::string strFile;
    std::vector<AuthorVobu> vobus;
    int nVobId = 0;
    int nCells = 0;
    std::array<AuthorAudioStream, kStreamCount> streams;
    AuthorChain* pChain = nullptr;
    // First and last VOBU index of each cell (cell n at n - 1), after the marking.
    std::vector<std::pair<int, int>> cellVobus;
};

struct AuthorVobSet {
    std::vector<std::unique_ptr<AuthorVob>> vobs;
    std::vector<AuthorAudioTrack> audio;  // at most 8
    std::vector<AuthorSubpTrack> subp;    // at most 32
    AuthorAttr mpeg, resolution, tvSystem, aspect, permitted, frameRate;
    int nCaption = 0;  // line-21 caption bits
};

// The chains of a title group, or of one language of a menu group. The
// lists of a menu group's languages share the group's VOB set.
struct AuthorChainList {
    std::vector<std::unique_ptr<AuthorChain>> chains;
    int nEntries = 0;  // the entries its chains serve
    std::shared_ptr<AuthorVobSet> pVobs = std::make_shared<AuthorVobSet>();
};

struct AuthorMenuLanguage {
    char szCode[3] = {0, 0, 0};  // two lower-case letters
    std::unique_ptr<AuthorChainList> pChains;
};

struct AuthorMenuSet {
    std::vector<AuthorMenuLanguage> languages;
    std::shared_ptr<AuthorVobSet> pVobs = std::make_shared<AuthorVobSet>();
};

struct AuthorTitleSet {
    std::unique_ptr<AuthorMenuSet> pMenus;
    std::unique_ptr<AuthorChainList> pTitles;
    std::unique_ptr<AuthorChainList> pMenuChains;
};

}  // namespace author
