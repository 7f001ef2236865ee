// The video manager: VIDEO_TS.IFO and VIDEO_TS.BUP, built from the title-set
// IFO files the run has written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dvd/author/AuthorContext.h"
#include "dvd/author/DvdLayout.h"

namespace author {

// What the video manager needs of one title set, read back from its IFO.
struct TitleSetSummary {
    bool bMenus = false;
    std::vector<int> chapters;  // per title
    uint32_t nSectors = 0;      // the title set's size on the disc
    uint8_t category[4] = {};
    MenuAttributeArea menuAttributes{};
    TitleAttributeArea titleAttributes{};
};

// Reads a title-set IFO; a file that is not one is an error.
TitleSetSummary ScanTitleSetIfo(const std::string& path);

// The bytes of VIDEO_TS.IFO (and .BUP) for the title sets, in order.
std::vector<uint8_t> BuildVmgIfo(const std::vector<TitleSetSummary>& sets);

// Reads VTS_01_0.IFO .. VTS_<n>_0.IFO of the VIDEO_TS folder and writes the
// video manager beside them.
void CreateVideoManager(AuthorContext& ctx, const std::string& videoTsFolder, int nTitleSets);

constexpr const char* kProviderId = "Velm DVD Author";

}  // namespace author
