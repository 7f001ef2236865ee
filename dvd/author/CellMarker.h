// Cell marking: the chapter cells of the chains mapped onto VOBUs.
#pragma once

#include "dvd/author/AuthorContext.h"
#include "dvd/author/AuthorModel.h"

namespace author {

// Maps the chapter cells of the chains onto VOBUs, numbers the cells of each
// VOB and counts cells, programs and chapters per chain.
void MarkCells(AuthorContext& ctx, AuthorChainList& list);

}  // namespace author
