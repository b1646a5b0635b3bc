#include "convert/WorkerTasks.h"

#include <QObject>
#include <QThreadPool>

#include <mutex>

namespace orvane {

struct WorkerTasks::Shared {
    std::mutex mutex;
    QObject* owner = nullptr; // null once the owner goes
};

WorkerTasks::WorkerTasks(QObject* owner, QThreadPool* pool)
    : m_shared(std::make_shared<Shared>()), m_pool(pool ? pool : QThreadPool::globalInstance()) {
    m_shared->owner = owner;
}

WorkerTasks::~WorkerTasks() {
    // A task that ends from now on posts nothing; what it posted before dies with the owner's
    // posted events.
    std::lock_guard lock(m_shared->mutex);
    m_shared->owner = nullptr;
}

void WorkerTasks::run(std::function<void()> work, std::function<void()> done) {
    runOptional(
        [work = std::move(work)] {
            work();
            return true;
        },
        std::move(done));
}

void WorkerTasks::runOptional(std::function<bool()> work, std::function<void()> done) {
    m_pool->start([shared = m_shared, work = std::move(work), done = std::move(done)] {
        if (!work())
            return;
        std::lock_guard lock(shared->mutex);
        if (shared->owner)
            QMetaObject::invokeMethod(shared->owner, done, Qt::QueuedConnection);
    });
}

} // namespace orvane
