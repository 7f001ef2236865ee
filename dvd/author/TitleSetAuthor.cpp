/*
 * Takes a title set from its chains to finished files. CollectChains links each source to a VOB of
 * the group's shared set, and AuthorTitleSetFiles then scans the VOBs, marks cells, settles the
 * stream attributes, writes the information files and finally rewrites the navigation packs. These
 * stages build on the same model objects, so their order matters. Menu languages are registered
 * beforehand and share one VOB set.
 */
#include "dvd/author/TitleSetAuthor.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "dvd/author/CellMarker.h"
#include "dvd/author/DvdTables.h"
#include "dvd/author/IfoWriter.h"
#include "dvd/author/NavPackWriter.h"
#include "dvd/author/VobSetWriter.h"

namespace author {

namespace {

// Indexed by entry number minus kMenuTitle, so the order must match the menu entry constants.
const char* const kEntryNames[] = {"title", "root", "subtitle", "audio", "angle", "ptt"};
const char* const kGroupNames[] = {"VTS", "VTSM", "VMGM"};

const char* EntryName(int nEntry)
{
    return kEntryNames[nEntry - kMenuTitle];
}

// Title chains may carry no menu entry at all; the two menu groups split the entries between them,
// with "title" reserved for the manager.
bool EntryAllowed(ChainGroup group, int nEntry)
{
    switch (group) {
    case kGroupTitleSetMenus: return nEntry != kMenuTitle;
    case kGroupManagerMenus: return nEntry == kMenuTitle;
    default: return false;
    }
}

// The menu VOBs need the same VOB ids and cell marks in every language.
void MarkMenuCells(AuthorContext& ctx, AuthorMenuSet& menus)
{
    std::vector<AuthorChainList*> lists;
    for (AuthorMenuLanguage& language : menus.languages)
        lists.push_back(language.pChains.get());
    MarkCells(ctx, lists);
}

}  // namespace

void RegisterMenuLanguage(AuthorMenuSet& menus, const char* pszCode, std::unique_ptr<AuthorChainList> pChains)
{
    // The casts to unsigned char matter: the ctype functions are undefined for negative values
    // other than EOF.
    if (std::strlen(pszCode) != 2 || !std::isalpha(static_cast<unsigned char>(pszCode[0])) ||
        !std::isalpha(static_cast<unsigned char>(pszCode[1])))
        Fail("Menu language '%s' is not two letters", pszCode);
    AuthorMenuLanguage language;
    for (int i = 0; i < 2; ++i)
        language.szCode[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(pszCode[i])));
    // Sharing the set lets languages that use the same source file end up with the same VOB in
    // CollectChains.
    pChains->pVobs = menus.pVobs;
    language.pChains = std::move(pChains);
    menus.languages.push_back(std::move(language));
}

void CollectChains(AuthorContext& ctx, AuthorChainList& list, ChainGroup group)
{
    AuthorVobSet& set = *list.pVobs;
    list.nEntries = 0;
    for (size_t c = 0; c < list.chains.size(); ++c) {
        AuthorChain& chain = *list.chains[c];
        for (int entry = kMenuTitle; entry <= kMenuChapter; ++entry) {
            if (!(chain.nEntries & EntryBit(entry)))
                continue;
            if (!EntryAllowed(group, entry))
                Fail("Entry %s is not allowed for menu type %s", EntryName(entry), kGroupNames[group]);
            // list.nEntries gathers the bits of the chains seen so far, so an entry may occur only
            // once per list; another language has a list of its own.
            if (list.nEntries & EntryBit(entry))
                Fail("Multiple definitions for entry %s, 2nd occurrence in PGC #%zu", EntryName(entry), c + 1);
            list.nEntries |= EntryBit(entry);
        }
        AuthorSource* pFirst = nullptr;
        AuthorSource* pLast = nullptr;
        for (const auto& source : chain.sources) {
            if (source->cells.empty()) {
                ctx.Warn("source %s of pgc %zu has no cells; skipped", source->strFile.c_str(), c + 1);
                continue;
            }
            if (!pFirst)
                pFirst = source.get();
            pLast = source.get();
        }
        // With no post commands there is nothing to run after the last cell, so it is held with
        // still time 255, which on DVD means without limit. Any pause set earlier on that cell is
        // replaced.
        if (chain.postCommands.empty() && pLast)
            pLast->cells.back().nPause = 255;
        // The first cell played is forced to kind 1, so a chain opens with a chapter. Empty
        // sources were passed over above and do not count as first.
        if (pFirst && pFirst->cells.front().nKind != 1)
            pFirst->cells.front().nKind = 1;
        for (const auto& source : chain.sources) {
            if (source->cells.empty())
                continue;
            // Files are matched by exact name. A second use, even from another chain or menu
            // language, reuses the VOB, and pChain stays with the chain that first brought it in.
            for (const auto& vob : set.vobs) {
                if (vob->strFile == source->strFile) {
                    source->pVob = vob.get();
                    break;
                }
            }
            if (!source->pVob) {
                set.vobs.push_back(std::make_unique<AuthorVob>());
                set.vobs.back()->strFile = source->strFile;
                set.vobs.back()->pChain = &chain;
                source->pVob = set.vobs.back().get();
            }
        }
        // Works only after the sources have their VOBs. If chains 1 and 3 both play the same file,
        // chain 3 takes chain 1's table by shared pointer, so a colour set through one is seen by
        // the other.
        if (!chain.pColours) {
            // Chains that share a VOB share one (unset) colour table.
            for (size_t o = 0; o < c && !chain.pColours; ++o) {
                for (const auto& a : list.chains[o]->sources)
                    for (const auto& b : chain.sources)
                        if (a->pVob && a->pVob == b->pVob)
                            chain.pColours = list.chains[o]->pColours;
            }
            if (!chain.pColours) {
                chain.pColours = std::make_shared<AuthorColourTable>();
                chain.pColours->fill(kUnsetColour);
            }
        }
    }
}

void AuthorTitleSetFiles(AuthorContext& ctx, const std::string& base, AuthorTitleSet& titleSet)
{
    AuthorMenuSet* pMenus = titleSet.pMenus.get();
    if (pMenus) {
        for (AuthorMenuLanguage& language : pMenus->languages)
            CollectChains(ctx, *language.pChains, kGroupTitleSetMenus);
    }
    AuthorChainList& titles = *titleSet.pTitles;
    CollectChains(ctx, titles, kGroupTitles);
    if (titles.chains.empty())
        Fail("no titles defined");

    // Menus come first in the title set, as on the disc.
    const bool menus = pMenus && !pMenus->pVobs->vobs.empty();
    if (menus) {
        AuthorVobSet& set = *pMenus->pVobs;
        // The last argument picks the kind of VOB files, 1 for menus and 0 for titles; FixNavPacks
        // must get the same number to reopen the right parts.
        ScanVobs(ctx, base, set, 1);
        MarkMenuCells(ctx, *pMenus);
        SettleSetAttributes(ctx, set);
        // The menu domain has one audio and one subpicture stream at most.
        if (set.audio.size() > 1 || set.subp.size() > 1)
            Fail("The menus of %s carry %zu audio and %zu subpicture streams; menus hold at most one of each",
                 base.c_str(), set.audio.size(), set.subp.size());
    }
    AuthorVobSet& set = *titles.pVobs;
    ScanVobs(ctx, base, set, 0);
    MarkCells(ctx, titles);
    SettleSetAttributes(ctx, set);
    // All scanning and cell marking, for menus and titles alike, is done before this point.
    WriteTitleSetIfo(ctx, base, titles, menus ? pMenus : nullptr);
    if (menus)
        FixNavPacks(ctx, base, *pMenus->pVobs, 1);
    FixNavPacks(ctx, base, set, 0);
}

}  // namespace author
