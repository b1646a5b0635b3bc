#include "convert/ConverterSandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <elf.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvane {

namespace {

// Landlock's interface, spelled out here: Debian 12's kernel headers know only its first versions.
constexpr unsigned kLandlockAskVersion = 1U << 0;
constexpr unsigned kLandlockPathRule = 1;
constexpr unsigned long long kExecute = 1ULL << 0;
constexpr unsigned long long kReadFile = 1ULL << 2;
constexpr unsigned long long kReadDir = 1ULL << 3;
constexpr unsigned long long kAbi1FileAccess = (1ULL << 13) - 1; // execute .. make symlink
constexpr unsigned long long kRefer = 1ULL << 13;                // ABI 2
constexpr unsigned long long kTruncate = 1ULL << 14;             // ABI 3
constexpr unsigned long long kDeviceIoctl = 1ULL << 15;          // ABI 5
constexpr unsigned long long kBindTcp = 1ULL << 0;               // ABI 4
constexpr unsigned long long kConnectTcp = 1ULL << 1;            // ABI 4
constexpr unsigned long long kScopeAbstractSockets = 1ULL << 0;  // ABI 6
constexpr unsigned long long kScopeSignals = 1ULL << 1;          // ABI 6

struct RulesetAttributes {
    unsigned long long handledFileAccess;
    unsigned long long handledNetAccess;
    unsigned long long scoped;
};

struct __attribute__((packed)) PathRule {
    unsigned long long allowedAccess;
    int parent;
};

// Enough for what a converter opens at once (its input, fonts, tables), too few to hoard.
constexpr rlim_t kDescriptorLimit = 128;

int landlockVersion() {
    const long version = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, kLandlockAskVersion);
    return version > 0 ? int(version) : 0;
}

bool systemCallFiltersOffered() {
    // EINVAL: a kernel built without seccomp; a process already filtered still may add filters.
    return ::prctl(PR_GET_SECCOMP, 0, 0, 0, 0) >= 0;
}

// The program that runs an executable: an ELF file's loader, a script's interpreter.
QString interpreterOf(const QString& executable) {
    QFile file(executable);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(sizeof(Elf64_Ehdr));
    if (head.startsWith("#!")) {
        file.seek(0);
        const QByteArray line = file.readLine(256).mid(2).trimmed();
        return QFile::decodeName(line.split(' ').value(0).split('\t').value(0));
    }
    if (head.size() < qsizetype(sizeof(Elf64_Ehdr)) || !head.startsWith(ELFMAG) ||
        head[EI_CLASS] != ELFCLASS64)
        return {};
    Elf64_Ehdr header;
    std::memcpy(&header, head.constData(), sizeof header);
    for (int index = 0; index < header.e_phnum && index < 64; ++index) {
        Elf64_Phdr program;
        if (!file.seek(qint64(header.e_phoff + Elf64_Off(index) * header.e_phentsize)) ||
            file.read(reinterpret_cast<char*>(&program), sizeof program) != sizeof program)
            return {};
        if (program.p_type != PT_INTERP || program.p_filesz > 4096)
            continue;
        if (!file.seek(qint64(program.p_offset)))
            return {};
        return QFile::decodeName(file.read(qint64(program.p_filesz)).split('\0').value(0));
    }
    return {};
}

// Folders a converter reads: programs, libraries, fonts, configuration and their caches.
QStringList readableFolders() {
    QStringList folders = {QStringLiteral("/usr"),
                           QStringLiteral("/etc"),
                           QStringLiteral("/lib"),
                           QStringLiteral("/lib64"),
                           QStringLiteral("/lib32"),
                           QStringLiteral("/libx32"),
                           QStringLiteral("/bin"),
                           QStringLiteral("/sbin"),
                           QStringLiteral("/var/cache/fontconfig")};
    const QString home = QDir::homePath();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    folders << home + QStringLiteral("/.fonts") << home + QStringLiteral("/.fonts.conf.d")
            << data + QStringLiteral("/fonts") << cache + QStringLiteral("/fontconfig")
            << config + QStringLiteral("/fontconfig");
    return folders;
}

QStringList readableFiles() {
    return {QDir::homePath() + QStringLiteral("/.fonts.conf"), QStringLiteral("/dev/null"),
            QStringLiteral("/dev/urandom")};
}

// The seccomp program: what no converter needs and an exploited one would want. Each call
// fails with an error, so a converter that tries one by chance still ends in order.
std::vector<sock_filter> systemCallFilter() {
    scmp_filter_ctx context = ::seccomp_init(SCMP_ACT_ALLOW);
    if (!context)
        return {};
    // A tree of comparisons, not a chain: the kernel tries the program on every system call
    // number when it is loaded, once for each converter.
    bool added = ::seccomp_attr_set(context, SCMP_FLTATR_CTL_OPTIMIZE, 2) == 0;
    const auto deny = [&](int call, int error) {
        added = added && ::seccomp_rule_add(context, SCMP_ACT_ERRNO(uint32_t(error)), call, 0) == 0;
    };
    // No network and no local services: no socket of any family.
    for (const int call : {SCMP_SYS(socket), SCMP_SYS(socketpair), SCMP_SYS(connect),
                           SCMP_SYS(bind), SCMP_SYS(listen), SCMP_SYS(accept), SCMP_SYS(accept4),
                           SCMP_SYS(sendmsg), SCMP_SYS(sendmmsg)})
        deny(call, EACCES);
    // io_uring would do all of the above out of sight of this filter.
    for (const int call :
         {SCMP_SYS(io_uring_setup), SCMP_SYS(io_uring_enter), SCMP_SYS(io_uring_register)})
        deny(call, ENOSYS);
    // Other processes, the kernel's keys and modules, namespaces and mounts.
    for (const int call : {SCMP_SYS(ptrace),
                           SCMP_SYS(process_vm_readv),
                           SCMP_SYS(process_vm_writev),
                           SCMP_SYS(pidfd_getfd),
                           SCMP_SYS(bpf),
                           SCMP_SYS(perf_event_open),
                           SCMP_SYS(userfaultfd),
                           SCMP_SYS(keyctl),
                           SCMP_SYS(add_key),
                           SCMP_SYS(request_key),
                           SCMP_SYS(unshare),
                           SCMP_SYS(setns),
                           SCMP_SYS(mount),
                           SCMP_SYS(umount2),
                           SCMP_SYS(pivot_root),
                           SCMP_SYS(chroot),
                           SCMP_SYS(open_tree),
                           SCMP_SYS(move_mount),
                           SCMP_SYS(fsopen),
                           SCMP_SYS(fsconfig),
                           SCMP_SYS(fsmount),
                           SCMP_SYS(fspick),
                           SCMP_SYS(mount_setattr),
                           SCMP_SYS(name_to_handle_at),
                           SCMP_SYS(open_by_handle_at),
                           SCMP_SYS(init_module),
                           SCMP_SYS(finit_module),
                           SCMP_SYS(delete_module),
                           SCMP_SYS(kexec_load),
                           SCMP_SYS(kexec_file_load),
                           SCMP_SYS(reboot),
                           SCMP_SYS(swapon),
                           SCMP_SYS(swapoff),
                           SCMP_SYS(acct),
                           SCMP_SYS(quotactl),
                           SCMP_SYS(fanotify_init)})
        deny(call, EPERM);
    // clone3's flags are out of a filter's reach: the C library falls back to clone.
    deny(SCMP_SYS(clone3), ENOSYS);
    constexpr unsigned long long kNewNamespaces[] = {
        CLONE_NEWNS,  CLONE_NEWUSER, CLONE_NEWPID,    CLONE_NEWNET,
        CLONE_NEWIPC, CLONE_NEWUTS,  CLONE_NEWCGROUP, 0x00000080 /* CLONE_NEWTIME */};
    for (const unsigned long long flag : kNewNamespaces)
        added = added && ::seccomp_rule_add(context, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                                            SCMP_A0(SCMP_CMP_MASKED_EQ, flag, flag)) == 0;
    // Typing into the terminal of whoever started Orvane.
    for (const unsigned long long request : {0ULL + TIOCSTI, 0ULL + TIOCLINUX})
        added =
            added && ::seccomp_rule_add(context, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(ioctl), 1,
                                        SCMP_A1(SCMP_CMP_MASKED_EQ, 0xFFFFFFFFULL, request)) == 0;
    std::vector<sock_filter> program;
    const int memory = ::memfd_create("orvane-filter", MFD_CLOEXEC);
    if (added && memory >= 0 && ::seccomp_export_bpf(context, memory) == 0) {
        const off_t size = ::lseek(memory, 0, SEEK_END);
        if (size > 0 && size % off_t(sizeof(sock_filter)) == 0 && size < (1 << 20)) {
            program.resize(size_t(size) / sizeof(sock_filter));
            if (::pread(memory, program.data(), size_t(size), 0) != size)
                program.clear();
        }
    }
    if (memory >= 0)
        ::close(memory);
    ::seccomp_release(context);
    return program;
}

} // namespace

QString SandboxProtections::describe() const {
    QStringList parts;
    if (landlockAbi > 0)
        parts << QCoreApplication::translate("ConverterSandbox",
                                             "Landlock file system rules (ABI %1)")
                     .arg(landlockAbi);
    if (landlockAbi >= 4)
        parts << QCoreApplication::translate("ConverterSandbox", "Landlock network rules");
    if (systemCallFilter)
        parts << QCoreApplication::translate("ConverterSandbox", "seccomp system call filter");
    if (noNewPrivileges)
        parts << QCoreApplication::translate("ConverterSandbox", "no new privileges");
    if (parts.isEmpty())
        return QCoreApplication::translate("ConverterSandbox", "none");
    if (landlockAbi == 0)
        parts << QCoreApplication::translate("ConverterSandbox",
                                             "no Landlock (this kernel does not offer it)");
    return parts.join(QStringLiteral(", "));
}

SandboxProtections kernelProtections() {
    SandboxProtections offered;
    offered.landlockAbi = landlockVersion();
    offered.systemCallFilter = systemCallFiltersOffered();
    offered.noNewPrivileges = true;
    return offered;
}

ConverterSandbox::ConverterSandbox() = default;

ConverterSandbox::~ConverterSandbox() {
    for (const Rule& rule : m_rules)
        ::close(rule.folder);
}

std::shared_ptr<const ConverterSandbox> ConverterSandbox::prepare(const QString& program) {
    std::shared_ptr<ConverterSandbox> sandbox(new ConverterSandbox);
    SandboxProtections& protections = sandbox->m_protections;
    protections = kernelProtections();

    const int abi = protections.landlockAbi;
    if (abi > 0) {
        sandbox->m_handledFileAccess = kAbi1FileAccess | (abi >= 2 ? kRefer : 0) |
                                       (abi >= 3 ? kTruncate : 0) | (abi >= 5 ? kDeviceIoctl : 0);
        sandbox->m_handledNetAccess = abi >= 4 ? kBindTcp | kConnectTcp : 0;
        sandbox->m_scoped = abi >= 6 ? kScopeAbstractSockets | kScopeSignals : 0;
        const auto allow = [&](const QString& path, unsigned long long access) {
            const int folder = ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
            if (folder >= 0)
                sandbox->m_rules.push_back({folder, access});
        };
        for (const QString& folder : readableFolders())
            allow(folder, kReadFile | kReadDir);
        for (const QString& file : readableFiles())
            allow(file, kReadFile);
        // The converter and what starts it (the loader, a script's interpreter and its loader)
        // are the only programs it may run.
        QString executable = QFileInfo(program).canonicalFilePath();
        for (int depth = 0; depth < 4 && !executable.isEmpty(); ++depth) {
            allow(executable, kExecute | kReadFile);
            executable = QFileInfo(interpreterOf(executable)).canonicalFilePath();
        }
    }
    if (protections.systemCallFilter) {
        sandbox->m_filter = systemCallFilter();
        protections.systemCallFilter = !sandbox->m_filter.empty();
    }
    return sandbox;
}

// Runs in the child, which shares Orvane's memory until the exec: system calls only.
__attribute__((no_sanitize("address", "undefined"))) int ConverterSandbox::enter(int input) const {
    const rlimit descriptors{kDescriptorLimit, kDescriptorLimit};
    ::setrlimit(RLIMIT_NOFILE, &descriptors);
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return errno;
    if (m_protections.landlockAbi > 0) {
        const RulesetAttributes attributes{m_handledFileAccess, m_handledNetAccess, m_scoped};
        const int abi = m_protections.landlockAbi;
        const size_t size = abi >= 6 ? 24 : abi >= 4 ? 16 : 8;
        const long ruleset = ::syscall(SYS_landlock_create_ruleset, &attributes, size, 0);
        if (ruleset < 0)
            return errno;
        const Rule* const rules = m_rules.data();
        const size_t count = m_rules.size();
        for (size_t index = 0; index < count; ++index) {
            const PathRule rule{rules[index].access & m_handledFileAccess, rules[index].folder};
            if (::syscall(SYS_landlock_add_rule, ruleset, kLandlockPathRule, &rule, 0) != 0)
                return errno;
        }
        // Its input, where the converter opens it again by its /dev/fd name; an input without a
        // place in the file system (a pipe, a memory file) is never refused by Landlock.
        if (input >= 0) {
            const PathRule rule{kReadFile, input};
            if (::syscall(SYS_landlock_add_rule, ruleset, kLandlockPathRule, &rule, 0) != 0 &&
                errno != EBADFD)
                return errno;
        }
        if (::syscall(SYS_landlock_restrict_self, ruleset, 0) != 0)
            return errno;
        ::close(int(ruleset));
    }
    if (m_protections.systemCallFilter) {
        const sock_fprog program{static_cast<unsigned short>(m_filter.size()),
                                 const_cast<sock_filter*>(m_filter.data())};
        if (::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0)
            return errno;
    }
    return 0;
}

} // namespace orvane
