#include "app/Form1.h"

namespace orvane {

void Form1::RecordSampleFiles() {}

void Form1::PushButton5_Click() {}

} // namespace orvane
