#pragma once
// Visual styles: Qt style sheets kept zlib-packed among the program's resources
// (":/styles/<name>.qss.z", a 4-byte big-endian length followed by a zlib stream).

#include <QByteArray>
#include <QString>
#include <stdexcept>

class QApplication;

namespace ui {

class EStyleNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Inflates packed style data; throws EStyleNotFound when it is damaged.
QByteArray inflateStyle(const QByteArray& packed, const QString& name);

// Applies the named style to the application.
// Throws EStyleNotFound ("Style '<name>' not found") when it is not among the resources.
void applyStyle(QApplication& application, const QString& name);

}  // namespace ui
