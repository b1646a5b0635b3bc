#pragma once

#include <QObject>

#include <array>

namespace orvane {

// What the window is busy with. Every command asks here, and only here: adding files works at
// any time, while removing, clearing and reordering rows wait until the window is idle.
class Activity final : public QObject {
    Q_OBJECT
public:
    enum Kind { Converting, AddingFolder, Dropping };

    using QObject::QObject;

    // Counted: two folder searches in line are two activities.
    void begin(Kind kind);
    void end(Kind kind);

    bool is(Kind kind) const { return m_counts[kind] > 0; }
    bool isIdle() const { return m_counts == std::array<int, 3>{}; }
    // Rows may be removed, cleared or moved.
    bool allowsListEdits() const { return isIdle(); }

signals:
    void changed();

private:
    std::array<int, 3> m_counts{};
};

} // namespace orvane
