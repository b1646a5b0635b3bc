#include "app/Form1.h"

namespace orvane {

void Form1::PushButton2_Click() {}

} // namespace orvane
