#pragma once

#include <QRandomGenerator>

namespace orvane {

// Source of the chance events (the occasional home-page visit), so tests can fix the draw.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A number r with 0 <= r < 1.
    virtual double next() = 0;
};

// Seeded from the time of day, as each start should draw differently.
class ClockRandomSource final : public RandomSource {
public:
    ClockRandomSource();
    double next() override { return m_generator.generateDouble(); }

private:
    QRandomGenerator m_generator;
};

} // namespace orvane
