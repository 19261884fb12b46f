// Menus and their rows, and the user's use of the status menu: opening it,
// which puts the main run loop in its event-tracking mode, and choosing a row.
#include "platform/sim/appkit/appkit_objects.h"
#include "platform/sim/machine/machine_state.h"
#include "platform/sim/control/run_loop.h"
#include "platform/sim/control/string.h"

namespace sim {

namespace {

bool& menuOpen() { return processState().menuOpen; }

Menu* menuFrom(mac::NSMenuRef handle) { return appkitObject<Menu>(handle, Kind::menu); }

MenuItem* rowFrom(mac::NSMenuItemRef handle) {
    return appkitObject<MenuItem>(handle, Kind::menuItem);
}

Menu* statusMenu() {
    StatusItem* item = firstStatusItem();
    return item == nullptr ? nullptr : item->menu.get();
}

void appendRow(Menu* menu, MenuItem* row) {
    if (row->inMenu) {
        // AppKit raises here: a row lives in one menu at a time.
        std::fprintf(stderr, "halvorin-sim: menu item added to a menu while already in one\n");
        std::abort();
    }
    row->retain();
    row->inMenu = true;
    menu->rows.push_back(row);
}

}  // namespace

Menu::~Menu() {
    for (MenuItem* row : rows) {
        // Not touched while the process is being reclaimed: the row may
        // already be gone, and release() is then ignored without reading it.
        if (!Ledger::instance().reclaiming()) {
            row->inMenu = false;
        }
        row->release();
    }
}

bool openMenu() {
    if (statusMenu() == nullptr) {
        return false;
    }
    menuOpen() = true;
    RunLoop::main().setCurrentMode(Mode::eventTracking);
    return true;
}

void closeMenu() {
    if (menuOpen()) {
        menuOpen() = false;
        RunLoop::main().setCurrentMode(Mode::defaultMode);
    }
}

bool menuIsOpen() { return menuOpen(); }

bool chooseMenuRow(int row) {
    Menu* menu = statusMenu();
    if (menu == nullptr || row < 1 || static_cast<std::size_t>(row) > menu->rows.size()) {
        return false;
    }
    MenuItem* chosen = menu->rows[static_cast<std::size_t>(row) - 1];
    if (chosen->hidden) {
        return false;
    }
    // The menu closes before its action is sent, so the action runs in the
    // default mode.
    closeMenu();
    if (chosen->separator) {
        return true;
    }
    // The row stays alive through its own action, which may change the menu.
    chosen->retain();
    struct Release {
        MenuItem* row;
        ~Release() {
            if (!Ledger::instance().reclaiming()) {
                row->release();
            }
        }
    } release{chosen};
    performAction(chosen->action, chosen->target, chosen->delegate,
                  handle<mac::NSObjectRef>(chosen));
    return true;
}

}  // namespace sim

namespace mac {

NSMenuRef newMenu() { return sim::handle<NSMenuRef>(new sim::Menu); }

NSMenuItemRef addItemWithTitle(NSMenuRef menu, NSStringRef title, Selector action,
                               NSStringRef keyEquivalent) {
    if (menu == nullptr) {
        return nullptr;
    }
    auto* row = new sim::MenuItem(false);
    row->title.reset(title == nullptr ? nullptr : sim::stringFrom(title));
    row->keyEquivalent.reset(keyEquivalent == nullptr ? nullptr : sim::stringFrom(keyEquivalent));
    row->action = action;
    sim::appendRow(sim::menuFrom(menu), row);
    row->release();  // the menu keeps it
    return sim::handle<NSMenuItemRef>(row);
}

NSMenuItemRef separatorItem() {
    auto* row = new sim::MenuItem(true);
    row->autorelease();
    return sim::handle<NSMenuItemRef>(row);
}

void addItem(NSMenuRef menu, NSMenuItemRef item) {
    if (menu != nullptr && item != nullptr) {
        sim::appendRow(sim::menuFrom(menu), sim::rowFrom(item));
    }
}

void setTarget(NSMenuItemRef item, ApplicationDelegate* target) {
    if (item == nullptr) {
        return;
    }
    sim::MenuItem* row = sim::rowFrom(item);
    row->target = target == nullptr ? sim::ActionTarget::none : sim::ActionTarget::delegate;
    row->delegate = target;
}

void setTarget(NSMenuItemRef item, NSApplicationRef target) {
    if (item == nullptr) {
        return;
    }
    sim::MenuItem* row = sim::rowFrom(item);
    if (target != nullptr) {
        sim::appkitObject<sim::Application>(target, sim::Kind::other);
    }
    row->target = target == nullptr ? sim::ActionTarget::none : sim::ActionTarget::application;
    row->delegate = nullptr;
}

void setTitle(NSMenuItemRef item, NSStringRef title) {
    if (item != nullptr) {
        sim::rowFrom(item)->title.reset(title == nullptr ? nullptr : sim::stringFrom(title));
    }
}

void setHidden(NSMenuItemRef item, bool hidden) {
    if (item != nullptr) {
        sim::rowFrom(item)->hidden = hidden;
    }
}

}  // namespace mac
