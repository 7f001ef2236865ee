// Program-stream sectors built in test code: navigation packs, video and
// audio packets with exactly the start codes and time stamps a test needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

using Bytes = std::vector<uint8_t>;

// Video elementary-stream pieces.
Bytes SequenceHeader(int nWidth, int nHeight, int nAspect, int nRate);
Bytes SequenceExtension();
Bytes DisplayExtension(int nVideoFormat);
Bytes Gop();
Bytes Picture(int nTempRef, int nType);  // type 1 I, 2 P, 3 B
Bytes PictureCodingExtension(int nStructure = 3, bool bRepeatFirstField = false);
Bytes SequenceEnd();
Bytes Slice(size_t nBytes);  // a slice start code and filler without start codes
Bytes Join(const std::vector<Bytes>& parts);

// An MPEG-1 Layer II frame header at 48 kHz (frame of 3 x kbit/s bytes).
Bytes Mp2Frame(int nRateIndex);
// An AC-3 sync frame header with the given coding mode and bits after it.
Bytes Ac3Header(int nAcmod, int nBitsAfterAcmod, int nBitCount);

class StreamBuilder {
public:
    // Each pack advances the SCR by this many ticks.
    uint64_t nScr = 0;
    uint64_t nScrStep = 300;

    void Nav();
    // One video packet in one pack; the elementary bytes must fit (at most 2,011 with a PTS).
    void Video(const Bytes& es, int64_t nPts = -1);
    // An AC-3/LPCM/DTS/subpicture packet: private stream 1 with the substream header.
    void Private(uint8_t nSubstream, const Bytes& header, const Bytes& payload, int64_t nPts);
    void MpegAudio(int nStream, const Bytes& payload, int64_t nPts);
    void Raw(const Bytes& sector);

    const Bytes& Data() const { return m_data; }
    size_t Sectors() const { return m_data.size() / 2048; }
    Bytes& MutableData() { return m_data; }

private:
    Bytes PackHeader();
    void Packet(uint8_t nId, const Bytes& before, const Bytes& payload, int64_t nPts);

    Bytes m_data;
};

// 33-bit fields as the pack and PES headers store them.
uint64_t ReadScr(const uint8_t* pPack);
int64_t ReadPts(const uint8_t* pField);

}  // namespace synth
