// The image builder's rules that the tool tests cannot single out: names,
// DVD-Video order, limits, and the write/verify loops against bad sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

#include "external/burnlib/image/DiscImage.h"

using namespace burnimage;

namespace {

// Runs the image builder entirely in memory. The plan and write tests build a SourceNode tree with
// dir and file, which also puts each file's bytes into a MemoryReader, and hand the tree to
// ImagePlan::make. They then check the plan's order, names and sectors, or pass the plan through
// write into a MemorySink and back through verify. The plan refers to contents by source key, so a
// test can change the reader's bytes between planning and writing. The two name tests call their
// functions directly.
class MemoryReader : public SourceReader {
public:
    std::map<std::string, std::vector<uint8_t>> files;
    // Copied into a stream when it is opened, so set it before the write that should use it.
    size_t lendPiece = 0;  // > 0: the streams lend their data in pieces of this size
    std::unique_ptr<SourceStream> open(const std::string& source) override
    {
        auto it = files.find(source);
        if (it == files.end())
            throw ImageError("cannot open \"" + source + "\"");
        struct S : SourceStream {
            // Refers to the vector in the reader's map, without a copy: that entry must not be
            // changed or erased while the stream is open.
            const std::vector<uint8_t>& d;
            size_t piece;
            size_t at = 0;
            S(const std::vector<uint8_t>& v, size_t p) : d(v), piece(p) {}
            size_t read(uint8_t* buf, size_t n) override
            {
                // The position never passes the end, so the subtraction cannot wrap. At the end
                // this gives 0, which tells the caller that the data is finished.
                size_t k = std::min(n, d.size() - at);
                memcpy(buf, d.data() + at, k);
                at += k;
                return k;
            }
            bool lends() const override { return piece > 0; }
            size_t borrow(const uint8_t** data, size_t n) override
            {
                // Lends a pointer into the reader's own vector, at most one piece at a time, even
                // where the caller asks for more.
                size_t k = std::min({n, piece, d.size() - at});
                *data = d.data() + at;
                at += k;
                return k;
            }
        };
        return std::unique_ptr<SourceStream>(new S(it->second, lendPiece));
    }
};

class MemorySink : public ImageSink, public ImageSource {
public:
    std::vector<uint8_t> bytes;
    void write(const uint8_t* buf, size_t n) override { bytes.insert(bytes.end(), buf, buf + n); }
    size_t readAt(uint64_t off, uint8_t* buf, size_t n) override
    {
        // Must come before the subtraction below, which would wrap for an offset past the end.
        // With 10 bytes held, offset 8 and 4 bytes asked, the answer is 2.
        if (off >= bytes.size())
            return 0;
        size_t k = std::min<size_t>(n, bytes.size() - size_t(off));
        memcpy(buf, bytes.data() + off, k);
        return k;
    }
};

SourceNode dir(const std::string& name, std::vector<SourceNode> children)
{
    SourceNode n;
    n.name = name;
    n.isDir = true;
    n.children = std::move(children);
    return n;
}

// The seed picks the contents and is part of the source key, so files of one name in different
// folders need different seeds, or the later one replaces the earlier one's bytes.
SourceNode file(MemoryReader& r, const std::string& name, size_t size, uint32_t seed = 1)
{
    // The standard fixes this generator's output for a given seed, so the contents are the same on
    // each run.
    std::mt19937 g(seed);
    std::vector<uint8_t> data(size);
    for (auto& b : data)
        b = uint8_t(g());
    SourceNode n;
    n.name = name;
    n.size = size;
    n.source = "mem:" + name + std::to_string(seed);
    r.files[n.source] = data;
    return n;
}

struct Failures : VerifyObserver {
    std::vector<std::string> seen;
    void fileFailed(const PlacedFile& f, const std::string& why) override { seen.push_back(f.discPath + ": " + why); }
};

// A source that shrank or grew after planning is an error, not a silent
// truncation; the source is left as it was.
void ExpectChangedSourceRejected(const ImagePlan& plan, MemoryReader& r, const std::string& source)
{
    WriteObserver quiet;
    // The source must be in the reader and hold at least one byte, or the size below wraps.
    // EXPECT_THROW does not leave the function when it fails, so the contents are still put back.
    const std::vector<uint8_t> keep = r.files[source];
    r.files[source].resize(keep.size() - 1);
    MemorySink shrunk;
    EXPECT_THROW(plan.write(r, shrunk, quiet), ImageError) << "shrunk";
    r.files[source] = keep;
    // The planned bytes are all intact here; the extra byte after them is the sole sign of the
    // change.
    r.files[source].push_back(0);
    MemorySink grown;
    EXPECT_THROW(plan.write(r, grown, quiet), ImageError) << "grew";
    r.files[source] = keep;
}

}  // namespace

TEST(ImageNames, UdfCrcIsTheCcittCheckValue)
{
    const char* s = "123456789";
    // This is the result for polynomial 0x1021 starting from zero. Starting from 0xFFFF would give
    // 0x29B1, so the value also pins the start.
    EXPECT_EQ(0x31C3, udfCrc(reinterpret_cast<const uint8_t*>(s), 9));
}

TEST(ImageNames, IsoIdentifiersAreEightDotThreeDCharacters)
{
    // The rows pin one rule each: a file keeps its dot even without an extension, a leading dot
    // starts no extension, a folder has neither dot nor version, and a character outside ASCII
    // becomes one underscore however many bytes it takes (six bytes, two underscores).
    struct Case {
        const char* name;
        bool isDir;
        const char* iso;
    } cases[] = {
        {"VIDEO_TS.IFO", false, "VIDEO_TS.IFO;1"},
        {"readme.txt", false, "README.TXT;1"},
        {"a very long file name.text", false, "A_VERY_L.TEX;1"},
        {"NOEXT", false, "NOEXT.;1"},
        {".profile", false, "_PROFILE.;1"},
        {"\xE5\x90\x8D\xE5\x89\x8D.dat", false, "__.DAT;1"},
        {"Some.Folder", true, "SOME_FOL"},
        {"VIDEO_TS", true, "VIDEO_TS"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.iso, isoFileIdentifier(c.name, c.isDir)) << c.name;
}

TEST(ImagePlan, VideoTsComesFirstInDvdVideoOrderAndContiguous)
{
    MemoryReader r;
    // Listed out of order, with sizes that are not whole sectors.
    std::vector<SourceNode> v = {
        file(r, "VTS_02_1.VOB", 9000), file(r, "VTS_01_0.BUP", 4096), file(r, "VIDEO_TS.BUP", 2048),
        file(r, "VTS_01_2.VOB", 5000), file(r, "VTS_01_1.VOB", 7000), file(r, "VIDEO_TS.VOB", 3000),
        file(r, "VTS_02_0.IFO", 4096), file(r, "VTS_01_0.VOB", 100),  file(r, "VIDEO_TS.IFO", 2048),
        file(r, "VTS_01_0.IFO", 4096), file(r, "VTS_02_0.BUP", 4096)};
    // AAA.TXT stands first in the list and in the alphabet, so its last place in the expected
    // order shows that VIDEO_TS was moved ahead.
    SourceNode root = dir("", {file(r, "AAA.TXT", 10), dir("VIDEO_TS", v)});
    VolumeOptions o;
    o.label = "T";
    ImagePlan plan = ImagePlan::make(root, o);
    const char* order[] = {"VIDEO_TS.IFO", "VIDEO_TS.VOB", "VIDEO_TS.BUP", "VTS_01_0.IFO",
                           "VTS_01_0.VOB", "VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_0.BUP",
                           "VTS_02_0.IFO", "VTS_02_1.VOB", "VTS_02_0.BUP", "AAA.TXT"};
    ASSERT_EQ(12u, plan.files().size());
    for (size_t i = 0; i < 12; ++i) {
        const PlacedFile& f = plan.files()[i];
        EXPECT_NE(std::string::npos, f.discPath.find(order[i])) << i;
        if (i > 0) {
            const PlacedFile& p = plan.files()[i - 1];
            // Each file starts on the sector right after the previous one's last, with the size
            // rounded up. With sectors of 2048 bytes, 3000 bytes take two.
            EXPECT_EQ(p.sector + (p.size + kSectorSize - 1) / kSectorSize, f.sector) << f.discPath;
        }
    }
    EXPECT_EQ(3u, plan.directoryCount());  // root, VIDEO_TS and the added AUDIO_TS

    o.dvdVideo = false;
    // The same tree as plain data: no AUDIO_TS is added, and AAA.TXT comes first again.
    ImagePlan data = ImagePlan::make(root, o);
    EXPECT_EQ(2u, data.directoryCount());
    EXPECT_EQ("/AAA.TXT", data.files()[0].discPath);
}

TEST(ImagePlan, NamesThatClashOnceCutGetUniqueIsoNames)
{
    MemoryReader r;
    // Cut to eight and three, these are A_VERY_L.TXT, A_VERY_L.TXX and A_VERY_L.TXT again. One
    // pair clashes, so exactly one name may carry a tilde.
    SourceNode root = dir("", {file(r, "a very long file name.txt", 1), file(r, "a very long file name.txx", 1),
                               file(r, "A Very Long File Nameless.txt", 1)});
    ImagePlan plan = ImagePlan::make(root, VolumeOptions());
    std::vector<std::string> iso;
    for (const PlacedFile& f : plan.files())
        iso.push_back(f.isoPath);
    std::sort(iso.begin(), iso.end());
    EXPECT_EQ(iso.end(), std::unique(iso.begin(), iso.end()));
    EXPECT_EQ(std::count_if(iso.begin(), iso.end(), [](const std::string& s) { return s.find('~') != s.npos; }), 1);
}

TEST(ImagePlan, ClashingNamesCountUpPerShortenedStem)
{
    MemoryReader r;
    // Eleven names that all cut to HOLIDAY_.JPG (the counter widens at ten),
    // and two that cut to HOLIDAYS.JPG, whose shortened stem is the same.
    std::vector<SourceNode> files;
    for (int i = 1; i <= 11; ++i)
        files.push_back(file(r, "holiday " + std::to_string(i) + ".jpg", 1, uint32_t(i)));
    files.push_back(file(r, "holidays.jpg", 1, 20));
    files.push_back(file(r, "holidays 2.jpg", 1, 21));
    ImagePlan plan = ImagePlan::make(dir("", files), VolumeOptions());
    std::vector<std::string> iso;
    for (const PlacedFile& f : plan.files())
        iso.push_back(f.isoPath);
    // Thirteen names share two plain forms, which leaves eleven numbers. Byte order puts S before
    // the underscore and both before the tilde; the names with two digits, cut one letter shorter
    // to stay within eight, come last.
    std::sort(iso.begin(), iso.end());
    // The second HOLIDAYS.JPG takes the first number its stem has left.
    const std::vector<std::string> want = {"/HOLIDAYS.JPG;1", "/HOLIDAY_.JPG;1", "/HOLIDA~1.JPG;1", "/HOLIDA~2.JPG;1",
                                           "/HOLIDA~3.JPG;1", "/HOLIDA~4.JPG;1", "/HOLIDA~5.JPG;1", "/HOLIDA~6.JPG;1",
                                           "/HOLIDA~7.JPG;1", "/HOLIDA~8.JPG;1", "/HOLIDA~9.JPG;1", "/HOLID~10.JPG;1",
                                           "/HOLID~11.JPG;1"};
    EXPECT_EQ(want, iso);
}

TEST(ImagePlan, FoldersBelowEightIsoLevelsMoveToTheRelocationFolder)
{
    MemoryReader r;
    // D2 .. D21 nested, D<k> on ISO 9660 level k (the root is level 1), a file in each.
    SourceNode chain = dir("D21", {file(r, "F.TXT", 1, 21)});
    // Wraps from the inside out: D20 goes around D21 first, and D2 ends up outermost.
    for (int k = 20; k >= 2; --k)
        chain = dir("D" + std::to_string(k), {file(r, "F.TXT", 1, uint32_t(k)), chain});
    // In the second case the user's own folder already takes DEEPDIRS, so the relocation folder
    // must get a numbered name.
    struct Case {
        bool userFolderNamedLikeIt;
        const char* relocation;
    } cases[] = {{false, "/DEEPDIRS"}, {true, "/DEEPDI~1"}};
    for (const Case& c : cases) {
        SourceNode root = dir("", {chain});
        if (c.userFolderNamedLikeIt)
            root.children.push_back(dir("deepdirs", {}));
        ImagePlan plan = ImagePlan::make(root, VolumeOptions());
        std::map<std::string, std::string> isoOf;  // real path -> ISO 9660 path
        for (const PlacedFile& f : plan.files())
            isoOf[f.discPath] = f.isoPath;
        auto real = [](int level) {
            std::string p;
            for (int k = 2; k <= level; ++k)
                p += "/D" + std::to_string(k);
            return p + "/F.TXT";
        };
        const std::string reloc = c.relocation;
        EXPECT_EQ("/D2/D3/D4/D5/D6/D7/D8/F.TXT;1", isoOf[real(8)]);
        // The relocation folder is on level 2, so D9 lands on level 3 and D14 on level 8. D15
        // would be on level 9 and moves again, beside D9; after six more levels so does D21.
        EXPECT_EQ(reloc + "/D9/F.TXT;1", isoOf[real(9)]);
        EXPECT_EQ(reloc + "/D9/D10/D11/D12/D13/D14/F.TXT;1", isoOf[real(14)]);
        EXPECT_EQ(reloc + "/D15/F.TXT;1", isoOf[real(15)]);
        EXPECT_EQ(reloc + "/D21/F.TXT;1", isoOf[real(21)]);
        // The real tree keeps its folders; the relocation folder is ISO 9660's alone.
        EXPECT_EQ(21u + (c.userFolderNamedLikeIt ? 1 : 0), plan.directoryCount());
        MemorySink img;
        WriteObserver quiet;
        plan.write(r, img, quiet);
        Failures none;
        EXPECT_EQ(0, plan.verify(img, r, none));
    }
}

TEST(ImagePlan, RefusesWhatTheFileSystemsCannotHold)
{
    MemoryReader r;
    EXPECT_THROW(ImagePlan::make(dir("", {file(r, "a/b", 1)}), VolumeOptions()), ImageError);
    EXPECT_THROW(ImagePlan::make(dir("", {file(r, "same", 1), dir("same", {})}), VolumeOptions()), ImageError);
    EXPECT_THROW(ImagePlan::make(dir("", {file(r, std::string(300, 'x'), 1)}), VolumeOptions()), ImageError);
    // make gets no reader, so the stated size alone must cause the refusal, and no contents are
    // needed.
    SourceNode huge;
    huge.name = "huge";
    huge.size = 300ull << 30;  // beyond what one UDF file entry can point to
    EXPECT_THROW(ImagePlan::make(dir("", {huge}), VolumeOptions()), ImageError);
}

TEST(ImageWrite, VerifyFindsEveryDifferenceAndWriteRejectsChangedSources)
{
    MemoryReader r;
    SourceNode root =
        dir("", {file(r, "ONE.BIN", 3 * 1024 * 1024 + 17, 1), file(r, "TWO.BIN", 5000, 2), file(r, "ZERO.BIN", 0, 3)});
    ImagePlan plan = ImagePlan::make(root, VolumeOptions());
    MemorySink img;
    WriteObserver quiet;
    plan.write(r, img, quiet, 256 * 1024);  // several buffer loads per file
    // Stops the test on a mismatch, since the image is indexed by planned sectors below.
    ASSERT_EQ(plan.byteSize(), img.bytes.size());

    Failures none;
    EXPECT_EQ(0, plan.verify(img, r, none, 100000));
    EXPECT_TRUE(none.seen.empty());

    const PlacedFile& one = plan.files()[0];
    // Flipping all the bits is sure to change the byte. Its place in the file is 2097152 + 5, the
    // 2097157 that the message must name.
    img.bytes[size_t(one.sector) * kSectorSize + 2 * 1024 * 1024 + 5] ^= 0xFF;
    Failures bad;
    EXPECT_EQ(1, plan.verify(img, r, bad, 100000));
    ASSERT_EQ(1u, bad.seen.size());
    EXPECT_EQ("/ONE.BIN: differs from the source at byte 2097157", bad.seen[0]);

    // A source that shrank or grew after planning is an error, not a silent truncation.
    ExpectChangedSourceRejected(plan, r, one.source);
}

TEST(ImageWrite, CancelStopsTheWrite)
{
    MemoryReader r;
    ImagePlan plan = ImagePlan::make(dir("", {file(r, "BIG.BIN", 4 * 1024 * 1024)}), VolumeOptions());
    struct StopHalfway : WriteObserver {
        uint64_t done = 0, total = 0;
        void progress(uint64_t d, uint64_t t) override { done = d, total = t; }
        // False until progress has reported, as both counts start at zero; then true once more
        // than half is done.
        bool cancelled() override { return total && done * 2 > total; }
    } stop;
    MemorySink img;
    EXPECT_THROW(plan.write(r, img, stop, 64 * 1024), Cancelled);
    EXPECT_LT(img.bytes.size(), plan.byteSize());
}

// A stream that lends its memory gives the same image, in writes that keep
// the sink's pieces (at most 32 KiB, ending 4 KiB past a 32 KiB boundary),
// and the same errors for a source that changed.
TEST(ImageWrite, LentSourcesGiveTheSameImageInTheSamePieces)
{
    MemoryReader r;
    SourceNode root = dir("", {file(r, "ONE.BIN", 3 * 1024 * 1024 + 17, 1), file(r, "TWO.BIN", 5000, 2)});
    ImagePlan plan = ImagePlan::make(root, VolumeOptions());
    WriteObserver quiet;
    MemorySink plain;
    plan.write(r, plain, quiet);

    struct Pieces : MemorySink {
        bool ok = true;
        void write(const uint8_t* buf, size_t n) override
        {
            const size_t pos = bytes.size();
            // The first allowed end after the current position. From 0 it is 4096, from 4096 it is
            // 36864, and from 40000 it is 4096 + 2 * 32768 = 69632.
            const size_t cut = pos < 4096 ? 4096 : 4096 + ((pos - 4096) / 32768 + 1) * 32768;
            ok = ok && n > 0 && pos + n <= cut;
            // Appending keeps the size equal to the position of the next write, which the check
            // above relies on.
            MemorySink::write(buf, n);
        }
    };
    // An odd size whose ends miss the sink's boundaries, one larger than either file, and one far
    // below a sink piece.
    for (size_t piece : {size_t(100003), size_t(4 << 20), size_t(2048)}) {
        r.lendPiece = piece;
        Pieces lent;
        plan.write(r, lent, quiet);
        EXPECT_TRUE(plain.bytes == lent.bytes) << "lent in pieces of " << piece;
        EXPECT_TRUE(lent.ok) << "lent in pieces of " << piece;
    }

    const PlacedFile& one = plan.files()[0];
    // The reader still lends in pieces of 2048 from the last round, so this takes the lending
    // path.
    ExpectChangedSourceRejected(plan, r, one.source);
}
