// The on-disc records of DVD-Video, one struct per record, laid out field by
// field in order. Every multi-byte value is big-endian (Be16, Be32); every
// struct is made of bytes only, so it has no padding, and the static_asserts
// at the end pin each size and offset. Records are copied to and from byte
// buffers (StoreRecord, LoadRecord), never cast over them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace author {

// ---- big-endian fields ----

struct Be16 {
    uint8_t b[2];
    uint32_t Get() const { return (static_cast<uint32_t>(b[0]) << 8) | b[1]; }
    void Set(uint32_t v)
    {
        b[0] = static_cast<uint8_t>(v >> 8);
        b[1] = static_cast<uint8_t>(v);
    }
};

struct Be32 {
    uint8_t b[4];
    uint32_t Get() const
    {
        return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
               (static_cast<uint32_t>(b[2]) << 8) | b[3];
    }
    void Set(uint32_t v)
    {
        b[0] = static_cast<uint8_t>(v >> 24);
        b[1] = static_cast<uint8_t>(v >> 16);
        b[2] = static_cast<uint8_t>(v >> 8);
        b[3] = static_cast<uint8_t>(v);
    }
};

// BCD time codes (hours, minutes, seconds, frames) carry the frame rate in
// the top bits of the frame byte.
constexpr uint32_t kTimeCode25Fps = 0x40;
constexpr uint32_t kTimeCode30Fps = 0xC0;

// One 8-byte navigation command.
struct DvdCommand {
    uint8_t bytes[8];
};

// ---- tables shared by both information files ----

// The header of most tables: an entry count and the table's end byte address
// (its length - 1). The menu tables count their language units here.
struct TableHeader {
    Be16 nCount;
    uint8_t zero[2];
    Be32 nEndByte;
};

// VTS_PTT_SRPT: after the header, one Be32 offset per title to its list of
// chapters, each chapter a program of the title's chain.
struct PartOfTitle {
    Be16 nChain;    // PGCN
    Be16 nProgram;  // PGN
};

// VTS_PGCIT (and each language's table of VTSM_PGCI_UT): one search pointer
// per chain after the header, then the chains.
struct ChainSearchPointer {
    uint8_t nCategory;  // titles: kEntryChain + title number; menus: kEntryChain + menu entry, or 0
    uint8_t zero[3];
    Be32 nOffset;  // of the chain, from the table start
};
constexpr uint8_t kEntryChain = 0x80;

// VTSM_PGCI_UT: after the header (the count is the number of languages), one
// unit per menu language pointing at that language's chain table.
struct MenuLanguageUnit {
    uint8_t language[2];  // ISO 639 code, lower case
    uint8_t zero;
    uint8_t nMenus;  // which menus exist
    Be32 nOffset;    // of the language's chain table, from the start of VTSM_PGCI_UT
};
constexpr uint8_t kMenuUnitHasMenus = 0x80;

// PGC_GI: the fixed part of a program chain. Its command table, program map,
// cell playback and cell position tables follow at the offsets it gives.
struct ProgramChain {
    uint8_t zero[2];
    uint8_t nPrograms;
    uint8_t nCells;
    Be32 nPlaybackTime;  // BCD time code
    Be32 nProhibitedOps;
    Be16 audioControl[8];        // kStreamAvailable | (stream number - 1), in the high byte
    Be32 subpictureControl[32];  // kStreamAvailable | s in the high byte, s in the three others
    Be16 nNextChain;
    Be16 nPreviousChain;
    Be16 nUpChain;
    uint8_t nStillTime;  // 255: until the viewer acts
    uint8_t nPlaybackMode;
    Be32 palette[16];  // 0x00YYCrCb
    Be16 nCommandTableOffset;
    Be16 nProgramMapOffset;
    Be16 nCellPlaybackOffset;
    Be16 nCellPositionOffset;
};
constexpr uint8_t kStreamAvailable = 0x80;
constexpr uint32_t kBlackEntry = 0x00108080;

struct CommandTable {
    Be16 nPre;
    Be16 nPost;
    Be16 nCell;
    Be16 nEndByte;  // of the command table, from its start
};

// C_PBI: how one cell of a chain plays.
struct CellPlayback {
    uint8_t nCategory;  // kCell... flags
    uint8_t nRestriction;
    uint8_t nStillTime;  // after the cell; 255: until the viewer acts
    uint8_t nCellCommand;
    Be32 nPlaybackTime;  // BCD time code
    Be32 nFirstSector;   // of its first VOBU, from the start of its VOB set
    Be32 nFirstIlvuEnd;
    Be32 nLastVobuSector;  // start of its last VOBU
    Be32 nLastSector;      // end of its last VOBU
};
// The cell does not continue the previous cell's time stamps.
constexpr uint8_t kCellStcDiscontinuity = 0x02;
// The cell plays on from the previous one without a pause.
constexpr uint8_t kCellSeamless = 0x08;

// C_POSI: which VOB cell a chain cell is.
struct CellPosition {
    Be16 nVobId;
    uint8_t zero;
    uint8_t nCell;
};

// VTS_C_ADT entry: one run of a VOB cell's VOBUs. The header's count is the
// number of VOB ids.
struct CellAddress {
    Be16 nVobId;
    uint8_t nCell;
    uint8_t zero;
    Be32 nFirstSector;
    Be32 nLastSector;
};

// VTS_VOBU_ADMAP: the end byte address, then one Be32 sector per VOBU.
struct VobuAddressMapHeader {
    Be32 nEndByte;
};

// VTS_TMAPTI: after the header, one Be32 offset per title chain to its map;
// each map is this header and one Be32 VOBU sector per time unit.
struct TimeMap {
    uint8_t nUnit;  // seconds per entry
    uint8_t zero;
    Be16 nEntries;
};
// Set on an entry whose next entry lies in another VOB cell.
constexpr uint32_t kTimeMapDiscontinuity = 0x80000000u;

// ---- attributes ----

struct AudioAttributes {
    uint8_t nCoding;             // format << kAudioFormatShift | kAudioHasLanguage | kAudioSurround
    uint8_t nQuantRateChannels;  // quantization << 6 | rate << 4 | channels - 1
    uint8_t language[2];
    uint8_t zero[3];
    uint8_t nApplication;  // kAudioSurroundApplication when surround
};
constexpr int kAudioFormatShift = 6;  // 0 AC-3, 1 MPEG audio, 2 LPCM, 3 DTS
constexpr uint8_t kAudioHasLanguage = 0x04;
constexpr uint8_t kAudioSurround = 0x02;
constexpr uint8_t kAudioSurroundApplication = 0x08;

struct SubpictureAttributes {
    uint8_t nCoding;  // kSubpictureHasLanguage
    uint8_t zero;
    uint8_t language[2];
    uint8_t zero2[2];
};
constexpr uint8_t kSubpictureHasLanguage = 0x01;

// Video attribute bits of the first two bytes of an attribute area.
constexpr uint32_t kVideoMpeg2 = 0x4000;
constexpr uint32_t kVideoPal = 0x1000;
constexpr uint32_t kVideoWide = 0x0C00;
constexpr uint32_t kVideoCaptionField1 = 0x80;
constexpr uint32_t kVideoCaptionField2 = 0x40;
constexpr int kVideoPermittedShift = 8;
constexpr int kVideoResolutionShift = 2;

// The attributes of a VOB set. A menu area holds one audio and one
// subpicture stream at most (the places of the others stay zero) and ends
// after 28 subpicture places; a title area has 32 and the multichannel
// extension after them, which stays zero here.
template <size_t nSubpictureSlots, size_t nTailBytes>
struct AttributeArea {
    Be16 nVideo;
    uint8_t zero;
    uint8_t nAudio;
    AudioAttributes audio[8];
    uint8_t zero2[17];
    uint8_t nSubpictures;
    SubpictureAttributes subpictures[nSubpictureSlots];
    uint8_t tail[nTailBytes];
};
using MenuAttributeArea = AttributeArea<28, 2>;
using TitleAttributeArea = AttributeArea<32, 234>;

// ---- the information files ----

// The start of both information files' first sector.
struct IfoHead {
    char id[12];       // "DVDVIDEO-VTS" or "DVDVIDEO-VMG"
    Be32 nLastSector;  // of the title set or video manager
    uint8_t zero[12];
    Be32 nIfoLastSector;
    uint8_t zero2;
    uint8_t nVersion;  // kVersion11
    uint8_t category[4];
};

// VTSI_MAT: sector 0 of VTS_nn_0.IFO. Sector numbers count from the start of
// the title set.
struct VtsiMat {
    IfoHead head;
    uint8_t zero3[90];
    Be32 nMatEndByte;  // kVtsiMatEndByte
    uint8_t zero4[60];
    Be32 nMenuVobSector;  // 0 without menus
    Be32 nTitleVobSector;
    Be32 nPttSrptSector;
    Be32 nPgcitSector;
    Be32 nMenuPgciUtSector;
    Be32 nTmaptSector;
    Be32 nMenuCadtSector;
    Be32 nMenuVobuAdmapSector;
    Be32 nCadtSector;
    Be32 nVobuAdmapSector;
    uint8_t zero5[24];
    MenuAttributeArea menuAttributes;
    TitleAttributeArea titleAttributes;
    uint8_t zero6[1024];
};
constexpr uint8_t kVersion11 = 0x11;
constexpr uint32_t kVtsiMatEndByte = 0x7FF;

// VMGI_MAT: sector 0 of VIDEO_TS.IFO, with the first-play chain inside.
struct VmgiMat {
    IfoHead head;
    Be16 nVolumes;
    Be16 nVolume;
    uint8_t nSide;
    uint8_t zero3[19];
    Be16 nTitleSets;
    char provider[32];  // zero-padded
    uint8_t posCode[8];
    uint8_t zero4[24];
    Be32 nMatEndByte;  // the last byte of the first-play chain's command table
    Be32 nFirstPlayOffset;
    uint8_t zero5[56];
    Be32 nMenuVobSector;
    Be32 nTtSrptSector;
    Be32 nMenuPgciUtSector;
    Be32 nParentalSector;
    Be32 nVtsAtrtSector;
    Be32 nTextSector;
    Be32 nMenuCadtSector;
    Be32 nMenuVobuAdmapSector;
    uint8_t zero6[32];
    MenuAttributeArea menuAttributes;
    uint8_t zero7[512];
    // The first-play chain: no programs or cells, only its command table.
    ProgramChain firstPlay;
    CommandTable firstPlayCommands;
    uint8_t firstPlayCommandBytes[780];
};

// TT_SRPT entry: where a title of the disc is.
struct TitleSearchPointer {
    uint8_t nType;  // kTitleType...
    uint8_t nAngles;
    Be16 nChapters;
    Be16 nParentalMask;
    uint8_t nTitleSet;
    uint8_t nVtsTitle;
    Be32 nTitleSetSector;  // start of the title set on the disc
};
// Jump, link and call commands may appear in cells, in pre- and
// post-commands, in buttons and in the title domain.
constexpr uint8_t kTitleTypeCommandsEverywhere = 0x3C;

// VMG_VTS_ATRT: after the header, one Be32 offset per title set to its record.
struct TitleSetAttributes {
    Be32 nEndByte;  // kTitleSetAttributesEndByte
    uint8_t category[4];
    MenuAttributeArea menuAttributes;
    TitleAttributeArea titleAttributes;
};
constexpr uint32_t kTitleSetAttributesEndByte = sizeof(TitleSetAttributes) - 1;

// ---- the navigation pack ----

// PCI_GI: presentation control of one VOBU.
struct PciGeneral {
    Be32 nLbn;  // the pack's sector
    Be16 nCategory;
    uint8_t zero[2];
    Be32 nProhibitedOps;
    Be32 nStart;        // VOBU_S_PTM
    Be32 nEnd;          // VOBU_E_PTM
    Be32 nSequenceEnd;  // VOBU_SE_E_PTM: video end when the VOBU ends a sequence, else 0
    Be32 nCellElapsed;  // C_ELTM, BCD time code
    uint8_t isrc[32];
};

// DSI_GI: where the VOBU is and what it holds.
struct DsiGeneral {
    Be32 nScr;
    Be32 nLbn;             // the pack's sector
    Be32 nEndAddress;      // VOBU_EA: last sector - first
    Be32 referenceEnd[3];  // end of the first three reference pictures, from the first sector
    Be16 nVobId;
    uint8_t zero;
    uint8_t nCell;
    Be32 nCellElapsed;  // copy of the PCI's
};

// SML_PBI: seamless playback; only the VOB's time span is written.
struct SeamlessPlayback {
    Be16 nCategory;
    Be32 nIlvuEnd;
    Be32 nNextIlvuStart;
    Be16 nNextIlvuSize;
    Be32 nVobStart;  // VOB_V_S_PTM: start of the VOB's first VOBU
    Be32 nVobEnd;    // VOB_V_E_PTM: end of its last VOBU
    uint8_t audioGaps[128];
};

// VOBU_SRI: offsets to the VOBUs of the same cell around this one. The
// forward steps are stored from the longest, the backward from the shortest.
struct SearchInfo {
    Be32 nNextVideo;
    Be32 forward[19];  // forward[18 - i]: kSearchSteps[i] half-seconds on
    Be32 nNext;
    Be32 nPrevious;
    Be32 backward[19];  // backward[i]: kSearchSteps[i] half-seconds back
    Be32 nPreviousVideo;
};
// Offset flags and values of VOBU_SRI.
constexpr uint32_t kSearchHasVideo = 0x80000000u;
constexpr uint32_t kSearchSkipsVideo = 0x40000000u;
constexpr uint32_t kSearchNone = 0x3FFFFFFF;
constexpr uint32_t kSearchNoVideo = 0xBFFFFFFF;

// SYNCI: where each audio and subpicture stream's packet for this VOBU is.
struct SyncInfo {
    Be16 audio[8];         // sector offset, kAudioSyncBackwards for an earlier one
    Be32 subpictures[32];  // offset to the VOBU that holds the packet, kSubpictureSyncBackwards for an earlier one
};
constexpr uint32_t kAudioSyncBackwards = 0x8000;
constexpr uint32_t kAudioSyncNone = 0x3FFF;
constexpr uint32_t kSubpictureSyncBackwards = 0x80000000u;
constexpr uint32_t kSubpictureSyncNone = 0x7FFFFFFF;

// One navigation pack: the pack and system headers of the source, then the
// PCI and DSI packets (private stream 2), each filling its half of the sector.
struct NavPack {
    uint8_t packHeader[14];
    uint8_t systemHeader[24];
    uint8_t pciHeader[7];  // kPciPacketHeader
    PciGeneral pci;
    uint8_t nonSeamlessAngles[36];
    uint8_t highlight[883];
    uint8_t dsiHeader[7];  // kDsiPacketHeader
    DsiGeneral dsi;
    SeamlessPlayback seamless;
    uint8_t seamlessAngles[54];
    SearchInfo search;
    SyncInfo sync;
    uint8_t zero[471];
};
// Private stream 2 with its length and substream: 0 for PCI, 1 for DSI.
constexpr uint8_t kPciPacketHeader[7] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00};
constexpr uint8_t kDsiPacketHeader[7] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xFA, 0x01};
// What a source's navigation pack keeps: its pack header and system header.
constexpr size_t kNavPackHeaderBytes = sizeof(NavPack::packHeader) + sizeof(NavPack::systemHeader);

// ---- copying records ----

template <typename T>
void StoreRecord(std::vector<uint8_t>& buf, size_t at, const T& record)
{
    static_assert(std::is_trivially_copyable<T>::value && alignof(T) == 1, "a byte record");
    if (buf.size() < at + sizeof record)
        buf.resize(at + sizeof record, 0);
    std::memcpy(buf.data() + at, &record, sizeof record);
}

// Appends the record and returns its offset.
template <typename T>
size_t AppendRecord(std::vector<uint8_t>& buf, const T& record)
{
    const size_t at = buf.size();
    StoreRecord(buf, at, record);
    return at;
}

// The record at an offset the caller has checked against the buffer's size.
template <typename T>
T LoadRecord(const uint8_t* p)
{
    static_assert(std::is_trivially_copyable<T>::value && alignof(T) == 1, "a byte record");
    T record;
    std::memcpy(&record, p, sizeof record);
    return record;
}

inline Be32 MakeBe32(uint32_t v)
{
    Be32 b;
    b.Set(v);
    return b;
}

// ---- the layout, pinned ----

#define DVD_AT(type, field, offset) static_assert(offsetof(type, field) == (offset), #type "." #field)

static_assert(sizeof(Be16) == 2 && sizeof(Be32) == 4 && alignof(Be32) == 1, "big-endian fields are bytes");
static_assert(sizeof(TableHeader) == 8, "table header");
static_assert(sizeof(PartOfTitle) == 4, "PTT entry");
static_assert(sizeof(ChainSearchPointer) == 8, "PGCI_SRP");
static_assert(sizeof(MenuLanguageUnit) == 8, "PGCI_LU");
static_assert(sizeof(CommandTable) == 8 && sizeof(DvdCommand) == 8, "command table");
static_assert(sizeof(CellPlayback) == 24, "C_PBI");
static_assert(sizeof(CellPosition) == 4, "C_POSI");
static_assert(sizeof(CellAddress) == 12, "C_ADT entry");
static_assert(sizeof(TimeMap) == 4, "time map header");
static_assert(sizeof(AudioAttributes) == 8 && sizeof(SubpictureAttributes) == 6, "stream attributes");
static_assert(sizeof(IfoHead) == 0x26, "information file head");
static_assert(sizeof(MenuAttributeArea) == 0x100, "menu attributes");
static_assert(sizeof(TitleAttributeArea) == 0x200, "title attributes");
static_assert(sizeof(VtsiMat) == 2048, "VTSI_MAT sector");
static_assert(sizeof(VmgiMat) == 2048, "VMGI_MAT sector");
static_assert(sizeof(TitleSearchPointer) == 12, "TT_SRPT entry");
static_assert(sizeof(TitleSetAttributes) == 776 && kTitleSetAttributesEndByte == 0x307, "VTS_ATRT record");
static_assert(sizeof(ProgramChain) == 0xEC, "PGC_GI");
static_assert(sizeof(NavPack) == 2048, "navigation pack");

DVD_AT(ProgramChain, nPrograms, 0x02);
DVD_AT(ProgramChain, nCells, 0x03);
DVD_AT(ProgramChain, nPlaybackTime, 0x04);
DVD_AT(ProgramChain, audioControl, 0x0C);
DVD_AT(ProgramChain, subpictureControl, 0x1C);
DVD_AT(ProgramChain, nNextChain, 0x9C);
DVD_AT(ProgramChain, nStillTime, 0xA2);
DVD_AT(ProgramChain, nPlaybackMode, 0xA3);
DVD_AT(ProgramChain, palette, 0xA4);
DVD_AT(ProgramChain, nCommandTableOffset, 0xE4);
DVD_AT(ProgramChain, nProgramMapOffset, 0xE6);
DVD_AT(ProgramChain, nCellPlaybackOffset, 0xE8);
DVD_AT(ProgramChain, nCellPositionOffset, 0xEA);

DVD_AT(CellPlayback, nStillTime, 2);
DVD_AT(CellPlayback, nPlaybackTime, 4);
DVD_AT(CellPlayback, nFirstSector, 8);
DVD_AT(CellPlayback, nLastVobuSector, 16);
DVD_AT(CellPlayback, nLastSector, 20);
DVD_AT(CellPosition, nCell, 3);
DVD_AT(CellAddress, nCell, 2);
DVD_AT(CellAddress, nFirstSector, 4);
DVD_AT(CellAddress, nLastSector, 8);

DVD_AT(AudioAttributes, nApplication, 7);
DVD_AT(MenuAttributeArea, nAudio, 0x03);
DVD_AT(MenuAttributeArea, audio, 0x04);
DVD_AT(MenuAttributeArea, nSubpictures, 0x55);
DVD_AT(MenuAttributeArea, subpictures, 0x56);
DVD_AT(TitleAttributeArea, nSubpictures, 0x55);
DVD_AT(TitleAttributeArea, subpictures, 0x56);
DVD_AT(TitleAttributeArea, tail, 0x116);

DVD_AT(IfoHead, nLastSector, 0x0C);
DVD_AT(IfoHead, nIfoLastSector, 0x1C);
DVD_AT(IfoHead, nVersion, 0x21);
DVD_AT(IfoHead, category, 0x22);
DVD_AT(VtsiMat, nMatEndByte, 0x80);
DVD_AT(VtsiMat, nMenuVobSector, 0xC0);
DVD_AT(VtsiMat, nTitleVobSector, 0xC4);
DVD_AT(VtsiMat, nPttSrptSector, 0xC8);
DVD_AT(VtsiMat, nPgcitSector, 0xCC);
DVD_AT(VtsiMat, nMenuPgciUtSector, 0xD0);
DVD_AT(VtsiMat, nTmaptSector, 0xD4);
DVD_AT(VtsiMat, nMenuCadtSector, 0xD8);
DVD_AT(VtsiMat, nMenuVobuAdmapSector, 0xDC);
DVD_AT(VtsiMat, nCadtSector, 0xE0);
DVD_AT(VtsiMat, nVobuAdmapSector, 0xE4);
DVD_AT(VtsiMat, menuAttributes, 0x100);
DVD_AT(VtsiMat, titleAttributes, 0x200);

DVD_AT(VmgiMat, nVolumes, 0x26);
DVD_AT(VmgiMat, nVolume, 0x28);
DVD_AT(VmgiMat, nSide, 0x2A);
DVD_AT(VmgiMat, nTitleSets, 0x3E);
DVD_AT(VmgiMat, provider, 0x40);
DVD_AT(VmgiMat, nMatEndByte, 0x80);
DVD_AT(VmgiMat, nFirstPlayOffset, 0x84);
DVD_AT(VmgiMat, nMenuVobSector, 0xC0);
DVD_AT(VmgiMat, nTtSrptSector, 0xC4);
DVD_AT(VmgiMat, nMenuPgciUtSector, 0xC8);
DVD_AT(VmgiMat, nVtsAtrtSector, 0xD0);
DVD_AT(VmgiMat, nMenuCadtSector, 0xD8);
DVD_AT(VmgiMat, nMenuVobuAdmapSector, 0xDC);
DVD_AT(VmgiMat, menuAttributes, 0x100);
DVD_AT(VmgiMat, firstPlay, 0x400);
DVD_AT(VmgiMat, firstPlayCommands, 0x4EC);
DVD_AT(VmgiMat, firstPlayCommandBytes, 0x4F4);

DVD_AT(TitleSearchPointer, nChapters, 2);
DVD_AT(TitleSearchPointer, nTitleSet, 6);
DVD_AT(TitleSearchPointer, nVtsTitle, 7);
DVD_AT(TitleSearchPointer, nTitleSetSector, 8);
DVD_AT(TitleSetAttributes, category, 4);
DVD_AT(TitleSetAttributes, menuAttributes, 8);

DVD_AT(NavPack, systemHeader, 14);
DVD_AT(NavPack, pciHeader, 38);
DVD_AT(NavPack, pci.nLbn, 45);
DVD_AT(NavPack, pci.nStart, 57);
DVD_AT(NavPack, pci.nEnd, 61);
DVD_AT(NavPack, pci.nSequenceEnd, 65);
DVD_AT(NavPack, pci.nCellElapsed, 69);
DVD_AT(NavPack, highlight, 141);
DVD_AT(NavPack, dsiHeader, 1024);
DVD_AT(NavPack, dsi.nScr, 1031);
DVD_AT(NavPack, dsi.nLbn, 1035);
DVD_AT(NavPack, dsi.nEndAddress, 1039);
DVD_AT(NavPack, dsi.referenceEnd, 1043);
DVD_AT(NavPack, dsi.nVobId, 1055);
DVD_AT(NavPack, dsi.nCell, 1058);
DVD_AT(NavPack, dsi.nCellElapsed, 1059);
DVD_AT(NavPack, seamless.nVobStart, 1075);
DVD_AT(NavPack, seamless.nVobEnd, 1079);
DVD_AT(NavPack, search.nNextVideo, 1265);
DVD_AT(NavPack, search.forward, 1269);
DVD_AT(NavPack, search.nNext, 1345);
DVD_AT(NavPack, search.nPrevious, 1349);
DVD_AT(NavPack, search.backward, 1353);
DVD_AT(NavPack, search.nPreviousVideo, 1429);
DVD_AT(NavPack, sync.audio, 1433);
DVD_AT(NavPack, sync.subpictures, 1449);
DVD_AT(NavPack, zero, 1577);

#undef DVD_AT

}  // namespace author
