// Stands in for the simulated platform until the agent and the simulated
// services are joined to the front end: every run mode reads and checks its
// input and then says plainly that there is no machine to run it on.
#include "tools/simulated_platform.h"

namespace scenario {

namespace {

constexpr const char* kNotWired = "the simulated platform is not built into this halvorin-sim";

class UnwiredPlatform final : public Platform {
public:
    std::unique_ptr<Machine> newMachine(TimeMode, const Defaults&, std::string& error) override {
        error = kNotWired;
        return nullptr;
    }
    std::optional<std::vector<std::uint8_t>> statusIconPNG(bool, int, std::string& error) override {
        error = kNotWired;
        return std::nullopt;
    }
};

}  // namespace

Platform& simulatedPlatform() {
    static UnwiredPlatform platform;
    return platform;
}

}  // namespace scenario
