#pragma once
// What an export returns when an exception stops its work: no exception
// crosses the C interface (see qz_no_throw.h).
#include <cstdint>

#include "qz_no_throw.h"
#include "qz_vostrel.h"

namespace vostrel {

// No memory for a call's work (a request frame, a staging copy, a list): the
// code the journal exports have always given for it, and one that every
// caller already treats as a failure.
constexpr int32_t ERR_NO_MEMORY = ERR_RANGE;

}  // namespace vostrel
