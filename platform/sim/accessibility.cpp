// The Accessibility trust of the agent's process, and the system's prompt
// that asks the user to grant it.
#include <utility>
#include <vector>

#include "platform/sim/appkit_objects.h"
#include "platform/sim/journal.h"
#include "platform/sim/string.h"

namespace sim {

namespace {

bool processTrusted = false;
std::size_t queries = 0;

// The boolean constants of the platform: immortal number objects.
class Boolean final : public Object {
public:
    explicit Boolean(bool value) : Object(Kind::number), value(value) { makeImmortal(); }
    const bool value;
};

// The options dictionary of a trust query: the pairs as given, each key
// and value kept.
class OptionsDictionary final : public Object {
public:
    OptionsDictionary() : Object(Kind::dictionary) {}
    ~OptionsDictionary() override {
        for (auto& [key, value] : entries) {
            key->release();
            value->release();
        }
    }
    std::vector<std::pair<Object*, Object*>> entries;
};

bool asksForPrompt(mac::CFDictionaryRef options) {
    if (options == nullptr) {
        return false;
    }
    const auto* dictionary = appkitObject<OptionsDictionary>(options, Kind::dictionary);
    const std::u16string& promptKey = stringFrom(mac::kAXTrustedCheckOptionPrompt)->text();
    // As in the platform's dictionaries, a later entry for the same key wins.
    bool prompt = false;
    for (const auto& [key, value] : dictionary->entries) {
        if (static_cast<String*>(key)->text() == promptKey) {
            const auto* flag = dynamic_cast<const Boolean*>(value);
            prompt = flag != nullptr && flag->value;
        }
    }
    return prompt;
}

}  // namespace

void setTrusted(bool value) { processTrusted = value; }
bool trusted() { return processTrusted; }
std::size_t trustQueries() { return queries; }
void forgetTrustQueries() { queries = 0; }

}  // namespace sim

namespace mac {

const NSStringRef kAXTrustedCheckOptionPrompt = constantString("AXTrustedCheckOptionPrompt");
const CFTypeRef kCFBooleanTrue = new sim::Boolean(true);

CFDictionaryRef dictionaryWithObjects(const CFTypeRef* objects, const NSStringRef* keys,
                                      NSUInteger count) {
    auto* dictionary = new sim::OptionsDictionary;
    for (NSUInteger i = 0; i < count; ++i) {
        if (objects[i] == nullptr || keys[i] == nullptr) {
            // The platform raises on a nil key or value.
            std::fprintf(stderr, "sim: dictionaryWithObjects: with a nil key or value\n");
            std::abort();
        }
        sim::Object* key = sim::stringFrom(keys[i]);
        sim::Object* value = sim::objectFrom(objects[i]);
        key->retain();
        value->retain();
        dictionary->entries.emplace_back(key, value);
    }
    dictionary->autorelease();
    return sim::handle<CFDictionaryRef>(dictionary);
}

bool AXIsProcessTrusted() {
    ++sim::queries;
    return sim::processTrusted;
}

bool AXIsProcessTrustedWithOptions(CFDictionaryRef options) {
    ++sim::queries;
    if (!sim::processTrusted && sim::asksForPrompt(options)) {
        sim::Observation prompt{sim::Observation::What::trustPrompt, {}, {}, {}, 0};
        sim::Journal::instance().record(std::move(prompt));
    }
    return sim::processTrusted;
}

}  // namespace mac
