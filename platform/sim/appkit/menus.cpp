// Menus and their rows, and the user's use of the status menu: opening it,
// which puts the main run loop in its event-tracking mode, and choosing a row.
#include "platform/sim/appkit/appkit_objects.h"
#include "platform/sim/appkit/appkit_calls.h"
#include "platform/sim/runtime/machine_state.h"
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

mac::NSMenuRef makeMenu() { return handle<mac::NSMenuRef>(new Menu); }

mac::NSMenuItemRef addMenuItem(mac::NSMenuRef menu, mac::NSStringRef title, mac::Selector action,
                               mac::NSStringRef keyEquivalent) {
    if (menu == nullptr) {
        return nullptr;
    }
    auto* row = new MenuItem(false);
    row->title.reset(title == nullptr ? nullptr : stringFrom(title));
    row->keyEquivalent.reset(keyEquivalent == nullptr ? nullptr : stringFrom(keyEquivalent));
    row->action = action;
    appendRow(menuFrom(menu), row);
    row->release();  // the menu keeps it
    return handle<mac::NSMenuItemRef>(row);
}

mac::NSMenuItemRef newSeparatorItem() {
    auto* row = new MenuItem(true);
    row->autorelease();
    return handle<mac::NSMenuItemRef>(row);
}

void appendMenuItem(mac::NSMenuRef menu, mac::NSMenuItemRef item) {
    if (menu != nullptr && item != nullptr) {
        appendRow(menuFrom(menu), rowFrom(item));
    }
}

void setItemTarget(mac::NSMenuItemRef item, mac::ApplicationDelegate* target) {
    if (item == nullptr) {
        return;
    }
    MenuItem* row = rowFrom(item);
    row->target = target == nullptr ? ActionTarget::none : ActionTarget::delegate;
    row->delegate = target;
}

void setItemTarget(mac::NSMenuItemRef item, mac::NSApplicationRef target) {
    if (item == nullptr) {
        return;
    }
    MenuItem* row = rowFrom(item);
    if (target != nullptr) {
        appkitObject<Application>(target, Kind::other);
    }
    row->target = target == nullptr ? ActionTarget::none : ActionTarget::application;
    row->delegate = nullptr;
}

void setItemTitle(mac::NSMenuItemRef item, mac::NSStringRef title) {
    if (item != nullptr) {
        rowFrom(item)->title.reset(title == nullptr ? nullptr : stringFrom(title));
    }
}

void setItemHidden(mac::NSMenuItemRef item, bool hidden) {
    if (item != nullptr) {
        rowFrom(item)->hidden = hidden;
    }
}

}  // namespace sim
