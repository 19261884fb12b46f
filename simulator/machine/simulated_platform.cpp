#include "simulator/machine/simulated_platform.h"

#include <cairo.h>

#include "agent/status_icon.h"
#include "platform/core_foundation.h"
#include "platform/sim/control/drawing.h"
#include "platform/sim/control/lifetime.h"
#include "simulator/machine/process_start.h"
#include "simulator/machine/simulated_machine.h"

namespace simulator::machine {

namespace {

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

class SimulatedPlatform final : public Platform {
public:
    std::unique_ptr<Machine> newMachine(TimeMode time, const std::optional<std::string>& defaultsFile,
                                        std::string& error) override {
        auto machine = std::make_unique<SimulatedMachine>(time);
        if (defaultsFile) {
            if (auto refused = machine->keepDefaultsIn(*defaultsFile)) {
                error = *refused;
                return nullptr;
            }
        }
        return machine;
    }

    std::optional<std::vector<std::uint8_t>> statusIconPNG(bool active, int scale, std::string& error) override {
        std::optional<std::vector<std::uint8_t>> png;
        {
            // The icon as the agent itself builds it, in a process of its own.
            startAgentProcess();
            mac::AutoreleasePool pool;
            mac::NSImageRef icon = halvorin::statusIconForState(active);
            cairo_surface_t* surface = icon == nullptr ? nullptr : sim::renderImage(icon, scale);
            if (surface == nullptr) {
                error = "the status icon could not be drawn";
            } else {
                std::vector<std::uint8_t> bytes;
                if (cairo_surface_write_to_png_stream(surface, appendBytes, &bytes) == CAIRO_STATUS_SUCCESS) {
                    png = std::move(bytes);
                } else {
                    error = "the status icon could not be encoded as PNG";
                }
                cairo_surface_destroy(surface);
            }
        }
        startAgentProcess();
        return png;
    }
};

}  // namespace

Platform& simulatedPlatform() {
    static SimulatedPlatform platform;
    return platform;
}

}  // namespace simulator::machine
