// Views whose X connection breaks: the server killing the view's client (as xkill does) in
// this process, and the whole X server going away under a host process of its own. Either
// way the view's destroy sequence runs (host callback with 0), later calls on the view are
// refused with the reason, and the host process lives on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/view_fixture.h"

// After our headers: Xlib defines None, Bool and Status as macros.
#include "support/x11_peer.h"

using namespace kv::platform;
using kvtest::CallbackLog;

namespace {

TEST(LostDisplay, AKilledClientClosesTheViewAndTheNextViewStillShows) {
    Display* peer = XOpenDisplay(nullptr);
    if (!peer) GTEST_SKIP() << "no X display";
    ASSERT_GE(KvCreateObject(), 0);
    ASSERT_EQ(KvSetCallbackfunction(&CallbackLog::record), 0);
    CallbackLog::reset();
    ASSERT_EQ(KvMoveWindow(10, 10, 160, 120), 0);
    ASSERT_EQ(KvShowWindow(), 0);
    ASSERT_EQ(activeBackend(), Backend::X11);
    const WindowHandle window = kvtest::currentWindow();
    const unsigned long xid = nativeWindowId(window);
    ASSERT_NE(xid, 0u);
    ASSERT_EQ(kvtest::setGridFrom(10, 10, [](double x, double y) { return x + y; }), 0);
    ASSERT_EQ(KvRedraw(), 0);

    XKillClient(peer, xid);
    XSync(peer, False);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !isWindow(window); }, 20000));
    EXPECT_TRUE(kvtest::waitUntil([] { return CallbackLog::zeros.load() == 1; }));

    struct Call {
        const char* name;
        int (*call)();
    };
    const Call calls[] = {
        {"KvRedraw", [] { return KvRedraw(); }},
        {"KvRotate", [] { return KvRotate(10, 20, 30); }},
        {"KvShowWindow", [] { return KvShowWindow(); }},
        {"KvClose", [] { return KvClose(); }},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), -1);
        EXPECT_NE(std::strstr(KvGetLastError(), "X server"), nullptr) << KvGetLastError();
    }
    EXPECT_EQ(CallbackLog::zeros.load(), 1) << "the destroy sequence ran once";

    // Only that client was killed: a new view gets a window of its own.
    ASSERT_GE(KvCreateObject(), 0);
    EXPECT_EQ(KvShowWindow(), 0) << KvGetLastError();
    EXPECT_EQ(KvRedraw(), 0);
    EXPECT_EQ(KvClose(), 0);
    XCloseDisplay(peer);
}

// A private X server on a free display number, killed when the test says so.
class PrivateXServer {
public:
    PrivateXServer() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 3);  // -displayfd writes the display number there
            const int devNull = open("/dev/null", O_WRONLY);
            if (devNull >= 0) dup2(devNull, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "320x240x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char number[16] = {};
        size_t got = 0;
        ssize_t n;
        while (got < sizeof number - 1 && (n = read(fds[0], number + got, sizeof number - 1 - got)) > 0) {
            got += static_cast<size_t>(n);
            if (std::memchr(number, '\n', got)) break;
        }
        close(fds[0]);
        if (got > 0) display_ = std::string(":").append(number, std::strcspn(number, "\n"));
    }
    ~PrivateXServer() { kill(); }
    const std::string& display() const { return display_; }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

TEST(LostDisplay, TheXServerGoingAwayLeavesTheHostRunning) {
    PrivateXServer server;
    if (server.display().empty()) GTEST_SKIP() << "no private Xvfb could be started";
    kvtest::ChildProcess host({KV_LIFECYCLE_HOST, "lose-display"}, {{"DISPLAY", server.display()}});
    ASSERT_TRUE(host.started());
    std::string line;
    ASSERT_TRUE(host.readLine(&line, 30000)) << "the host did not show its view";
    ASSERT_EQ(line, "shown");
    server.kill();
    const std::string report = host.readRest(30000);
    int status = 0;
    ASSERT_TRUE(host.wait(30000, &status)) << "the host hung after the server went away";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << kvtest::describeStatus(status) << "\n" << report;
    // One line per thing the host saw; see lifecycle_host.cpp.
    const char* expected[] = {
        "callback zeros 1\n",
        "redraw -1: the current view was closed: the connection to its X server was lost\n",
        "rotate -1: the current view was closed: the connection to its X server was lost\n",
        "create ok\n",
        "grid 0\n",
    };
    for (const char* e : expected) EXPECT_NE(report.find(e), std::string::npos) << "missing: " << e << report;
    EXPECT_NE(report.find("show -100: the window cannot be created: X11:"), std::string::npos) << report;
}

}  // namespace
