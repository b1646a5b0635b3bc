/*
 * Counts each kind's running activities; an end without a begin changes nothing.
 */
#include "app/Activity.h"

namespace orvane {

void Activity::begin(Kind kind) {
    ++m_counts[kind];
    emit changed();
}

void Activity::end(Kind kind) {
    if (m_counts[kind] == 0)
        return;
    --m_counts[kind];
    emit changed();
}

} // namespace orvane
