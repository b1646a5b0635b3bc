#include "app/Form1.h"

namespace orvane {

bool Form1::ListView1_OLEDragOver(const QMimeData* /*data*/) {
    return false;
}

void Form1::ListView1_OLEDragDrop(const QMimeData* /*data*/) {}

} // namespace orvane
