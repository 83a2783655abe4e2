#include "station/event_folder.h"

QString safeFolderName(const QString& code) {
    QString name = code;
    bool onlyDots = !name.isEmpty();
    for (QChar& c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F) c = u'_';
        if (c != u'.') onlyDots = false;
    }
    if (onlyDots) name.fill(u'_');
    return name;
}

QString dos_digitos(const QString& text) { return text.size() < 2 ? QStringLiteral("0") + text : text; }

QString timeStampText(const QDateTime& reading, int secuencia, bool sin_minutos, bool con_secuencia) {
    const QDate d = reading.date();
    const QTime t = reading.time();
    QString text = dos_digitos(QString::number(d.day())) + dos_digitos(QString::number(d.month())) +
                   QString::number(d.year()) + u'-' + dos_digitos(QString::number(t.hour()));
    if (!sin_minutos) text += dos_digitos(QString::number(t.minute()));
    if (con_secuencia) text += u'-' + dos_digitos(QString::number(secuencia));
    return text;
}

int nextSecuencia(int secuencia) {
    const int next = secuencia + 1;
    return next > 99 ? 0 : next;
}
