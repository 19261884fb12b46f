// halvorin-sim over long runs: the peak memory of the simulator's process
// after N cycles of a user's work, on virtual time and on real time, and
// after N cycles of plugging a device in and unplugging it, for a few N. A
// run of any length should need no more than a short one: nothing the
// simulator keeps may grow with the run.
//
//   halvorin_soak [CYCLES...]        (default: 10000 1000000)
//
// Each run is `halvorin-sim -` (or `--realtime -`) as a process of its own,
// fed its scenario through a pipe as fast as it takes it; the figures are the
// process's own peak resident set (getrusage through wait4). Not a test: run
// it by hand, and see docs/performance.md.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <iterator>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// The build names the simulator it made; without it, the one on the PATH.
#ifndef HALVORIN_SIM_PATH
#define HALVORIN_SIM_PATH "halvorin-sim"
#endif
constexpr const char* kSimulator = HALVORIN_SIM_PATH;

// What a run does: its setup once, then its cycle over and over.
struct Workload {
    const char* name;
    bool realTime;
    const char* setup;
    std::string (*cycle)(long number, bool realTime);
    long commandsPerCycle;
};

constexpr const char* kWorkSetup =
    "device cad Manufacturer=\"3Dconnexion\" Product=\"CadMouse\" Transport=\"USB\" PrimaryUsagePage=1 "
    "PrimaryUsage=2\n"
    "device pad Manufacturer=\"Apple\" Product=\"Magic Trackpad\" Transport=\"Bluetooth\" PrimaryUsagePage=13 "
    "PrimaryUsage=5\n"
    "trust on\n"
    "launch\n";

// One cycle of work: the cursor moves, a CadMouse press is dragged and
// released (a middle click for the applications), a trackpad clicks (passed
// through), the user switches remapping off and on (two writes of the
// defaults, the tap removed and made again), a second passes (on virtual
// time: a tick of the status timer), and the status item is looked at.
std::string workCycle(long number, bool realTime) {
    std::string text = "cursor " + std::to_string(number % 1000) + " " + std::to_string(number % 777) + ".5\n";
    text += "down cad\ndrag cad\nup cad\ndown pad\nup pad\nmenu toggle\nmenu toggle\n";
    if (!realTime) text += "wait 1\n";
    text += "show\n";
    return text;
}

constexpr const char* kPlugSetup = "trust on\nlaunch\n";

// One cycle of plugging: a CadMouse is plugged in, clicked (the agent walks
// its chain and copies its properties) and unplugged; then a device with the
// deepest chain there is, 66 registry entries, is plugged in and unplugged.
// Every plug takes fresh registry IDs, which the simulator must not keep.
std::string plugCycle(long /*number*/, bool /*realTime*/) {
    return "device cad Manufacturer=\"3Dconnexion\" Product=\"CadMouse\" Transport=\"USB\" PrimaryUsagePage=1 "
           "PrimaryUsage=2\n"
           "down cad\nup cad\nunplug cad\ndevice deep depth=64\nunplug deep\n";
}

const Workload kWorkloads[] = {
    {"work", false, kWorkSetup, workCycle, 10},
    {"work", true, kWorkSetup, workCycle, 9},
    {"plug", false, kPlugSetup, plugCycle, 6},
};

bool writeAll(int descriptor, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(descriptor, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

struct Run {
    const Workload* workload = nullptr;
    long cycles = 0;
    pid_t pid = -1;
    std::thread writer;
    std::thread reader;
    long lines = 0;
    std::chrono::steady_clock::time_point started;
    double seconds = 0.0;
    long peakBytes = 0;
    int status = 0;
};

bool start(Run& run) {
    int input[2];
    int output[2];
    if (::pipe(input) != 0 || ::pipe(output) != 0) return false;
    // Only this run's child gets its ends (as its standard input and
    // output): another run's child holding a write end would keep this
    // one's input from ever ending.
    for (const int end : {input[0], input[1], output[0], output[1]}) ::fcntl(end, F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    std::vector<std::string> words = {kSimulator};
    if (run.workload->realTime) words.push_back("--realtime");
    words.push_back("-");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    run.started = std::chrono::steady_clock::now();
    const int spawned = ::posix_spawnp(&run.pid, kSimulator, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    if (spawned != 0) {
        std::fprintf(stderr, "halvorin_soak: cannot start %s: %s\n", kSimulator, std::strerror(spawned));
        return false;
    }
    run.writer = std::thread([&run, descriptor = input[1]] {
        std::string text = run.workload->setup;
        for (long number = 0; number < run.cycles; ++number) {
            text += run.workload->cycle(number, run.workload->realTime);
            if (text.size() >= 1 << 16) {
                if (!writeAll(descriptor, text)) break;
                text.clear();
            }
        }
        text += "quit\n";
        writeAll(descriptor, text);
        ::close(descriptor);
    });
    run.reader = std::thread([&run, descriptor = output[0]] {
        char buffer[1 << 16];
        while (true) {
            const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            for (ssize_t i = 0; i < count; ++i) run.lines += buffer[i] == '\n';
        }
        ::close(descriptor);
    });
    return true;
}

// Waits for every run's process, in the order they end, so that each run's
// time is its own and not that of a longer one waited for before it.
void finishAll(std::vector<Run>& runs) {
    for (std::size_t left = runs.size(); left > 0;) {
        int status = 0;
        struct rusage usage {};
        const pid_t pid = ::wait4(-1, &status, 0, &usage);
        if (pid < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (Run& run : runs) {
            if (run.pid != pid) continue;
            run.status = status;
            run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - run.started).count();
#ifdef __APPLE__
            run.peakBytes = usage.ru_maxrss;  // bytes on macOS
#else
            run.peakBytes = usage.ru_maxrss * 1024L;  // KiB on Linux
#endif
            --left;
        }
    }
    for (Run& run : runs) {
        run.writer.join();
        run.reader.join();
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const long cycles = std::strtol(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || cycles < 0) {
            std::fprintf(stderr, "usage: halvorin_soak [CYCLES...]\n");
            return 2;
        }
        sizes.push_back(cycles);
    }
    if (sizes.empty()) sizes = {10'000, 1'000'000};

    // Side by side: each figure is one process's own.
    constexpr std::size_t kPerSize = std::size(kWorkloads);
    std::vector<Run> runs(kPerSize * sizes.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        runs[i].workload = &kWorkloads[i % kPerSize];
        runs[i].cycles = sizes[i / kPerSize];
        if (!start(runs[i])) return 2;
    }
    int failed = 0;
    std::printf("%-6s %-14s %10s %12s %12s %9s %14s\n", "cycle", "mode", "cycles", "commands", "lines", "seconds",
                "peak RSS (MiB)");
    finishAll(runs);
    for (Run& run : runs) {
        const bool ok = WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
        failed += ok ? 0 : 1;
        const Workload& workload = *run.workload;
        const std::string_view setup = workload.setup;
        const long setupCommands = static_cast<long>(std::count(setup.begin(), setup.end(), '\n'));
        std::printf("%-6s %-14s %10ld %12ld %12ld %9.1f %14.1f%s\n", workload.name,
                    workload.realTime ? "real time" : "virtual time", run.cycles,
                    run.cycles * workload.commandsPerCycle + setupCommands + 1, run.lines, run.seconds,
                    static_cast<double>(run.peakBytes) / (1 << 20), ok ? "" : "  (did not end with 0)");
    }
    return failed == 0 ? 0 : 1;
}
