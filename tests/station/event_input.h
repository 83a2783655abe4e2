#pragma once
// Small helpers for the event tests: keys sent to a control as the operator's keyboard
// would, and a file's bytes.
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QWidget>

namespace testsupport {

inline void pressKey(QWidget* control, Qt::Key key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(control, &press);
    QCoreApplication::sendEvent(control, &release);
}

// Types letters and digits as key presses with their text.
inline void typeText(QWidget* control, const QString& text) {
    for (const QChar c : text) pressKey(control, static_cast<Qt::Key>(c.toUpper().unicode()), QString(c));
}

inline QByteArray fileContents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace testsupport
