#include "filelist/SampleFiles.h"

#include "app/Form1.h"
#include "filelist/FileListView.h"
#include "fs/FileTests.h"

#include <QCoreApplication>
#include <QFile>

namespace orvane {

namespace {

const QString kSampleFolder = QStringLiteral("Samples/");

// The key's codes; fails as a division by zero would for an empty key.
QByteArray keyCodes(const QString& key) {
    const QByteArray codes = QFile::encodeName(key);
    if (codes.isEmpty())
        throw Failure::standard(err::DivisionByZero);
    return codes;
}

void checkLength(qsizetype length) {
    if (length > kMaxScrambleLength)
        throw Failure::standard(err::Overflow);
}

} // namespace

QString ScrambleText(const QString& text, const QString& key) {
    QByteArray codes = QFile::encodeName(text);
    checkLength(codes.size());
    const QByteArray keyed = keyCodes(key);
    for (qsizetype i = 0; i < codes.size(); ++i) {
        int sum = static_cast<unsigned char>(codes[i]) +
                  static_cast<unsigned char>(keyed[i % keyed.size()]);
        if (sum > 255)
            sum -= 255;
        codes[i] = static_cast<char>(sum);
        QCoreApplication::processEvents();
    }
    return QString::fromLatin1(codes);
}

QString UnscrambleText(const QString& text, const QString& key) {
    checkLength(text.size());
    QByteArray codes = text.toLatin1();
    const QByteArray keyed = keyCodes(key);
    for (qsizetype i = 0; i < codes.size(); ++i) {
        int difference = static_cast<unsigned char>(codes[i]) -
                         static_cast<unsigned char>(keyed[i % keyed.size()]);
        if (difference < 1)
            difference += 255;
        codes[i] = static_cast<char>(difference);
        QCoreApplication::processEvents();
    }
    return QFile::decodeName(codes);
}

bool IsPathInList(const FileListView& list, const QString& path) {
    const int rows = list.count();
    for (int position = 1; position <= rows; ++position) {
        if (list.text(position) == path)
            return true;
    }
    return false;
}

void Form1::RecordSampleFiles() {
    QString plain;
    for (const QString& name :
         GetFilesInFolder(companionPath(kSampleFolder), QStringLiteral("*.*")))
        plain += companionPath(kSampleFolder + name) + QLatin1Char('|');
    plain.chop(1);
    settings().write(Settings::kSnapshot, ScrambleText(plain, kSampleKey));
}

void LoadSampleFiles(Form1& form) {
    const QString plain =
        UnscrambleText(form.settings().read(Settings::kSnapshot, QString()), kSampleKey);
    // Events ran while unscrambling; a window that closed meanwhile asks nothing more.
    if (form.isUnloading())
        return;
    if (!plain.isEmpty()) {
        for (const QString& path : plain.split(QLatin1Char('|'))) {
            if (PathExists(path) && !IsPathInList(*form.ListView1, path))
                form.AddFileToList(path);
        }
    }
    if (form.dialogs().askYesNo(&form, form.applicationTitle(), kOpenSamplesQuestion))
        form.dialogs().openUrl(QUrl::fromLocalFile(form.companionPath(kSampleFolder)));
}

void Form1::PushButton5_Click() {
    Steps step = steps(tags::PushButton5);
    step(100, [&] { LoadSampleFiles(*this); });
}

} // namespace orvane
