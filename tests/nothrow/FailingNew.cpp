// The replaced allocation functions of this test program: malloc and free,
// with a failure point per thread. Every form that the program's code may
// call without an alignment is replaced, deletes included, so that each
// allocation is released by its own counterpart.
#include "FailingNew.h"

#include <cstdlib>
#include <new>

namespace failing_new {
namespace {

thread_local long gCount = 0;
thread_local long gFailFrom = -1;
thread_local bool gFailed = false;
thread_local bool gThrew = false;

// Null when this allocation is to fail.
void* allocate(std::size_t size) noexcept {
    const long index = gCount++;
    if (gFailFrom >= 0 && index >= gFailFrom) {
        gFailed = true;
        return nullptr;
    }
    return std::malloc(size ? size : 1);
}

void* allocate_or_throw(std::size_t size) {
    void* p = allocate(size);
    if (!p) {
        gThrew = true;
        throw std::bad_alloc();
    }
    return p;
}

}  // namespace

long allocations() { return gCount; }

void arm(long after) {
    gCount = 0;
    gFailFrom = after;
    gFailed = false;
    gThrew = false;
}

bool failed() { return gFailed; }

bool threw() { return gThrew; }

}  // namespace failing_new

void* operator new(std::size_t size) { return failing_new::allocate_or_throw(size); }
void* operator new[](std::size_t size) { return failing_new::allocate_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return failing_new::allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return failing_new::allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
