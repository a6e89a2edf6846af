// A host whose main returns while another of its threads is inside the exports: exit closes
// the views and refuses later calls, and nothing that thread still reaches has been freed.
// Each run is a process of its own (the headless backend); the delay moves the moment main
// returns across the other thread's work. The sanitizer builds are where a touch of freed
// state shows at once; a plain build shows it as a crash or a hang now and then.
#include <gtest/gtest.h>

#include <string>

#include "support/child_process.h"

namespace {

TEST(ProcessExit, MainReturnsWhileAnotherThreadCallsExports) {
    // Microseconds between the start of the busy thread and main's return.
    const long delays[] = {0, 50, 300, 1000, 3000, 10000, 30000};
    // Who made and showed the view: main itself, or the busy thread (then main has called no
    // export, and only the library's own exit handlers notice the exit).
    const char* makers[] = {"main", "worker"};
    constexpr int kRounds = 2;
    for (int round = 0; round < kRounds; ++round)
        for (long delay : delays)
            for (const char* maker : makers) {
                SCOPED_TRACE(std::string(maker) + ", delay " + std::to_string(delay) + " us, round " +
                             std::to_string(round));
                kvtest::ChildProcess child({KV_LIFECYCLE_HOST, "exit-busy", std::to_string(delay), maker},
                                           {{"DISPLAY", ""}});
                ASSERT_TRUE(child.started());
                child.readRest(30000);
                int status = 0;
                ASSERT_TRUE(child.wait(30000, &status)) << "the process hung at exit";
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << kvtest::describeStatus(status);
            }
}

}  // namespace
