// A source's time line as the text kept for it (TimelineCache), and back.
// Apart from the reading because it is a stored format: a text one process
// kept is read by the next, so its lines change only with its version line.
// Portable: no Win32, so the native tree writes and reads it too.
#include "external/encoderproxy/SourceTimeline.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>
#include <string>

// Turns a time line into text of one keyword and its numbers a line, and reads that text back.
// Write puts the single values first, then the lists of streams, steps, points, stretches and
// patches in their stored order, and closes with "end". Parse goes by keywords, so the order
// between kinds of lines is free, while entries of one list keep the order they are read in. A
// keyword or value range changed in one method has to be changed in the other, or kept texts are
// refused.
std::string SourceTimeline::Write() const
{
    std::string text;
    char line[160];
    // All seven lines share the 160-byte buffer, and snprintf cuts a longer text without an error,
    // so a field added here has to fit as well.
    std::snprintf(line, sizeof line,
                  "timeline 1\nhow %d\nstated %.6f %d\norigin %" PRId64 "\nbytes %" PRId64
                  "\ndamaged %d\nestimated %d\n",
                  int(how), stated, statedIsGuess ? 1 : 0, originUs, fileBytes, damaged, estimated ? 1 : 0);
    text += line;
    for (const Stream& s : streams) {
        std::snprintf(line, sizeof line, "stream %d %" PRId64 " %" PRId64 "\n", s.index, s.first, s.end);
        text += line;
    }
    for (const SourceClock::Step& s : steps) {
        std::snprintf(line, sizeof line, "step %" PRId64 " %" PRId64 " %" PRId64 "\n", s.pos, s.rawUs, s.shiftUs);
        text += line;
    }
    for (const Point& p : points) {
        std::snprintf(line, sizeof line, "point %" PRId64 " %" PRId64 " %" PRId64 "\n", p.pos, p.us, p.shift);
        text += line;
    }
    for (int64_t start : stretches) {
        std::snprintf(line, sizeof line, "stretch %" PRId64 "\n", start);
        text += line;
    }
    for (const BytePatch& p : patches) {
        std::snprintf(line, sizeof line, "patch %" PRId64 " ", p.pos);
        text += line;
        for (uint8_t b : p.bytes) {
            // Two digits a byte, zero-padded: 0x0a gives "0a". Parse splits the digits into pairs
            // and accepts 1 to 32 bytes a patch.
            std::snprintf(line, sizeof line, "%02x", b);
            text += line;
        }
        text += "\n";
    }
    text += "end\n";
    return text;
}

bool SourceTimeline::Parse(const std::string& text)
{
    // Filled apart and copied over the object only at the end, so a refused text leaves the object
    // as it was.
    SourceTimeline tl;
    std::istringstream in(text);
    std::string word;
    int version = 0;
    if (!(in >> word >> version) || word != "timeline" || version != 1)
        return false;
    const int64_t none = AV_NOPTS_VALUE;
    bool ended = false;
    // Testing ended first means nothing after "end" is read.
    while (!ended && in >> word) {
        if (word == "how") {
            int how = -1;
            if (!(in >> how) || how < int(How::None) || how > int(How::Samples))
                return false;
            tl.how = How(how);
        } else if (word == "stated") {
            int guess = 0;
            // The negated range test also refuses a NaN, which fails every comparison.
            if (!(in >> tl.stated >> guess) || !(tl.stated >= 0 && tl.stated < 1e9))
                return false;
            tl.statedIsGuess = guess != 0;
        } else if (word == "origin") {
            if (!(in >> tl.originUs))
                return false;
        } else if (word == "bytes") {
            if (!(in >> tl.fileBytes))
                return false;
        } else if (word == "damaged") {
            if (!(in >> tl.damaged) || tl.damaged < 0)
                return false;
        } else if (word == "estimated") {
            int estimated = 0;
            if (!(in >> estimated))
                return false;
            tl.estimated = estimated != 0;
        } else if (word == "stream") {
            Stream s = {0, none, none};
            if (!(in >> s.index >> s.first >> s.end) || s.index < 0 || s.index > 4096)
                return false;
            tl.streams.push_back(s);
        } else if (word == "step") {
            SourceClock::Step s = {0, 0, 0};
            if (!(in >> s.pos >> s.rawUs >> s.shiftUs))
                return false;
            tl.steps.push_back(s);
        } else if (word == "point") {
            Point p = {0, 0, 0};
            if (!(in >> p.pos >> p.us >> p.shift) || p.pos < 0)
                return false;
            tl.points.push_back(p);
        } else if (word == "stretch") {
            int64_t start = 0;
            // Starts lie above 0 and rise strictly: 500 after 500 is refused.
            if (!(in >> start) || start <= 0 || (!tl.stretches.empty() && start <= tl.stretches.back()))
                return false;
            tl.stretches.push_back(start);
        } else if (word == "patch") {
            BytePatch p = {0, {}};
            std::string hex;
            if (!(in >> p.pos >> hex) || p.pos < 0 || hex.empty() || hex.size() % 2 || hex.size() > 64)
                return false;
            for (size_t i = 0; i < hex.size(); i += 2) {
                const std::string pair = hex.substr(i, 2);
                // Checked before std::stoi, which would accept a sign or a leading space and
                // throws where it finds no digit.
                if (pair.find_first_not_of("0123456789abcdef") != std::string::npos)
                    return false;
                // "9c" becomes 9 * 16 + 12 = 156.
                p.bytes.push_back(uint8_t(std::stoi(pair, nullptr, 16)));
            }
            tl.patches.push_back(p);
        } else if (word == "end") {
            ended = true;
        } else {
            return false;
        }
    }
    // A text cut between two lines parses without an error up to there; only the absent "end"
    // shows the loss.
    if (!ended || tl.streams.size() > 4096 || tl.patches.size() > 100000)
        return false;
    *this = tl;
    return true;
}
