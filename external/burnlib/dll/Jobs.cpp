// Burn and erase jobs on the library's own thread. Every accepted job ends
// with exactly one done callback and one JobDone, whatever happens.
#include <ctime>

#include "Recorder.h"

using burnimage::Cancelled;
using burnimage::ImageError;
using burnimage::PlacedFile;

namespace burnlib {

namespace {

// Returns a copy made under the Lock, so callers invoke the function pointers after the Lock is
// released. Calling user code with it held could deadlock a callback that waits on another thread
// needing the Lock.
Callbacks callbacks()
{
    Lock l;
    return Recorder::get().m_cb;
}

// In the job code the log line is written before the matching callback runs, so the log shows the
// step even if the callback never returns.
void event(const std::string& text)
{
    Recorder::get().m_log.line("event " + text);
}

// Turns the plan's forward slashes into backslashes for logs and callbacks: docs/a.txt becomes
// docs\a.txt.
std::wstring discPath(const PlacedFile& f)
{
    std::wstring p = fromUtf8(f.discPath);
    for (wchar_t& c : p)
        if (c == L'/')
            c = L'\\';
    return p;
}

// The level threshold filters the callback only; the log receives the text at every level. The
// string handed to the callback is a temporary that dies when the call returns, so a receiver must
// copy what it wants to keep.
void info(int32_t level, const std::string& text)
{
    Callbacks c = callbacks();
    event(format("InfoText(text=\"%s\", level=%d)", text.c_str(), level));
    if (c.infoText && level >= c.infoMinLevel)
        c.infoText(fromUtf8(text).c_str(), level, c.infoTextUser);
}

class Job {
public:
    // Copies the order, which lets jobThread delete the original before run() starts. m_start is
    // the zero point for elapsed time, the remaining estimate and pacing.
    explicit Job(JobOrder* order) : m_order(*order), m_start(GetTickCount()) {}
    void run()
    {
        if (m_order.kind == JobKind::Burn)
            burn();
        else
            erase();
        // Runs after burnDone or eraseDone. The phase is still Ending during this callback;
        // jobThread sets Idle only once run() has returned.
        event("JobDone()");
        Callbacks c = callbacks();
        if (c.jobDone)
            c.jobDone(c.jobDoneUser);
    }

private:
    JobOrder m_order;
    DWORD m_start;
    // Starts below zero so that even a first report of 0% counts as an advance.
    float m_lastPercent = -1.0f;
    // Set at the first hold so that later progress calls, which are also past the threshold, do
    // not hold again.
    bool m_held = false;

    // An accepted Abort takes effect here, SlowAbortMs after it was asked for.
    bool abortDue()
    {
        DWORD since;
        {
            // The Lock covers only the reading of the flag and tick. It must be gone before the
            // Sleep below, or other threads needing it would stall for the whole delay.
            Lock l;
            Recorder& r = Recorder::get();
            if (!r.m_abortRequested)
                return false;
            since = GetTickCount() - r.m_abortTick;
        }
        // With slowAbortMs at 500 and a request made 200 ms ago, this sleeps the remaining 300 ms.
        // The unsigned tick subtraction stays correct when GetTickCount wraps.
        if (since < m_order.cfg.slowAbortMs)
            Sleep(m_order.cfg.slowAbortMs - since);
        return true;
    }

    void process(float percent, uint64_t done, uint64_t total)
    {
        m_lastPercent = percent;
        double elapsed = (GetTickCount() - m_start) / 1000.0;
        // Assumes a constant rate: 10 s elapsed at 25% gives 10 * 75 / 25 = 30 s left. At 0% there
        // is no rate to work from, and dividing would be by zero, so -1 is sent.
        int32_t remaining = percent > 0 ? int32_t(elapsed * (100.0 - percent) / percent) : -1;
        event(format("Process(percent=%.2f, written=%llu, total=%llu)", percent, (unsigned long long)done,
                     (unsigned long long)total));
        Callbacks c = callbacks();
        if (c.process)
            c.process(percent, 100.0f, 100.0f, double(done), double(total), int32_t(elapsed), remaining, c.processUser);
    }

    // Progress of the writing: paced, held and failed as the settings ask.
    void progress(uint64_t done, uint64_t total)
    {
        // An empty plan has a total of 0 and counts as complete, which avoids a division by zero.
        float percent = total ? float(double(done) * 100.0 / double(total)) : 100.0f;
        // A negative setting turns the failure off. Because this comes before the reporting, a
        // setting of 40 throws at the first call at or above 40% and that percentage is never
        // reported.
        if (m_order.cfg.failAtPercent >= 0 && percent >= float(m_order.cfg.failAtPercent))
            throw ImageError(m_order.cfg.failText);
        const bool hold = !m_held && m_order.cfg.holdAtPercent >= 0 && percent >= float(m_order.cfg.holdAtPercent);
        // The percentage it holds at is always reported: an owner waiting to
        // see it must not wait out the whole hold.
        if (percent >= m_lastPercent + 0.25f || (done == total && m_lastPercent < 100.0f) ||
            (hold && percent > m_lastPercent))
            process(percent, done, total);
        if (hold) {
            m_held = true;
            event(format("Hold(percent=%d)", m_order.cfg.holdAtPercent));
            // Waiting on the abort event rather than sleeping lets an Abort cut the hold short.
            // The abort itself is acted on later, through cancelled().
            WaitForSingleObject(Recorder::get().m_abortEvent, m_order.cfg.holdMaxMs);
        }
        if (m_order.cfg.paceKBps) {
            // Milliseconds the data should have taken so far: 2048 KB at 1024 KB/s is due at 2000
            // ms, so at 1500 ms this waits 500. Elapsed time runs from the start of the job, so
            // time spent in a hold counts and writing catches up afterwards.
            double due = double(done) / (double(m_order.cfg.paceKBps) * 1024.0) * 1000.0;
            DWORD elapsed = GetTickCount() - m_start;
            if (due > elapsed)
                WaitForSingleObject(Recorder::get().m_abortEvent, DWORD(due - elapsed));
        }
    }

    // Keeps the job in its verifying state until a test lets it go: the
    // release file appears or an Abort comes (at most holdMaxMs).
    void holdUntilReleased(const std::wstring& releaseFile)
    {
        event("HoldVerify()");
        const DWORD start = GetTickCount();
        while (GetFileAttributesW(releaseFile.c_str()) == INVALID_FILE_ATTRIBUTES &&
               GetTickCount() - start < m_order.cfg.holdMaxMs) {
            // The 20 ms wait is both the polling interval for the release file and the way an
            // Abort ends the hold early.
            if (WaitForSingleObject(Recorder::get().m_abortEvent, 20) == WAIT_OBJECT_0)
                break;
        }
        // Removed however the hold ended, since a leftover file would release the next hold on
        // this image at once.
        DeleteFileW(releaseFile.c_str());
    }

    // Connects plan.write to the job: progress and cancellation go to Job, which holds the pacing,
    // hold and abort logic.
    struct WriteObs : burnimage::WriteObserver {
        Job& job;
        explicit WriteObs(Job& j) : job(j) {}
        void fileStarted(const PlacedFile& f) override
        {
            std::wstring p = discPath(f);
            event("BurnFile(file=" + quote(p.c_str()) + ")");
            Callbacks c = callbacks();
            if (c.burnFile)
                c.burnFile(p.c_str(), c.burnFileUser);
        }
        void progress(uint64_t done, uint64_t total) override { job.progress(done, total); }
        bool cancelled() override { return job.abortDue(); }
    };

    // Only passes verification events on to the log and callbacks. The count of bad files comes
    // from the return value of plan.verify, not from here.
    struct VerifyObs : burnimage::VerifyObserver {
        void fileStarted(const PlacedFile& f) override
        {
            std::wstring p = discPath(f);
            event("VerifyFile(file=" + quote(p.c_str()) + ")");
            Callbacks c = callbacks();
            if (c.verifyFile)
                c.verifyFile(p.c_str(), c.verifyFileUser);
        }
        void fileFailed(const PlacedFile& f, const std::string& why) override
        {
            std::wstring p = discPath(f), w = fromUtf8(why);
            event("VerifyError(file=" + quote(p.c_str()) + ", error=" + quote(w.c_str()) + ")");
            Callbacks c = callbacks();
            if (c.verifyError)
                c.verifyError(p.c_str(), w.c_str(), c.verifyErrorUser);
        }
    };

    void setPhase(JobPhase p)
    {
        Lock l;
        Recorder::get().m_phase = p;
    }

    void saveMedium(const MediumState& m)
    {
        Lock l;
        Recorder::get().saveMedium(m);
    }

    // Starts at index 3 to step over a drive root such as C:\, so C:\a\b\x.iso creates C:\a and
    // then C:\a\b. Results are ignored because a folder that already exists also makes the call
    // fail.
    static void makeParentFolders(const std::wstring& path)
    {
        for (size_t i = 3; i < path.size(); ++i)
            if (path[i] == L'\\' || path[i] == L'/')
                CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
    }

    // Flips the first byte of the first n non-empty files in the image, so
    // that verification has real differences to find.
    void corrupt(const std::wstring& image, int n)
    {
        // Opened with no sharing, so this must finish and close the handle before the verification
        // opens the image.
        HANDLE h = CreateFileW(image.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return;
        for (const PlacedFile& f : m_order.prepared->plan.files()) {
            if (n <= 0)
                break;
            if (f.size == 0)
                continue;
            OVERLAPPED ov = {};
            // Widened to 64 bits before multiplying, so files beyond 4 GB into the image get the
            // right offset. The OVERLAPPED structure carries that offset in two halves, and the
            // read and the write both use it.
            uint64_t at = uint64_t(f.sector) * burnimage::kSectorSize;
            ov.Offset = DWORD(at);
            ov.OffsetHigh = DWORD(at >> 32);
            uint8_t b = 0;
            DWORD k = 0;
            if (ReadFile(h, &b, 1, &k, &ov) && k == 1) {
                // Inverting all bits guarantees a different value whatever was there: 0x00 becomes
                // 0xFF.
                b = uint8_t(~b);
                WriteFile(h, &b, 1, &k, &ov);
                --n;
            }
        }
        CloseHandle(h);
    }

    // Writes to a .partial file, renames it over the image, records the new medium state, then
    // optionally verifies. Failures arrive as exceptions and end up in error, so each path reaches
    // the single burnDone at the bottom.
    void burn()
    {
        const burnimage::ImagePlan& plan = m_order.prepared->plan;
        std::wstring image = m_order.imagePath, temp = m_order.imagePath + L".partial";
        std::wstring error;
        try {
            info(FOX_INFO_NOTE, format("Writing %u files (%llu bytes) to %s", unsigned(plan.files().size()),
                                       (unsigned long long)plan.byteSize(), toUtf8(image).c_str()));
            MediumState m = m_order.medium;
            if (m_order.eraseFirst) {
                info(FOX_INFO_NOTE, "Erasing the disc before writing");
                DeleteFileW(image.c_str());
                m.status = FOX_STATUS_BLANK;
                m.used = 0;
                m.label.clear();
                // Saved before writing begins, so if the burn then fails or is aborted the disc
                // stays recorded as blank, matching the image just deleted.
                saveMedium(m);
            }
            makeParentFolders(image);
            process(0.0f, 0, plan.byteSize());
            Win32Reader reader;
            {
                Win32FileSink sink(temp);
                WriteObs obs(*this);
                plan.write(reader, sink, obs);
                sink.close();
            }
            {
                // An Abort accepted before this point wins, even if the data is all written.
                Lock l;
                Recorder& r = Recorder::get();
                // The flag is tested and the phase changed under one Lock, so a request made under
                // that Lock cannot slip in between.
                if (r.m_abortRequested)
                    throw Cancelled();
                r.m_phase = JobPhase::Closing;
            }
            event("Finalize()");
            Callbacks c = callbacks();
            if (c.finalize)
                c.finalize(c.finalizeUser);
            if (!MoveFileExW(temp.c_str(), image.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                throw ImageError("cannot rename the image to \"" + toUtf8(image) +
                                 "\": " + win32Message(GetLastError()));
            // Disc at once: a write-once disc is closed; a rewritable one holds data.
            m.used = plan.byteSize();
            m.status = isRewritable(m.type) ? FOX_STATUS_APPENDABLE : FOX_STATUS_COMPLETE;
            // wcsnlen stops at 128 characters, so a label that fills the array without a
            // terminator is still read within bounds.
            m.label = toUtf8(std::wstring(m_order.options.szVolumeLabel, wcsnlen(m_order.options.szVolumeLabel, 128)));
            // Comes before verification, so a disc that fails it is still recorded as written.
            saveMedium(m);
            if (m_order.options.bVerify) {
                if (m_order.cfg.verifyErrors > 0)
                    corrupt(image, m_order.cfg.verifyErrors);
                event("StartVerify()");
                // Fetched again before each later callback, so a registration changed during the
                // job takes effect.
                c = callbacks();
                if (c.startVerify)
                    c.startVerify(c.startVerifyUser);
                if (m_order.cfg.holdInVerify)
                    holdUntilReleased(image + L".release");
                Win32ImageSource img(image);
                VerifyObs vobs;
                int bad = plan.verify(img, reader, vobs);
                event(format("VerifyDone(errors=%d)", bad));
                c = callbacks();
                if (c.verifyDone)
                    c.verifyDone(bad, c.verifyDoneUser);
                // Sets the text instead of throwing: the image stays in place and burnDone reports
                // the mismatch.
                if (bad)
                    error = fromUtf8(format("Verification failed: %d file(s) differ from their sources", bad));
            }
        } catch (const Cancelled&) {
            // Once the rename has succeeded there is no .partial file left, so this cleanup does
            // not touch the finished image.
            DeleteFileW(temp.c_str());
            error = L"Aborted by user";
        } catch (const std::exception& e) {
            DeleteFileW(temp.c_str());
            error = fromUtf8(e.what());
            info(FOX_INFO_ERROR, e.what());
        }
        setPhase(JobPhase::Ending);
        event("BurnDone(error=" + (error.empty() ? std::string("null") : quote(error.c_str())) + ")");
        Callbacks c = callbacks();
        // A null error pointer means success; the text is valid only during the call.
        if (c.burnDone)
            c.burnDone(error.empty() ? nullptr : error.c_str(), c.burnDoneUser);
    }

    void erase()
    {
        std::wstring error;
        try {
            // Eleven reports, 0% to 100%, with ten sleeps between them: eraseMs of 3000 gives 300
            // ms each. A failAtPercent of 35 throws at step 4, after 30% was reported.
            for (int step = 0; step <= 10; ++step) {
                if (m_order.cfg.failAtPercent >= 0 && step * 10 >= m_order.cfg.failAtPercent)
                    throw ImageError(m_order.cfg.failText);
                process(float(step * 10), 0, 0);
                if (m_order.cfg.eraseMs && step < 10)
                    Sleep(m_order.cfg.eraseMs / 10);
            }
            // Reached only when the loop completes, so a simulated failure leaves the image and
            // the recorded medium as they were.
            DeleteFileW(m_order.imagePath.c_str());
            MediumState m = m_order.medium;
            m.status = FOX_STATUS_BLANK;
            m.used = 0;
            m.label.clear();
            saveMedium(m);
        } catch (const std::exception& e) {
            error = fromUtf8(e.what());
            info(FOX_INFO_ERROR, e.what());
        }
        setPhase(JobPhase::Ending);
        event("EraseDone(error=" + (error.empty() ? std::string("null") : quote(error.c_str())) + ")");
        Callbacks c = callbacks();
        if (c.eraseDone)
            c.eraseDone(error.empty() ? nullptr : error.c_str(), c.eraseDoneUser);
    }
};

DWORD WINAPI jobThread(void* p)
{
    JobOrder* order = static_cast<JobOrder*>(p);
    try {
        Job job(order);
        delete order;
        job.run();
    } catch (...) {
        // Callbacks are C functions; nothing may escape the thread.
    }
    // Taken after the try block, so the job and its callbacks are finished before the state
    // returns to Idle. The abort flag and event are cleared with it so that an old request cannot
    // hit the next job.
    Lock l;
    Recorder& r = Recorder::get();
    r.m_jobKind = JobKind::None;
    r.m_phase = JobPhase::Idle;
    r.m_abortRequested = false;
    ResetEvent(r.m_abortEvent);
    return 0;
}

}  // namespace

// Takes ownership of order in both outcomes: jobThread deletes it, or this function does when no
// thread could be created. Callers must not use it afterwards.
bool startJob(JobOrder* order)
{
    Recorder& r = Recorder::get();
    r.m_abortRequested = false;
    ResetEvent(r.m_abortEvent);
    // Kind and phase are set before CreateThread because the new thread may delete order at once,
    // and because a very short job could otherwise have its final Idle overwritten.
    r.m_jobKind = order->kind;
    r.m_phase = JobPhase::Writing;
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, 0, jobThread, order, 0, &id);
    if (!h) {
        delete order;
        r.m_jobKind = JobKind::None;
        r.m_phase = JobPhase::Idle;
        return false;
    }
    r.m_worker = h;
    r.m_workerId = id;
    return true;
}

}  // namespace burnlib
