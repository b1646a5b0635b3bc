/*
 * Gives each standard error number its translated description and raises the division-by-zero
 * failure. Failure also keeps its description as UTF-8 bytes, so that what() can return a pointer
 * that stays valid as long as the object.
 */
#include "base/Failure.h"

#include <QCoreApplication>

namespace orvane {

// m_what can be built from m_description here only because m_description is declared before it,
// and members are initialized in declaration order.
Failure::Failure(int number, QString description)
    : m_number(number), m_description(std::move(description)), m_what(m_description.toUtf8()) {}

Failure Failure::standard(int number) {
    switch (number) {
    case err::InvalidProcedureCall:
        return {number,
                QCoreApplication::translate("Failure", "Invalid procedure call or argument")};
    case err::Overflow:
        return {number, QCoreApplication::translate("Failure", "Overflow")};
    case err::SubscriptOutOfRange:
        return {number, QCoreApplication::translate("Failure", "Subscript out of range")};
    case err::DivisionByZero:
        return {number, QCoreApplication::translate("Failure", "Division by zero")};
    case err::TypeMismatch:
        return {number, QCoreApplication::translate("Failure", "Type mismatch")};
    case err::FileNotFound:
        return {number, QCoreApplication::translate("Failure", "File not found")};
    case err::PermissionDenied:
        return {number, QCoreApplication::translate("Failure", "Permission denied")};
    case err::PathNotFound:
        return {number, QCoreApplication::translate("Failure", "Path not found")};
    case err::InvalidPropertyValue:
        return {number, QCoreApplication::translate("Failure", "Invalid property value")};
    case err::BufferTooSmall:
        return {number, QCoreApplication::translate(
                            "Failure", "The file name buffer is too small for the selection")};
    case err::IndexOutOfBounds:
        return {number, QCoreApplication::translate("Failure", "Index out of bounds")};
    // Any number not listed, such as 0 or a program's own number, gets this generic text but keeps
    // its own number, so a Steps intercept still matches it.
    default:
        return {number, QCoreApplication::translate("Failure",
                                                    "Application-defined or object-defined error")};
    }
}

double divide(double numerator, double denominator) {
    // Only an exact zero fails: divide(1, 1e-300) returns 1e300, and divide(1e308, 0.1) overflows
    // to infinity without any Failure.
    if (denominator == 0.0)
        throw Failure::standard(err::DivisionByZero);
    return numerator / denominator;
}

} // namespace orvane
