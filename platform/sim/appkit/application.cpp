// The application object: its delegate, its main loop and its end.
#include <utility>

#include "platform/sim/appkit/appkit_objects.h"
#include "platform/sim/control/journal.h"
#include "platform/sim/machine/machine_state.h"
#include "platform/sim/control/run_loop.h"

namespace sim {

namespace {

Application*& application() { return processState().application; }

Application* applicationFrom(mac::NSApplicationRef handle) {
    return appkitObject<Application>(handle, Kind::other);
}

}  // namespace

mac::ApplicationDelegate* currentDelegate() {
    return application() == nullptr ? nullptr : application()->delegate;
}

void setMainLoopDriver(std::function<bool()> driver) { machineState().mainLoopDriver = std::move(driver); }

long activationPolicy() { return application() == nullptr ? -1 : application()->policy; }

void sendToDelegate(mac::ApplicationDelegate* delegate, mac::Selector action, mac::NSObjectRef sender) {
    if (delegate == nullptr) {
        return;
    }
    switch (action) {
        case mac::Selector::toggleEnabled:
            delegate->toggleEnabled(sender);
            break;
        case mac::Selector::openPermissions:
            delegate->openPermissions(sender);
            break;
        case mac::Selector::checkStatus:
            delegate->checkStatus(sender);
            break;
        case mac::Selector::none:
        case mac::Selector::terminate:
            // Not a message the delegate answers.
            break;
    }
}

void performAction(mac::Selector action, ActionTarget target, mac::ApplicationDelegate* delegate,
                   mac::NSObjectRef sender) {
    if (action == mac::Selector::none) {
        return;
    }
    RunLoop::callout([&] {
        const bool toApplication =
            target == ActionTarget::application ||
            (target == ActionTarget::none && action == mac::Selector::terminate);
        if (toApplication) {
            if (action == mac::Selector::terminate && application() != nullptr) {
                mac::terminate(handle<mac::NSApplicationRef>(application()), sender);
            }
            return;
        }
        // With no target of its own the action goes up the responder chain,
        // which ends at the application's delegate.
        sendToDelegate(target == ActionTarget::delegate ? delegate : currentDelegate(), action,
                       sender);
    });
}

void dispatchAction(mac::Selector action, ActionTarget target, mac::NSObjectRef sender) {
    performAction(action, target, currentDelegate(), sender);
}

}  // namespace sim

namespace mac {

NSApplicationRef sharedApplication() {
    if (sim::application() == nullptr) {
        sim::application() = new sim::Application;
    }
    return sim::handle<NSApplicationRef>(sim::application());
}

NSApplicationRef NSApp() { return sim::handle<NSApplicationRef>(sim::application()); }

void setActivationPolicy(NSApplicationRef app, long policy) {
    if (app != nullptr) {
        sim::applicationFrom(app)->policy = policy;
    }
}

void setDelegate(NSApplicationRef app, ApplicationDelegate* delegate) {
    if (app != nullptr) {
        sim::applicationFrom(app)->delegate = delegate;
    }
}

void run(NSApplicationRef app) {
    if (app == nullptr) {
        return;
    }
    sim::Application* application = sim::applicationFrom(app);
    sim::RunLoop::callout([application] {
        if (application->delegate != nullptr) {
            application->delegate->applicationDidFinishLaunching(nullptr);
        }
    });
    // A copy, so that a driver may replace itself without pulling the
    // function out from under its own call.
    for (;;) {
        std::function<bool()> driver = sim::machineState().mainLoopDriver;
        if (!driver || !driver()) {
            break;
        }
    }
    throw sim::MachineStopped{};
}

void terminate(NSApplicationRef app, NSObjectRef /*sender*/) {
    // Whatever the receiver, there is one application per process, and the
    // process ends here.
    sim::Application* application = app != nullptr ? sim::applicationFrom(app) : sim::application();
    if (application != nullptr && !application->terminating) {
        application->terminating = true;
        if (application->delegate != nullptr) {
            application->delegate->applicationWillTerminate(nullptr);
        }
    }
    sim::Observation exited{sim::Observation::What::processExited, {}, {}, {}, 0};
    sim::Journal::instance().record(std::move(exited));
    throw sim::ProcessExit{0};
}

}  // namespace mac
