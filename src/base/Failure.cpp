#include "base/Failure.h"

namespace orvane {

Failure::Failure(int number, QString description)
    : m_number(number), m_description(std::move(description)), m_what(m_description.toUtf8()) {}

Failure Failure::standard(int number) {
    switch (number) {
    case err::InvalidProcedureCall:
        return {number, QStringLiteral("Invalid procedure call or argument")};
    case err::Overflow:
        return {number, QStringLiteral("Overflow")};
    case err::SubscriptOutOfRange:
        return {number, QStringLiteral("Subscript out of range")};
    case err::DivisionByZero:
        return {number, QStringLiteral("Division by zero")};
    case err::TypeMismatch:
        return {number, QStringLiteral("Type mismatch")};
    case err::FileNotFound:
        return {number, QStringLiteral("File not found")};
    case err::PermissionDenied:
        return {number, QStringLiteral("Permission denied")};
    case err::PathNotFound:
        return {number, QStringLiteral("Path not found")};
    case err::InvalidPropertyValue:
        return {number, QStringLiteral("Invalid property value")};
    case err::BufferTooSmall:
        return {number, QStringLiteral("The file name buffer is too small for the selection")};
    case err::IndexOutOfBounds:
        return {number, QStringLiteral("Index out of bounds")};
    default:
        return {number, QStringLiteral("Application-defined or object-defined error")};
    }
}

double divide(double numerator, double denominator) {
    if (denominator == 0.0)
        throw Failure::standard(err::DivisionByZero);
    return numerator / denominator;
}

} // namespace orvane
