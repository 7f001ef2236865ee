/*
 * Replaces the program's global `new` and `delete`, all forms shown here passing through Allocate
 * and Release. Allocate picks between VirtualAlloc and malloc and records the choice in a header
 * just before the returned pointer; Release steps back to that header to undo the matching one.
 * GuardedHeapScope only moves the atomic counters that Allocate consults, so scopes may nest and
 * blocks may outlive them.
 */
#include "core/tests/GuardedHeap.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Every block starts with a header of 16 bytes, so what `new` returns keeps
// malloc's alignment.
const uint32_t kHeapBlock = 0x48656170;     // from malloc
const uint32_t kGuardedBlock = 0x47617264;  // pages of its own
const uint32_t kFreedBlock = 0x46726565;
const size_t kHeader = 16;
// Guarded blocks are never given back to the address space: past this many,
// blocks come from malloc again, so a long run cannot exhaust the mappings.
const size_t kMostGuarded = 20000;

struct Header {
    uint32_t kind;
    uint32_t pad;
    uint64_t bytes;  // of the whole allocation, header included
};
static_assert(sizeof(Header) == kHeader, "the header keeps the alignment");

// Constant-initialized, so a `new` run by another file's static constructor already finds them at
// zero.
std::atomic<int> g_scopes{0};
std::atomic<size_t> g_guarded{0};
std::atomic<size_t> g_retired{0};

[[noreturn]] void Fail(const char* what, const void* p)
{
    fprintf(stderr, "checking allocator: %s %p\n", what, p);
    fflush(stderr);
    abort();
}

void* Allocate(size_t size)
{
    // A request for 0 bytes takes 17 with the header, so the pointer returned lies inside its own
    // block.
    if (size == 0)
        size = 1;
    const size_t whole = size + kHeader;
    Header* header = nullptr;
    // The size is tested without the header: 16384 qualifies, 16383 goes to malloc. A failed
    // VirtualAlloc also falls through to malloc.
    if (g_scopes.load() > 0 && size >= coretest::kGuardedBytes && g_guarded.load() < kMostGuarded) {
        header = static_cast<Header*>(VirtualAlloc(nullptr, whole, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (header != nullptr) {
            header->kind = kGuardedBlock;
            ++g_guarded;
        }
    }
    if (header == nullptr) {
        header = static_cast<Header*>(malloc(whole));
        if (header == nullptr)
            throw std::bad_alloc();
        header->kind = kHeapBlock;
    }
    header->bytes = whole;
    return reinterpret_cast<char*>(header) + kHeader;
}

void Release(void* p)
{
    if (p == nullptr)
        return;
    Header* header = reinterpret_cast<Header*>(static_cast<char*>(p) - kHeader);
    // The recorded kind decides, not g_scopes: a guarded block deleted after its scope ended still
    // needs VirtualFree, and a malloc block deleted inside a scope still needs free.
    switch (header->kind) {
    case kGuardedBlock:
        // Decommitted, still reserved: the address is never handed out again.
        header->kind = kFreedBlock;
        // The kind must be written before this call, since the header lies in the pages being
        // decommitted.
        if (!VirtualFree(header, header->bytes, MEM_DECOMMIT))
            Fail("cannot take away the pages of", p);
        ++g_retired;
        return;
    case kHeapBlock:
        header->kind = kFreedBlock;
        free(header);
        return;
    case kFreedBlock: Fail("a block deleted twice:", p);
    default: Fail("delete of a pointer new never gave:", p);
    }
}

}  // namespace

void* operator new(size_t size)
{
    return Allocate(size);
}
void* operator new[](size_t size)
{
    return Allocate(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    // Allocate reports failure by throwing, which would terminate the program if it left a
    // noexcept function.
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept
{
    Release(p);
}
void operator delete[](void* p) noexcept
{
    Release(p);
}
// The size passed in is not needed, as the header holds the whole size.
void operator delete(void* p, size_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, size_t) noexcept
{
    Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    Release(p);
}

namespace coretest {

GuardedHeapScope::GuardedHeapScope()
{
    // fetch_add returns the count before the addition, so only the outermost scope resets the
    // totals; a nested one keeps adding to them.
    if (g_scopes.fetch_add(1) == 0) {
        g_guarded = 0;
        g_retired = 0;
    }
}

GuardedHeapScope::~GuardedHeapScope()
{
    --g_scopes;
}

size_t GuardedHeapScope::Guarded()
{
    return g_guarded.load();
}

size_t GuardedHeapScope::Retired()
{
    return g_retired.load();
}

}  // namespace coretest
