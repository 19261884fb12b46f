// An icon set as iconutil reads it: a folder NAME.iconset of PNG files, one
// per size and resolution, from which it makes the .icns of a bundle.
#pragma once

#include <array>
#include <string>

namespace appicon {

struct IconsetImage {
    const char* fileName;
    int pixels;  // width and height
};

// Every image of a macOS app icon set: 16, 32, 128, 256 and 512 points, at
// one and two pixels a point.
inline constexpr std::array<IconsetImage, 10> kIconsetImages{{
    {"icon_16x16.png", 16},
    {"icon_16x16@2x.png", 32},
    {"icon_32x32.png", 32},
    {"icon_32x32@2x.png", 64},
    {"icon_128x128.png", 128},
    {"icon_128x128@2x.png", 256},
    {"icon_256x256.png", 256},
    {"icon_256x256@2x.png", 512},
    {"icon_512x512.png", 512},
    {"icon_512x512@2x.png", 1024},
}};

// Draws the app icon at every size of the set and writes the files into
// `directory`, which is made (with its parents) if it does not exist; each
// file is replaced atomically. Needs an autorelease pool. On failure returns
// false and says why in `error`, naming the file or directory.
bool writeIconset(const std::string& directory, std::string& error);

}  // namespace appicon
