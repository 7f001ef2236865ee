// Rewrites the navigation pack of every VOBU once the set's VOBUs, cells and
// times are known: presentation control (PCI) and data search (DSI) packets
// with the search and synchronisation information.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dvd/author/AuthorContext.h"
#include "dvd/author/AuthorModel.h"
#include "dvd/author/DvdLayout.h"

namespace author {

// Per-VOB lookups the pack builder needs: where the nearest VOBUs with video are.
struct NavIndex {
    std::vector<int> nextVideo;    // first VOBU after i with video, or -1
    std::vector<int> prevVideo;    // last VOBU before i with video, or -1
    std::vector<int> videoBefore;  // VOBUs with video among 0..i-1
    explicit NavIndex(const AuthorVob& vob);
};

// Builds the navigation pack of VOBU nVobu of the VOB.
void BuildNavPack(AuthorContext& ctx, const AuthorVobSet& set, const AuthorVob& vob, const NavIndex& index,
                  size_t nVobu, NavPack& pack);

// Writes every navigation pack of the set into its VOB part, in place.
void FixNavPacks(AuthorContext& ctx, const std::string& base, const AuthorVobSet& set, int nKind);

// The 19 half-second steps of the VOBU search information.
extern const int kSearchSteps[19];

}  // namespace author
