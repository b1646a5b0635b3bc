// qpdf's headers ask which of its pointer flavours the code uses: none of the old ones.
#define POINTERHOLDER_TRANSITION 4

#include "convert/Decryption.h"

#include <QCoreApplication>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

namespace orvane {
namespace {

// Turns a failed system call into an exception for the one catch in attempt().
template <typename Number> Number checked(Number result, const char* doing) {
    if (result < 0)
        throw std::system_error(errno, std::generic_category(), doing);
    return result;
}

// A descriptor closed on leaving unless handed on with release().
class OwnedDescriptor {
public:
    explicit OwnedDescriptor(int descriptor) : m_descriptor(descriptor) {}
    ~OwnedDescriptor() {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    int get() const { return m_descriptor; }
    int release() { return std::exchange(m_descriptor, -1); }

private:
    int m_descriptor;
};

// A stream on a close-on-exec copy of `descriptor`: whoever closes the stream closes only the
// copy, and a converter started meanwhile on another thread inherits neither.
FILE* streamOn(int descriptor, const char* mode) {
    OwnedDescriptor copy(checked(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0), "cannot read the file"));
    FILE* stream = ::fdopen(copy.get(), mode);
    if (stream == nullptr)
        throw std::system_error(errno, std::generic_category(), "cannot read the file");
    copy.release();
    return stream;
}

struct CloseStream {
    void operator()(FILE* stream) const { std::fclose(stream); }
};

// Password bytes, wiped before their memory is given back. explicit_bzero, unlike a plain fill,
// is never dropped by the optimiser as a dead store.
class Secret {
public:
    Secret() = default;
    explicit Secret(const QString& text) {
        QByteArray utf8 = text.toUtf8();
        m_bytes.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        ::explicit_bzero(utf8.data(), static_cast<std::size_t>(utf8.size()));
    }
    ~Secret() { ::explicit_bzero(m_bytes.data(), m_bytes.size()); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    std::string& bytes() { return m_bytes; }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

bool isAscii(const std::string& bytes) {
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) > 0x7f)
            return false;
    }
    return true;
}

Decryption outcome(Decryption::Result result, int descriptor = -1, QString detail = {}) {
    Decryption decryption;
    decryption.result = result;
    decryption.descriptor = descriptor;
    decryption.detail = std::move(detail);
    return decryption;
}

// One try with one spelling of the password. qpdf reports everything by exceptions; this is
// where they end.
Decryption attempt(int sourceDescriptor, const Secret& password) {
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile("PDF", streamOn(sourceDescriptor, "rb"), true, password.bytes().c_str());
        if (!pdf.isEncrypted())
            return outcome(Decryption::NotEncrypted);

        OwnedDescriptor memory(checked(::memfd_create("orvane-decrypted", MFD_CLOEXEC),
                                       "no memory for the decrypted file"));
        std::unique_ptr<FILE, CloseStream> output(streamOn(memory.get(), "wb"));
        QPDFWriter writer(pdf);
        writer.setOutputFile("decrypted PDF", output.get(), false);
        writer.setPreserveEncryption(false);
        // Streams are decrypted but keep their compression: nothing is inflated or deflated.
        writer.setStreamDataMode(qpdf_s_preserve);
        writer.write();
        if (std::fclose(output.release()) != 0)
            throw std::system_error(errno, std::generic_category(),
                                    "no memory for the decrypted file");
        checked(::lseek(memory.get(), 0, SEEK_SET), "no memory for the decrypted file");
        return outcome(Decryption::Decrypted, memory.release());
    } catch (const QPDFExc& error) {
        if (error.getErrorCode() == qpdf_e_password)
            return outcome(Decryption::WrongPassword);
        return outcome(Decryption::Unreadable, -1,
                       QString::fromStdString(error.getMessageDetail()));
    } catch (const std::system_error& error) {
        // This system's failure (no descriptor or memory left), not the file's.
        return outcome(Decryption::SystemError, -1, QString::fromLocal8Bit(error.what()));
    } catch (const std::bad_alloc&) {
        return outcome(Decryption::SystemError, -1,
                       QCoreApplication::translate("Decryption", "not enough memory"));
    } catch (const std::exception& error) {
        return outcome(Decryption::Unreadable, -1, QString::fromLocal8Bit(error.what()));
    }
}

} // namespace

Decryption decryptPdf(int sourceDescriptor, const QString& password) {
    const Secret utf8(password);
    Decryption decryption = attempt(sourceDescriptor, utf8);
    // AES-256 takes the password in UTF-8, the older RC4 and AES-128 in PDFDocEncoding; the two
    // differ only beyond ASCII.
    if (decryption.result != Decryption::WrongPassword || isAscii(utf8.bytes()))
        return decryption;
    Secret pdfDoc;
    pdfDoc.bytes().reserve(utf8.bytes().size()); // never longer, so never moved unwiped
    if (QUtil::utf8_to_pdf_doc(utf8.bytes(), pdfDoc.bytes()))
        decryption = attempt(sourceDescriptor, pdfDoc);
    return decryption;
}

} // namespace orvane
