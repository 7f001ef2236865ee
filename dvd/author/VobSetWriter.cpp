#include "dvd/author/VobSetWriter.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "dvd/author/AuthorFile.h"
#include "dvd/author/VobScanner.h"

namespace author {

namespace {

// Sectors copied per read and per write (1 MB): the system calls cost nothing
// next to the bytes they move, and larger writes make the kernel's page-cache
// allocation slower, not faster.
constexpr size_t kBufferSectors = 512;
constexpr size_t kPageSize = 4096;

// Reads the set's sources, in order, on a thread of its own into a small pool
// of page-aligned buffers; the scan takes each buffer and fixes its sectors in
// place, the writer thread writes them and hands the buffer back. Reading,
// scanning and writing overlap, and memory stays at the pool's few megabytes.
class SourceReader {
public:
    struct Chunk {
        uint8_t* pData = nullptr;
        size_t nSectors = 0;
        bool bEnd = false;  // the current source has no more sectors
        std::string error;  // reading failed: the run's error text
    };

    SourceReader(std::vector<std::string> files, bool bSplit) : m_files(std::move(files)), m_bSplit(bSplit)
    {
        m_storage.resize(kPoolBuffers * kBufferBytes + kPageSize);
        const uintptr_t at = reinterpret_cast<uintptr_t>(m_storage.data());
        uint8_t* first = m_storage.data() + ((kPageSize - at % kPageSize) % kPageSize);
        for (size_t i = 0; i < kPoolBuffers; ++i)
            m_free.push_back(first + i * kBufferBytes);
        m_thread = std::thread([this] { Run(); });
    }

    ~SourceReader()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // The next chunk, in stream order; waits while the reader is behind. The
    // reader always ends with a last chunk or an error, so this cannot wait
    // for a thread that is gone.
    Chunk Next()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_ready.empty() || m_bBroken; });
        if (m_ready.empty()) {
            Chunk broken;
            broken.error = "Out of memory while reading the sources";
            return broken;
        }
        Chunk c = std::move(m_ready.front());
        m_ready.pop_front();
        return c;
    }

    void Release(uint8_t* p)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_free.push_back(p);
        }
        m_changed.notify_all();
    }

private:
    static constexpr size_t kPoolBuffers = 6;
    static constexpr size_t kBufferBytes = kBufferSectors * kSectorSize;

    void Push(Chunk c)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ready.push_back(std::move(c));
        }
        m_changed.notify_all();
    }

    uint8_t* TakeFree()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_bStop || !m_free.empty(); });
        if (m_bStop)
            return nullptr;
        uint8_t* p = m_free.back();
        m_free.pop_back();
        return p;
    }

    void Run()
    {
        Chunk failure;
        try {
            for (const std::string& file : m_files) {
                FileSectorSource source(file, m_bSplit);
                for (;;) {
                    uint8_t* p = TakeFree();
                    if (!p)
                        return;
                    Chunk c;
                    c.pData = p;
                    c.nSectors = source.ReadSectors(p, kBufferSectors);
                    if (c.nSectors == 0) {
                        Release(p);
                        c.pData = nullptr;
                        c.bEnd = true;
                        Push(std::move(c));
                        break;
                    }
                    Push(std::move(c));
                }
            }
            return;
        } catch (const std::bad_alloc&) {
            failure.error = "Out of memory while reading the sources";
        } catch (const std::exception& e) {
            failure.error = e.what();
        }
        try {
            Push(std::move(failure));
        } catch (...) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bBroken = true;
        }
        m_changed.notify_all();
    }

    const std::vector<std::string> m_files;
    const bool m_bSplit;
    std::vector<uint8_t> m_storage;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<uint8_t*> m_free;
    std::deque<Chunk> m_ready;
    bool m_bStop = false;
    bool m_bBroken = false;  // the reader could not even report its failure
    std::thread m_thread;
};

// Appends the set's sectors to its VOB parts, starting a new part whenever
// the current one is full. Runs on the writer thread.
class VobPartWriter {
public:
    VobPartWriter(AuthorContext& ctx, const std::string& base, int nKind) : m_ctx(ctx), m_base(base), m_nKind(nKind)
    {
        m_nPart = nKind == 0 ? 1 : 0;
    }

    void Write(const uint8_t* p, size_t nSectors)
    {
        while (nSectors) {
            // The scan has laid out the parts (and refused too many of them).
            if (m_nPartSectors >= m_ctx.nPartSectors) {
                ClosePart();
                ++m_nPart;
                m_nPartSectors = 0;
            }
            std::string error;
            if (!m_file.IsOpen()) {
                m_name = VobPartName(m_base, m_nKind, m_nPart);
                // Truncating: an older, longer file of the same name must not keep its tail.
                if (!m_file.Open(m_name, AuthorFile::kCreate, &error))
                    Fail("Error opening %s: %s", m_name.c_str(), error.c_str());
                // Only this thread notes files while the writer runs; the run
                // reads the list after the threads are gone.
                m_ctx.NoteCreatedFile(m_name);
            }
            const size_t n = std::min<size_t>(nSectors, m_ctx.nPartSectors - m_nPartSectors);
            if (!m_file.WriteAll(p, n * kSectorSize, &error))
                Fail("Error writing %s: %s", m_name.c_str(), error.c_str());
            p += n * kSectorSize;
            nSectors -= n;
            m_nPartSectors += static_cast<uint32_t>(n);
        }
    }

    void Finish() { ClosePart(); }

private:
    void ClosePart()
    {
        std::string error;
        if (m_file.IsOpen() && !m_file.Close(&error))
            Fail("Error writing %s: %s", m_name.c_str(), error.c_str());
    }

    AuthorContext& m_ctx;
    std::string m_base;
    int m_nKind;
    uint32_t m_nPartSectors = 0;
    int m_nPart;
    std::string m_name;
    AuthorFile m_file;
};

// Writes the scanned buffers on a thread of its own, in order, and gives each
// buffer back to the reader. After a failed write it only gives buffers back,
// so the other threads never wait for it; the failure is reported to the scan.
class WriterThread {
public:
    WriterThread(VobPartWriter& out, SourceReader& reader) : m_out(out), m_reader(reader)
    {
        m_thread = std::thread([this] { Run(); });
    }

    ~WriterThread()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    void Submit(uint8_t* p, size_t nSectors)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.push_back(Job{p, nSectors});
        }
        m_changed.notify_all();
    }

    std::string Failure()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_error;
    }

    // Waits until every buffer is written and the last part closed; returns the failure, if any.
    std::string Finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bFinish = true;
        }
        m_changed.notify_all();
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_bDone; });
        return m_error;
    }

private:
    struct Job {
        uint8_t* pData;
        size_t nSectors;
    };

    void Fault(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_error.empty())
            m_error = text.empty() ? "Error writing the VOB files" : text;
    }

    void Run()
    {
        for (;;) {
            Job job{nullptr, 0};
            bool finish = false;
            bool skip = false;  // the run failed or stops: buffers only go back
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_bStop || m_bFinish || !m_jobs.empty(); });
                if (!m_jobs.empty()) {
                    job = m_jobs.front();
                    m_jobs.pop_front();
                } else if (m_bStop) {
                    break;
                } else {
                    finish = true;
                }
                skip = m_bStop || !m_error.empty();
            }
            const bool failed = skip;
            try {
                if (finish) {
                    if (!failed)
                        m_out.Finish();
                    break;
                }
                if (!failed)
                    m_out.Write(job.pData, job.nSectors);
            } catch (const std::bad_alloc&) {
                Fault("Out of memory while writing the VOB files");
            } catch (const std::exception& e) {
                Fault(e.what());
            }
            if (job.pData)
                m_reader.Release(job.pData);
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bDone = true;
        }
        m_changed.notify_all();
    }

    VobPartWriter& m_out;
    SourceReader& m_reader;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    bool m_bStop = false;
    bool m_bFinish = false;
    bool m_bDone = false;
    std::string m_error;
    std::thread m_thread;
};

}  // namespace

void ScanVobs(AuthorContext& ctx, const std::string& base, AuthorVobSet& set, int nKind)
{
    uint64_t total = 0;
    std::vector<std::string> files;
    for (const auto& vob : set.vobs) {
        total += FileSectorSource::CountSectors(vob->strFile, ctx.bSplit);
        files.push_back(vob->strFile);
    }

    VobScanner scanner(ctx, set);
    VobPartWriter out(ctx, base, nKind);
    SourceReader reader(files, ctx.bSplit);
    WriterThread writer(out, reader);
    // Where the next sector kept goes: its set sector, its part and the sector in that part.
    uint32_t setSector = 0;
    uint64_t partSector = 0;
    int part = nKind == 0 ? 1 : 0;
    const uint32_t limit = ctx.nPartSectors;
    uint64_t read = 0;
    int vobId = 0;
    for (const auto& vob : set.vobs) {
        vob->nVobId = ++vobId;
        scanner.BeginSource(*vob);
        for (;;) {
            SourceReader::Chunk chunk = reader.Next();
            if (!chunk.error.empty())
                Fail("%s", chunk.error.c_str());
            const std::string failure = writer.Failure();
            if (!failure.empty())
                Fail("%s", failure.c_str());
            if (chunk.bEnd)
                break;
            uint8_t* data = chunk.pData;
            size_t kept = 0;
            for (size_t i = 0; i < chunk.nSectors; ++i) {
                if (nKind == 0 && total && ctx.pfnProgress)
                    ctx.Progress(0, static_cast<int>(std::min<uint64_t>(read, total) * 100 / total));
                ++read;
                if (partSector >= limit) {
                    if (nKind != 0)
                        Fail("Menu VOB reached 1 GB");
                    if (part >= 9)
                        Fail("The title set needs more than 9 VOB files; a title set holds at most %u sectors",
                             9 * limit);
                    ++part;
                    partSector = 0;
                }
                uint8_t* sector = data + i * kSectorSize;
                if (scanner.ProcessSector(sector, setSector, static_cast<uint32_t>(partSector), part)) {
                    // Dropped sectors (before the first navigation pack) close up.
                    if (kept != i)
                        std::memcpy(data + kept * kSectorSize, sector, kSectorSize);
                    ++kept;
                    ++setSector;
                    ++partSector;
                }
            }
            writer.Submit(data, kept);
        }
        scanner.EndSource();
    }
    const std::string failure = writer.Finish();
    if (!failure.empty())
        Fail("%s", failure.c_str());
}

}  // namespace author
