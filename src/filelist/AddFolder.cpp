#include "app/Form1.h"

namespace orvane {

void Form1::PushButton4_Click() {}

} // namespace orvane
