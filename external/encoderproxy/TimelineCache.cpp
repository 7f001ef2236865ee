#include "external/encoderproxy/TimelineCache.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// When this encoder was built: a time line another build read (another way of
// reading, perhaps) is not taken.
int64_t BuildTime()
{
    static const int64_t time = [] {
        WCHAR self[MAX_PATH];
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        if (!GetModuleFileNameW(nullptr, self, MAX_PATH) || !GetFileAttributesExW(self, GetFileExInfoStandard, &data))
            return int64_t(0);
        return (int64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    }();
    return time;
}

void Mix(uint64_t* hash, const void* data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        *hash ^= static_cast<const unsigned char*>(data)[i];
        *hash *= 1099511628211ULL;
    }
}

// A hash of the file's first and last blocks; false when they cannot be read.
bool HashContent(SourceFile& file, int64_t bytes, uint64_t* hash)
{
    std::vector<uint8_t> block(size_t(TimelineCache::kKeyBlock));
    const int64_t head = std::min(bytes, TimelineCache::kKeyBlock);
    const int64_t tail = std::min(bytes - head, TimelineCache::kKeyBlock);
    for (const auto& range : {std::make_pair(int64_t(0), head), std::make_pair(bytes - tail, tail)}) {
        if (range.second <= 0)
            continue;
        if (!file.ReadExactly(range.first, block.data(), int(range.second)))
            return false;
        Mix(hash, block.data(), size_t(range.second));
    }
    return true;
}

bool EndsWith(const std::wstring& name, const wchar_t* end)
{
    const size_t n = wcslen(end);
    return name.size() >= n && _wcsicmp(name.c_str() + name.size() - n, end) == 0;
}

// The least a source holds for each second a stream of it lasts, beyond
// what its header states (the sparest sound codecs take twice this, with
// their container): a kept length past it is damage. A refusal only costs
// a new read, so the bound may be tight.
const int64_t kLeastBytesPerSecond = 256;
// A kept length is one the bytes can hold, with this much room for a
// small file whose frames last long (a still under a long sound).
const double kStatedRoomSeconds = 60;
// The fewest bytes between the starts of two stretches: a transport
// stream's packet (an MP4 stretch's boxes take more).
const int64_t kLeastStretchBytes = 188;
// Each stretch is read by a demuxer of its own: a file of more is read again.
const size_t kMostStretches = 1024;
// Listed at most when a folder is pruned.
const size_t kMostListed = 1000000;
// A part of a write older than this was left by a process that ended.
const uint64_t kPartAge = 36000000000ULL;  // an hour in 100 ns

}  // namespace

TimelineCache::TimelineCache(SourceFile& file, int64_t scanBytes) : m_path(file.Path()), m_scanBytes(scanBytes)
{
    std::vector<WCHAR> wide(32768);
    if (!MultiByteToWideChar(CP_UTF8, 0, m_path.c_str(), -1, wide.data(), int(wide.size())))
        return;
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(wide.data(), GetFileExInfoStandard, &data))
        return;
    m_bytes = (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    m_written = (int64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    WCHAR folder[MAX_PATH + 1] = {0};
    const DWORD set = GetEnvironmentVariableW(L"MOVALTO_TIMELINE_CACHE", folder, MAX_PATH);
    if (set > 0 && set < MAX_PATH) {
        if (lstrcmpiW(folder, L"none") == 0)
            return;
    } else {
        const DWORD temp = GetTempPathW(MAX_PATH, folder);
        if (temp == 0 || temp + 20 >= MAX_PATH)
            return;
        lstrcatW(folder, L"MovaltoSources");
    }
    // The content belongs to the key: a file replaced by another of the same
    // size and time is another source.
    m_content = 1469598103934665603ULL;
    if (!HashContent(file, m_bytes, &m_content))
        return;
    CreateDirectoryW(folder, nullptr);
    m_folder = folder;
    uint64_t hash = 1469598103934665603ULL;
    Mix(&hash, m_path.data(), m_path.size());
    Mix(&hash, &m_bytes, sizeof m_bytes);
    Mix(&hash, &m_written, sizeof m_written);
    Mix(&hash, &m_scanBytes, sizeof m_scanBytes);
    const int64_t build = BuildTime();
    Mix(&hash, &build, sizeof build);
    Mix(&hash, &m_content, sizeof m_content);
    WCHAR name[40];
    wsprintfW(name, L"\\%08x%08x.txt", unsigned(hash >> 32), unsigned(hash));
    m_file = m_folder + name;
}

bool TimelineCache::Load(SourceTimeline* timeline, bool* deep) const
{
    if (m_file.empty())
        return false;
    HANDLE file = CreateFileW(m_file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::string text(kMostText, '\0');
    DWORD read = 0;
    const bool ok = ReadFile(file, &text[0], DWORD(text.size()), &read, nullptr) && read < text.size();
    CloseHandle(file);
    if (!ok)
        return false;
    text.resize(read);
    // The head names the file it was read of: another file of the same
    // hash, or the same name changed since, is not this one.
    const std::string head = Head(false), deepHead = Head(true);
    const bool isDeep = text.compare(0, deepHead.size(), deepHead) == 0;
    if (!isDeep && text.compare(0, head.size(), head) != 0)
        return false;
    SourceTimeline parsed;
    if (!parsed.Parse(text.substr(isDeep ? deepHead.size() : head.size())) || !FitsFile(parsed, m_bytes))
        return false;
    *timeline = parsed;
    *deep = isDeep;
    return true;
}

void TimelineCache::Save(const SourceTimeline& timeline, bool deep) const
{
    if (m_file.empty())
        return;
    // What Load would not read back is not written.
    const std::string text = Head(deep) + timeline.Write();
    if (text.size() >= kMostText)
        return;
    WCHAR part[40];
    wsprintfW(part, L".%lu.part", GetCurrentThreadId());
    const std::wstring temporary = m_file + part;
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    const bool ok = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
    CloseHandle(file);
    // Readers see the old file or the new one whole, never a part.
    if (!ok || !MoveFileExW(temporary.c_str(), m_file.c_str(), MOVEFILE_REPLACE_EXISTING))
        DeleteFileW(temporary.c_str());
    Prune(m_folder, kKeep, kKeepBytes, m_file);
}

std::string TimelineCache::Head(bool deep) const
{
    // The size read whole belongs to the key: a test that lowers it reads
    // the file the other way.
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "source %lld %lld %lld %lld %d %016llx\n", (long long)m_bytes,
                  (long long)m_written, (long long)m_scanBytes, (long long)BuildTime(), deep ? 1 : 0,
                  (unsigned long long)m_content);
    return numbers + m_path + "\n";
}

bool TimelineCache::FitsFile(const SourceTimeline& tl, int64_t bytes)
{
    if (bytes < 0 || (tl.fileBytes != -1 && tl.fileBytes != bytes) || tl.damaged > bytes)
        return false;
    if (tl.stretches.size() > kMostStretches)
        return false;
    int64_t after = 0;
    for (int64_t start : tl.stretches) {
        if (start - after < kLeastStretchBytes || start >= bytes)
            return false;
        after = start;
    }
    for (const SourceTimeline::Point& p : tl.points)
        if (p.pos < 0 || p.pos >= bytes)
            return false;
    for (const SourceClock::Step& s : tl.steps)
        if (s.pos < -1 || s.pos > bytes)
            return false;
    for (const BytePatch& p : tl.patches)
        if (p.pos < 0 || p.pos > bytes - int64_t(p.bytes.size()))
            return false;
    // A stated length the bytes cannot hold is no reading of this file:
    // taken, it would list the source and pad it as long.
    const double held = double(bytes / kLeastBytesPerSecond);
    if (tl.stated > held + kStatedRoomSeconds)
        return false;
    // A stream lasts no longer than the header states (twice, and a
    // minute, for a header that states too little) or its bytes can hold.
    const double allowed = std::max(2 * tl.stated + 60, held);
    const int64_t allowedUs = int64_t(std::min(allowed, 1e12) * AV_TIME_BASE);
    // The origin is the earliest frame found: one found after no frame, or
    // further before the frames than they may last, would place every frame
    // outside the source.
    int64_t earliest = AV_NOPTS_VALUE;
    for (const SourceTimeline::Stream& s : tl.streams)
        if (s.first != AV_NOPTS_VALUE && (earliest == AV_NOPTS_VALUE || s.first < earliest))
            earliest = s.first;
    if (tl.originUs != AV_NOPTS_VALUE &&
        (tl.how == SourceTimeline::How::None || earliest == AV_NOPTS_VALUE || earliest < tl.originUs ||
         double(earliest) - double(tl.originUs) > double(allowedUs)))
        return false;
    for (const SourceTimeline::Stream& s : tl.streams) {
        if (s.first == AV_NOPTS_VALUE && s.end == AV_NOPTS_VALUE)
            continue;
        if (s.first == AV_NOPTS_VALUE || s.end == AV_NOPTS_VALUE || s.end < s.first)
            return false;
        const int64_t from = tl.originUs != AV_NOPTS_VALUE ? tl.originUs : s.first;
        if (s.first < from || double(s.end) - double(from) > double(allowedUs))
            return false;
    }
    return true;
}

void TimelineCache::Prune(const std::wstring& folder, size_t keep, int64_t keepBytes, const std::wstring& except)
{
    struct Entry {
        std::wstring path;
        uint64_t written;
        int64_t bytes;
    };
    std::vector<Entry> entries;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const uint64_t nowTime = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    // Every file is listed, then sorted: a listing cut short would sort
    // only some and could take the newest for the oldest.
    size_t listed = 0;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const std::wstring name = found.cFileName;
        const uint64_t written =
            (uint64_t(found.ftLastWriteTime.dwHighDateTime) << 32) | found.ftLastWriteTime.dwLowDateTime;
        if (EndsWith(name, L".part")) {
            if (nowTime > written && nowTime - written > kPartAge)
                DeleteFileW((folder + L"\\" + name).c_str());
        } else if (EndsWith(name, L".txt")) {
            entries.push_back(
                Entry{folder + L"\\" + name, written, (int64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow});
        }
    } while (++listed < kMostListed && FindNextFileW(find, &found));
    FindClose(find);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.written > b.written; });
    // The newest are kept until the count or the bytes are reached.
    size_t kept = 0;
    int64_t keptBytes = 0;
    bool full = false;
    for (const Entry& e : entries) {
        const bool own = lstrcmpiW(e.path.c_str(), except.c_str()) == 0;
        full = full || kept >= keep || keptBytes + e.bytes > keepBytes;
        if (own || !full) {
            ++kept;
            keptBytes += e.bytes;
        } else {
            DeleteFileW(e.path.c_str());
        }
    }
}
