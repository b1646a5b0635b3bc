#pragma once

#include <QString>

namespace orvane {

// What became of an attempt to open an encrypted PDF with a password.
struct Decryption {
    enum Result { Decrypted, NotEncrypted, WrongPassword, Unreadable, SystemError };
    Result result = Unreadable;
    int descriptor = -1; // Decrypted: a close-on-exec memfd, at offset 0, holding the PDF without
                         // encryption; the caller owns and closes it
    QString detail;      // Unreadable, SystemError: a short reason in words, for a message
};

// Reads the PDF from `sourceDescriptor` (an open, regular file; not closed, its offset may move)
// and, when it is encrypted, decrypts it with `password` in memory, so the password never has to
// go on a converter's command line. The decrypted bytes never touch a disk. Prints nothing.
Decryption decryptPdf(int sourceDescriptor, const QString& password);

} // namespace orvane
