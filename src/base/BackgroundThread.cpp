#include "base/BackgroundThread.h"

#include <chrono>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <thread>

#include <sys/resource.h>

namespace orvane {

void makeThisThreadBackground() {
    // Linux keeps a nice value per thread, and "0" names the calling one, so this leaves the rest
    // of the process as it is. Best effort: without it the work only competes as it did.
    [[maybe_unused]] const int result = ::setpriority(PRIO_PROCESS, 0, 10);
}

void waitUntilOnlyThisThreadRuns(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::error_code error;
        const std::filesystem::directory_iterator tasks("/proc/self/task", error);
        if (error || std::distance(tasks, std::filesystem::directory_iterator()) <= 1 ||
            std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace orvane
