#include "app/ProgramModule.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include <dlfcn.h>

namespace orvane {

namespace {

// The folder of the executable as the kernel knows it, so the link in the bin folder leads to
// the program's own folder.
std::string programFolder() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path().string();
}

} // namespace

int runProgram(int& argc, char** argv, bool windowSilent) {
    // Only the program's own folder is searched: a library path of the environment must not
    // choose the code that runs here.
    const std::string module = programFolder() + '/' + kProgramModulePath;
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto entry =
        handle ? reinterpret_cast<ProgramEntry>(::dlsym(handle, kProgramEntryName)) : nullptr;
    if (!entry) {
        // Before any translation could load: an installation that lost a file of its own.
        std::fprintf(stderr, "orvane: the program is incomplete: %s\n", ::dlerror());
        return 1;
    }
    // Never unloaded: objects of its libraries live until the process ends.
    return entry(&argc, argv, windowSilent);
}

} // namespace orvane
