// The source case table: every source that make_case_table.py lists is probed
// and converted by the encoder as the program asks for them (a probe when it is
// added, then a conversion to each profile of its row), and a conversion of
// each source (a damaged one when its probe takes it) is stopped after its
// first progress, and another as soon as it is sent, while it reads the
// source's time line: by an encoder that keeps none, as the probe's kept one
// would leave nothing to read. What each reply said (listed length, end,
// reason, the encoder's peak working set, the time a Stop took, whether it met
// the reading, the places of the source read mended) goes to results.jsonl;
// check_case_table.py reads it with the outputs and prints the table. This
// program asserts only that every job was run: the rows are judged there, and
// timings are recorded, never asserted.
//
// Several encoders run at once, as the program runs up to four, each taking
// one job after another. The peak working set read after each job is the
// encoder's so far: the job that lifts it over the table's bound is the one
// named, and a fresh encoder takes the next job, as it does after a job that
// did not end by itself. The sources that matter for a large file's reading
// are run again with the size that is read whole lowered to one byte, and each
// whole source is converted again with no time line kept from its probe.
#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "external/encoderproxy/tests/EncoderTests.h"
#include "external/encoderproxy/tests/ProxyHarness.h"

using namespace encodertest;

namespace {

// Encoders at once: as many as the program runs, four, where the cores allow
// (each conversion takes two threads).
int Workers()
{
    const int cores = int(std::thread::hardware_concurrency());
    return std::max(1, std::min(4, cores / 2));
}
const int kFirstEncoderId = 100;
// The table's bound of the encoder's peak working set (check_case_table.py).
const double kMemoryBoundMb = 300;
// Hang guards. A conversion may go this long without progress (neither its
// pictures nor its fraction grow) before it counts as hung. A probe has no
// progress to show: its guard is five times the probe's usual limit, as a
// damaged file's probe that takes 15 s on a quiet machine took 149 s with
// every core busy, which is slowness, not a hang.
const DWORD kStillLimitMs = 60000;
const DWORD kTableProbeLimitMs = 5 * kProbeLimitMs;
const DWORD kStopLimitMs = 30000;
const DWORD kStartLimitMs = 60000;
// A conversion that runs this far past what the source holds is stopped and
// recorded as running past: a damaged 4 s file must not turn into hours of
// output. How far it is comes from its pictures, or from its fraction of the
// length the probe listed (a conversion's own length is the listed one).
const double kRunPastFactor = 3.0;
const double kRunPastSeconds = 30.0;
const size_t kLogChars = 1500;
// What the encoder's log says of a source whose time line's reading a Stop
// ended, and of one read through mends of its bytes (ConvertTask.cpp).
const char kReadingStopped[] = "its reading was stopped before its end";
const char kReadMended[] = " is read with its bytes mended at ";

struct Case {
    std::string name;
    double seconds = 0;
    std::string group;
    std::vector<std::string> outputs;  // never empty
    bool lowered = false;
};

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

std::vector<Case> ReadCases()
{
    std::vector<Case> cases;
    std::ifstream in(Narrow(ClipFolder() + L"cases.txt"));
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = Split(line, '|');
        if (f.size() < 6)
            continue;
        Case c;
        c.name = f[0];
        c.seconds = std::atof(f[1].c_str());
        c.group = f[3];
        c.outputs = Split(f[4], ',');
        c.lowered = f[5] == "1";
        if (!c.outputs.empty())
            cases.push_back(c);
    }
    return cases;
}

std::wstring Wide(const std::string& text)
{
    std::wstring out(text.begin(), text.end());
    std::replace(out.begin(), out.end(), L'/', L'\\');
    return out;
}

// The output's file name: the source's name and the profile, with the scan.
std::string OutputName(const Case& c, const std::string& profile, bool lowered)
{
    std::string stem = c.name;
    std::replace(stem.begin(), stem.end(), '/', '_');
    std::replace(stem.begin(), stem.end(), '.', '_');
    const char* ext = profile == "dvd" ? ".vob" : profile == "mp3" ? ".mp3" : profile == "wmv" ? ".wmv" : ".mp4";
    return stem + "-" + profile + (lowered ? "-lowered" : "") + ext;
}

// A profile as the program sends it: the MP4 row small and quick, the small
// MP4 of a damaged file smaller still, the DVD, MP3, WMV and console rows as
// their shipped profiles give them.
Convert ProfileCommand(const std::string& profile, const std::wstring& source, const std::wstring& output)
{
    Convert c;
    c.sources = {source};
    c.output = output;
    c.frameRate = L"29.97";
    if (profile == "dvd") {
        c.format = L"DVD";
        c.videoCodec = L"MPEG-2";
        c.audioCodec = L"AC-3";
        c.width = 720;
        c.height = 480;
        c.sampleRate = L"48000";
        c.aspect = L"4:3";
    } else if (profile == "mp3") {
        c.format = L"MP3";
        c.videoCodec = L"None";
        c.audioCodec = L"MP3";
        c.width = c.height = 0;
    } else if (profile == "wmv") {
        c.format = L"WMV";
        c.videoCodec = L"WMV2";
        c.audioCodec = L"WMA";
    } else if (profile == "psp") {
        c.format = L"PSP";
        c.videoCodec = L"H.264";
        c.audioCodec = L"AAC";
        c.sampleRate = L"48000";
    } else {
        c.format = L"MP4";
        c.videoCodec = L"H.264";
        c.audioCodec = L"AAC";
        if (profile == "mp4s") {
            c.width = 160;
            c.height = 120;
            c.frameRate = L"25";
        }
    }
    return c;
}

double OutputRate(const Convert& c)
{
    return std::atof(Narrow(c.frameRate).c_str());
}

// One line of results.jsonl, built field by field.
class Record {
public:
    Record& Text(const char* key, const std::string& value)
    {
        if (std::string(key) == "end")
            m_end = value;
        Key(key);
        m_text += '"';
        for (unsigned char ch : value) {
            if (ch == '"' || ch == '\\') {
                m_text += '\\';
                m_text += char(ch);
            } else if (ch < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", ch);
                m_text += escaped;
            } else {
                m_text += char(ch);
            }
        }
        m_text += '"';
        return *this;
    }
    Record& Number(const char* key, double value)
    {
        if (std::string(key) == "listed")
            m_listed = value;
        Key(key);
        char number[32];
        std::snprintf(number, sizeof number, "%.3f", value);
        m_text += number;
        return *this;
    }
    std::string Line() const { return "{" + m_text + "}"; }
    // Whether the job came to an end reply of its own.
    bool EndedByItself() const { return m_end == "media" || m_end == "complete" || m_end == "exception"; }
    // The length a probe listed, 0 when it listed none.
    double Listed() const { return m_listed; }

private:
    void Key(const char* key)
    {
        if (!m_text.empty())
            m_text += ",";
        m_text += "\"";
        m_text += key;
        m_text += "\":";
    }
    std::string m_text, m_end;
    double m_listed = 0;
};

// The encoder's last log lines from `from` on: the reason of a refusal or a failure.
std::string LogTail(const ProxyHarness& proxy, size_t from)
{
    const std::string log = proxy.LogText().substr(from);
    return log.size() > kLogChars ? "..." + log.substr(log.size() - kLogChars) : log;
}

// The places of its source that the encoder said, from `from` on, it reads
// mended; 0 when it said none.
int MendedPlaces(const ProxyHarness& proxy, size_t from)
{
    const std::string log = proxy.LogText();
    const size_t at = log.find(kReadMended, from);
    return at == std::string::npos ? 0 : std::atoi(log.c_str() + at + strlen(kReadMended));
}

// The harness finds the encoder's window as soon as it is made, which may be
// before the encoder takes commands: the hello is said again until it is
// taken, while the encoder lives. Why it was not taken, when it was not.
bool Greet(ProxyHarness& proxy, int encoderId, std::string* why)
{
    const DWORD begin = GetTickCount();
    int attempts = 0;
    while (proxy.SayHello(encoderId) == 0) {
        ++attempts;
        DWORD code = 0;
        if (WaitForSingleObject(proxy.Process(), 100) == WAIT_OBJECT_0) {
            GetExitCodeProcess(proxy.Process(), &code);
            *why = "the encoder ended with code " + std::to_string(code) + " before it took the hello";
            return false;
        }
        if (GetTickCount() - begin > kStartLimitMs) {
            *why = "the encoder took none of " + std::to_string(attempts) + " hellos";
            return false;
        }
    }
    return true;
}

// A started encoder that has taken the hello, or null with the reasons. A
// start that fails is tried again with a new encoder: two at most.
std::unique_ptr<ProxyHarness> StartEncoder(int encoderId, std::string* why)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::unique_ptr<ProxyHarness> proxy(new ProxyHarness());
        std::string failed;
        if (proxy->Start(encoderId, &failed, 0, false) && Greet(*proxy, encoderId, &failed))
            return proxy;
        *why += (why->empty() ? "" : "; ") + failed;
    }
    return nullptr;
}

double PeakMegabytes(const ProxyHarness& proxy)
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(proxy.Process(), &counters, sizeof counters))
        return -1;
    return double(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

const char* EndName(int code)
{
    return code == PROXY_REPLY_COMPLETE ? "complete" : code == PROXY_REPLY_EXCEPTION ? "exception" : "other";
}

struct Job {
    // A Stop goes after the task's first progress, an early one with the
    // task (as it reads its source's time line).
    enum Kind { Probe, Convert, Stop, EarlyStop } kind;
    const Case* source;
    std::string profile;  // of a probe: the conversion that follows it when it lists the file
    bool lowered;
    double weight;      // what it costs, roughly: the longest go first
    double listed = 0;  // of a conversion: what the probe listed, 0 when unknown
    // Of a conversion: run with no time line kept, so that the task reads
    // its source's itself.
    bool uncached = false;
};

class Table {
public:
    explicit Table(const std::string& resultsPath) : m_results(resultsPath, std::ios::trunc) {}

    bool Open() const { return m_results.good(); }
    int Written() const { return m_written; }
    // What the probe of the source listed, in the scan; 0 when it listed nothing.
    double Listed(const Case* source, bool lowered) const
    {
        const auto found = m_listed.find(std::make_pair(source, lowered));
        return found == m_listed.end() ? 0.0 : found->second;
    }
    // Whether a damaged source was listed and its conversion ended by itself.
    bool Converted(const Case* source) const { return m_converted.count(source) > 0; }

    // Runs the jobs on Workers() threads, each with an encoder of its own.
    void Run(std::vector<Job> jobs)
    {
        std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.weight > b.weight; });
        std::atomic<size_t> next(0);
        std::vector<std::thread> workers;
        for (int w = 0; w < Workers(); ++w) {
            workers.emplace_back([&, w]() {
                std::unique_ptr<ProxyHarness> encoder;
                for (size_t i = next++; i < jobs.size(); i = next++)
                    Write(jobs[i], RunJob(jobs[i], kFirstEncoderId + w, &encoder));
            });
        }
        for (std::thread& t : workers)
            t.join();
    }

private:
    void Write(const Job& job, const std::vector<Record>& records)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (job.kind == Job::Probe)
            m_listed[std::make_pair(job.source, job.lowered)] = records.front().Listed();
        if (job.kind == Job::Probe && records.size() > 1 && records[1].EndedByItself())
            m_converted.insert(job.source);
        for (const Record& record : records)
            m_results << record.Line() << "\n";
        m_results.flush();
        ++m_written;
    }

    static Record Start(const Job& job)
    {
        Record r;
        r.Text("job", job.kind == Job::Probe       ? "probe"
                      : job.kind == Job::Stop      ? "stop"
                      : job.kind == Job::EarlyStop ? "early_stop"
                                                   : "convert");
        r.Text("case", job.source->name);
        r.Text("scan", job.lowered ? "lowered" : job.uncached ? "uncached" : "default");
        if (job.kind != Job::Probe)
            r.Text("profile", job.profile);
        return r;
    }

    // Runs a job on the worker's encoder, started when there is none. A
    // damaged file's probe is followed, when the probe takes it, by its
    // conversion, as the program converts only what it listed; each record
    // has the encoder's peak working set so far, read when its step ends.
    static std::vector<Record> RunJob(const Job& job, int encoderId, std::unique_ptr<ProxyHarness>* encoder)
    {
        const auto begin = std::chrono::steady_clock::now();
        std::vector<Record> records(1, Start(job));
        if (!*encoder) {
            std::string why;
            *encoder = StartEncoder(encoderId, &why);
            if (!*encoder) {
                records[0].Text("end", "no encoder").Text("log", why);
                return records;
            }
            if (!why.empty())
                records[0].Text("restarted", why);
        }
        ProxyHarness& proxy = **encoder;
        // Replies of the job before that came after its end are not this job's.
        proxy.WaitFor([](const ProxyCommand&) { return false; }, 0);
        const size_t logged = proxy.LogText().size();
        records[0].Number("peak_before_mb", PeakMegabytes(proxy));
        const std::wstring source = ClipFolder() + Wide(job.source->name);
        if (job.kind == Job::Probe) {
            const bool taken = ProbeJob(proxy, source, &records[0]);
            if (taken && !job.profile.empty()) {
                records[0].Number("peak_mb", PeakMegabytes(proxy)).Text("log", LogTail(proxy, logged));
                Job convert = job;
                convert.kind = Job::Convert;
                convert.listed = records[0].Listed();
                records.push_back(Start(convert));
                ConvertJob(proxy, convert, source, &records[1]);
                // A damaged file is stopped like any other after its first
                // progress (and in its reading with the others that keep no
                // time line).
                if (records.back().EndedByItself()) {
                    records.back().Number("peak_mb", PeakMegabytes(proxy)).Text("log", LogTail(proxy, logged));
                    Job stop = convert;
                    stop.kind = Job::Stop;
                    records.push_back(Start(stop));
                    StopJob(proxy, stop, source, &records.back());
                }
            }
        } else if (job.kind == Job::Stop || job.kind == Job::EarlyStop) {
            StopJob(proxy, job, source, &records[0]);
        } else {
            ConvertJob(proxy, job, source, &records[0]);
        }
        const double peak = PeakMegabytes(proxy);
        records.back().Number("peak_mb", peak).Text("log", LogTail(proxy, logged));
        records.back().Number("job_seconds",
                              std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        if (!records.back().EndedByItself() || peak >= kMemoryBoundMb)
            encoder->reset();
        return records;
    }

    // Whether the probe listed the file.
    static bool ProbeJob(ProxyHarness& proxy, const std::wstring& source, Record* r)
    {
        std::unique_ptr<ProxyCommand> cmd(new ProxyCommand());
        cmd->nEventType = PROXY_CMD_CHECK_MEDIA;
        SetText(cmd->checkMedia.szMediaFile, source);
        SetText(cmd->checkMedia.szOutputFolder, OutputFolder());
        if (!proxy.Send(*cmd)) {
            r->Text("end", "not sent");
            return false;
        }
        ProxyCommand reply = {};
        const ProxyHarness::Wait wait = proxy.WaitFor(
            [](const ProxyCommand& m) {
                return m.nEventType == PROXY_REPLY_MEDIA_INFO || m.nEventType == PROXY_REPLY_EXCEPTION;
            },
            kTableProbeLimitMs, &reply);
        if (wait != ProxyHarness::Wait::Got) {
            r->Text("end", wait == ProxyHarness::Wait::Timeout ? "hung" : "gone");
            return false;
        }
        if (reply.nEventType == PROXY_REPLY_EXCEPTION) {
            r->Text("end", "exception");
            return false;
        }
        r->Text("end", "media")
            .Number("supported", reply.mediaInfo.bSupported)
            .Number("listed", reply.mediaInfo.dDuration)
            .Number("listed_ms", reply.mediaInfo.detail.nDurationMs)
            .Text("reason", std::string(reply.mediaInfo.szReason,
                                        strnlen(reply.mediaInfo.szReason, sizeof reply.mediaInfo.szReason)));
        return reply.mediaInfo.bSupported != 0;
    }

    // Runs a conversion to its end. Without progress for kStillLimitMs: hung;
    // its pictures far past the source's length: running past. Either is
    // stopped, and its end awaited a while, so that it takes no more time.
    static void ConvertJob(ProxyHarness& proxy, const Job& job, const std::wstring& source, Record* r)
    {
        const std::string name =
            OutputName(*job.source, job.uncached ? job.profile + "-uncached" : job.profile, job.lowered);
        const Convert c = ProfileCommand(job.profile, source, Output(Wide(name)));
        DeleteFileW(c.output.c_str());
        r->Text("output", name);
        std::unique_ptr<ProxyCommand> cmd = c.Build();
        const size_t logged = proxy.LogText().size();
        const auto begin = std::chrono::steady_clock::now();
        if (!proxy.Send(*cmd)) {
            r->Text("end", "not sent");
            return;
        }
        const double pastSeconds = job.source->seconds * kRunPastFactor + kRunPastSeconds;
        int frames = 0;
        float fraction = 0;
        double written = 0;         // seconds of output, as far as its progress tells
        const char* cut = nullptr;  // why the task was stopped
        DWORD lastProgress = GetTickCount();
        for (;;) {
            ProxyCommand reply = {};
            const ProxyHarness::Wait wait = proxy.WaitFor(
                [](const ProxyCommand& m) {
                    return m.nEventType == PROXY_REPLY_PROGRESS || m.nEventType == PROXY_REPLY_COMPLETE ||
                           m.nEventType == PROXY_REPLY_EXCEPTION;
                },
                cut ? kStopLimitMs : 1000, &reply);
            if (wait == ProxyHarness::Wait::ProcessGone || (cut && wait == ProxyHarness::Wait::Timeout)) {
                r->Text("end", cut ? cut : "gone");
                break;
            }
            if (wait == ProxyHarness::Wait::Got && reply.nEventType != PROXY_REPLY_PROGRESS) {
                r->Text("end", cut ? cut : EndName(reply.nEventType));
                break;
            }
            if (wait == ProxyHarness::Wait::Got &&
                (reply.progress.nFrames > frames || reply.progress.fFraction > fraction)) {
                frames = std::max(frames, int(reply.progress.nFrames));
                fraction = std::max(fraction, reply.progress.fFraction);
                lastProgress = GetTickCount();
            }
            written = std::max(frames / OutputRate(c), fraction * job.listed);
            const bool past = written > pastSeconds;
            if (!cut && (past || GetTickCount() - lastProgress > kStillLimitMs)) {
                cut = past ? "ran past" : "hung";
                std::unique_ptr<ProxyCommand> stop(new ProxyCommand());
                stop->nEventType = PROXY_CMD_STOP;
                proxy.Send(*stop);
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        r->Number("frames", frames).Number("fraction", fraction).Number("written", written).Number("seconds", seconds);
        r->Number("mends", MendedPlaces(proxy, logged));
    }

    // A conversion of the whole source stopped after its first progress, or
    // early, as soon as it is sent: the time from the Stop to the task's end
    // reply, and of an early one whether it ended the reading of the time line.
    static void StopJob(ProxyHarness& proxy, const Job& job, const std::wstring& source, Record* r)
    {
        const std::string name = OutputName(*job.source, job.kind == Job::EarlyStop ? "early_stop" : "stop", false);
        const Convert c = ProfileCommand(job.profile, source, Output(Wide(name)));
        std::unique_ptr<ProxyCommand> cmd = c.Build();
        const size_t logged = proxy.LogText().size();
        if (!proxy.Send(*cmd)) {
            r->Text("end", "not sent");
            return;
        }
        ProxyCommand reply = {};
        reply.nEventType = PROXY_REPLY_PROGRESS;
        ProxyHarness::Wait wait = ProxyHarness::Wait::Got;
        if (job.kind == Job::Stop)
            wait = proxy.WaitFor(
                [](const ProxyCommand& m) {
                    return m.nEventType == PROXY_REPLY_PROGRESS || m.nEventType == PROXY_REPLY_COMPLETE ||
                           m.nEventType == PROXY_REPLY_EXCEPTION;
                },
                kStillLimitMs, &reply);
        if (wait != ProxyHarness::Wait::Got) {
            r->Text("end", wait == ProxyHarness::Wait::Timeout ? "hung before a progress" : "gone");
            return;
        }
        if (reply.nEventType != PROXY_REPLY_PROGRESS) {
            r->Text("end", std::string(EndName(reply.nEventType)) + " before a progress");
            return;
        }
        std::unique_ptr<ProxyCommand> stop(new ProxyCommand());
        stop->nEventType = PROXY_CMD_STOP;
        const auto sent = std::chrono::steady_clock::now();
        proxy.Send(*stop);
        wait = proxy.WaitForEnd(kStopLimitMs, &reply);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        if (wait != ProxyHarness::Wait::Got)
            r->Text("end", wait == ProxyHarness::Wait::Timeout ? "hung" : "gone");
        else
            r->Text("end", EndName(reply.nEventType)).Number("stop_seconds", seconds);
        if (job.kind == Job::EarlyStop)
            r->Number("met_reading", proxy.LogText().find(kReadingStopped, logged) != std::string::npos);
        DeleteFileW(c.output.c_str());
    }

    std::ofstream m_results;
    std::mutex m_lock;
    std::map<std::pair<const Case*, bool>, double> m_listed;
    std::set<const Case*> m_converted;
    int m_written = 0;
};

double ProfileWeight(const std::string& profile)
{
    // The DVD's picture is the largest to encode.
    return profile == "dvd" ? 3.0 : 1.0;
}

TEST(CaseTable, EverySourceIsProbedConvertedAndStopped)
{
    const std::vector<Case> cases = ReadCases();
    ASSERT_FALSE(cases.empty()) << "cases.txt is missing or empty in " << Narrow(ClipFolder());
    // The probes first, as the program probes a file when it is added: a
    // conversion's progress is read against the length its probe listed.
    std::vector<Job> probes, conversions, loweredProbes, loweredConversions, uncachedConversions;
    for (const Case& c : cases) {
        if (c.group == "mutated") {
            conversions.push_back({Job::Probe, &c, c.outputs.front(), false, 1.0});
            continue;
        }
        probes.push_back({Job::Probe, &c, "", false, 0.5});
        for (const std::string& profile : c.outputs)
            conversions.push_back({Job::Convert, &c, profile, false, 1.0 + c.seconds * ProfileWeight(profile)});
        conversions.push_back({Job::Stop, &c, "mp4", false, 1.0});
        uncachedConversions.push_back({Job::EarlyStop, &c, "mp4", false, 1.0});
        uncachedConversions.push_back({Job::Convert, &c, "mp4", false, 1.0 + c.seconds, 0, true});
        if (c.lowered) {
            loweredProbes.push_back({Job::Probe, &c, "", true, 0.5});
            loweredConversions.push_back({Job::Convert, &c, "mp4", true, 1.0 + c.seconds});
        }
    }
    Table table(Narrow(OutputFolder() + L"results.jsonl"));
    ASSERT_TRUE(table.Open()) << "results.jsonl cannot be written in " << Narrow(OutputFolder());
    const auto listed = [&](std::vector<Job>* jobs) {
        for (Job& job : *jobs)
            job.listed = table.Listed(job.source, job.lowered);
        return *jobs;
    };
    table.Run(probes);
    table.Run(listed(&conversions));
    for (const Case& c : cases)
        if (c.group == "mutated" && table.Converted(&c))
            uncachedConversions.push_back({Job::EarlyStop, &c, c.outputs.front(), false, 1.0});
    // The encoders take the folder of kept time lines from their environment
    // when they start: none, and each task reads its source's time line, where
    // a Stop sent with the task meets it.
    ASSERT_TRUE(SetEnvironmentVariableW(L"MOVALTO_TIMELINE_CACHE", L"none"));
    table.Run(listed(&uncachedConversions));
    SetEnvironmentVariableW(L"MOVALTO_TIMELINE_CACHE", nullptr);
    // The encoders take the size from their environment when they start.
    ASSERT_TRUE(SetEnvironmentVariableW(L"MOVALTO_SOURCE_SCAN_BYTES", L"1"));
    table.Run(loweredProbes);
    table.Run(listed(&loweredConversions));
    SetEnvironmentVariableW(L"MOVALTO_SOURCE_SCAN_BYTES", nullptr);
    const size_t jobs = probes.size() + conversions.size() + uncachedConversions.size() + loweredProbes.size() +
                        loweredConversions.size();
    EXPECT_EQ(int(jobs), table.Written());
    std::printf("%d jobs of %d sources recorded in results.jsonl\n", table.Written(), int(cases.size()));
}

}  // namespace
