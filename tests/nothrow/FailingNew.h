#pragma once
// A global operator new that fails on request, on the calling thread only, so
// that the simulator's threads allocate as usual while a library call runs
// out of memory.
namespace failing_new {

// Allocations since the last arm(), on this thread.
long allocations();
// From now on, the allocation number `after` (counted from 0) on this thread
// and every one after it fail; a negative value lets every one succeed.
void arm(long after);
// Whether an allocation failed since the last arm().
bool failed();
// Whether one of them was a throwing new, so that a std::bad_alloc had to be
// made at a time memory was gone.
bool threw();

// Armed for one scope.
struct Armed {
    explicit Armed(long after) { arm(after); }
    ~Armed() { arm(-1); }
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
};

}  // namespace failing_new
