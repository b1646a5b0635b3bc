#include "app/Form1.h"

namespace orvane {

void Form1::PushButton1_Click() {}

} // namespace orvane
