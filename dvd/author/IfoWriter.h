// The title-set information file VTS_nn_0.IFO and its backup copy: the
// VTSI_MAT header and the tables after it, each on whole sectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dvd/author/AuthorContext.h"
#include "dvd/author/AuthorModel.h"

namespace author {

// One VOB cell as a chain plays it.
struct ChainCell {
    const AuthorVob* pVob;
    int nCell;   // cell number in its VOB, from 1
    int nPause;  // still time after it
};
std::vector<ChainCell> ChainCells(const AuthorChain& chain);
// Playing time of a chain cell: end of its last VOBU - start of its first.
int64_t ChainCellTicks(const ChainCell& cell);
int64_t ChainTicks(const AuthorChain& chain);

// Unit (seconds of the rate denominator) and entry count of a chain's time map.
struct TimeMapShape {
    int nUnit;
    int nEntries;
};
TimeMapShape TimeMapShapeFor(int64_t nTicks, int nRateDenominator);

// Appends one program chain at buf[pos...] and returns its size in bytes;
// bMenu for the chain of a menu.
size_t WriteChain(AuthorContext& ctx, std::vector<uint8_t>& buf, size_t pos, const AuthorChainList& list, size_t nIndex,
                  bool bMenu);

// Sectors of a VOB set: the end of its last VOBU, 0 when it has none.
uint32_t VobSetSectors(const AuthorVobSet& set);

// The bytes of the title set's IFO; pMenus when the title set has menu VOBs.
std::vector<uint8_t> BuildTitleSetIfo(AuthorContext& ctx, const AuthorChainList& titles,
                                      const AuthorMenuSet* pMenus = nullptr);

// Writes "<base>_0.IFO" and "<base>_0.BUP" with the same bytes.
void WriteTitleSetIfo(AuthorContext& ctx, const std::string& base, const AuthorChainList& titles,
                      const AuthorMenuSet* pMenus);

// Creates (or truncates) a file and writes the bytes; every step is checked.
void WriteWholeFile(AuthorContext& ctx, const std::string& path, const std::vector<uint8_t>& bytes);

inline size_t SectorsFor(size_t nBytes)
{
    return (nBytes + kSectorSize - 1) / kSectorSize;
}

}  // namespace author
