#pragma once
// Records what the library hands to qz_ip_sendrecv (the frame and the timeout
// argument), which the terminal side cannot see. The test program defines
// qz_ip_sendrecv itself and forwards every call to the transport library.
#include <cstdint>
#include <vector>

namespace spy {

struct Call {
    std::vector<uint8_t> request;
    uint32_t replySize = 0;
    uint32_t timeout = 0;
};

void start();              // clears the record and starts recording
std::vector<Call> stop();  // stops recording and returns the calls, drops canned replies
// The next exchange gets these bytes as its reply instead of reaching the
// terminal (replies the simulator never sends).
void answer(std::vector<uint8_t> reply);

}  // namespace spy
