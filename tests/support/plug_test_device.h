// Plugging a test device in from a test: the machine's refusal fails the
// test with the machine's reason. Apart from test_devices.h, which the
// fuzz targets compile too and which must not need GoogleTest.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/sim/control/io_registry.h"
#include "platform/sim/control/property_values.h"

namespace halvorin::testing {

// A device with these properties, its event sender `depth` levels below its
// HID device; its sender ID, or 0 after failing the test.
inline std::uint64_t plugTestDevice(sim::PropertyList properties, int depth = 2) {
    sim::DeviceSetup setup;
    setup.depth = depth;
    setup.properties = std::move(properties);
    std::string error;
    const std::uint64_t sender = sim::plugDevice(setup, &error);
    EXPECT_NE(sender, 0u) << error;
    return sender;
}

}  // namespace halvorin::testing
