// The simulated AppKit's own objects, shared by its service files: the
// application, the status item with its button, menus and rows, and how an
// action reaches its receiver.
//
// Ownership inside the model mirrors AppKit's: an item keeps its button and
// its menu, a menu keeps its rows, a row keeps its strings. Destructors only
// release what they keep and unhook themselves from the process's lists
// (machine_state.h), so that Ledger::reclaimAll may destroy them in any
// order.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "agent/appkit_services.h"
#include "platform/sim/control/appkit.h"
#include "platform/sim/control/object.h"

namespace sim {

// checkedKind, then the exact class: Kind::other is shared by several
// services, so the kind alone does not prove what a handle is.
template <class T>
T* appkitObject(const void* handle, Kind kind) {
    Object* object = checkedKind(handle, kind);
    T* typed = dynamic_cast<T*>(object);
    if (typed == nullptr) {
        std::fprintf(stderr, "halvorin-sim: expected a %s, got another %s object\n", typeid(T).name(),
                     kindName(kind));
        std::abort();
    }
    return typed;
}

// A retained reference inside the model; null allowed.
template <class T>
class Held {
public:
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { reset(); }
    void reset(T* object = nullptr) {
        if (object != nullptr) {
            object->retain();
        }
        T* old = object_;
        object_ = object;
        if (old != nullptr) {
            old->release();
        }
    }
    // Takes over a reference the caller owns.
    void adopt(T* object) {
        reset();
        object_ = object;
    }
    T* get() const { return object_; }

private:
    T* object_ = nullptr;
};

class Application final : public Object {
public:
    Application() : Object(Kind::other) {}
    long policy = -1;
    mac::ApplicationDelegate* delegate = nullptr;  // not owned
    bool terminating = false;
};

// The delegate of the process's application object; null before
// sharedApplication or setDelegate.
mac::ApplicationDelegate* currentDelegate();

class StatusBarButton final : public Object {
public:
    StatusBarButton() : Object(Kind::statusBarButton) {}
    Held<Object> image;
    Held<Object> toolTip;
    Held<Object> label;
};

class Menu;

class StatusItem final : public Object {
public:
    explicit StatusItem(double length);
    ~StatusItem() override;
    double length;
    Held<StatusBarButton> button;
    Held<Menu> menu;
};

// The items of the process in the status bar, oldest first.
StatusItem* firstStatusItem();

class MenuItem final : public Object {
public:
    explicit MenuItem(bool separator) : Object(Kind::menuItem), separator(separator) {}
    const bool separator;
    Held<Object> title;
    Held<Object> keyEquivalent;
    mac::Selector action = mac::Selector::none;
    ActionTarget target = ActionTarget::none;
    mac::ApplicationDelegate* delegate = nullptr;  // when target is the delegate; not owned
    bool hidden = false;
    bool inMenu = false;
};

class Menu final : public Object {
public:
    Menu() : Object(Kind::menu) {}
    ~Menu() override;
    std::vector<MenuItem*> rows;  // each retained
};

// Sends an action to a receiver, in the caller's callout.
void sendToDelegate(mac::ApplicationDelegate* delegate, mac::Selector action, mac::NSObjectRef sender);

// Sends an action to its target inside one run-loop callout; `delegate` is
// the one a delegate target names.
void performAction(mac::Selector action, ActionTarget target, mac::ApplicationDelegate* delegate,
                   mac::NSObjectRef sender);

}  // namespace sim
