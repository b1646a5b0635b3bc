#include "convert/PageCount.h"

#include "convert/SourceFile.h"

#include <QFile>

#include <poppler-qt6.h>

#include <memory>

namespace orvane {

namespace {

// A one-page PDF made here, with a correct cross-reference table.
QByteArray tinyPdf() {
    QByteArray pdf("%PDF-1.4\n");
    QList<qsizetype> offsets;
    for (const char* object :
         {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
          "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>"}) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + object + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 4\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<</Size 4/Root 1 0 R>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// Poppler sets up its global state with the first open document and drops it with the last one;
// one document kept open saves every count that set-up, most of its cost on a small file.
void keepPopplerReady() {
    // What poppler says of a broken file is for the converter's run to tell; unsilenced, a
    // folder of broken files would fill the program's error output a line each.
    static const bool quiet =
        (Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant()), true);
    Q_UNUSED(quiet);
    static const QByteArray data = tinyPdf();
    static const std::unique_ptr<Poppler::Document> keeper = Poppler::Document::loadFromData(data);
}

// A small file is read whole, in one call from its start, rather than piece by piece as poppler
// asks for it: in a run of many small files that is most of the count's cost.
constexpr qint64 kReadWhole = 1 << 20;

PdfFacts readFacts(int descriptor, bool withFirstPage) {
    keepPopplerReady();
    // Through the descriptor the converter read, not the name, which may mean another file by now.
    const std::optional<QByteArray> head = readFromStart(descriptor, kReadWhole + 1);
    if (!head)
        return {};
    // Read by poppler as long as the document lives.
    QFile file;
    std::unique_ptr<Poppler::Document> document;
    if (head->size() <= kReadWhole) {
        document = Poppler::Document::loadFromData(*head);
    } else {
        if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) ||
            !file.seek(0))
            return {};
        document = Poppler::Document::load(&file);
    }
    if (!document || document->isLocked())
        return {};
    PdfFacts facts;
    facts.pages = document->numPages();
    if (withFirstPage && facts.pages > 0)
        if (const std::unique_ptr<Poppler::Page> page = document->page(0))
            facts.firstPageSize = page->pageSizeF();
    return facts;
}

} // namespace

int pdfPageCount(int descriptor) {
    return readFacts(descriptor, false).pages;
}

PdfFacts inspectPdf(int descriptor) {
    return readFacts(descriptor, true);
}

} // namespace orvane
