// What the icon tests share: a clean simulated machine for each test, with
// an autorelease pool open as in a turn of the run loop, and pixel probes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "agent/status_icon.h"
#include "platform/sim/drawing_control.h"
#include "platform/sim/lifetime.h"
#include "platform/sim/object.h"

namespace halvorin::testing {

class IconTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(statusIconCache[0], nullptr);
        ASSERT_EQ(statusIconCache[1], nullptr);
        ASSERT_EQ(sim::Ledger::instance().outstanding(), 0u) << sim::Ledger::instance().describe();
        pool_.emplace();
    }

    void TearDown() override {
        pool_.reset();
        for (mac::NSImageRef& icon : statusIconCache) {
            if (icon != nullptr) {
                mac::CFRelease(icon);
                icon = nullptr;
            }
        }
        sim::bootMachine();
    }

    // Ends the current turn: drains the pool and opens a fresh one.
    void drainPool() {
        pool_.reset();
        pool_.emplace();
    }

    void closePool() { pool_.reset(); }

private:
    std::optional<mac::AutoreleasePool> pool_;
};

// The alpha (0 to 255) of the pixel under a point given in the image's own
// coordinates (y upwards), on a surface rendered at `scale`.
inline int alphaAt(cairo_surface_t* surface, double scale, double x, double y) {
    const int height = cairo_image_surface_get_height(surface);
    const int column = static_cast<int>(std::floor(x * scale));
    const int row = height - 1 - static_cast<int>(std::floor(y * scale));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // ARGB32 in native byte order: alpha is the word's top byte.
    const auto* pixel = reinterpret_cast<const std::uint32_t*>(data + row * stride) + column;
    return static_cast<int>(*pixel >> 24);
}

}  // namespace halvorin::testing
