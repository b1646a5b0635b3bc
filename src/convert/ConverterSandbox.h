#pragma once

#include <QString>

#include <memory>
#include <vector>

struct sock_filter;

namespace orvane {

// Which of the kernel's protections a converter runs under.
struct SandboxProtections {
    int landlockAbi = 0;           // Landlock's version in this kernel; 0: none
    bool systemCallFilter = false; // seccomp
    bool noNewPrivileges = false;

    // One line for `--version` and the logs, e.g. "Landlock file system rules (ABI 7), ...".
    QString describe() const;
};

// What the running kernel offers, asked once.
SandboxProtections kernelProtections();

// The confinement of one converter program, prepared in Orvane before any start and applied in
// each converter's child between its birth and the exec:
// - the file system: it reads the system's program, library, font and configuration folders,
//   the user's font folders and its own input; it runs only its program; it writes nowhere by
//   name (Landlock);
// - system calls: no sockets, no tracing, no namespaces, no mounts, no io_uring (seccomp);
// - no new privileges; no core dump; few descriptors.
// Best effort: what the kernel lacks is left out, never a reason to refuse a conversion.
class ConverterSandbox {
public:
    // Prepared for `program` (the path a converter is started by).
    static std::shared_ptr<const ConverterSandbox> prepare(const QString& program);
    ~ConverterSandbox();
    ConverterSandbox(const ConverterSandbox&) = delete;
    ConverterSandbox& operator=(const ConverterSandbox&) = delete;

    SandboxProtections protections() const { return m_protections; }

    // In the child, after its descriptors 0-3 are in place and before the exec: system calls
    // only, no allocation. `input` is the descriptor the converter reads its PDF from by name,
    // -1 for none. 0, or the error number of a step that must not be skipped.
    int enter(int input) const;

private:
    ConverterSandbox();

    struct Rule {
        int folder; // an O_PATH descriptor of Orvane's, kept open
        unsigned long long access;
    };
    SandboxProtections m_protections;
    unsigned long long m_handledFileAccess = 0;
    unsigned long long m_handledNetAccess = 0;
    unsigned long long m_scoped = 0;
    std::vector<Rule> m_rules;
    std::vector<sock_filter> m_filter;
};

} // namespace orvane
