// Cell marking: the chapter cells of the chains mapped onto VOBUs.
#pragma once

#include <string>
#include <vector>

#include "dvd/author/AuthorContext.h"
#include "dvd/author/AuthorModel.h"

namespace author {

// The chapter cells of a source of nDurationSeconds with a chapter every
// nEverySeconds: a chapter starts at every interval that lies more than one
// interval before the end (one cell when there is none). False, with the
// reason, when more than nMaxCells would be made.
bool DeclareChapterCells(int nEverySeconds, int nDurationSeconds, int nMaxCells, std::vector<AuthorCell>* pCells,
                         std::string* pError);

// Maps the chapter cells of the chains onto VOBUs, numbers the cells of each
// VOB and counts cells, programs and chapters per chain.
void MarkCells(AuthorContext& ctx, AuthorChainList& list);
// The same for lists that share one VOB set (the languages of a menu group):
// the cells of every list are marked before any VOB is numbered.
void MarkCells(AuthorContext& ctx, const std::vector<AuthorChainList*>& lists);

}  // namespace author
