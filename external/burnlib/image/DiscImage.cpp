// Layout of the image: names for both file systems, the order of the data
// and the sector of every structure.
#include "DiscImageImpl.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <set>

namespace burnimage {

namespace {

char upperAscii(char c)
{
    // ASCII letters only and independent of the locale; bytes of multi-byte characters pass
    // through unchanged.
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool equalsNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i]))
            return false;
    return true;
}

// d-characters: A-Z, 0-9 and '_'. Everything else becomes '_'.
std::string dChars(const std::string& s, size_t maxLen)
{
    std::string out;
    // maxLen counts characters put out, not bytes read: "naïve-1" is 8 bytes long and becomes the
    // 7 characters "NA_VE_1".
    for (size_t i = 0; i < s.size() && out.size() < maxLen; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            // One '_' per UTF-8 sequence, not per byte.
            while (i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80)
                ++i;
            out += '_';
            continue;
        }
        char u = upperAscii(char(c));
        out += ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_') ? u : '_';
    }
    return out;
}

void splitIsoName(const std::string& name, bool isDir, std::string& base, std::string& ext)
{
    // A folder has no extension, so its dots turn into '_'. For files the last dot divides:
    // "holiday photos.jpeg" gives "HOLIDAY_" and "JPE", "a.tar.gz" gives "A_TAR" and "GZ". A dot
    // in first place does not count, so ".profile" becomes "_PROFILE".
    if (isDir) {
        base = dChars(name, 8);
        ext.clear();
    } else {
        size_t dot = name.rfind('.');
        if (dot == std::string::npos || dot == 0) {
            base = dChars(name, 8);
            ext.clear();
        } else {
            base = dChars(name.substr(0, dot), 8);
            ext = dChars(name.substr(dot + 1), 3);
        }
    }
    if (base.empty())
        base = "_";
}

// ISO 9660 orders by name, then extension, each padded with blanks.
bool isoLess(const ImageItem& a, const ImageItem& b)
{
    // Compares as if the shorter text were filled up with blanks. A blank sorts before every
    // character that these names hold, so "AB" comes before "AB1".
    auto cmpPadded = [](const std::string& x, const std::string& y) {
        size_t n = std::max(x.size(), y.size());
        for (size_t i = 0; i < n; ++i) {
            unsigned char cx = i < x.size() ? static_cast<unsigned char>(x[i]) : ' ';
            unsigned char cy = i < y.size() ? static_cast<unsigned char>(y[i]) : ' ';
            if (cx != cy)
                return cx < cy ? -1 : 1;
        }
        return 0;
    };
    int c = cmpPadded(a.isoBase, b.isoBase);
    if (c != 0)
        return c < 0;
    return cmpPadded(a.isoExt, b.isoExt) < 0;
}

// A free "stem~n" for a base that clashes, n counting up per shortened stem,
// extension and width of n. Only names made here hold '~', and each belongs to
// one such counter, so the counter never meets a taken name: many similar
// names cost one step each.
std::string freeVariant(const std::string& base, const std::string& ext, const std::set<std::string>& used,
                        std::map<std::string, uint32_t>& next)
{
    for (uint32_t digits = 1, low = 1; digits <= 7; ++digits, low *= 10) {
        // The stem shrinks as the number grows, so the whole stays within 8 characters: "HOLIDAY_"
        // gives "HOLIDA~1" to "HOLIDA~9", then "HOLID~10".
        const std::string stem = base.substr(0, 7 - digits);
        uint32_t& n = next[stem + "." + ext + "/" + std::to_string(digits)];
        // A new counter starts at 0 and is lifted to the first number of its width: 1, 10, 100 and
        // so on.
        for (n = std::max(n, low); n < low * 10; ++n) {
            std::string variant = stem + "~" + std::to_string(n);
            if (!used.count(variant + "." + ext)) {
                ++n;
                return variant;
            }
        }
    }
    throw ImageError("too many similar names in one folder");
}

uint32_t fidSize(size_t nameBytes)
{
    // 38 fixed bytes and the name, rounded up to a multiple of 4: 0 name bytes give 40, 9 give 48.
    return uint32_t((38 + nameBytes + 3) / 4 * 4);
}

uint32_t isoRecordSize(size_t idLen)
{
    // 33 fixed bytes and the identifier, with a padding byte after an even length to keep records
    // even: length 1 gives 34, length 12 gives 46.
    return uint32_t(33 + idLen + ((idLen % 2) == 0 ? 1 : 0));
}

}  // namespace

std::u32string decodeUtf8(const std::string& s)
{
    std::u32string out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        // A sequence that runs past the end of the text is invalid, and so is one with a wrong
        // continuation byte.
        bool ok = extra >= 0 && i + extra < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (cc & 0x3F);
        }
        // Only the first byte is consumed on failure, and decoding resumes at the next. A lone
        // 0xE9 thus becomes U+00E9, and no input is rejected.
        if (!ok) {
            out += char32_t(c);  // Latin-1 fallback keeps every byte visible
            ++i;
        } else {
            out += cp;
            i += extra + 1;
        }
    }
    return out;
}

std::string encodeCs0(const std::u32string& cps, size_t maxBytes)
{
    // The first byte tells the width of all that follow: 8 for one byte per character, 16 for two,
    // high byte first. A single character above 0xFF widens the whole text: "abc" takes 4 bytes,
    // "ab€" takes 7. Text that exceeds maxBytes is cut between characters, without an error.
    bool wide = false;
    for (char32_t c : cps)
        if (c > 0xFF)
            wide = true;
    std::string out;
    out += char(wide ? 16 : 8);
    for (char32_t c : cps) {
        if (!wide) {
            if (out.size() + 1 > maxBytes)
                break;
            out += char(c);
        } else if (c > 0xFFFF) {
            if (out.size() + 4 > maxBytes)
                break;
            // Above 0xFFFF a character becomes a surrogate pair, kept or dropped as a whole:
            // U+1F600 gives D83D DE00.
            char32_t v = c - 0x10000;
            char16_t hi = char16_t(0xD800 + (v >> 10)), lo = char16_t(0xDC00 + (v & 0x3FF));
            out += char(hi >> 8);
            out += char(hi & 0xFF);
            out += char(lo >> 8);
            out += char(lo & 0xFF);
        } else {
            if (out.size() + 2 > maxBytes)
                break;
            out += char(c >> 8);
            out += char(c & 0xFF);
        }
    }
    return out;
}

std::string ImageItem::isoIdentifier() const
{
    if (isDir)
        return isoBase;
    // The dot stays even without an extension: "README" becomes "README.;1".
    return isoBase + "." + isoExt + ";1";
}

std::string isoFileIdentifier(const std::string& name, bool isDir)
{
    // Looks at the name alone. In an image the base may differ, since make() renumbers names that
    // clash within a folder.
    ImageItem it;
    it.isDir = isDir;
    splitIsoName(name, isDir, it.isoBase, it.isoExt);
    return it.isoIdentifier();
}

int dvdVideoRank(const std::string& rawName)
{
    std::string n;
    for (char c : rawName)
        n += upperAscii(c);
    if (n == "VIDEO_TS.IFO")
        return 0;
    if (n == "VIDEO_TS.VOB")
        return 1;
    if (n == "VIDEO_TS.BUP")
        return 2;
    // VTS_nn_k.EXT
    if (n.size() == 12 && n.compare(0, 4, "VTS_") == 0 && n[6] == '_' && n[8] == '.' &&
        isdigit(static_cast<unsigned char>(n[4])) && isdigit(static_cast<unsigned char>(n[5])) &&
        isdigit(static_cast<unsigned char>(n[7]))) {
        // Each title set has 16 places, of which slots 0 to 11 are used, so sets cannot overlap:
        // VTS_01_1.VOB ranks 100 + 16 + 2 = 118, before VTS_02_0.IFO at 132. The highest, 1695,
        // stays below the 100000 given to all other names.
        int set = (n[4] - '0') * 10 + (n[5] - '0');
        int part = n[7] - '0';
        std::string ext = n.substr(9);
        int slot = -1;
        if (part == 0 && ext == "IFO")
            slot = 0;
        else if (ext == "VOB")
            slot = 1 + part;  // menu VOB (0), then title VOBs 1..9
        else if (part == 0 && ext == "BUP")
            slot = 11;
        if (set >= 1 && slot >= 0)
            return 100 + set * 16 + slot;
    }
    return 100000;
}

uint32_t ImagePlan::Impl::fidBytesOf(const ImageItem& dir) const
{
    // Entries are packed without regard to sector borders, unlike the ISO 9660 records below. The
    // parent entry has no name and takes 40 bytes.
    uint32_t bytes = fidSize(0);  // parent entry
    for (int c : dir.children)
        bytes += fidSize(encodeCs0(decodeUtf8(items[c].name), 255).size());
    return bytes;
}

uint32_t ImagePlan::Impl::isoDirBytesOf(const ImageItem& dir) const
{
    uint32_t used = 0;
    // A record may not cross a sector border, so one that does not fit starts the next sector. If
    // sectors are 2048 bytes, a 46-byte record at 2030 moves to 2048 and ends at 2094.
    auto add = [&](uint32_t rec) {
        uint32_t inSector = used % kSectorSize;
        if (inSector + rec > kSectorSize)
            used += kSectorSize - inSector;
        used += rec;
    };
    add(isoRecordSize(1));  // "."
    add(isoRecordSize(1));  // ".."
    for (int c : dir.isoChildren) {
        const ImageItem& it = items[c];
        uint32_t rec = isoRecordSize(it.isoIdentifier().size());
        // A file larger than one extent gets a record for each; folders and empty files get one.
        // The identifiers must be final before this is called, as their lengths count.
        uint64_t extents = it.isDir || it.size == 0 ? 1 : (it.size + kIsoMaxExtent - 1) / kIsoMaxExtent;
        for (uint64_t e = 0; e < extents; ++e)
            add(rec);
    }
    return used;
}

ImagePlan::ImagePlan() : m_impl(new Impl) {}
// Defaulted in this file, where Impl is a complete type.
ImagePlan::ImagePlan(ImagePlan&&) noexcept = default;
ImagePlan& ImagePlan::operator=(ImagePlan&&) noexcept = default;
ImagePlan::~ImagePlan() = default;

uint32_t ImagePlan::sectorCount() const
{
    return m_impl->total;
}
const std::vector<PlacedFile>& ImagePlan::files() const
{
    return m_impl->files;
}
size_t ImagePlan::directoryCount() const
{
    // Counts the folders of the UDF tree, root included; the ISO 9660 relocation folder is not
    // among them.
    return m_impl->dirCount;
}

std::string ImagePlan::isoLabel() const
{
    std::string l = dChars(m_impl->options.label, 32);
    return l;
}

// Computes the whole layout without opening a source file. The steps build on each other: the tree
// must be complete before ISO 9660 names are made, the names before directory sizes, and the sizes
// before sectors are given out.
ImagePlan ImagePlan::make(const SourceNode& root, const VolumeOptions& options)
{
    ImagePlan plan;
    Impl& m = *plan.m_impl;
    m.options = options;

    // Copy the tree; children are indexes into one vector.
    struct Walk {
        Impl& m;
        void add(const SourceNode& n, int parent, int depth)
        {
            // Nodes are known by index, because the vector grows during the recursion and would
            // invalidate references. A parent gets a lower index than its children.
            int self = int(m.items.size());
            ImageItem it;
            it.name = n.name;
            it.isDir = n.isDir;
            it.size = n.isDir ? 0 : n.size;
            it.mtime = n.mtime;
            it.source = n.source;
            // The root is its own parent, at index 0; the path loops at the end stop there.
            it.parent = parent < 0 ? 0 : parent;
            m.items.push_back(it);
            if (parent >= 0) {
                // The root's own name is not checked or used. The length 2 is given so that the
                // zero byte is part of the search set.
                if (n.name.empty() || n.name == "." || n.name == ".." ||
                    n.name.find_first_of(std::string("/\0", 2)) != std::string::npos)
                    throw ImageError("invalid file name \"" + n.name + "\"");
                // Encoded with a larger limit, as encodeCs0() would silently cut at 255 and hide
                // the excess. The limit allows 254 one-byte or 127 two-byte characters.
                if (encodeCs0(decodeUtf8(n.name), 1000).size() > 255)
                    throw ImageError("file name too long for UDF: \"" + n.name + "\"");
                m.items[parent].children.push_back(self);
            }
            if (!n.isDir) {
                // Extents needed, rounded up; each takes one of the limited allocation descriptors
                // of the file's entry.
                uint64_t ads = (n.size + kUdfMaxExtent - 1) / kUdfMaxExtent;
                if (ads > kMaxShortAds)
                    throw ImageError("file too large for the image: \"" + n.name + "\"");
                return;
            }
            if (depth > 1000)
                throw ImageError("folder tree too deep at \"" + n.name + "\"");
            for (const SourceNode& c : n.children)
                add(c, self, depth + 1);
        }
    } walk{m};
    walk.add(root, -1, 0);
    m.items[0].isDir = true;

    // Two entries that differ only in ISO identifiers are fine; two equal UDF
    // names are not, and the source cannot hold them either.
    for (ImageItem& dir : m.items) {
        if (!dir.isDir)
            continue;
        // Compared exactly, so "Read" and "READ" may share a folder; the ISO 9660 step below
        // numbers the second one.
        std::set<std::string> seen;
        for (int c : dir.children)
            if (!seen.insert(m.items[c].name).second)
                throw ImageError("duplicate name \"" + m.items[c].name + "\"");
    }

    // DVD-Video: the root VIDEO_TS folder gets an empty AUDIO_TS beside it.
    int videoTs = -1;
    if (options.dvdVideo) {
        bool audioTs = false;
        for (int c : m.items[0].children) {
            if (m.items[c].isDir && equalsNoCase(m.items[c].name, "VIDEO_TS"))
                videoTs = c;
            // Any entry of this name blocks the addition, even a file, since a second one would be
            // a duplicate.
            if (equalsNoCase(m.items[c].name, "AUDIO_TS"))
                audioTs = true;
        }
        if (videoTs >= 0 && !audioTs) {
            ImageItem a;
            a.name = "AUDIO_TS";
            a.isDir = true;
            a.mtime = options.recordingTime;
            a.parent = 0;
            m.items.push_back(a);
            m.items[0].children.push_back(int(m.items.size()) - 1);
        }
    }

    // The ISO 9660 tree: the real one, but a folder deeper than its levels
    // allow goes into the relocation folder at the root, its own subtree
    // following it there.
    for (ImageItem& it : m.items) {
        it.isoParent = it.parent;
        it.isoChildren.clear();
    }
    {
        int relocation = -1;
        // Breadth first with the root on level 1, so a folder's level is known before its children
        // are looked at.
        std::deque<std::pair<int, int>> queue{{0, 1}};  // folder, its ISO 9660 level
        while (!queue.empty()) {
            const int d = queue.front().first, level = queue.front().second;
            queue.pop_front();
            const std::vector<int> children = m.items[d].children;  // items may grow below
            for (int c : children) {
                // Files stay where they are at any depth; only a folder inside one on the last
                // allowed level has to move.
                if (!m.items[c].isDir || level < kIsoMaxLevels) {
                    m.items[d].isoChildren.push_back(c);
                    if (m.items[c].isDir)
                        queue.push_back({c, level + 1});
                    continue;
                }
                if (relocation < 0) {
                    ImageItem r;
                    r.name = kIsoRelocationFolder;
                    r.isDir = true;
                    // The folder is entered in isoChildren alone, so the UDF tree does not show
                    // it.
                    r.isoOnly = true;
                    r.mtime = options.recordingTime;
                    m.items.push_back(r);
                    relocation = int(m.items.size()) - 1;
                    m.items[0].isoChildren.push_back(relocation);
                }
                // Only isoParent changes; parent still gives the real place for UDF. A moved
                // subtree that is itself too deep is split again, into the same relocation folder.
                m.items[c].isoParent = relocation;
                m.items[relocation].isoChildren.push_back(c);
                queue.push_back({c, 3});  // below the relocation folder, itself on level 2
            }
        }
    }

    // ISO 9660 names: mangled to 8.3 d-characters, made unique per folder.
    for (size_t d = 0; d < m.items.size(); ++d) {
        if (!m.items[d].isDir)
            continue;
        std::set<std::string> used;
        std::map<std::string, uint32_t> next;
        // The first entry in source order keeps its plain short name and later ones are numbered.
        // Folders take part with an empty extension, so a folder and a file both called "README"
        // clash as well.
        for (int c : m.items[d].isoChildren) {
            ImageItem& it = m.items[c];
            splitIsoName(it.name, it.isDir, it.isoBase, it.isoExt);
            if (used.count(it.isoBase + "." + it.isoExt))
                it.isoBase = freeVariant(it.isoBase, it.isoExt, used, next);
            used.insert(it.isoBase + "." + it.isoExt);
        }
        std::vector<int>& ch = m.items[d].isoChildren;
        // Sorted after the naming, since the numbering can change an entry's place.
        std::stable_sort(ch.begin(), ch.end(), [&](int a, int b) { return isoLess(m.items[a], m.items[b]); });
    }

    // Folders breadth first: UDF's, and ISO 9660's in the path table's order
    // and numbering.
    auto breadthFirst = [&m](std::vector<int> ImageItem::*children, std::vector<int>& order) {
        std::deque<int> queue{0};
        while (!queue.empty()) {
            int d = queue.front();
            queue.pop_front();
            order.push_back(d);
            for (int c : m.items[d].*children)
                if (m.items[c].isDir)
                    queue.push_back(c);
        }
    };
    breadthFirst(&ImageItem::children, m.dirOrder);
    breadthFirst(&ImageItem::isoChildren, m.isoDirOrder);
    // Numbers start at 1 for the root, and a parent's number is lower than those of its folders.
    for (size_t i = 0; i < m.isoDirOrder.size(); ++i)
        m.items[m.isoDirOrder[i]].pathNumber = int(i + 1);
    for (int d : m.dirOrder)
        for (int c : m.items[d].children)
            m.items[d].subdirs += m.items[c].isDir ? 1 : 0;
    // The path table holds parent numbers in 16 bits.
    if (m.isoDirOrder.size() > 0xFFFF)
        throw ImageError("too many folders for the path table");
    m.dirCount = m.dirOrder.size();

    // Data order: VIDEO_TS first in DVD-Video order, then the tree depth first.
    std::vector<bool> placed(m.items.size(), false);
    if (videoTs >= 0) {
        std::vector<int> v;
        for (int c : m.items[videoTs].children)
            if (!m.items[c].isDir)
                v.push_back(c);
        // Stable, so files that share the last rank keep their source order.
        std::stable_sort(v.begin(), v.end(),
                         [&](int a, int b) { return dvdVideoRank(m.items[a].name) < dvdVideoRank(m.items[b].name); });
        for (int c : v) {
            m.dataOrder.push_back(c);
            placed[c] = true;
        }
    }
    {
        // An explicit stack instead of recursion. A folder's files come before those of its
        // subfolders, and the folders are pushed in reverse so that the first one is taken next.
        std::vector<int> stack{0};
        while (!stack.empty()) {
            int d = stack.back();
            stack.pop_back();
            const std::vector<int>& ch = m.items[d].children;
            for (int c : ch)
                if (!m.items[c].isDir && !placed[c])
                    m.dataOrder.push_back(c);
            for (auto it = ch.rbegin(); it != ch.rend(); ++it)
                if (m.items[*it].isDir)
                    stack.push_back(*it);
        }
    }
    m.fileCount = m.dataOrder.size();

    // Unique ids: 0 for the root, then from 16 (1-15 are reserved).
    uint64_t uid = 16;
    for (size_t i = 1; i < m.items.size(); ++i)
        if (!m.items[i].isoOnly)
            m.items[i].uniqueId = uid++;
    m.nextUniqueId = uid;

    // Path table size.
    uint32_t pt = 0;
    for (int d : m.isoDirOrder) {
        // The root's identifier is a single byte. A record has 8 fixed bytes and is padded to an
        // even length: the root takes 10, "FILMS" and "MOVIES" take 14 each.
        size_t len = d == 0 ? 1 : m.items[d].isoBase.size();
        pt += uint32_t(8 + len + (len % 2));
    }
    m.pathTableBytes = pt;

    // Sectors. UDF first (file set, folder entries and contents, file entries),
    // then the ISO 9660 tables, then the data; the second anchor closes the volume.
    uint64_t p = kPartitionStart + 2;  // file set descriptor and its terminator
    for (int d : m.dirOrder) {
        ImageItem& it = m.items[d];
        it.feLbn = uint32_t(p - kPartitionStart);
        ++p;
        it.fidBytes = m.fidBytesOf(it);
        it.fidLbn = uint32_t(p - kPartitionStart);
        p += sectorsFor(it.fidBytes);
    }
    for (int f : m.dataOrder)
        m.items[f].feLbn = uint32_t(p++ - kPartitionStart);
    // The path table is stored twice, once for each byte order, in two areas of equal size.
    m.pathTableL = uint32_t(p);
    p += sectorsFor(pt);
    m.pathTableM = uint32_t(p);
    p += sectorsFor(pt);
    for (int d : m.isoDirOrder) {
        ImageItem& it = m.items[d];
        it.isoBytes = m.isoDirBytesOf(it);
        it.isoSector = uint32_t(p);
        p += sectorsFor(it.isoBytes);
    }
    m.dataStart = uint32_t(p);
    for (int f : m.dataOrder) {
        ImageItem& it = m.items[f];
        it.dataSector = uint32_t(p);
        p += sectorsFor(it.size);
        // Tested after every file, so p is still within 32 bits when the next position is stored.
        if (p >= 0xFFFFFF00ull)
            throw ImageError("the image would exceed the largest volume (8 TB)");
    }
    m.lastAnchor = uint32_t(p);
    m.total = uint32_t(p + 1);

    // Paths of the placed files.
    for (int f : m.dataOrder) {
        // Both paths are built from the file up to the root. They can differ in names and, for
        // relocated folders, in route: "/VIDEO_TS/VIDEO_TS.IFO" on the UDF side is
        // "/VIDEO_TS/VIDEO_TS.IFO;1" in ISO 9660.
        std::string disc, iso;
        for (int i = f; i != 0; i = m.items[i].parent)
            disc = "/" + m.items[i].name + disc;
        for (int i = f; i != 0; i = m.items[i].isoParent)
            iso = "/" + m.items[i].isoIdentifier() + iso;
        const ImageItem& it = m.items[f];
        m.files.push_back(PlacedFile{disc, iso, it.source, it.size, it.dataSector});
    }
    return plan;
}

}  // namespace burnimage
