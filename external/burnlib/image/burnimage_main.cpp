// burnimage: writes an ISO 9660 + UDF 1.02 image of folders (native driver
// for the tests and the benchmark).
//   burnimage [-V label] [--data] [--sparse] [--verify] [--buffer KiB] -o image
//             [--contents] folder...
// Each folder is added by its own name at the root; after --contents the
// folders that follow add their contents instead. The image is written under
// "<image>.partial" and takes its name only when complete: a failed write
// (a full disk, a size limit) leaves nothing under the image's name and keeps
// an older image there as it was.
#include "PosixFiles.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

using namespace burnimage;

namespace {

void writeImage(const ImagePlan& plan, SourceReader& reader, const std::string& out, bool sparse, size_t buffer)
{
    const std::string partial = out + ".partial";
    // A new file, not an emptied one: ext4 writes a truncated file out in full
    // when it is closed, and the tool would wait for the disk.
    unlink(partial.c_str());
    try {
        PosixFileSink sink(partial, sparse);
        WriteObserver quiet;
        if (buffer)
            plan.write(reader, sink, quiet, buffer);
        else
            plan.write(reader, sink, quiet);
        sink.close();
        if (rename(partial.c_str(), out.c_str()) != 0)
            throw ImageError("cannot rename the image to \"" + out + "\": " + strerror(errno));
    } catch (...) {
        unlink(partial.c_str());
        throw;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Past a file size limit, write() then fails with EFBIG instead of the
    // signal ending the tool before it can clean up.
    signal(SIGXFSZ, SIG_IGN);
    VolumeOptions opt;
    opt.label = "DVD";
    opt.recordingTime = time(nullptr);
    std::string out;
    bool sparse = false, verify = false, contents = false;
    size_t buffer = 0;  // the builder's defaults
    SourceNode root;
    root.isDir = true;
    root.mtime = opt.recordingTime;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            if (a == "-V" && i + 1 < argc)
                opt.label = argv[++i];
            else if (a == "-o" && i + 1 < argc)
                out = argv[++i];
            else if (a == "--data")
                opt.dvdVideo = false;
            else if (a == "--sparse")
                sparse = true;
            else if (a == "--verify")
                verify = true;
            else if (a == "--contents")
                contents = true;
            else if (a == "--buffer" && i + 1 < argc)
                buffer = size_t(strtoul(argv[++i], nullptr, 10)) * 1024;
            else if (!a.empty() && a[0] == '-') {
                fprintf(stderr, "burnimage: unknown option %s\n", a.c_str());
                return 2;
            } else {
                SourceNode n = scanPosixTree(a);
                if (contents) {
                    for (SourceNode& c : n.children)
                        root.children.push_back(std::move(c));
                } else {
                    root.children.push_back(std::move(n));
                }
            }
        }
        if (out.empty()) {
            fprintf(stderr,
                    "usage: burnimage [-V label] [--data] [--sparse] [--verify] [--buffer KiB] -o image "
                    "[--contents] folder...\n");
            return 2;
        }
        ImagePlan plan = ImagePlan::make(root, opt);
        PosixReader reader;
        writeImage(plan, reader, out, sparse, buffer);
        if (verify) {
            PosixImageSource img(out);
            struct Report : VerifyObserver {
                void fileFailed(const PlacedFile& f, const std::string& why) override
                {
                    fprintf(stderr, "burnimage: verify: %s: %s\n", f.discPath.c_str(), why.c_str());
                }
            } report;
            int bad = buffer ? plan.verify(img, reader, report, buffer) : plan.verify(img, reader, report);
            if (bad)
                return 1;
        }
        printf("%u sectors, %zu files\n", plan.sectorCount(), plan.files().size());
        return 0;
    } catch (const std::exception& e) {
        fprintf(stderr, "burnimage: %s\n", e.what());
        return 1;
    }
}
