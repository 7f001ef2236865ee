// One title set from its model to its files: the menu and title VOBs, the
// title-set IFO and BUP, and the rewritten navigation packs.
#pragma once

#include <memory>
#include <string>

#include "dvd/author/AuthorContext.h"
#include "dvd/author/AuthorModel.h"

namespace author {

// Which group a chain list is: the titles of a title set, a title set's
// menus or the video manager's; each allows its own menu entries.
enum ChainGroup { kGroupTitles = 0, kGroupTitleSetMenus = 1, kGroupManagerMenus = 2 };

// Gives the menu chains of a language to the menu group, sharing its VOB
// set. The code must be two letters; it is kept in lower case.
void RegisterMenuLanguage(AuthorMenuSet& menus, const char* pszCode, std::unique_ptr<AuthorChainList> pChains);

// Checks the chains of a group (entries, sources, first chapter) and gives
// every distinct source file a VOB of the group's VOB set.
void CollectChains(AuthorContext& ctx, AuthorChainList& list, ChainGroup group);

// Writes "<base>_0.VOB" (menus), "<base>_<n>.VOB", "<base>_0.IFO" and
// "<base>_0.BUP" for the title set.
void AuthorTitleSetFiles(AuthorContext& ctx, const std::string& base, AuthorTitleSet& titleSet);

}  // namespace author
