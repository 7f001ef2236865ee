/*
 * Cuts a source into evenly spaced chapter cells and ties the cells of each chain to whole VOBUs
 * of its VOB. Marking runs in three passes: cell boundaries of all lists set bCellStart on the
 * nearest VOBUs, each VOB then numbers its cells from those flags, and finally each chain cell
 * looks up its range of numbers and is counted. The order matters because a boundary from one
 * chain or language can split a VOB that another also plays. Numbering covers the VOB set of the
 * first list only, so all lists passed together must share it.
 */
#include "dvd/author/CellMarker.h"

#include <algorithm>
#include <vector>

namespace author {

namespace {

// The VOBU whose start is nearest to the time, preferring the earlier on a tie.
size_t FindVobu(const std::vector<AuthorVobu>& vobus, int64_t t)
{
    // Needs a non-empty vector sorted by nStart. The search finds the first VOBU starting after t,
    // so the candidates are the one before it and itself; a time before the first VOBU gives index
    // 0.
    auto it = std::upper_bound(vobus.begin(), vobus.end(), t,
                               [](int64_t time, const AuthorVobu& v) { return time < v.nStart; });
    size_t i = it == vobus.begin() ? 0 : static_cast<size_t>(it - vobus.begin()) - 1;
    if (i + 1 < vobus.size() && vobus[i + 1].nStart - t < t - vobus[i].nStart)
        ++i;
    return i;
}

}  // namespace

bool DeclareChapterCells(int nEverySeconds, int nDurationSeconds, int nMaxCells, std::vector<AuthorCell>* pCells,
                         std::string* pError)
{
    const int64_t kTicksPerSecond = 90000;
    pCells->clear();
    const int64_t every = nEverySeconds, total = nDurationSeconds;
    // A single open-ended cell results when the interval is not positive or a second chapter would
    // have no more than one interval left. This path does not look at nMaxCells.
    if (every <= 0 || 2 * every >= total) {
        pCells->push_back(AuthorCell{0, -1, 1, 0, 0, 0});
        return true;
    }
    int64_t k = 1;
    // With an interval of 300 and a duration of 1000, cells start at 0, 300 and 600; 900 gets
    // none, as only 100 seconds remain, so the last cell runs 400 seconds.
    for (; (k + 1) * every < total; ++k) {
        // The finished list holds k cells, counting the open-ended one added after the loop;
        // getting here means at least k + 1.
        if (k >= nMaxCells) {
            pCells->clear();
            *pError = "would get more than " + std::to_string(nMaxCells) + " chapters";
            return false;
        }
        pCells->push_back(AuthorCell{(k - 1) * every * kTicksPerSecond, k * every * kTicksPerSecond, 1, 0, 0, 0});
    }
    pCells->push_back(AuthorCell{(k - 1) * every * kTicksPerSecond, -1, 1, 0, 0, 0});
    return true;
}

void MarkCells(AuthorContext& ctx, AuthorChainList& list)
{
    MarkCells(ctx, std::vector<AuthorChainList*>{&list});
}

void MarkCells(AuthorContext& ctx, const std::vector<AuthorChainList*>& lists)
{
    if (lists.empty())
        return;
    // VOBU indexes [first, end) of one chain cell, kept because cell numbers are not known until
    // every boundary is marked.
    struct Span {
        AuthorCell* pCell;
        AuthorVob* pVob;
        size_t first;
        size_t end;
    };
    // Spans per chain, chains of all lists in order.
    std::vector<AuthorChain*> chains;
    std::vector<std::vector<Span>> spans;
    for (AuthorChainList* pList : lists) {
        for (size_t c = 0; c < pList->chains.size(); ++c) {
            chains.push_back(pList->chains[c].get());
            spans.emplace_back();
            for (const auto& source : pList->chains[c]->sources) {
                AuthorVob* vob = source->pVob;
                if (!vob || vob->vobus.empty())
                    continue;
                std::vector<AuthorVobu>& vobus = vob->vobus;
                // Cell times count from the start of the source, VOBU times need not start at
                // zero.
                const int64_t base = vobus[0].nStart;
                size_t previousEnd = static_cast<size_t>(-1);
                for (size_t k = 0; k < source->cells.size(); ++k) {
                    AuthorCell& cell = source->cells[k];
                    size_t first = FindVobu(vobus, base + cell.nStart);
                    vobus[first].bCellStart = true;
                    // Playback enters here by a jump unless the previous cell ended at this VOBU,
                    // so only then do fields shown before the first decoded picture matter.
                    if (first != previousEnd && vobus[first].nFieldsBefore > 0)
                        ctx.Warn("GOP is not closed on cell %zu of source %s of pgc %zu", k + 1,
                                 source->strFile.c_str(), c + 1);
                    size_t end = vobus.size();
                    if (cell.nEnd >= 0) {
                        end = FindVobu(vobus, base + cell.nEnd);
                        vobus[end].bCellStart = true;
                    }
                    spans.back().push_back(Span{&cell, vob, first, end});
                    previousEnd = end;
                }
            }
        }
    }

    for (const auto& vob : lists.front()->pVobs->vobs) {
        std::vector<AuthorVobu>& vobus = vob->vobus;
        vob->cellVobus.clear();
        if (vobus.empty())
            continue;
        // Guarantees that cellVobus has an entry before back() is used below.
        vobus[0].bCellStart = true;
        int cell = 0;
        for (size_t i = 0; i < vobus.size(); ++i) {
            if (vobus[i].bCellStart) {
                ++cell;
                vob->cellVobus.emplace_back(static_cast<int>(i), static_cast<int>(i));
            }
            vob->cellVobus.back().second = static_cast<int>(i);
            // The cell number takes the low byte, hence the limit of 255: VOB 2, cell 3 gives 515,
            // and 515 & 255 gives 3 again.
            vobus[i].nVobCellId = vob->nVobId * 256 + cell;
        }
        if (cell >= 256)
            Fail("VOB %s has too many cells (%d, 255 allowed)", vob->strFile.c_str(), cell);
        vob->nCells = cell;
        for (const auto& range : vob->cellVobus) {
            for (int i = range.first; i <= range.second; ++i) {
                vobus[static_cast<size_t>(i)].nCellFirstVobu = range.first;
                vobus[static_cast<size_t>(i)].nCellLastVobu = range.second;
            }
        }
    }

    for (size_t c = 0; c < chains.size(); ++c) {
        AuthorChain& chain = *chains[c];
        chain.nCells = chain.nPrograms = chain.nChapters = 0;
        for (const Span& s : spans[c]) {
            const std::vector<AuthorVobu>& vobus = s.pVob->vobus;
            const int a = vobus[s.first].nVobCellId & 255;
            // With cells starting at VOBUs 0, 4 and 7 of 10, a span from 4 to the end gives a = 2
            // and b = 4, which is two VOB cells.
            const int b = s.end >= vobus.size() ? s.pVob->nCells + 1 : vobus[s.end].nVobCellId & 255;
            s.pCell->nFirstCell = a;
            s.pCell->nLastCell = std::max(a, b);
            // Start and end may round to the same VOBU; such a cell keeps an empty range and
            // counts for nothing. Otherwise it adds one program at most, however many VOB cells it
            // spans.
            if (b > a) {
                chain.nCells += b - a;
                if (s.pCell->nKind != 0)
                    ++chain.nPrograms;
                if (s.pCell->nKind == 1)
                    ++chain.nChapters;
            }
        }
        // ProgramChain stores its program and cell counts in one byte each.
        if (chain.nPrograms >= 256)
            Fail("PGC %zu has too many programs (%d, 255 allowed)", c + 1, chain.nPrograms);
        if (chain.nChapters > 99)
            Fail("Title %zu has %d chapters; a DVD title holds at most 99", c + 1, chain.nChapters);
        if (chain.nCells > 255)
            Fail("Title %zu has %d cells; a DVD program chain holds at most 255", c + 1, chain.nCells);
    }
}

}  // namespace author
