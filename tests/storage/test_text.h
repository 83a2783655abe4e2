#pragma once
// Byte literals and readable failure messages for Qt text in the storage tests.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <gtest/gtest.h>
#include <ostream>

// GoogleTest finds these by argument lookup.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << ::testing::PrintToString(text.toStdString());
}

inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << ::testing::PrintToString(bytes.toStdString());
}

namespace storage::testing {

// The bytes of a literal that may hold NUL characters.
template <std::size_t N>
QByteArray bytes(const char (&text)[N]) {
    return QByteArray(text, static_cast<qsizetype>(N - 1));
}

}  // namespace storage::testing
