#include "tests/simulator/app_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "simulator/simulator_app.h"

namespace halvorin::testing {

using namespace simulator;
using namespace simulator::scenario;

void AppTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "halvorin-sim-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
}

void AppTest::TearDown() { std::filesystem::remove_all(directory_); }

AppResult AppTest::run(const std::vector<std::string>& arguments, const std::string& input) {
    int pipeEnds[2];
    EXPECT_EQ(::pipe(pipeEnds), 0);
    // The writer runs beside the simulator, so that input larger than the
    // pipe's buffer cannot stall either.
    std::thread writer([&] {
        std::size_t written = 0;
        while (written < input.size()) {
            const ssize_t count = ::write(pipeEnds[1], input.data() + written, input.size() - written);
            if (count <= 0) break;
            written += static_cast<std::size_t>(count);
        }
        ::close(pipeEnds[1]);
    });
    std::ostringstream out;
    std::ostringstream err;
    const Streams streams{pipeEnds[0], out, err};
    AppResult result;
    result.status = runSimulator(arguments, platform_, streams);
    writer.join();
    ::close(pipeEnds[0]);
    result.out = out.str();
    result.err = err.str();
    return result;
}

void AppTest::write(const std::string& name, const std::string& contents) const {
    std::ofstream(path(name), std::ios::binary) << contents;
}

std::string AppTest::read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool AppTest::exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

}  // namespace halvorin::testing
