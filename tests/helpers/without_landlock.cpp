// Runs a program as on a kernel without Landlock: its system calls fail with ENOSYS, as they do
// where the kernel has none.
#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <seccomp.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: without_landlock PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    scmp_filter_ctx context = seccomp_init(SCMP_ACT_ALLOW);
    if (!context || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return 125;
    for (const int call : {SCMP_SYS(landlock_create_ruleset), SCMP_SYS(landlock_add_rule),
                           SCMP_SYS(landlock_restrict_self)})
        if (seccomp_rule_add(context, SCMP_ACT_ERRNO(ENOSYS), call, 0) != 0)
            return 125;
    if (seccomp_load(context) != 0)
        return 125;
    seccomp_release(context);
    execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    return 127;
}
