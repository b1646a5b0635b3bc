#include "convert/PageCount.h"

#include <QFile>

#include <poppler-qt6.h>

#include <memory>

namespace orvane {

int pdfPageCount(int descriptor) {
    // Through the descriptor the converter read, not the name, which may mean another file by now.
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return -1;
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(&file);
    if (!document || document->isLocked())
        return -1;
    return document->numPages();
}

} // namespace orvane
