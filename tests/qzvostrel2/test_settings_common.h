#pragma once
// Where the settings tables and the registration records lie in the standard
// memory map, and a fixture that opens a connection to a terminal of a given
// firmware build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "SimFixture.h"

namespace settings_test {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kBlock = 256;
constexpr uint32_t kFiscalFirst = 1;    // 4 blocks
constexpr uint32_t kSettingsFirst = 5;  // 10 blocks
constexpr uint32_t kSystem = kSettingsFirst + 0;
constexpr uint32_t kOrgInfo = kSettingsFirst + 1;
constexpr uint32_t kUsers = kSettingsFirst + 2;
constexpr uint32_t kDepts = kSettingsFirst + 4;
constexpr uint32_t kTaxes = kSettingsFirst + 6;
constexpr uint32_t kHeader = kSettingsFirst + 7;
constexpr uint32_t kFooter = kSettingsFirst + 8;
constexpr uint32_t kOfd = kSettingsFirst + 9;

// Map entry k (0-based) of block 0: id at 6 + 8k, its block count at 10 + 8k.
constexpr uint32_t kFiscalEntry = 0;
constexpr uint32_t kSettingsEntry = 1;
constexpr uint32_t kGoodsEntry = 4;

class SettingsSim : public SimFixture {
protected:
    // Opens a connection to a type 2, model 52 terminal of the given build.
    // Builds below 30 are outside the supported window; the connection is
    // still usable, which is all these tests need.
    void openBuild(uint16_t build) {
        sim.setVersion(2, 52, build);
        ASSERT_NE(open(), nullptr);
        const int err = qz_vostrel_getlasterror(h);
        ASSERT_TRUE(err == 0 || (build < 30 && err == ERR_UNSUPPORTED_DEVICE)) << err;
        sim.clearRequests();
    }
    // Removes a region from the map (block count 0) before the connection opens.
    void dropRegion(uint32_t entry) { sim.fill(10 + 8 * entry, 2, 0); }

    Bytes block(uint32_t n) const { return sim.block(n); }
    Bytes bytes(uint32_t blockNo, uint32_t offset, uint32_t length) const {
        return sim.read(blockNo * kBlock + offset, length);
    }
    void put(uint32_t blockNo, uint32_t offset, const Bytes& data) {
        sim.write(blockNo * kBlock + offset, data.data(), uint32_t(data.size()));
    }
    void putText(uint32_t blockNo, uint32_t offset, const std::string& text) {
        sim.write(blockNo * kBlock + offset, text.data(), uint32_t(text.size()));
    }
    // A recognisable, non-zero pattern for a whole block.
    static Bytes pattern(uint8_t seed) {
        Bytes b(kBlock);
        for (uint32_t k = 0; k < kBlock; ++k) b[k] = uint8_t(seed + k * 7) | 0x01;
        return b;
    }
    bool noRequests() const { return sim.requests().empty(); }
};

// A caller's string buffer: filled with a marker, so that a test sees exactly
// which bytes the library wrote.
struct Buffer {
    explicit Buffer(size_t size = 2048, char fill = 'x') : data(size, fill) {}
    char* get() { return data.data(); }
    std::string upTo(size_t n) const { return std::string(data.data(), n); }
    std::vector<char> data;
};

}  // namespace settings_test
