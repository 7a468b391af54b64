// Every reply the library reads, fed through the in-memory transport: the
// frame checks, the block transport and the decoding of each table.
#include <cstddef>
#include <cstdint>

#include "MemoryTransport.h"
#include "ReplyScenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < fuzzing::kScenarioHead) return 0;
    const uint8_t* replies = data + fuzzing::kScenarioHead;
    size_t left = size - fuzzing::kScenarioHead;
    fuzzing::SetExchange([&](const uint8_t*, uint32_t, uint8_t* reply, uint32_t replySize) {
        return fuzzing::TakeReply(replies, left, reply, replySize);
    });
    fuzzing::RunScenario(data);
    fuzzing::SetExchange(nullptr);
    return 0;
}
