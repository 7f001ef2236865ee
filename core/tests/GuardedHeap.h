// A checking allocator for the core tests: while a GuardedHeapScope lives,
// every block of at least kGuardedBytes that `new` hands out gets pages of its
// own, and `delete` takes those pages away for good. A client of the encoder
// pool or a record (both tens of kilobytes) read or written after it was
// deleted then faults at that very access, on whichever thread, instead of
// reading whatever was allocated there next. A block deleted twice, or a
// pointer `new` never gave, ends the program with a line naming it.
#pragma once

#include <cstddef>

namespace coretest {

const size_t kGuardedBytes = 16 * 1024;

class GuardedHeapScope {
public:
    GuardedHeapScope();
    ~GuardedHeapScope();
    GuardedHeapScope(const GuardedHeapScope&) = delete;
    GuardedHeapScope& operator=(const GuardedHeapScope&) = delete;

    // Blocks given pages of their own, and taken away, since the scope began.
    static size_t Guarded();
    static size_t Retired();
};

}  // namespace coretest
