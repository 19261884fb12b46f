// A report replayed on the simulated Mac, each device held to the verdict
// the report gives it: the report's verdict was reached on the user's Mac,
// by the real frameworks (Apple's trimming, lower-casing and number
// conversion), and the simulated agent must reach the same one from the
// same properties. A recognised device has its press and release
// converted; every other device has both pass through untouched.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "simulator/scenario/reader.h"
#include "tests/field/report_format.h"

namespace halvorin::field {

// What the simulated agent did with a device's press and release.
enum class Handling { converted, untouched, neither };

struct DeviceReplay {
    const ReportedDevice* device = nullptr;  // one of the shape's replayed devices
    Handling handling = Handling::neither;
    // What the applications received, the press's lines and then the
    // release's.
    std::vector<std::string> received;

    bool agrees() const {
        return handling == (device->recognised ? Handling::converted : Handling::untouched);
    }
};

struct Replay {
    // The run stopped before its end: the error it stopped with.
    std::optional<std::string> stopped;
    std::vector<DeviceReplay> devices;  // the replayed ones, in order
};

// Runs the report's commands on a new simulated machine on virtual time.
Replay replayReport(const simulator::scenario::Scenario& scenario, const ReportShape& shape);

// "converts its press and release", and the like.
std::string handlingText(Handling handling);

}  // namespace halvorin::field
