// The application object: its delegate, its main loop and its end.
#include <utility>

#include "platform/sim/appkit/appkit_objects.h"
#include "platform/sim/appkit/appkit_calls.h"
#include "platform/sim/control/journal.h"
#include "platform/sim/runtime/machine_state.h"
#include "platform/sim/control/run_loop.h"

namespace sim {

namespace {

// Returned by reference, so sharedApplicationHandle can fill the process's slot through it. It is
// null until then.
Application*& application() { return processState().application; }

// Aborts on a handle to an object of another class. The setters test for null before they call it.
Application* applicationFrom(mac::NSApplicationRef handle) {
    return appkitObject<Application>(handle, Kind::other);
}

}  // namespace

mac::ApplicationDelegate* currentDelegate() {
    return application() == nullptr ? nullptr : application()->delegate;
}

void setMainLoopDriver(std::function<bool()> driver) { machineState().mainLoopDriver = std::move(driver); }

// -1 has two sources: no application object yet, or one whose policy was never set, since
// Application starts at -1.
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

// Action none returns before the callout is opened, so a row without an action causes no run-loop
// activity.
void performAction(mac::Selector action, ActionTarget target, mac::ApplicationDelegate* delegate,
                   mac::NSObjectRef sender) {
    if (action == mac::Selector::none) {
        return;
    }
    // Example: terminate with no target goes to the application, while toggleEnabled with no
    // target goes to the current delegate. An application target with any action but terminate is
    // dropped.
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

// Passing the current delegate makes a delegate target and no target reach the same receiver here;
// a menu row passes its own delegate instead.
void dispatchAction(mac::Selector action, ActionTarget target, mac::NSObjectRef sender) {
    performAction(action, target, currentDelegate(), sender);
}

// Creates the object on first use, and the process's slot holds it from then on.
// currentApplicationHandle below never creates one.
mac::NSApplicationRef sharedApplicationHandle() {
    if (application() == nullptr) {
        application() = new Application;
    }
    return handle<mac::NSApplicationRef>(application());
}

mac::NSApplicationRef currentApplicationHandle() { return handle<mac::NSApplicationRef>(application()); }

void setApplicationActivationPolicy(mac::NSApplicationRef app, long policy) {
    if (app != nullptr) {
        applicationFrom(app)->policy = policy;
    }
}

void setApplicationDelegate(mac::NSApplicationRef app, mac::ApplicationDelegate* delegate) {
    if (app != nullptr) {
        applicationFrom(app)->delegate = delegate;
    }
}

// With a non-null app this never returns normally: launch is delivered first, then the driver runs
// until it is missing or answers false, and MachineStopped unwinds the caller.
void runApplication(mac::NSApplicationRef app) {
    if (app == nullptr) {
        return;
    }
    Application* application = applicationFrom(app);
    RunLoop::callout([application] {
        if (application->delegate != nullptr) {
            application->delegate->applicationDidFinishLaunching(nullptr);
        }
    });
    // A copy, so that a driver may replace itself without pulling the
    // function out from under its own call.
    for (;;) {
        // Read again on each turn, so a driver installed during one turn is the one called on the
        // next.
        std::function<bool()> driver = machineState().mainLoopDriver;
        if (!driver || !driver()) {
            break;
        }
    }
    throw MachineStopped{};
}

void terminateApplication(mac::NSApplicationRef app) {
    // Whatever the receiver, there is one application per process, and the
    // process ends here.
    Application* application = app != nullptr ? applicationFrom(app) : sim::application();
    // The flag is set before the delegate is told, so a terminate sent from
    // applicationWillTerminate does not notify it again but goes straight to the exit below.
    if (application != nullptr && !application->terminating) {
        application->terminating = true;
        if (application->delegate != nullptr) {
            application->delegate->applicationWillTerminate(nullptr);
        }
    }
    // Journalled before the throw, because nothing after it in this function would run.
    Observation exited{Observation::What::processExited, {}, {}, {}, 0};
    Journal::instance().record(std::move(exited));
    throw ProcessExit{0};
}

}  // namespace sim
