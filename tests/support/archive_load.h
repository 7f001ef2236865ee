// Loads an archive from bytes that end where an inaccessible page begins and
// tells how the load ended. Header only, like guarded.h.
#pragma once

#include "framework/file.h"
#include "tests/support/guarded.h"

namespace testsupport {

// The archive exception's cause, or -1 when `read` went through.
template <class F>
int ArchiveLoadCause(const void* bytes, size_t size, F read)
{
    GuardedBytes guarded(bytes, size);
    CMemFile file(guarded.data, guarded.size);
    CArchive ar(&file, CArchive::load);
    try {
        read(ar);
    } catch (CArchiveException* e) {
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

}  // namespace testsupport
