/*
 * Gives the image builder its POSIX input and output: it scans a folder into a tree of nodes,
 * streams the files named there, and writes and reads back the image. The scan stores each regular
 * file's path in its node, and that same string is what the reader later takes to open the file.
 * The sink appends in order and needs an explicit close to finish a sparse file, while the image
 * source reads at given offsets. Failures become ImageError, except in readAt, which reports them
 * as a short count.
 */
#include "PosixFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace burnimage {

namespace {

// Reads errno, so it belongs directly after the call that failed.
std::string sysError(const std::string& what, const std::string& path)
{
    return what + " \"" + path + "\": " + strerror(errno);
}

// Owns the descriptor it is given and closes it on destruction.
class PosixStream : public SourceStream {
public:
    PosixStream(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    ~PosixStream() override { ::close(m_fd); }
    size_t read(uint8_t* buf, size_t n) override
    {
        for (;;) {
            ssize_t k = ::read(m_fd, buf, n);
            // Zero means end of file; a count below n is passed on as it is.
            if (k >= 0)
                return size_t(k);
            if (errno != EINTR)
                throw ImageError(sysError("cannot read", m_path));
        }
    }

private:
    int m_fd;
    std::string m_path;
};

void scanInto(SourceNode& node, const std::string& path)
{
    DIR* d = opendir(path.c_str());
    if (!d)
        throw ImageError(sysError("cannot list", path));
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(n);
    }
    // Closed before the recursion below, so a deep tree does not hold one open directory per
    // level.
    closedir(d);
    // readdir gives no fixed order; sorting makes the same tree scan the same way each time.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        std::string full = path + "/" + n;
        struct stat st;
        // stat follows symbolic links, so a link is recorded as the file or folder it points to.
        if (stat(full.c_str(), &st) != 0)
            throw ImageError(sysError("cannot read", full));
        SourceNode c;
        c.name = n;
        c.mtime = st.st_mtime;
        if (S_ISDIR(st.st_mode)) {
            c.isDir = true;
            scanInto(c, full);
        } else if (S_ISREG(st.st_mode)) {
            c.size = uint64_t(st.st_size);
            c.source = full;
        } else {
            continue;  // devices, sockets: nothing to burn
        }
        node.children.push_back(std::move(c));
    }
}

}  // namespace

SourceNode scanPosixTree(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw ImageError(sysError("not a folder:", path));
    SourceNode n;
    // Trailing slashes would leave the name empty: "/data/films//" is cut to "/data/films" and
    // named "films". A lone "/" is kept and gives an empty name.
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    size_t slash = p.rfind('/');
    n.name = slash == std::string::npos ? p : p.substr(slash + 1);
    n.isDir = true;
    n.mtime = st.st_mtime;
    scanInto(n, p);
    return n;
}

std::unique_ptr<SourceStream> PosixReader::open(const std::string& source)
{
    int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw ImageError(sysError("cannot open", source));
#ifdef POSIX_FADV_SEQUENTIAL
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    return std::unique_ptr<SourceStream>(new PosixStream(fd, source));
}

PosixFileSink::PosixFileSink(const std::string& path, bool sparse) : m_path(path), m_sparse(sparse)
{
    // O_TRUNC matters for sparse output too: skipped ranges read as zeros only if no old data lies
    // under them.
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0)
        throw ImageError(sysError("cannot create", path));
}

PosixFileSink::~PosixFileSink()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void PosixFileSink::write(const uint8_t* buf, size_t n)
{
    if (m_sparse) {
        bool zero = true;
        // Tests eight bytes at a time and stops at the first nonzero group. With n = 12 the second
        // round copies four bytes, and the rest of v stays zero.
        for (size_t i = 0; i < n && zero; i += 8) {
            uint64_t v = 0;
            memcpy(&v, buf + i, std::min<size_t>(8, n - i));
            zero = v == 0;
        }
        if (zero) {
            // m_pos counts skipped as well as written bytes. After 4096 data bytes and 2048 zeros
            // it is 6144, though the file is still 4096 long until close() sets its size.
            m_pos += n;
            if (lseek(m_fd, off_t(m_pos), SEEK_SET) < 0)
                throw ImageError(sysError("cannot seek in", m_path));
            return;
        }
    }
    while (n) {
        ssize_t k = ::write(m_fd, buf, n);
        if (k < 0) {
            if (errno == EINTR)
                continue;
            throw ImageError(sysError("cannot write", m_path));
        }
        // write may take only part of the buffer, so the loop goes on with the rest.
        buf += k;
        n -= size_t(k);
        m_pos += uint64_t(k);
    }
}

void PosixFileSink::close()
{
    if (m_fd < 0)
        return;
    // A trailing hole needs the length set explicitly.
    if (m_sparse && ftruncate(m_fd, off_t(m_pos)) != 0)
        throw ImageError(sysError("cannot size", m_path));
    int rc = ::close(m_fd);
    // Cleared before the throw, so the destructor cannot close the descriptor a second time.
    m_fd = -1;
    if (rc != 0)
        throw ImageError(sysError("cannot close", m_path));
}

PosixImageSource::PosixImageSource(const std::string& path)
{
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        throw ImageError(sysError("cannot open", path));
}

PosixImageSource::~PosixImageSource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

size_t PosixImageSource::readAt(uint64_t offset, uint8_t* buf, size_t n)
{
    size_t got = 0;
    while (got < n) {
        // pread leaves the file position alone, so calls may come in any order.
        ssize_t k = pread(m_fd, buf + got, n - got, off_t(offset + got));
        if (k < 0 && errno == EINTR)
            continue;
        // End of file and errors both stop here; the caller has to compare the result with n.
        if (k <= 0)
            break;
        got += size_t(k);
    }
    return got;
}

}  // namespace burnimage
