#include "agent/agent_main.h"

#include <csignal>
#include <memory>

#include "agent/app_delegate.h"
#include "engine/process_state.h"

namespace halvorin {

std::atomic<std::int32_t> terminationRequested{0};

extern "C" void handleTerminationSignal(int /*signalNumber*/) {
    // The main thread may be anywhere; a lock-free store is all that is safe
    // here. The next reconciliation does the quitting.
    terminationRequested.store(1);
}

std::unique_ptr<AppDelegate> launch() {
    openMappingLog(kBundleIdentifier);

    std::signal(SIGTERM, handleTerminationSignal);
    std::signal(SIGINT, handleTerminationSignal);

    mac::NSApplicationRef app = mac::sharedApplication();
    // An accessory application: no Dock icon, no window, only the status item.
    mac::setActivationPolicy(app, mac::NSApplicationActivationPolicyAccessory);

    // The application does not own its delegate; the caller does.
    auto delegate = std::make_unique<AppDelegate>();
    mac::setDelegate(app, delegate.get());
    return delegate;
}

int main() {
    mac::AutoreleasePool pool;
    // Kept by this frame for as long as the run loop runs.
    std::unique_ptr<AppDelegate> delegate = launch();
    // The process normally ends inside the loop, through terminate.
    mac::run(mac::NSApp());
    delegate.reset();
    return 0;
}

}  // namespace halvorin
