#pragma once
// Names of event folders under "Eventos".

#include <QDateTime>
#include <QString>

inline const QString kNoRead = QStringLiteral("NO READ");
inline const QString kEventsFolder = QStringLiteral("Eventos");

// A code as a single folder name: slashes, backslashes, NUL and other control
// characters become "_", and a code made only of dots becomes as many "_", so a code
// never names a folder outside "Eventos" or a nested one. Every other code is kept.
QString safeFolderName(const QString& code);

// A text of fewer than two characters gets one "0" in front; longer texts are kept.
QString dos_digitos(const QString& text);

// The time stamp of a "NO READ" folder from one reading of the clock: day, month,
// four-digit year, "-", hour (then the minute when sin_minutos is false), and, when
// con_secuencia is true, "-" and the sequence number.
QString timeStampText(const QDateTime& reading, int secuencia, bool sin_minutos, bool con_secuencia);

// The sequence number after `secuencia`: 1, 2, ... 99, 0, 1, ...
int nextSecuencia(int secuencia);
