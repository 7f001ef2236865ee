// An AVI's numbers that its frames cannot fill: an index entry's size that
// runs past the file's end, and a picture rate that breaks with the main
// header's frame length, are mended; numbers that agree are left be.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "external/encoderproxy/AviRepairs.h"
#include "external/encoderproxy/PatchedFile.h"
#include "external/encoderproxy/SourceReader.h"
#include "external/encoderproxy/SourceTimeline.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PutLe(Bytes* b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        (*b)[at + size_t(i)] = uint8_t(v >> (8 * i));
}

Bytes Le(uint32_t v)
{
    Bytes b(4);
    PutLe(&b, 0, v);
    return b;
}

void Append(Bytes* to, const Bytes& b)
{
    to->insert(to->end(), b.begin(), b.end());
}

Bytes Chunk(const char* id, const Bytes& body)
{
    Bytes c(id, id + 4);
    Append(&c, Le(uint32_t(body.size())));
    Append(&c, body);
    if (body.size() & 1)
        c.push_back(0);
    return c;
}

Bytes List(const char* kind, const char* form, const Bytes& body)
{
    Bytes inner(form, form + 4);
    Append(&inner, body);
    return Chunk(kind, inner);
}

struct Avi {
    uint32_t frameUs = 40000;  // the main header's
    uint32_t scale = 1, rate = 25;
    uint32_t soundScale = 1152, soundRate = 44100;
    bool formats = false;     // each stream's format chunk: raw pictures, PCM
    bool opendml = true;      // or the old index alone
    bool interleaved = true;  // or all pictures first: the demuxer then reads by the index
    // Each stream's frames are listed by this many standard indexes (in
    // equal parts), which its super index lists in the order `superList`
    // gives (empty: each once; kItself: the super index itself); the
    // sound's are named so.
    static const int kItself = -1;
    int indexes = 1;
    std::vector<int> superList;
    const char* soundIndexName = "ix01";
    // The sound's index entry `entry` states `entrySize` (0: its chunk's own),
    // and its place `entryPlaceBy` bytes after its chunk's.
    int entry = -1;
    uint32_t entrySize = 0;
    uint32_t entryPlaceBy = 0;
    // Found by MakeAvi: where that entry's size and the picture's rate lie,
    // and the size its chunk states.
    int64_t entrySizeAt = -1, strhRateAt = -1;
    uint32_t chunkSize = 0;
};

// A small OpenDML AVI of a picture and a sound stream, ten frames each, with
// a super index a stream pointing to its standard index at the movi's end.
Bytes MakeAvi(Avi* a)
{
    const int frames = 10;
    const uint32_t pictureBytes = 300, soundBytes = 417;
    // The movi list's chunks, each stream's, then the two indexes.
    Bytes movi;
    std::vector<uint32_t> at[2];
    for (int k = 0; k < 2 * frames; ++k) {
        // Frame after frame of each stream in turn, or all of the picture's
        // before all of the sound's.
        const int n = a->interleaved ? k / 2 : k % frames;
        const int s = a->interleaved ? k % 2 : k / frames;
        at[s].push_back(uint32_t(4 + movi.size()));
        Append(&movi, Chunk(s == 0 ? "00dc" : "01wb", Bytes(s == 0 ? pictureBytes : soundBytes, uint8_t(n))));
    }
    // Each stream's standard indexes: their places and the frames they list.
    const int parts[2] = {a->indexes, a->indexes};
    auto firstFrame = [&](int s, int part) { return frames * part / parts[s]; };
    std::vector<int> superList = a->superList;
    if (superList.empty())
        for (int part = 0; part < a->indexes; ++part)
            superList.push_back(part);
    // The header list's size does not depend on the offsets in it.
    auto headers = [&](const std::vector<int64_t>* index) {
        Bytes avih(56, 0);
        PutLe(&avih, 0, a->frameUs);
        PutLe(&avih, 16, frames);
        Bytes body = Chunk("avih", avih);
        for (int s = 0; s < 2; ++s) {
            Bytes strh(56, 0);
            std::memcpy(strh.data(), s == 0 ? "vids" : "auds", 4);
            PutLe(&strh, 20, s == 0 ? a->scale : a->soundScale);
            PutLe(&strh, 24, s == 0 ? a->rate : a->soundRate);
            PutLe(&strh, 32, frames);
            Bytes strl = Chunk("strh", strh);
            if (a->formats) {
                // A frame of raw RGB 100 x 1, a frame of 8-bit mono PCM.
                Bytes strf(s == 0 ? 40 : 18, 0);
                if (s == 0) {
                    PutLe(&strf, 0, 40);
                    PutLe(&strf, 4, 100);
                    PutLe(&strf, 8, 1);
                    strf[12] = 1;
                    strf[14] = 24;
                } else {
                    strf[0] = 1;
                    strf[2] = 1;
                    PutLe(&strf, 4, a->soundRate);
                    PutLe(&strf, 8, a->soundRate);
                    strf[12] = 1;
                    strf[14] = 8;
                }
                Append(&strl, Chunk("strf", strf));
            }
            // After the RIFF's and the header list's heads, and this
            // stream list's head.
            const int64_t indxAt = 12 + 12 + int64_t(body.size()) + 12 + int64_t(strl.size());
            Bytes indx(24 + 16 * superList.size(), 0);
            indx[0] = 4;  // longs an entry; a list of indexes
            PutLe(&indx, 4, uint32_t(superList.size()));
            std::memcpy(&indx[8], s == 0 ? "00dc" : "01wb", 4);
            for (size_t n = 0; n < superList.size(); ++n) {
                const int part = superList[n];
                if (part == Avi::kItself) {
                    PutLe(&indx, 24 + 16 * n, uint32_t(indxAt));
                    continue;
                }
                PutLe(&indx, 24 + 16 * n, uint32_t(index[s][size_t(part)]));
                PutLe(&indx, 36 + 16 * n, uint32_t(firstFrame(s, part + 1) - firstFrame(s, part)));
            }
            if (a->opendml)
                Append(&strl, Chunk("indx", indx));
            Append(&body, List("LIST", "strl", strl));
        }
        return List("LIST", "hdrl", body);
    };
    const std::vector<int64_t> none[2] = {std::vector<int64_t>(size_t(parts[0])),
                                          std::vector<int64_t>(size_t(parts[1]))};
    const int64_t moviStart = 12 + int64_t(headers(none).size());
    const int64_t base = moviStart + 8;  // the movi list's form: entries count from it
    std::vector<int64_t> index[2];
    Bytes indexes;
    for (int s = 0; s < 2; ++s) {
        for (int part = 0; part < parts[s]; ++part) {
            Bytes ix(24, 0);
            ix[0] = 2;
            ix[3] = 1;  // a list of chunks
            PutLe(&ix, 4, uint32_t(firstFrame(s, part + 1) - firstFrame(s, part)));
            std::memcpy(&ix[8], s == 0 ? "00dc" : "01wb", 4);
            PutLe(&ix, 12, uint32_t(base));
            for (int n = firstFrame(s, part); n < firstFrame(s, part + 1); ++n) {
                const uint32_t size = s == 0 ? pictureBytes : soundBytes;
                const bool damaged = s == 1 && n == a->entry;
                Append(&ix,
                       Le(at[s][size_t(n)] + 8 + (damaged ? a->entryPlaceBy : 0)));  // the chunk's data, from the base
                Append(&ix, Le(damaged ? a->entrySize : size));
                if (s == 1 && n == a->entry) {
                    a->entrySizeAt = base + 4 + int64_t(movi.size() + indexes.size()) + 8 + int64_t(ix.size()) - 4;
                    a->chunkSize = size;
                }
            }
            index[s].push_back(base + 4 + int64_t(movi.size() + indexes.size()));
            Append(&indexes, Chunk(s == 0 ? "ix00" : a->soundIndexName, ix));
        }
    }
    Bytes old;
    if (a->opendml) {
        Append(&movi, indexes);
    } else {
        a->entrySizeAt = a->entry >= 0 ? base + 4 + int64_t(movi.size()) + 8 + 16 * (2 * a->entry + 1) + 12 : -1;
        for (int n = 0; n < frames; ++n) {
            for (int s = 0; s < 2; ++s) {
                const uint32_t size = s == 0 ? pictureBytes : soundBytes;
                Append(&old, Bytes(s == 0 ? "00dc" : "01wb", (s == 0 ? "00dc" : "01wb") + 4));
                Append(&old, Le(0x10));
                const bool damaged = s == 1 && n == a->entry;
                Append(&old, Le(at[s][size_t(n)] + (damaged ? a->entryPlaceBy : 0)));
                Append(&old, Le(damaged ? a->entrySize : size));
            }
        }
    }
    Bytes file(4, 0);
    std::memcpy(file.data(), "AVI ", 4);
    const Bytes hdrl = headers(index);
    a->strhRateAt = 12 + 12 + 8 + 56 + 12 + 8 + 20;
    Append(&file, hdrl);
    Append(&file, List("LIST", "movi", movi));
    if (!a->opendml)
        Append(&file, Chunk("idx1", old));
    return Chunk("RIFF", file);
}

std::string Write(const std::string& name, const Bytes& bytes)
{
    const std::string path = testing::TempDir() + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

TEST(FindAviRepairs, NumbersTheFramesCannotFillAreMendedAndOthersLeftBe)
{
    const struct {
        const char* name;
        uint32_t frameUs, scale, rate;
        int entry;  // the sound's index entry damaged, -1: none
        uint32_t entrySize;
        bool mendsEntry, mendsRate;
        bool opendml = true;
        uint32_t placeBy = 0;  // the damaged entry's place, after its chunk's
    } cases[] = {
        {"numbers that agree", 40000, 1, 25, -1, 0, false, false},
        {"a sound entry's size with its top byte damaged", 40000, 1, 25, 3, 0x7f0001a1, true, false},
        {"a damaged size that marks the frame as no key picture", 40000, 1, 25, 3, 0xff0001a1, true, false},
        {"a sound entry's size a little too large, within the file", 40000, 1, 25, 3, 500, false, false},
        {"a sound entry's size damaged in the old index", 40000, 1, 25, 3, 0x400001a1, true, false, false},
        // No chunk of the stream at its place to tell the size: its index's
        // usual one.
        {"a sound entry's size and place damaged", 40000, 1, 25, 3, 0x7f0001a1, true, false, true, 64},
        {"a sound entry's size and place damaged in the old index", 40000, 1, 25, 3, 0x400001a1, true, false, false,
         200},
        {"a picture rate of 25/131073 frames a second", 40000, 131073, 25, -1, 0, false, true},
        {"a picture rate of 25/0", 40000, 0, 25, -1, 0, false, true},
        {"a picture rate of 30000/1001 against 33,367 us a frame", 33367, 1001, 30000, -1, 0, false, false},
        {"a picture rate three times the main header's", 40000, 1, 75, -1, 0, false, false},
        {"a damaged rate beside a main header of no frame length", 0, 131073, 25, -1, 0, false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Avi avi;
        avi.frameUs = k.frameUs;
        avi.scale = k.scale;
        avi.rate = k.rate;
        avi.entry = k.entry;
        avi.entrySize = k.entrySize;
        avi.entryPlaceBy = k.placeBy;
        avi.opendml = k.opendml;
        const Bytes bytes = MakeAvi(&avi);
        const std::string path = Write("repairs.avi", bytes);
        const std::vector<BytePatch> patches = FindAviRepairs(path, int64_t(bytes.size()));
        ASSERT_EQ(size_t(k.mendsEntry) + size_t(k.mendsRate), patches.size());
        size_t n = 0;
        if (k.mendsRate) {
            EXPECT_EQ(avi.strhRateAt, patches[n].pos);
            EXPECT_EQ(Bytes({0x40, 0x9c, 0, 0, 0x40, 0x42, 0x0f, 0}), patches[n].bytes);  // 40000 / 1000000
            ++n;
        }
        if (k.mendsEntry) {
            EXPECT_EQ(avi.entrySizeAt, patches[n].pos);
            EXPECT_EQ(Le((k.entrySize & 0x80000000u) | avi.chunkSize), patches[n].bytes);
        }
    }
}

TEST(FindAviRepairs, EachIndexIsReadOnceAsTheDemuxerReadsIt)
{
    // A super index that lists the sound's index 4,000 times mends its
    // damaged entry once, and one that points at a chunk of another name
    // (whose body the demuxer reads all the same) mends it too.
    const struct {
        const char* name;
        int superEntries;
        const char* indexName;
    } cases[] = {
        {"listed 4,000 times", 4000, "ix01"},
        {"its chunk named otherwise", 1, "JUNK"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Avi avi;
        avi.entry = 3;
        avi.entrySize = 0x7f0001a1;
        avi.superList.assign(size_t(k.superEntries), 0);
        avi.soundIndexName = k.indexName;
        const Bytes bytes = MakeAvi(&avi);
        const std::string path = Write("repairs_index.avi", bytes);
        const std::vector<BytePatch> patches = FindAviRepairs(path, int64_t(bytes.size()));
        std::vector<Bytes> entryMends;
        for (const BytePatch& p : patches)
            if (p.pos == avi.entrySizeAt)
                entryMends.push_back(p.bytes);
        EXPECT_EQ(std::vector<Bytes>{Le(avi.chunkSize)}, entryMends);
    }
}

// The file as the probe lists it and a conversion reads it, through its
// mends: the packets of each stream read through, and the length of its
// time line in seconds.
struct Listing {
    int packets[2] = {0, 0};
    double seconds = 0;
};

Listing ListThroughMends(const std::string& path, int64_t fileBytes)
{
    Listing listing;
    const std::vector<BytePatch> patches = FindAviRepairs(path, fileBytes);
    for (int pass = 0; pass < 2; ++pass) {
        PatchedFile file;
        AVFormatContext* ctx = nullptr;
        if (OpenDemuxer(&ctx, path, &file, patches, 0, fileBytes, nullptr, nullptr) < 0)
            return listing;
        if (ctx->nb_streams == 2 && pass == 0) {
            AVPacket* pkt = av_packet_alloc();
            while (pkt && av_read_frame(ctx, pkt) >= 0) {
                ++listing.packets[pkt->stream_index & 1];
                av_packet_unref(pkt);
            }
            av_packet_free(&pkt);
        } else if (ctx->nb_streams == 2) {
            const SourceTimeline tl = ReadTimeline(path, ctx, Mp4Kind::None, fileBytes, fileBytes, {}, patches);
            listing.seconds = tl.Length({0, 1});
        }
        avformat_close_input(&ctx);
        file.Close();
    }
    return listing;
}

// Frames of a second each a stream, of raw pictures and PCM, which the
// demuxer reads.
Avi SecondFrames()
{
    Avi avi;
    avi.frameUs = 1000 * 1000;
    avi.rate = 1;
    avi.soundScale = 1;
    avi.soundRate = 417;  // a chunk's samples
    avi.formats = true;
    return avi;
}

TEST(FindAviRepairs, ASuperIndexThatListsAnIndexAgainOrItselfListsItsFramesOnce)
{
    // Ten frames of a second each a stream, listed by one index a stream or
    // by two of five frames each, which each super index lists in this order.
    // The demuxer reads a super index listed in one as one of its own, again
    // and again, adding its standard indexes' frames each time.
    const int itself = Avi::kItself;
    const struct {
        const char* name;
        int indexes;
        std::vector<int> superList;
    } cases[] = {
        {"each index once", 2, {0, 1}},
        {"one index listed three times", 1, {0, 0, 0}},
        {"one index listed 4,000 times", 1, std::vector<int>(4000, 0)},
        {"the first of two listed again before the second", 2, {0, 0, 1}},
        {"both listed twice over", 2, {0, 1, 0, 1}},
        {"itself listed after its index", 1, {0, itself}},
        {"itself listed first and between its two", 2, {itself, 0, itself, 1}},
    };
    for (const auto& k : cases) {
        // Read packet after packet, and by its index.
        for (const bool interleaved : {true, false}) {
            SCOPED_TRACE(std::string(k.name) + (interleaved ? "" : ", not interleaved"));
            Avi avi = SecondFrames();
            avi.indexes = k.indexes;
            avi.superList = k.superList;
            avi.interleaved = interleaved;
            const Bytes bytes = MakeAvi(&avi);
            const std::string path = Write("repairs_super.avi", bytes);
            const Listing listing = ListThroughMends(path, int64_t(bytes.size()));
            EXPECT_EQ(10, listing.packets[0]);
            EXPECT_EQ(10, listing.packets[1]);
            EXPECT_NEAR(10.0, listing.seconds, 0.01);
        }
    }
}

// A sound's first entry whose size and place were both damaged: every frame
// after it would be stamped hours on. Its index's usual size puts them where they
// are, and the file is listed at what its frames hold.
TEST(FindAviRepairs, AnEntryThatNoChunkTellsTakesItsIndexsUsualSize)
{
    for (const bool opendml : {true, false}) {
        SCOPED_TRACE(opendml ? "OpenDML index" : "old index");
        Avi avi = SecondFrames();
        avi.opendml = opendml;
        avi.entry = 0;
        avi.entrySize = 0x690001a1;
        avi.entryPlaceBy = 64;
        const Bytes bytes = MakeAvi(&avi);
        const std::string path = Write("repairs_usual.avi", bytes);
        EXPECT_NEAR(10.0, ListThroughMends(path, int64_t(bytes.size())).seconds, 0.01);
    }
}

// The file is opened once to find them, its small head read once: whether
// it is an AVI at all is told from the bytes the walk reads first.
TEST(FindAviRepairs, TheFileIsReadOnceToFindThem)
{
    Avi avi;
    avi.entry = 3;
    avi.entrySize = 0x7f0001a1;
    const Bytes bytes = MakeAvi(&avi);
    const std::string path = Write("repairs_once.avi", bytes);
    const int64_t before = BytesRead();
    EXPECT_EQ(1u, FindRepairs(path, int64_t(bytes.size()), Mp4Kind::None).size());
    EXPECT_LE(BytesRead() - before, int64_t(bytes.size()));
}

TEST(FindAviRepairs, OtherFilesAndCutHeadersHaveNone)
{
    Avi avi;
    avi.scale = 131073;
    const Bytes bytes = MakeAvi(&avi);
    Bytes riffWave = bytes;
    std::memcpy(&riffWave[8], "WAVE", 4);
    const std::string wave = Write("repairs.wav", riffWave);
    EXPECT_TRUE(FindAviRepairs(wave, int64_t(riffWave.size())).empty());
    // Cut inside its header list: nothing whole to mend by.
    const Bytes cut(bytes.begin(), bytes.begin() + 100);
    const std::string cutPath = Write("repairs_cut.avi", cut);
    EXPECT_TRUE(FindAviRepairs(cutPath, int64_t(cut.size())).empty());
}

}  // namespace
