#pragma once
// Names of event folders under "Eventos".

#include <QDateTime>
#include <QString>

inline const QString kNoRead = QStringLiteral("NO READ");
inline const QString kEventsFolder = QStringLiteral("Eventos");

// A code as a single folder name of its own: different codes never share a name, a
// code never names a folder outside "Eventos" or a nested one, and a code without
// the characters below keeps its exact name.
// - "/" becomes "∕" (U+2215), "\" "⧵" (U+29F5), the control characters 0x00-0x1F
//   "␀"-"␟" (U+2400-U+241F) and 0x7F "␡" (U+2421); the codes "." and ".." become
//   "．" and "．．" (U+FF0E).
// - Those look-alikes, "…" (U+2026) and the escape mark "¤" (U+00A4) itself, when a
//   code holds them, get "¤" in front; a lone surrogate becomes "¤" and its four hex
//   digits. None of these can come in a line from the network, which is ASCII.
// - A name longer than 255 bytes in UTF-8 keeps its leading characters, then "…" and
//   32 hex digits of the SHA-256 of the whole name, 255 bytes at most.
QString safeFolderName(const QString& code);

// A text of fewer than two characters gets one "0" in front; longer texts are kept.
QString dos_digitos(const QString& text);

// The time stamp of a "NO READ" folder from one reading of the clock: day, month,
// four-digit year, "-", hour (then the minute when sin_minutos is false), and, when
// con_secuencia is true, "-" and the sequence number.
QString timeStampText(const QDateTime& reading, int secuencia, bool sin_minutos, bool con_secuencia);

// The sequence number after `secuencia`: 1, 2, ... 99, 0, 1, ...
int nextSecuencia(int secuencia);
