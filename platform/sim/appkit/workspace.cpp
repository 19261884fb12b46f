// URLs and the shared workspace that opens them.
#include <string>
#include <string_view>

#include "platform/sim/appkit/appkit_objects.h"
#include "platform/sim/appkit/appkit_calls.h"
#include "platform/sim/control/journal.h"
#include "platform/sim/control/string.h"

namespace sim {

namespace {

class Url final : public Object {
public:
    explicit Url(std::string text) : Object(Kind::url), text(std::move(text)) {}
    const std::string text;
};

class Workspace final : public Object {
public:
    Workspace() : Object(Kind::other) { makeImmortal(); }
};

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The characters a URL may hold as written (unreserved, reserved and the
// percent sign of an escape); anything else, spaces and non-ASCII included,
// makes the text no URL, as the platform's URLWithString: of macOS 13 says.
bool isUrlCharacter(char c) {
    static constexpr std::string_view others = "-._~:/?#[]@!$&'()*+,;=%";
    return isAlpha(c) || isDigit(c) || others.find(c) != std::string_view::npos;
}

bool isUrl(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!isUrlCharacter(c)) {
            return false;
        }
        if (c == '%' && (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))) {
            return false;
        }
    }
    // A scheme, where there is one, is a letter followed by letters, digits,
    // "+", "-" or "."; text without a colon before any "/", "?" or "#" is a
    // relative reference.
    const std::size_t colon = text.find(':');
    const std::size_t delimiter = text.find_first_of("/?#");
    if (colon != std::string_view::npos && (delimiter == std::string_view::npos || colon < delimiter)) {
        const std::string_view scheme = text.substr(0, colon);
        if (scheme.empty() || !isAlpha(scheme.front())) {
            return false;
        }
        for (char c : scheme) {
            if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

mac::NSURLRef newURL(mac::NSStringRef string) {
    if (string == nullptr) {
        return nullptr;
    }
    std::string text = stringFrom(string)->utf8();
    if (!isUrl(text)) {
        return nullptr;
    }
    auto* url = new Url(std::move(text));
    url->autorelease();
    return handle<mac::NSURLRef>(url);
}

mac::NSWorkspaceRef sharedWorkspaceHandle() {
    static auto* workspace = new Workspace;
    return handle<mac::NSWorkspaceRef>(workspace);
}

bool openURLInWorkspace(mac::NSWorkspaceRef workspace, mac::NSURLRef url) {
    if (workspace == nullptr || url == nullptr) {
        return false;
    }
    appkitObject<Workspace>(workspace, Kind::other);
    Observation opened{Observation::What::urlOpened, {}, {},
                            appkitObject<Url>(url, Kind::url)->text, 0};
    Journal::instance().record(std::move(opened));
    return true;
}

}  // namespace sim
