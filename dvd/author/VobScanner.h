// Reading the sources of a VOB set: program-stream sectors are checked,
// their time stamps shifted to start at 0, repaired where needed and appended
// to the VOB parts, while the scan records every VOBU, every audio packet and
// the video and audio attributes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dvd/author/AuthorContext.h"
#include "dvd/author/AuthorFile.h"
#include "dvd/author/AuthorModel.h"

namespace author {

// Whole sectors of one source; in split mode the source continues in
// "<name>.part1" and "<name>.part2". A file that ends inside a sector is an
// error, since every following pack would be shifted.
class FileSectorSource {
public:
    FileSectorSource(const std::string& path, bool bSplit);
    // Reads up to nMax sectors into pDst; returns the count, 0 at the end.
    size_t ReadSectors(uint8_t* pDst, size_t nMax);

    // Sectors of the source and, in split mode, of its continuation files.
    static uint64_t CountSectors(const std::string& path, bool bSplit);

private:
    bool OpenNext();

    std::string m_path;
    bool m_bSplit;
    int m_nPart = -1;  // -1 nothing opened yet, 0 the file itself, 1 and 2 its continuations
    bool m_bDone = false;
    std::string m_current;
    AuthorFile m_file;
};

// The scan of one VOB set's sources, a sector at a time.
class VobScanner {
public:
    VobScanner(AuthorContext& ctx, AuthorVobSet& set);

    void BeginSource(AuthorVob& vob);
    // Handles one sector in place. Returns false for a sector that is not
    // part of the output (everything before the first navigation pack).
    bool ProcessSector(uint8_t* pSector, uint32_t nSector, uint32_t nFileSector, int nFileNumber);
    // Finishes the source: closes its last VOBU and sets the VOBU times.
    void EndSource();

private:
    struct MpegAudioWalk {
        int nNext = 0;  // expected next header, from the packet start
        uint8_t kept[3] = {0, 0, 0};
    };

    void StartVobu(const uint8_t* pSector, uint32_t nSector, uint32_t nFileSector, int nFileNumber);
    void FinishVobu();
    // nIndex and nAt: the packet's pack among the source's and its byte in it.
    void HandlePes(uint8_t* pPacket, size_t nLength, uint32_t nSector, uint64_t nIndex, size_t nAt);
    void ScanVideo(uint8_t* pPayload, size_t n, uint32_t nSector);
    bool WindowHasExtension(const uint8_t* pPayload, size_t n) const;
    void HandleStartCode(const uint8_t* pCode, size_t nAvail, uint32_t nBegin, uint8_t* pAspect);
    void CloseReference(uint32_t nSector);
    void SequenceHeader(const uint8_t* c, uint8_t* pAspect);
    void MpegAudio(int nId, const uint8_t* pPayload, size_t n, bool bPts, int64_t nPts, uint32_t nSector);
    void PrivateStream(const uint8_t* pPayload, size_t n, int64_t nPts, uint32_t nSector);
    void Record(int nStream, int64_t nPts, int64_t nEnd, uint32_t nSector, int64_t nPrevExtra);
    void SetTimes();
    void CheckTimes();
    AuthorVobu& Vobu() { return m_pVob->vobus.back(); }
    // Where byte nByte of the source's sector nIndex lies: "byte N of FILE".
    std::string Place(uint64_t nIndex, size_t nByte) const;
    [[noreturn]] void RefuseDamage(uint64_t nIndex, size_t nByte, const char* pszWhat) const;
    // Video the title set cannot hold beside what it holds already.
    [[noreturn]] void RefuseMix(const char* pszWhat, const std::string& was, const std::string& now) const;

    AuthorContext& m_ctx;
    AuthorVobSet& m_set;
    AuthorVob* m_pVob = nullptr;
    uint64_t m_nSectorsSeen = 0;

    // Time-stamp bookkeeping of the source.
    bool m_bHaveScr = false;
    bool m_bSeenNav = false;
    uint64_t m_nLastScr = 0;
    uint64_t m_nShift = 0;

    // What the title set's video is, and which source told it.
    std::string m_videoSource;
    int m_nWidth = 0;
    int m_nHeight = 0;

    // Video scan state.
    bool m_bSourceVideo = false;  // the source's first video packet was seen
    bool m_bRefOpen = false;
    int m_nFirstGop = 0;
    int m_nFirstTempRef = -1;
    bool m_bBeforeFirst = false;
    uint8_t m_carry[7];
    uint32_t m_nCarrySector = 0;
    uint32_t m_nLastVideoSector = 0;

    MpegAudioWalk m_mpegAudio[8];
};

// Name of VOB part n of a set: titles "<base>_<n>.VOB", title-set menus
// "<base>_0.VOB", video-manager menus the base itself.
std::string VobPartName(const std::string& base, int nKind, int nPart);

// 32-bit SCR base of a pack header.
uint32_t PackScr(const uint8_t* pPack);

}  // namespace author
