#pragma once
// The exported lists of records: a calloc'ed { uint16_t count; Record** items; }
// whose records the caller frees with the list's own free function.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace vostrel {

// One record per element of `source`, made by `to_record`. The count is
// 16-bit, so at most 65535 elements are taken. Returns nullptr when memory
// runs out, after `free_array` has released what was built.
template <typename Array, typename Source, typename ToRecord, typename FreeArray>
Array* make_record_array(const Source& source, ToRecord to_record, FreeArray free_array) {
    auto* a = static_cast<Array*>(std::calloc(1, sizeof(Array)));
    if (!a || source.empty()) return a;
    const size_t count = std::min<size_t>(source.size(), std::numeric_limits<uint16_t>::max());
    a->items = static_cast<decltype(a->items)>(std::calloc(count, sizeof(*a->items)));
    if (!a->items) {
        std::free(a);
        return nullptr;
    }
    for (size_t k = 0; k < count; ++k) {
        auto* r = to_record(source[k]);
        if (!r) {
            free_array(a);
            return nullptr;
        }
        a->items[a->count++] = r;
    }
    return a;
}

}  // namespace vostrel
