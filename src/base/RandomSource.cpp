/*
 * Seeds the generator from the milliseconds elapsed since midnight.
 */
#include "base/RandomSource.h"

#include <QTime>

namespace orvane {

// Two starts in the same millisecond of day draw alike.
ClockRandomSource::ClockRandomSource()
    : m_generator(static_cast<quint32>(QTime::currentTime().msecsSinceStartOfDay())) {}

} // namespace orvane
