#pragma once

#include <QSizeF>

namespace orvane {

// What a conversion must know of a PDF before the converter starts.
struct PdfFacts {
    int pages = -1;       // -1: it cannot be read or is locked
    QSizeF firstPageSize; // in points, as the page is shown (rotation applied)
};

// The number of pages of the PDF behind `descriptor` (its offset may move), as the converter's own
// library counts them; -1 when it cannot be read or is locked.
int pdfPageCount(int descriptor);
PdfFacts inspectPdf(int descriptor);

} // namespace orvane
