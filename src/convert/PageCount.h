#pragma once

namespace orvane {

// The number of pages of the PDF behind `descriptor` (its offset moves), as the converter's own
// library counts them; -1 when it cannot be read or is locked.
int pdfPageCount(int descriptor);

} // namespace orvane
