// Runs halvorin-sim in the test's own process, over the fake machine, with
// its standard streams captured, in a fresh directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/simulator/fake_machine.h"

namespace halvorin::testing {

struct AppResult {
    int status = -1;
    std::string out;
    std::string err;
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs with `input` on standard input (as a pipe, so that --realtime
    // can poll it).
    AppResult run(const std::vector<std::string>& arguments, const std::string& input = "");

    std::string path(const std::string& name) const { return directory_ + "/" + name; }
    void write(const std::string& name, const std::string& contents) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

    FakePlatform platform_;

private:
    std::string directory_;
};

}  // namespace halvorin::testing
