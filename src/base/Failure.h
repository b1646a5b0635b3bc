#pragma once

#include <QString>

#include <exception>

namespace orvane {

// A failed step: an error number and a one-line description, as the failure report shows it.
class Failure : public std::exception {
public:
    Failure(int number, QString description);

    // The platform's own failure for a standard error number ("Division by zero" for 11, ...).
    static Failure standard(int number);

    int number() const noexcept { return m_number; }
    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    int m_number;
    QString m_description;
    QByteArray m_what;
};

namespace err {
inline constexpr int InvalidProcedureCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int SubscriptOutOfRange = 9;
inline constexpr int DivisionByZero = 11;
inline constexpr int TypeMismatch = 13;
inline constexpr int FileNotFound = 53;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathNotFound = 76;
inline constexpr int InvalidPropertyValue = 380;
inline constexpr int BufferTooSmall = 20476;
inline constexpr int IndexOutOfBounds = 35600;
} // namespace err

// Division that fails like the platform does instead of giving infinity.
double divide(double numerator, double denominator);

} // namespace orvane
