#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "external/encoderproxy/Bytes.h"
#include "external/encoderproxy/Mp4Fragments.h"
#include "external/encoderproxy/Mp4Repairs.h"

namespace {

void Put(std::vector<uint8_t>* out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out->push_back(uint8_t(value >> (8 * i)));
}

std::vector<uint8_t> Box(const char* type, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> out;
    Put(&out, 8 + body.size(), 4);
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Where each field a case damages lies in the file made.
struct Places {
    int64_t soundTrackId = 0, soundExtendId = 0, soundTimescale = 0, pictureTimescale = 0;
    std::vector<int64_t> fragment, media, soundHeader, pictureRun;
};

const uint32_t kFrames = 8;         // picture frames in each fragment
const uint32_t kSoundFrames = 13;   // sound frames in each fragment: near as long as the picture's
const uint32_t kPictureBytes = 50;  // each picture frame's size
const uint32_t kSoundBytes = 20;

// What a recording holds, fragment by fragment: by default a picture track
// (1, 30000 a second, frames of 1001) and a sound track (2, AAC at 48 kHz,
// frames of 1024) of about its length.
struct Shape {
    int fragments = 4;
    uint32_t pictureScale = 30000, pictureFrame = 1001;
    uint32_t soundScale = 48000, soundRate = 48000, soundFrame = 1024;
    std::vector<uint32_t> pictureFrames, soundFrames;  // frames in each fragment (empty: kFrames, kSoundFrames)
    // A picture frame's own length (fragment, frame): each picture frame's
    // length is then listed in its run, as a recorder of held frames writes it.
    std::map<std::pair<int, uint32_t>, uint32_t> held;
    std::vector<uint32_t> pictureFrameOf;  // the header's frame length in each fragment (empty: pictureFrame)
    // Ticks by which each fragment of a track starts later than the one
    // before ends (a pause), added up.
    std::vector<int64_t> picturePause, soundPause;
    uint32_t pictureBytes = kPictureBytes;
    bool freeBeforeMedia = false;  // a free box between each fragment box and its media box
};

// A fragmented MP4 as a recorder writes one: each fragment a track
// fragment of each track, their data from the fragment box, then its media
// box.
std::vector<uint8_t> MakeFragmented(const Shape& shape, Places* at)
{
    const auto framesOf = [&](bool sound, int n) {
        const std::vector<uint32_t>& each = sound ? shape.soundFrames : shape.pictureFrames;
        return size_t(n) < each.size() ? each[size_t(n)] : sound ? kSoundFrames : kFrames;
    };
    const auto pictureFrameOf = [&](int n) {
        return size_t(n) < shape.pictureFrameOf.size() ? shape.pictureFrameOf[size_t(n)] : shape.pictureFrame;
    };
    std::vector<uint8_t> moovBody;
    for (uint32_t id : {1u, 2u}) {
        const bool sound = id == 2;
        std::vector<uint8_t> tkhd(84, 0);
        tkhd[15] = uint8_t(id);  // after version, flags and two times
        std::vector<uint8_t> mdhd;
        Put(&mdhd, 0, 12);
        Put(&mdhd, sound ? shape.soundScale : shape.pictureScale, 4);
        Put(&mdhd, 0, 8);
        std::vector<uint8_t> hdlr;
        Put(&hdlr, 0, 8);
        hdlr.insert(hdlr.end(), {'s', 'o', 'u', 'n'});
        if (!sound)
            std::copy_n("vide", 4, hdlr.end() - 4);
        Put(&hdlr, 0, 13);
        std::vector<uint8_t> entry;
        Put(&entry, 0, 6);
        Put(&entry, 1, 2);
        Put(&entry, 0, 8);
        Put(&entry, 2, 2);
        Put(&entry, 16, 2);
        Put(&entry, 0, 4);
        Put(&entry, uint64_t(shape.soundRate) << 16, 4);
        std::vector<uint8_t> stsd;
        Put(&stsd, 0, 4);
        Put(&stsd, 1, 4);
        const std::vector<uint8_t> described = Cat({stsd, Box(sound ? "mp4a" : "avc1", entry)});
        const std::vector<uint8_t> minf = Box("minf", Box("stbl", Box("stsd", described)));
        const std::vector<uint8_t> mdia = Box("mdia", Cat({Box("mdhd", mdhd), Box("hdlr", hdlr), minf}));
        const int64_t trakAt = 16 + 8 + int64_t(moovBody.size());  // after ftyp and moov's header
        if (sound)
            at->soundTrackId = trakAt + 8 + 8 + 12;
        (sound ? at->soundTimescale : at->pictureTimescale) = trakAt + 8 + 92 + 8 + 8 + 12;
        const std::vector<uint8_t> trak = Box("trak", Cat({Box("tkhd", tkhd), mdia}));
        moovBody.insert(moovBody.end(), trak.begin(), trak.end());
    }
    std::vector<uint8_t> mvexBody;
    for (uint32_t id : {1u, 2u}) {
        std::vector<uint8_t> trex;
        Put(&trex, 0, 4);
        Put(&trex, id, 4);
        Put(&trex, 1, 4);
        Put(&trex, id == 2 ? shape.soundFrame : shape.pictureFrame, 4);
        Put(&trex, 0, 8);
        if (id == 2)
            at->soundExtendId = 16 + 8 + int64_t(moovBody.size()) + 8 + int64_t(mvexBody.size()) + 12;
        const std::vector<uint8_t> box = Box("trex", trex);
        mvexBody.insert(mvexBody.end(), box.begin(), box.end());
    }
    std::vector<uint8_t> ftyp;
    ftyp.insert(ftyp.end(), {'i', 's', 'o', '5'});
    Put(&ftyp, 0, 4);
    std::vector<uint8_t> file = Cat({Box("ftyp", ftyp), Box("moov", Cat({moovBody, Box("mvex", mvexBody)}))});
    int64_t starts[2] = {0, 0};  // each track's next decode time
    for (int n = 0; n < shape.fragments; ++n) {
        std::vector<uint8_t> mfhd;
        Put(&mfhd, 0, 4);
        Put(&mfhd, uint64_t(n) + 1, 4);
        // Built twice: the runs' data offsets need the fragment box's length.
        std::vector<uint8_t> moof;
        int64_t lasts[2] = {0, 0};
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<uint8_t> trafs;
            int64_t offset = int64_t(moof.size()) + 8 + (shape.freeBeforeMedia ? 8 : 0);
            for (uint32_t id : {1u, 2u}) {
                const bool sound = id == 2;
                const uint32_t frames = framesOf(sound, n);
                const std::vector<int64_t>& pauses = sound ? shape.soundPause : shape.picturePause;
                const int64_t start = starts[id - 1] + (size_t(n) < pauses.size() ? pauses[size_t(n)] : 0);
                const uint32_t frame = sound ? shape.soundFrame : pictureFrameOf(n);
                const bool listed = !sound && !shape.held.empty();
                std::vector<uint8_t> tfhd, tfdt, trun;
                Put(&tfhd, 0x020008, 4);  // the data from the fragment box, a default length
                Put(&tfhd, id, 4);
                Put(&tfhd, frame, 4);
                Put(&tfdt, 0x01000000, 4);
                Put(&tfdt, uint64_t(start), 8);
                // The picture's runs list each frame's size and time offset
                // (and its length, where one is held); the sound's each frame's size.
                Put(&trun, sound ? 0x201 : listed ? 0xb01 : 0xa01, 4);
                Put(&trun, frames, 4);
                Put(&trun, uint64_t(offset), 4);
                int64_t ticks = 0;
                for (uint32_t i = 0; i < frames; ++i) {
                    const auto held = listed ? shape.held.find({n, i}) : shape.held.end();
                    const uint32_t length = held != shape.held.end() ? held->second : frame;
                    ticks += length;
                    if (listed)
                        Put(&trun, length, 4);
                    Put(&trun, sound ? kSoundBytes : shape.pictureBytes, 4);
                    if (!sound)
                        Put(&trun, 0, 4);
                }
                lasts[id - 1] = start + ticks;
                offset += int64_t(frames) * (sound ? kSoundBytes : shape.pictureBytes);
                const int64_t trafAt = int64_t(file.size()) + 8 + 16 + int64_t(trafs.size());
                if (pass == 1 && sound)
                    at->soundHeader.push_back(trafAt + 8);
                if (pass == 1 && !sound)
                    at->pictureRun.push_back(trafAt + 8 + 20 + 20);
                const std::vector<uint8_t> traf =
                    Box("traf", Cat({Box("tfhd", tfhd), Box("tfdt", tfdt), Box("trun", trun)}));
                trafs.insert(trafs.end(), traf.begin(), traf.end());
            }
            moof = Box("moof", Cat({Box("mfhd", mfhd), trafs}));
        }
        starts[0] = lasts[0];
        starts[1] = lasts[1];
        at->fragment.push_back(int64_t(file.size()));
        file = Cat({file, moof});
        if (shape.freeBeforeMedia)
            file = Cat({file, Box("free", {})});
        at->media.push_back(int64_t(file.size()));
        const std::vector<uint8_t> mdat = Box(
            "mdat", std::vector<uint8_t>(framesOf(false, n) * shape.pictureBytes + framesOf(true, n) * kSoundBytes, 0));
        file = Cat({file, mdat});
    }
    return file;
}

std::vector<uint8_t> MakeFragmented(int fragments, Places* at)
{
    Shape shape;
    shape.fragments = fragments;
    return MakeFragmented(shape, at);
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

TEST(FindMp4Repairs, OneDamagedFieldOfAFragmentedRecordingIsMendedBackAndEveryFragmentIsListed)
{
    const int kFragments = 4;
    Places at;
    const std::vector<uint8_t> whole = MakeFragmented(kFragments, &at);
    const struct {
        const char* name;
        int64_t pos;    // the byte damaged; -1: none
        uint8_t value;  // what it reads
    } cases[] = {
        {"whole", -1, 0},
        // The fragments carry the sound as track 2: the track header's id is the damaged one.
        {"the sound track's id", at.soundTrackId + 3, 9},
        {"the sound's trex id", at.soundExtendId + 3, 9},
        {"the sound track's header's name", at.soundTrackId - 20 + 4 + 2, 'D'},
        {"the last fragment's sound header's track id", at.soundHeader.back() + 12 + 3, 7},
        {"the last fragment's sound header's name", at.soundHeader.back() + 4, 'x'},
        {"a middle fragment's sound header's track id", at.soundHeader[1] + 12, 0x40},
        {"a picture run's flags, a bit no run carries", at.pictureRun[2] + 9, 0xff},
        {"a picture run's flags, fields that overrun it", at.pictureRun[1] + 10, 0x0f},
        {"a fragment box's length, past the file", at.fragment[1] + 1, 0x7f},
        {"a fragment box's length, into its media", at.fragment[2] + 2, 0x04},
        {"a media box's length, past the file", at.media[1] + 1, 0x44},
        {"a media box's length, into its frames", at.media[0] + 3, 0x10},
        // 48000 read as 4 s of sound over minutes.
        {"the sound's time scale", at.soundTimescale + 2, 0x01},
        // 1024 read as 17408: the fragment's sound runs far into the next one's.
        {"a middle fragment's sound's default length", at.soundHeader[1] + 18, 0x44},
        // Its start read 0x10000 ticks on: it runs into the fragment after it.
        {"a middle fragment's sound's start", at.soundHeader[2] + 20 + 8 + 4 + 5, 0x01},
        // A version no media header is written in: the demuxer refuses the movie.
        {"the sound's media header's version", at.soundTimescale - 12, 0x7f},
    };
    const std::string path = testing::TempDir() + "mended_fragments.mp4";
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<uint8_t> damaged = whole;
        if (k.pos >= 0) {
            ASSERT_NE(damaged[size_t(k.pos)], k.value);
            damaged[size_t(k.pos)] = k.value;
        }
        WriteFile(path, damaged);
        const std::vector<BytePatch> patches = FindMp4Repairs(path, int64_t(damaged.size()));
        // Read through the mends, the file is the recording as it was.
        std::vector<uint8_t> mended = damaged;
        for (const BytePatch& patch : patches)
            for (size_t i = 0; i < patch.bytes.size(); ++i)
                if (patch.pos >= 0 && size_t(patch.pos) + i < mended.size())
                    mended[size_t(patch.pos) + i] = patch.bytes[i];
        EXPECT_TRUE(mended == whole) << patches.size() << " mends";
        if (k.pos < 0) {
            EXPECT_TRUE(patches.empty());
        }
        // Its fragment headers list every frame of every fragment.
        std::vector<FragmentFrame> frames;
        int64_t first = -1;
        EXPECT_TRUE(ListFragmentFrames(path, 0, int64_t(damaged.size()), patches, &frames, &first));
        EXPECT_EQ(size_t(kFragments) * (kFrames + kSoundFrames), frames.size());
    }
    std::remove(path.c_str());
}

TEST(FindMp4Repairs, ADownloadCutOffInsideItsLastFragmentsHeaderIsReadUpToIt)
{
    // The demuxer refuses a file whose last fragment box runs past its end
    // partway through its track fragments; one cut between fragments is whole.
    Places at;
    const std::vector<uint8_t> whole = MakeFragmented(4, &at);
    const std::string path = testing::TempDir() + "cut_fragments.mp4";
    for (const int64_t into : {int64_t(0), int64_t(40)}) {
        SCOPED_TRACE(into);
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + at.fragment[3] + into);
        WriteFile(path, cut);
        const std::vector<BytePatch> patches = FindMp4Repairs(path, int64_t(cut.size()));
        if (into == 0) {
            EXPECT_TRUE(patches.empty());
        } else {
            ASSERT_EQ(1u, patches.size());
            EXPECT_EQ(at.fragment[3] + 4, patches[0].pos);
            EXPECT_EQ(std::vector<uint8_t>({'f', 'r', 'e', 'e'}), patches[0].bytes);
        }
        std::vector<FragmentFrame> frames;
        int64_t first = -1;
        EXPECT_TRUE(ListFragmentFrames(path, 0, int64_t(cut.size()), patches, &frames, &first));
        EXPECT_EQ(size_t(3) * (kFrames + kSoundFrames), frames.size());
    }
    std::remove(path.c_str());
}

TEST(FindMp4Repairs, APictureTimeScaleIsReadAsItIsWhateverTheSoundLasts)
{
    // One byte of 30000 damaged (304: 1 s of picture over 105 s), or two
    // (65840: under half the sound). Nothing in the file says the picture
    // does not last what its scale says: a recording's sound may stop early.
    for (const int bytes : {1, 2}) {
        SCOPED_TRACE(bytes);
        Places at;
        std::vector<uint8_t> damaged = MakeFragmented(4, &at);
        damaged[size_t(at.pictureTimescale + 2)] = 0x01;
        if (bytes == 2)
            damaged[size_t(at.pictureTimescale + 1)] = 0x01;
        const std::string path = testing::TempDir() + "unmended_scale.mp4";
        WriteFile(path, damaged);
        EXPECT_TRUE(FindMp4Repairs(path, int64_t(damaged.size())).empty());
        std::remove(path.c_str());
    }
}

TEST(FindMp4Repairs, ARecordingThatAgreesWithItselfIsReadAsItIs)
{
    // Recordings as today's writers make them, whose tracks differ from
    // each other or whose frames from the frames beside them.
    const auto shaped = [](void (*make)(Shape*)) {
        Shape shape;
        make(&shape);
        return shape;
    };
    const struct {
        const char* name;
        Shape shape;
    } cases[] = {
        // A live save of one fragment: 10 s of picture at 25 frames a second
        // (12800 ticks), 4 s of sound.
        {"one fragment, the sound shorter than the picture", shaped([](Shape* s) {
             s->fragments = 1;
             s->pictureScale = 12800;
             s->pictureFrame = 512;
             s->pictureFrames = {250};
             s->soundFrames = {188};
         })},
        // A screen recorder's frame held 2 s among frames of 1/30 s.
        {"a frame held within a fragment", shaped([](Shape* s) {
             s->held[{1, 3}] = 60060;
         })},
        // Its last fragment one frame held 5 s, by the fragment's default length.
        {"a last fragment of one held frame", shaped([](Shape* s) {
             s->pictureFrames = {8, 8, 8, 1};
             s->pictureFrameOf = {1001, 1001, 1001, 150150};
         })},
        {"the sound pausing after its first fragment", shaped([](Shape* s) {
             s->soundPause = {0, 240000};
         })},
        {"the picture pausing before its last fragment", shaped([](Shape* s) {
             s->picturePause = {0, 0, 0, 300000};
         })},
        // HE-AAC as it is written: its sample description at the core rate,
        // each frame 2048 ticks of the output rate.
        {"HE-AAC, its description at half its time scale", shaped([](Shape* s) {
             s->soundRate = 24000;
             s->soundFrame = 2048;
             s->soundFrames = {7, 7, 7, 7};
         })},
    };
    const std::string path = testing::TempDir() + "agreeing_fragments.mp4";
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Places at;
        const std::vector<uint8_t> file = MakeFragmented(k.shape, &at);
        WriteFile(path, file);
        EXPECT_TRUE(FindMp4Repairs(path, int64_t(file.size())).empty());
    }
    std::remove(path.c_str());
}

namespace {

// 60 fragments of 40 KB, a free box between each fragment box and its
// media box, each media box's length but the last's damaged (`*whole`: the
// file as written).
std::vector<uint8_t> DamagedMediaBoxes(std::vector<uint8_t>* whole)
{
    Shape shape;
    shape.fragments = 60;
    shape.pictureBytes = 5000;
    shape.freeBeforeMedia = true;
    Places at;
    *whole = MakeFragmented(shape, &at);
    std::vector<uint8_t> damaged = *whole;
    for (size_t n = 0; n + 1 < at.media.size(); ++n)
        damaged[size_t(at.media[n] + 1)] = 0x7f;
    return damaged;
}

}  // namespace

TEST(FindMp4Repairs, ManyDamagedMediaBoxesAreMendedReadingAFewTimesTheFile)
{
    // Each is found again from where the next fragment box lies, and the
    // file is read a few times at most, whatever the number of damaged boxes.
    std::vector<uint8_t> whole;
    const std::vector<uint8_t> damaged = DamagedMediaBoxes(&whole);
    const std::string path = testing::TempDir() + "resynced_fragments.mp4";
    WriteFile(path, damaged);
    const int64_t before = BytesRead();
    const std::vector<BytePatch> patches = FindMp4Repairs(path, int64_t(damaged.size()));
    EXPECT_LE(BytesRead() - before, 4 * int64_t(damaged.size()) + (int64_t(1) << 20));
    std::vector<uint8_t> mended = damaged;
    for (const BytePatch& patch : patches)
        std::copy(patch.bytes.begin(), patch.bytes.end(), mended.begin() + patch.pos);
    EXPECT_TRUE(mended == whole) << patches.size() << " mends";
    std::remove(path.c_str());
}

TEST(FindMp4Repairs, StopEndsTheScanPastADamagedBoxAtOnce)
{
    // The same file, Stop asked from the first look: the scan past the
    // first damaged box finds nothing, the walk ends there, and little is
    // read.
    std::vector<uint8_t> whole;
    const std::vector<uint8_t> damaged = DamagedMediaBoxes(&whole);
    const std::string path = testing::TempDir() + "stopped_fragments.mp4";
    WriteFile(path, damaged);
    int asked = 0;
    const AVIOInterruptCB stop = {[](void* n) { return ++*static_cast<int*>(n); }, &asked};
    const int64_t before = BytesRead();
    EXPECT_TRUE(FindMp4Repairs(path, int64_t(damaged.size()), &stop).empty());
    EXPECT_GT(asked, 0);
    EXPECT_LE(BytesRead() - before, int64_t(64) << 10);
    std::remove(path.c_str());
}

TEST(FindMp4Repairs, EachTrackFragmentIsReadOnceByTheMendsAndOnceByTheListing)
{
    // 20 fragments of two track fragments each; whole, and with one run's
    // flags damaged (its fragment is read again once mended).
    Places at;
    const std::vector<uint8_t> whole = MakeFragmented(20, &at);
    for (const bool damage : {false, true}) {
        SCOPED_TRACE(damage);
        std::vector<uint8_t> file = whole;
        if (damage)
            file[size_t(at.pictureRun[5] + 10)] = 0x0f;
        const std::string path = testing::TempDir() + "read_once.mp4";
        WriteFile(path, file);
        const int64_t before = TrackFragmentsRead();
        const std::vector<BytePatch> patches = FindMp4Repairs(path, int64_t(file.size()));
        EXPECT_EQ(damage ? 1u : 0u, patches.size());
        EXPECT_EQ(40 + (damage ? 2 : 0), TrackFragmentsRead() - before);
        std::vector<FragmentFrame> frames;
        int64_t first = -1;
        const int64_t listing = TrackFragmentsRead();
        EXPECT_TRUE(ListFragmentFrames(path, 0, int64_t(file.size()), patches, &frames, &first));
        EXPECT_EQ(40, TrackFragmentsRead() - listing);
        std::remove(path.c_str());
    }
}
