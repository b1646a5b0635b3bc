#pragma once

#include <functional>
#include <memory>

class QObject;
class QThreadPool;

namespace orvane {

// Runs work off the thread of its owner and takes up the outcome back on the owner's thread, from
// its event loop; once the owner has gone, nothing is taken up. A member of its owner.
class WorkerTasks {
public:
    // Work runs on `pool`, or on the application's shared pool when null.
    explicit WorkerTasks(QObject* owner, QThreadPool* pool = nullptr);
    ~WorkerTasks();
    WorkerTasks(const WorkerTasks&) = delete;
    WorkerTasks& operator=(const WorkerTasks&) = delete;

    // `work` runs on a worker thread; then `done` runs on the owner's thread, if the owner is
    // still there.
    void run(std::function<void()> work, std::function<void()> done);
    // The same, but `done` follows only when `work` returns true: work that handed its outcome on
    // by itself wakes nobody here.
    void runOptional(std::function<bool()> work, std::function<void()> done);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    QThreadPool* m_pool;
};

} // namespace orvane
