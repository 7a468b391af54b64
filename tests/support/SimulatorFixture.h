#pragma once
// A simulator listening on 127.0.0.1 (an ephemeral port) for each test.
#include <gtest/gtest.h>

#include "termsim/Simulator.h"

namespace testsupport {

class SimulatorFixture : public ::testing::Test {
protected:
    termsim::Simulator sim;

    void SetUp() override { ASSERT_NE(sim.start(), 0); }
    void TearDown() override { sim.stop(); }
};

}  // namespace testsupport
