// Writing the title VOBs of a set: every source read, scanned and appended
// to the VOB parts.
#pragma once

#include <string>

#include "dvd/author/AuthorContext.h"
#include "dvd/author/AuthorModel.h"

namespace author {

// Reads every VOB of the set into the VOB parts named from the file base
// ("<base>_<n>.VOB" for titles) and records what the scan learns. The sources
// are read ahead on a helper thread; the progress sink is called on the
// caller's thread.
void ScanVobs(AuthorContext& ctx, const std::string& base, AuthorVobSet& set, int nKind);

}  // namespace author
