// halvorin-app-icon DIR: writes Halvorin.app's icon set into DIR, for
// iconutil to make the bundle's .icns.
#include <iostream>
#include <string>
#include <string_view>

#include "appicon/iconset.h"
#include "platform/core_foundation.h"

int main(int argc, char** argv) {
    constexpr const char* usage =
        "usage: halvorin-app-icon DIR\n"
        "Writes Halvorin.app's icon into DIR (made if missing) as an icon set: icon_16x16.png\n"
        "to icon_512x512@2x.png, for 'iconutil --convert icns DIR' (DIR named NAME.iconset).\n";
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::cout << usage;
        return 0;
    }
    const char* problem = argc < 2                ? "no directory given"
                          : argc > 2              ? "give one directory"
                          : argv[1][0] == '\0'    ? "the directory's name is empty"
                          : argv[1][0] == '-'     ? "unknown option (a directory beginning with - can be given as ./NAME)"
                                                  : nullptr;
    if (problem != nullptr) {
        std::cerr << "halvorin-app-icon: " << problem << "\n" << usage;
        return 2;
    }
    std::string error;
    bool written = false;
    {
        mac::AutoreleasePool pool;
        written = appicon::writeIconset(argv[1], error);
    }
    if (!written) {
        std::cerr << "halvorin-app-icon: " << error << "\n";
        return 2;
    }
    return 0;
}
