#pragma once
// Shared pieces of the departments, limits, texts and cashiers window tests:
// where the tables lie in the demo terminal, and a refusal of one call of the
// next action.
#include <vector>

#include "AppTestSupport.h"
#include "WindowTestSupport.h"
#include "qz_vostrel.h"

namespace apptest {

// The standard memory map puts the settings region at block 5.
constexpr uint32_t SystemBlockNo = 5;
constexpr uint32_t DeptBlockNo = 5 + 4;
constexpr uint8_t CmdWriteBlocks = 0xC3;

inline std::vector<uint8_t> Bytes(const QByteArray& b) { return std::vector<uint8_t>(b.begin(), b.end()); }

// Spoils the n-th request of the next action (0 = its first call after the
// open); a refusal answers `param` as its status.
inline void FailActionCall(termsim::Simulator& sim, int n, termsim::Fault fault = termsim::Fault::Refuse,
                           uint32_t param = 7) {
    SpoilActionCall(sim, n, fault, 1, param);
}

}  // namespace apptest
