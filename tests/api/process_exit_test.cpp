// A host whose main returns while another of its threads is inside the exports: exit closes
// the views and refuses later calls, and nothing that thread still reaches has been freed.
// Each run is a process of its own (the headless backend); the delay moves the moment main
// returns across the other thread's work.
#include <gtest/gtest.h>

#include <string>

#include "support/child_process.h"

namespace {

TEST(ProcessExit, MainReturnsWhileAnotherThreadCallsExports) {
    // Microseconds between the start of the busy thread and main's return.
    const long delays[] = {0, 50, 300, 1000, 3000, 10000, 30000};
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        for (long delay : delays) {
            SCOPED_TRACE("delay " + std::to_string(delay) + " us, round " + std::to_string(round));
            kvtest::ChildProcess child({KV_LIFECYCLE_HOST, "exit-busy", std::to_string(delay)}, {{"DISPLAY", ""}});
            ASSERT_TRUE(child.started());
            child.readRest(30000);
            int status = 0;
            ASSERT_TRUE(child.wait(30000, &status)) << "the process hung at exit";
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << kvtest::describeStatus(status);
        }
    }
}

}  // namespace
