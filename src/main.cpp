#include "app/ProgramStart.h"
#include "base/QuitSignals.h"

#include <cstdio>

int main(int argc, char* argv[]) {
    orvane::settleInheritedState();
    orvane::ProgramStart start{argc, argv};
    orvane::handOverToRunningWindow(start);
    const int code = orvane::runProgram(start);
    // Stopped by a signal: end by it too, after the clean-up, so a calling shell loop stops too.
    if (code > 128 && code < 128 + 65) {
        std::fflush(nullptr);
        orvane::endBySignal(code - 128);
    }
    return code;
}
