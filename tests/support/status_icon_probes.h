// The points at which the tests look at the status icon's pixels, one table
// for every test that renders it: the icon itself at the menu bar's scale,
// the app icon's mouse, the bitmap it is drawn into and the platform
// contract's drawing case. Points are in the icon's own coordinates (16 x 21
// points, y upwards) and lie far enough inside what they probe to be wholly
// covered, or wholly clear, from two pixels a point up.
#pragma once

#include <vector>

namespace halvorin::testing {

struct StatusIconProbe {
    const char* where;
    double x, y;
    // Whether the pixel is solid in the inactive and in the active icon;
    // where it is not, nothing of the icon covers it at all.
    bool inactiveCovered, activeCovered;
    // Whether what covers it is the system symbol's own artwork (the
    // outline, or the filled symbol inside the fill's clip), which the
    // simulated platform draws with a stand-in; otherwise the icon's own
    // drawing (the cleared strip, the dividers) fixes it on every platform.
    bool underArtwork;
};

inline constexpr StatusIconProbe kStatusIconProbes[] = {
    // Inside the right button: empty in the outline, filled by the clipped
    // fill while remapping runs.
    {"right button", 11.8, 16.0, false, true, true},
    {"right button near its corner", 12.2, 16.7, false, true, true},
    // Outside the fill's clip (below y 14.2, left of x 9.6) the fill never
    // draws, whatever the artwork.
    {"left button", 4.2, 16.0, false, false, true},
    {"palm", 8.0, 8.0, false, false, true},
    // The outline itself, in both.
    {"outline at the left side", 1.6, 8.0, true, true, true},
    {"outline at the bottom", 8.0, 1.0, true, true, true},
    // The icon's own strokes: the dividers, and the strip cleared between
    // them.
    {"left divider", 6.3, 16.0, true, true, false},
    {"right divider", 9.6, 16.0, true, true, false},
    {"cleared strip", 8.0, 15.0, false, false, false},
};

// Every pixel wholly inside the cleared strip (x 7.3 to 8.7, y 14 to 17.7)
// at two pixels a point, and the middle of each divider (1.1 points wide,
// y 14 to 18) all along it: the icon's own drawing, in both states.
inline std::vector<StatusIconProbe> stripAndDividerProbes() {
    std::vector<StatusIconProbe> probes;
    for (double x = 7.5; x < 8.5; x += 0.5) {
        for (double y = 14.0; y < 17.5; y += 0.5) {
            probes.push_back({"strip", x, y, false, false, false});
        }
    }
    for (double y = 14.5; y < 18.0; y += 0.5) {
        probes.push_back({"left divider", 6.3, y, true, true, false});
        probes.push_back({"right divider", 9.6, y, true, true, false});
    }
    return probes;
}

}  // namespace halvorin::testing
