// A source read by the encoder (its time line, which a task converts) and by
// the program (its own reading, which a finished task's output is held to)
// reads one length: recordings joined with their clock jumping forward or
// back, in a transport stream, a program stream and an MP4, take out every
// jump beyond the rule and keep every gap within it, on both sides alike.
// The host's ffmpeg makes the recordings: native tree only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/OutputCheck.h"
#include "core/SourceReading.h"
#include "core/tests/native/MemoryBytes.h"
#include "external/encoderproxy/tests/TimelineRead.h"

namespace {

const int kPartSeconds = 6;

struct Joined {
    const char* name;
    const char* format;           // "ts", "mpg" or "mp4" (the transport stream remuxed)
    std::vector<double> offsets;  // each recording's clock starts here (ffmpeg's -output_ts_offset)
    double seconds;               // what the joined recordings hold, gaps within the rule included
};

// Recordings of kPartSeconds each, copied one after the other into `path`.
bool MakeJoined(const Joined& c, const std::string& path)
{
    const bool ps = std::string(c.format) == "mpg";
    const std::string codecs =
        ps ? "-c:v mpeg2video -c:a mp2 -f mpeg" : "-c:v libx264 -preset ultrafast -c:a aac -f mpegts";
    const std::string joined = path + (std::string(c.format) == "mp4" ? ".ts" : "");
    std::string parts;
    for (size_t i = 0; i < c.offsets.size(); ++i) {
        const std::string part = path + ".part" + std::to_string(i);
        const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=" +
                                 std::to_string(kPartSeconds) +
                                 " -f lavfi -i "
                                 "sine=frequency=440:sample_rate=48000:duration=" +
                                 std::to_string(kPartSeconds) + " " + codecs + " -output_ts_offset " +
                                 std::to_string(c.offsets[i]) + " '" + part + "'";
        if (std::system(make.c_str()) != 0)
            return false;
        parts += " '" + part + "'";
    }
    if (std::system(("cat" + parts + " > '" + joined + "' && rm" + parts).c_str()) != 0)
        return false;
    if (joined == path)
        return true;
    const std::string remux = "ffmpeg -nostdin -v error -y -copyts -i '" + joined + "' -c copy -bsf:a aac_adtstoasc '" +
                              path + "' && rm '" + joined + "'";
    return std::system(remux.c_str()) == 0;
}

// What the task reads of each stream of a source, as the probe lists it.
struct TaskReading {
    double all = 0;       // the longest of its streams
    double shortest = 0;  // its shortest stream
};
TaskReading ReadAsTheTask(const std::string& path)
{
    const SourceTimeline tl = ReadSourceTimeline(path, int64_t(64) << 20);
    TaskReading read;
    std::vector<int> streams;
    for (const SourceTimeline::Stream& s : tl.streams) {
        streams.push_back(s.index);
        const double one = tl.Length({s.index});
        read.shortest = streams.size() == 1 ? one : std::min(read.shortest, one);
    }
    read.all = tl.Length(streams);
    return read;
}

TEST(SourceReadings, TheTaskAndTheProgramReadOneLengthOfRecordingsJoined)
{
    // A folder of its own: other test programs join recordings too.
    std::string folder = testing::TempDir() + "source_readings_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(&folder[0]));
    // A clock steps past kJumpUs (10 s) beyond the end of what came before
    // by the gap between one recording's end and the next one's start.
    const Joined cases[] = {
        {"a transport stream, one jump", "ts", {0, 6 + 30}, 12},
        {"a transport stream, two jumps", "ts", {0, 6 + 30, 12 + 90}, 18},
        {"a transport stream, its clock set back", "ts", {100, 0}, 12},
        {"a transport stream, a gap just within the rule", "ts", {0, 6 + 9}, 21},
        {"a transport stream, a jump just beyond the rule", "ts", {0, 6 + 11}, 12},
        {"a program stream, one jump", "mpg", {0, 6 + 30}, 12},
        {"a program stream, its clock set back", "mpg", {100, 0}, 12},
        {"an MP4 of joined recordings, one jump", "mp4", {0, 6 + 11.4}, 12},
        {"an MP4 of joined recordings, two jumps", "mp4", {0, 6 + 30, 12 + 90}, 18},
        {"an MP4 of joined recordings, a gap just within the rule", "mp4", {0, 6 + 9}, 21},
    };
    for (const Joined& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/joined." + c.format;
        ASSERT_TRUE(MakeJoined(c, path));
        const double task = ReadAsTheTask(path).all;
        MemoryBytes bytes = MemoryBytes::OfFile(path);
        const double program = SourceContentSeconds(bytes);
        EXPECT_NEAR(c.seconds, task, 0.1);
        EXPECT_NEAR(task, program, 0.05) << "the task reads " << task << " s, the program " << program << " s";
        std::remove(path.c_str());
    }
    rmdir(folder.c_str());
}

// The case table's sources of every shape and container, as today's writers
// make them (made by the mingw tree beside this one): where the program reads
// one, it reads what the task reads, between its shortest stream and its
// longest (an MP4 is read for its shortest track), within a picture and a
// sound frame. A finished task's output is never held to a reading of a good
// file that the task's own reading does not share.
TEST(SourceReadings, TheCaseTablesGoodSourcesReadAlikeOnBothSides)
{
    const std::string folder = CASE_CLIPS_DIR;
    std::ifstream list(folder + "/cases.txt");
    if (!list)
        GTEST_SKIP() << "no case table sources in " << folder << ": the mingw tree makes them";
    const double kTolerance = 1 / 25.0 + kSoundFrameSeconds;
    int read = 0;
    std::string line;
    while (std::getline(list, line)) {
        const std::vector<std::string> fields = [&] {
            std::vector<std::string> parts;
            for (size_t at = 0, bar; at <= line.size(); at = bar + 1) {
                bar = std::min(line.find('|', at), line.size());
                parts.push_back(line.substr(at, bar - at));
            }
            return parts;
        }();
        if (fields.size() < 4 || (fields[3] != "shape" && fields[3] != "ordinary"))
            continue;
        // A mended row contradicts itself (a WAV whose header understates):
        // the task reads it through its mends, which this reading has not.
        if (fields.size() > 9 && fields[9] == "1")
            continue;
        SCOPED_TRACE(fields[0]);
        const std::string path = folder + "/" + fields[0];
        MemoryBytes bytes = MemoryBytes::OfFile(path);
        const double program = SourceContentSeconds(bytes);
        if (program < 0)
            continue;
        ++read;
        const TaskReading task = ReadAsTheTask(path);
        EXPECT_GE(program, task.shortest - kTolerance) << "the task reads " << task.shortest << " to " << task.all;
        EXPECT_LE(program, task.all + kTolerance) << "the task reads " << task.shortest << " to " << task.all;
    }
    EXPECT_GT(read, 50) << "the program read too few of the table's sources";
}

}  // namespace
