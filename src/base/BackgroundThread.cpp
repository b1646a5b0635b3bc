#include "base/BackgroundThread.h"

#include <sys/resource.h>

namespace orvane {

void makeThisThreadBackground() {
    // Linux keeps a nice value per thread, and "0" names the calling one, so this leaves the rest
    // of the process as it is. Best effort: without it the work only competes as it did.
    [[maybe_unused]] const int result = ::setpriority(PRIO_PROCESS, 0, 10);
}

} // namespace orvane
