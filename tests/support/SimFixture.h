#pragma once
// A simulator on 127.0.0.1 and one library connection to it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Device.h"
#include "SimulatorFixture.h"
#include "qz_vostrel.h"

class SimFixture : public testsupport::SimulatorFixture {
protected:
    DeviceHandle h = nullptr;

    void TearDown() override {
        if (h) qz_vostrel_close(h);
        testsupport::SimulatorFixture::TearDown();
    }
    // Opens the connection; the terminal state should be set up before.
    DeviceHandle open() {
        if (h) qz_vostrel_close(h);
        h = qz_vostrel_open("127.0.0.1", sim.port());
        return h;
    }
    // The connection object behind the handle.
    vostrel::Device* device() const { return static_cast<vostrel::Device*>(h); }
    // Requests that would change the terminal's memory.
    size_t writeFrames() const { return sim.countRequests(0xC3) + sim.countRequests(0xC4) + sim.countRequests(0xC5); }
};

// Connected before each test, with an empty request log.
class OpenSimFixture : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        ASSERT_NE(open(), nullptr);
        ASSERT_EQ(qz_vostrel_getlasterror(h), 0);
        sim.clearRequests();
    }
};
