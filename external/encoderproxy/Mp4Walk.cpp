#include "external/encoderproxy/Mp4Walk.h"

#include "external/encoderproxy/Mp4Repairs.h"

#include <algorithm>

namespace {

// Top-level boxes of an MP4 looked at to tell a fragmented one.
const int kBoxesLooked = 64;

bool FragmentBox(uint32_t type)
{
    return type == MKTAG('m', 'o', 'o', 'f') || type == MKTAG('m', 'f', 'r', 'a');
}

// Walks the top-level boxes on from the last one walked (from the file's
// start where none was), raw, as the demuxer walks them, until `most` boxes
// are walked in all or `last` says the box just walked is the last to look
// at: false then. True where the boxes ended: one reaches the file's end, or
// no box lies on.
template <class Last>
bool WalkOn(SourceFile& file, std::vector<Mp4Box>* boxes, int most, Last last)
{
    const int64_t size = file.Bytes();
    // A box that reaches the file's end is its last: a 64-bit length that
    // wraps would lead the walk back over the boxes before it.
    const auto ends = [size](const Mp4Box& box) { return box.length >= uint64_t(size - box.at); };
    if (!boxes->empty() && ends(boxes->back()))
        return true;
    int64_t at = boxes->empty() ? 0 : boxes->back().at + int64_t(boxes->back().length);
    Mp4Box box;
    while (int(boxes->size()) < most) {
        if (!TopBoxAt(file, at, size, nullptr, &box))
            return true;
        boxes->push_back(box);
        if (last(box))
            return false;
        if (ends(box))
            return true;
        at += int64_t(box.length);
    }
    return false;
}

void WalkEnds(Mp4Walk* walk)
{
    walk->end = walk->boxes.empty() ? 0 : walk->boxes.back().at + int64_t(walk->boxes.back().length);
}

}  // namespace

void KeptBox::Read()
{
    trafs.clear();
    if (type != MKTAG('m', 'o', 'o', 'f'))
        return;
    const uint8_t* p = bytes.data();
    whole = EachChildBox(p, header, int64_t(bytes.size()), [&](const Mp4Box& box) {
        if (box.type == MKTAG('t', 'r', 'a', 'f'))
            trafs.push_back(ReadTrackFragmentBox(p + box.at + 8, int64_t(box.length) - 8, at + box.at + 8));
        return true;
    });
}

bool KeptBox::Lay(const BytePatch& patch)
{
    bool changed = false;
    for (size_t i = 0; i < patch.bytes.size(); ++i) {
        const int64_t pos = patch.pos + int64_t(i) - at;
        if (pos >= 0 && pos < int64_t(bytes.size()) && bytes[size_t(pos)] != patch.bytes[i]) {
            bytes[size_t(pos)] = patch.bytes[i];
            changed = true;
        }
    }
    return changed;
}

const KeptBox* Mp4Walk::Kept(int64_t at) const
{
    const auto it =
        std::lower_bound(kept.begin(), kept.end(), at, [](const KeptBox& k, int64_t place) { return k.at < place; });
    return it != kept.end() && it->at == at ? &*it : nullptr;
}

bool Mp4Walk::Covers(int64_t from, int64_t to) const
{
    return done && (!cut || to <= end) && from >= 0;
}

Mp4Walk WalkMp4(SourceFile& file, const AVIOInterruptCB* interrupt)
{
    Mp4Walk walk;
    if (file.Bytes() <= 0) {
        walk.done = true;
        return walk;
    }
    CountWalk();
    const bool ended = WalkOn(file, &walk.boxes, kBoxesLooked, [](const Mp4Box& box) { return FragmentBox(box.type); });
    WalkEnds(&walk);
    if (walk.boxes.empty()) {
        walk.done = true;
        return walk;
    }
    if (!ended && FragmentBox(walk.boxes.back().type)) {
        walk.kind = Mp4Kind::Fragmented;
        FindMp4Repairs(file, &walk, interrupt);
        return walk;
    }
    walk.kind = Mp4Kind::Plain;
    walk.done = ended;
    if (ended)
        walk.stretches = Mp4Stretches(walk.boxes);
    return walk;
}

void WalkPlainMp4(SourceFile& file, Mp4Walk* walk)
{
    if (walk->done || walk->kind == Mp4Kind::Fragmented)
        return;
    if (walk->boxes.empty())
        CountWalk();
    walk->cut = !WalkOn(file, &walk->boxes, kMostBoxes, [](const Mp4Box&) { return false; });
    walk->done = true;
    WalkEnds(walk);
    walk->stretches = Mp4Stretches(walk->boxes);
}
