// halvorin-report's report of a large registry, on the simulated Mac: its
// cost must grow with the registry, not with its square. Devices at the
// deepest chain there is (depth 64, 66 entries each), and devices of one
// product, whose names count on from NAME-2, against as many of different
// products. Run by hand: build/default/bench/halvorin_report_bench.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/sim/control/io_registry.h"
#include "platform/sim/control/lifetime.h"
#include "platform/sim/control/property_values.h"
#include "report/field_report.h"

namespace bench {
namespace {

void plugDevices(int count, int depth, bool alike) {
    sim::bootMachine();
    for (int i = 0; i < count; ++i) {
        sim::DeviceSetup setup;
        setup.depth = depth;
        setup.properties = {{"Manufacturer", "3Dconnexion"},
                            {"Product", alike ? std::string("Magic Keyboard with Touch ID")
                                              : "Magic Keyboard with Touch " + std::to_string(10000 + i)},
                            {"Transport", "USB"},
                            {"PrimaryUsagePage", 1},
                            {"PrimaryUsage", 2}};
        sim::plugDevice(setup);
    }
}

void report(benchmark::State& state, int depth, bool alike) {
    const auto devices = static_cast<int>(state.range(0));
    plugDevices(devices, depth, alike);
    halvorin::report::ReportOptions options;
    options.madeBy = "the benchmark";
    for (auto _ : state) {
        const halvorin::report::FieldReport made = halvorin::report::makeFieldReport(options);
        benchmark::DoNotOptimize(made.lines.data());
    }
    state.SetComplexityN(devices);
    state.counters["devices"] = devices;
    sim::bootMachine();
}

void BM_ReportAtDepth64(benchmark::State& state) { report(state, 64, false); }
void BM_ReportOfOneProduct(benchmark::State& state) { report(state, 0, true); }
void BM_ReportOfDifferentProducts(benchmark::State& state) { report(state, 0, false); }

// Each size twice the one before: a cost that quadruples is quadratic.
BENCHMARK(BM_ReportAtDepth64)
    ->Name("report/depth-64")
    ->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportOfOneProduct)
    ->Name("report/one-product")
    ->Arg(750)->Arg(1500)->Arg(3000)->Arg(6000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportOfDifferentProducts)
    ->Name("report/different-products")
    ->Arg(750)->Arg(1500)->Arg(3000)->Arg(6000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
