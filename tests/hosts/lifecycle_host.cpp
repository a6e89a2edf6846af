// lifecycle_host.cpp - a host program for the tests that need a process of their own: one
// whose main returns while another thread is inside the exports, and one whose X server
// goes away under a shown view. It uses only the public header, as a host would.
//
//   lifecycle_host exit-busy <microseconds>   main returns that long after a second thread
//                                             started calling exports in a loop; exit 0
//   lifecycle_host lose-display               shows a view, prints "shown", and after the
//                                             test has killed the X server reports what the
//                                             host saw, one line each; exit 0
#include <kvlib/kvlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

std::atomic<int> g_zeros{0};

void KVAPI onWindow(int32_t reason) {
    if (reason == 0) g_zeros.fetch_add(1);
}

int setSmallGrid() {
    double x[8], y[8], z[64];
    for (int i = 0; i < 8; ++i) x[i] = y[i] = i;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) z[j * 8 + i] = i * j;
    return KvSetGrid(8, 8, x, y, z, nullptr);
}

// A second host thread that never stops calling exports; main's return is what ends it.
void busyLoop() {
    for (unsigned long n = 0;; ++n) {
        KvRotate(static_cast<double>(n % 360), 10, 20);
        double zoom = 0;
        KvGetZoom(&zoom);
        KvRedraw();
        if (n % 16 == 0) {
            // Views come and go too, so the registry itself is busy when exit begins.
            if (KvCreateObject() >= 0) KvClose();
        }
    }
}

int exitBusy(long microseconds) {
    if (KvCreateObject() < 0 || KvMoveWindow(0, 0, 160, 120) != 0 || KvShowWindow() != 0 || setSmallGrid() != 0) {
        std::fprintf(stderr, "setup failed: %s\n", KvGetLastError());
        return 2;
    }
    std::thread(busyLoop).detach();
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
    return 0;
}

template <class Pred>
bool waitFor(Pred pred, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int loseDisplay() {
    if (KvCreateObject() < 0 || KvSetCallbackfunction(onWindow) != 0 || KvMoveWindow(0, 0, 160, 120) != 0 ||
        KvShowWindow() != 0 || setSmallGrid() != 0 || KvRedraw() != 0) {
        std::fprintf(stderr, "setup failed: %s\n", KvGetLastError());
        return 2;
    }
    std::printf("shown\n");
    std::fflush(stdout);
    // The test kills the X server now; the view's window thread notices on its own.
    const bool closed = waitFor([] { return g_zeros.load() > 0; }, 20);
    std::printf("callback zeros %d%s\n", g_zeros.load(), closed ? "" : " (timed out)");
    std::printf("redraw %d: %s\n", KvRedraw(), KvGetLastError());
    std::printf("rotate %d: %s\n", KvRotate(10, 20, 30), KvGetLastError());
    // A new view cannot get a window without a server, and says so.
    const int id = KvCreateObject();
    std::printf("create %s\n", id >= 0 ? "ok" : "failed");
    std::printf("show %d: %s\n", KvShowWindow(), KvGetLastError());
    std::printf("grid %d\n", setSmallGrid());
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "exit-busy") == 0) return exitBusy(std::atol(argv[2]));
    if (argc >= 2 && std::strcmp(argv[1], "lose-display") == 0) return loseDisplay();
    std::fprintf(stderr, "usage: lifecycle_host exit-busy <microseconds> | lose-display\n");
    return 64;
}
