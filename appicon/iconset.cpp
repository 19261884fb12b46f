#include "appicon/iconset.h"

#include <filesystem>
#include <system_error>

#include "appicon/app_icon.h"
#include "platform/bitmap.h"

namespace appicon {

bool writeIconset(const std::string& directory, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code code;
    fs::create_directories(directory, code);
    if (code || !fs::is_directory(directory)) {
        error = "cannot make the directory " + directory + ": " +
                (code ? code.message() : std::string("a file is in the way"));
        return false;
    }
    for (const IconsetImage& image : kIconsetImages) {
        const std::string path = (fs::path(directory) / image.fileName).string();
        std::string reason;
        const auto canvas = bitmap::Bitmap::create(image.pixels, image.pixels, reason);
        if (canvas == nullptr || !drawAppIcon(*canvas, reason)) {
            error = path + ": cannot draw the icon: " + reason;
            return false;
        }
        if (!canvas->writePNG(path, error)) {
            return false;
        }
    }
    return true;
}

}  // namespace appicon
