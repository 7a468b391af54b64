/*
 * Builds complete frames in one buffer: head, command, argument count, arguments, payload. The
 * checksum goes in last, through resealFrame, because it covers everything after the head.
 */
#include "Frame.h"

#include <cstring>

#include "qzutils.h"

namespace termsim {

std::vector<uint8_t> buildFrame(uint8_t command, const std::vector<uint32_t>& args, const uint8_t* payload,
                                size_t payloadSize) {
    // One argument and no payload make a body of 6 and a frame of 16 bytes.
    const size_t body = 2 + 4 * args.size() + payloadSize;
    std::vector<uint8_t> f(kHeadSize + body);
    qz::put_u16(f.data(), kFrameMagic);
    qz::put_u32(f.data() + 2, uint32_t(body));
    f[10] = command;
    f[11] = uint8_t(args.size());
    for (size_t i = 0; i < args.size(); ++i) qz::put_u32(f.data() + 12 + 4 * i, args[i]);
    if (payloadSize) std::memcpy(f.data() + 12 + 4 * args.size(), payload, payloadSize);
    resealFrame(f);
    return f;
}

void resealFrame(std::vector<uint8_t>& f) {
    qz::put_u32(f.data() + 6, qz_crc32(f.data() + kHeadSize, int32_t(f.size() - kHeadSize)));
}

}  // namespace termsim
