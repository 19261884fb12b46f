// The system status bar, the process's status items and their buttons.
#include <algorithm>
#include <vector>

#include "platform/sim/appkit/appkit_objects.h"
#include "platform/sim/appkit/appkit_calls.h"
#include "platform/sim/runtime/machine_state.h"
#include "platform/sim/control/string.h"

namespace sim {

namespace {

// The machine's one bar. The items in it are listed by the process that
// made them (machine_state.h), without being kept.
class StatusBar final : public Object {
public:
    // Immortal because statusBar() hands the same object to every caller, and no release may end
    // it.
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
    // Held::reset retains the new string before releasing the old, so setting the string already
    // held is harmless. Null empties the slot.
    slot.reset(string == nullptr ? nullptr : stringFrom(string));
}

}  // namespace

// The button is adopted, not reset: its creation reference becomes the item's own, where reset
// would add a second that nobody gives up. The list entry is a bare pointer, which the destructor
// has to remove.
StatusItem::StatusItem(double length) : Object(Kind::statusItem), length(length) {
    button.adopt(new StatusBarButton);
    processState().statusItems.push_back(this);
}

StatusItem::~StatusItem() {
    // The last reference is gone: the item leaves the bar.
    std::vector<StatusItem*>& items = processState().statusItems;
    // The order of the remaining items is kept: with A then B in the bar, destroying A makes B the
    // first status item.
    items.erase(std::remove(items.begin(), items.end(), this), items.end());
}

StatusItem* firstStatusItem() {
    const std::vector<StatusItem*>& items = processState().statusItems;
    return items.empty() ? nullptr : items.front();
}

// Describes only the oldest item; with none, the snapshot keeps its defaults. The image is passed
// on without a retain.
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
    // The flag tells an empty tool tip from none at all. The cast holds because keepString stores
    // only what stringFrom returns.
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
        // Separators and hidden rows are included, so positions match chooseMenuRow, which counts
        // from 1: snapshot.rows[2] is chooseMenuRow(3).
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

mac::NSStatusBarRef statusBarHandle() { return handle<mac::NSStatusBarRef>(&statusBar()); }

// The item is autoreleased, and the bar's list does not keep it. Unless the caller retains it,
// draining the pool destroys it and takes it out of the bar.
mac::NSStatusItemRef newStatusItem(mac::NSStatusBarRef bar, double length) {
    if (bar == nullptr) {
        return nullptr;
    }
    auto* item = new StatusItem(length);
    item->autorelease();
    return handle<mac::NSStatusItemRef>(item);
}

// The item retains the menu, so the caller may release its own reference afterwards. Null takes
// the menu away.
void setItemMenu(mac::NSStatusItemRef item, mac::NSMenuRef menu) {
    if (item == nullptr) {
        return;
    }
    itemFrom(item)->menu.reset(
        menu == nullptr ? nullptr : appkitObject<Menu>(menu, Kind::menu));
}

// Borrowed: the item keeps the button, so a caller needing it beyond the item's life must retain
// it.
mac::NSStatusBarButtonRef itemButton(mac::NSStatusItemRef item) {
    if (item == nullptr) {
        return nullptr;
    }
    return handle<mac::NSStatusBarButtonRef>(itemFrom(item)->button.get());
}

void setButtonImage(mac::NSStatusBarButtonRef button, mac::NSImageRef image) {
    if (button == nullptr) {
        return;
    }
    buttonFrom(button)->image.reset(
        image == nullptr ? nullptr : checkedKind(image, Kind::image));
}

void setButtonToolTip(mac::NSStatusBarButtonRef button, mac::NSStringRef toolTip) {
    if (button != nullptr) {
        keepString(buttonFrom(button)->toolTip, toolTip);
    }
}

// Borrowed from the button's slot: setting another tool tip releases this string, so a caller that
// compares old with new must do so before the change or retain it.
mac::NSStringRef buttonToolTip(mac::NSStatusBarButtonRef button) {
    if (button == nullptr) {
        return nullptr;
    }
    return handle<mac::NSStringRef>(buttonFrom(button)->toolTip.get());
}

void setButtonAccessibilityLabel(mac::NSStatusBarButtonRef button, mac::NSStringRef label) {
    if (button != nullptr) {
        keepString(buttonFrom(button)->label, label);
    }
}

}  // namespace sim
