// The system status bar, the process's status items and their buttons.
#include <algorithm>
#include <vector>

#include "platform/sim/appkit/appkit_objects.h"
#include "platform/sim/machine/machine_state.h"
#include "platform/sim/control/string.h"

namespace sim {

namespace {

// The machine's one bar. The items in it are listed by the process that
// made them (machine_state.h), without being kept.
class StatusBar final : public Object {
public:
    StatusBar() : Object(Kind::other) { makeImmortal(); }
};

StatusBar& statusBar() {
    static StatusBar* bar = new StatusBar;
    return *bar;
}

StatusItem* itemFrom(mac::NSStatusItemRef handle) {
    return appkitObject<StatusItem>(handle, Kind::statusItem);
}

StatusBarButton* buttonFrom(mac::NSStatusBarButtonRef handle) {
    return appkitObject<StatusBarButton>(handle, Kind::statusBarButton);
}

// Strings are immutable, so keeping one is keeping a copy.
void keepString(Held<Object>& slot, mac::NSStringRef string) {
    slot.reset(string == nullptr ? nullptr : stringFrom(string));
}

}  // namespace

StatusItem::StatusItem(double length) : Object(Kind::statusItem), length(length) {
    button.adopt(new StatusBarButton);
    processState().statusItems.push_back(this);
}

StatusItem::~StatusItem() {
    // The last reference is gone: the item leaves the bar.
    std::vector<StatusItem*>& items = processState().statusItems;
    items.erase(std::remove(items.begin(), items.end(), this), items.end());
}

StatusItem* firstStatusItem() {
    const std::vector<StatusItem*>& items = processState().statusItems;
    return items.empty() ? nullptr : items.front();
}

StatusSnapshot statusSnapshot() {
    StatusSnapshot snapshot;
    StatusItem* item = firstStatusItem();
    if (item == nullptr) {
        return snapshot;
    }
    snapshot.present = true;
    snapshot.length = item->length;
    StatusBarButton* button = item->button.get();
    snapshot.image = handle<mac::NSImageRef>(button->image.get());
    if (Object* toolTip = button->toolTip.get()) {
        snapshot.hasToolTip = true;
        snapshot.toolTip = static_cast<String*>(toolTip)->utf8();
    }
    if (Object* label = button->label.get()) {
        snapshot.hasLabel = true;
        snapshot.label = static_cast<String*>(label)->utf8();
    }
    if (Menu* menu = item->menu.get()) {
        snapshot.hasMenu = true;
        for (const MenuItem* row : menu->rows) {
            StatusSnapshot::Row out;
            out.separator = row->separator;
            if (Object* title = row->title.get()) {
                out.title = static_cast<String*>(title)->utf8();
            }
            if (Object* key = row->keyEquivalent.get()) {
                out.keyEquivalent = static_cast<String*>(key)->utf8();
            }
            out.hidden = row->hidden;
            out.action = row->action;
            out.target = row->target;
            snapshot.rows.push_back(std::move(out));
        }
    }
    return snapshot;
}

}  // namespace sim

namespace mac {

NSStatusBarRef systemStatusBar() { return sim::handle<NSStatusBarRef>(&sim::statusBar()); }

NSStatusItemRef statusItemWithLength(NSStatusBarRef bar, double length) {
    if (bar == nullptr) {
        return nullptr;
    }
    auto* item = new sim::StatusItem(length);
    item->autorelease();
    return sim::handle<NSStatusItemRef>(item);
}

void setMenu(NSStatusItemRef item, NSMenuRef menu) {
    if (item == nullptr) {
        return;
    }
    sim::itemFrom(item)->menu.reset(
        menu == nullptr ? nullptr : sim::appkitObject<sim::Menu>(menu, sim::Kind::menu));
}

NSStatusBarButtonRef button(NSStatusItemRef item) {
    if (item == nullptr) {
        return nullptr;
    }
    return sim::handle<NSStatusBarButtonRef>(sim::itemFrom(item)->button.get());
}

void setImage(NSStatusBarButtonRef button, NSImageRef image) {
    if (button == nullptr) {
        return;
    }
    sim::buttonFrom(button)->image.reset(
        image == nullptr ? nullptr : sim::checkedKind(image, sim::Kind::image));
}

void setToolTip(NSStatusBarButtonRef button, NSStringRef toolTip) {
    if (button != nullptr) {
        sim::keepString(sim::buttonFrom(button)->toolTip, toolTip);
    }
}

NSStringRef toolTip(NSStatusBarButtonRef button) {
    if (button == nullptr) {
        return nullptr;
    }
    return sim::handle<NSStringRef>(sim::buttonFrom(button)->toolTip.get());
}

void setAccessibilityLabel(NSStatusBarButtonRef button, NSStringRef label) {
    if (button != nullptr) {
        sim::keepString(sim::buttonFrom(button)->label, label);
    }
}

}  // namespace mac
