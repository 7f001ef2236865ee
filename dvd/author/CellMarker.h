// Cell marking: the chapter cells of the chains mapped onto VOBUs.
#pragma once

#include <vector>

#include "dvd/author/AuthorContext.h"
#include "dvd/author/AuthorModel.h"

namespace author {

// Maps the chapter cells of the chains onto VOBUs, numbers the cells of each
// VOB and counts cells, programs and chapters per chain.
void MarkCells(AuthorContext& ctx, AuthorChainList& list);
// The same for lists that share one VOB set (the languages of a menu group):
// the cells of every list are marked before any VOB is numbered.
void MarkCells(AuthorContext& ctx, const std::vector<AuthorChainList*>& lists);

}  // namespace author
