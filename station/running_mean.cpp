/*
 * Reads a caption back by hand, accepting only an optional sign, digits and the locale's decimal
 * point. It writes means rounded to hundredths, and each new interval is averaged with the
 * previous caption's value.
 */
#include "station/running_mean.h"

#include <cmath>

std::optional<double> readMeanCaption(const QString& caption, const QLocale& locale) {
    const QString text = caption.trimmed();
    const QString point = locale.decimalPoint();
    qsizetype i = 0;
    QString plain;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) plain += text[i++];
    bool digits = false;
    while (i < text.size() && text[i].isDigit()) {
        plain += text[i++];
        digits = true;
    }
    if (!point.isEmpty() && text.mid(i, point.size()) == point) {
        i += point.size();
        plain += u'.';
        while (i < text.size() && text[i].isDigit()) {
            plain += text[i++];
            digits = true;
        }
    }
    // There must be at least one digit and nothing after the number: "-", "" and "12,5 ms" all
    // give nothing.
    if (!digits || i != text.size()) return std::nullopt;
    bool ok = false;
    const double value = plain.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

QString formatMeanCaption(double mean, const QLocale& locale) {
    // Round half away from zero at the second decimal, on the decimal value: the means
    // here have at most three decimals, so thousandths are exact after rounding.
    const long long thousandths = std::llround(mean * 1000.0);
    // For example, 2.345 gives 2345 thousandths and 235 hundredths, shown as "2.35"; -0.004 gives
    // 0 hundredths and no minus sign.
    const long long magnitude = (std::llabs(thousandths) + 5) / 10;
    const bool negative = thousandths < 0 && magnitude != 0;
    const QString number = QStringLiteral("%1%2%3%4")
                               .arg(negative ? QStringLiteral("-") : QString())
                               .arg(magnitude / 100)
                               .arg(locale.decimalPoint())
                               .arg(magnitude % 100, 2, 10, QChar(u'0'));
    return number.rightJustified(10, u' ');
}

QString nextMeanCaption(const QString& previousCaption, std::int64_t elapsedMs, const QLocale& locale) {
    const std::optional<double> previous = readMeanCaption(previousCaption, locale);
    // A previous 10.00 and 20 ms give 15.00, so older intervals weigh less and less.
    const double mean = previous ? (static_cast<double>(elapsedMs) + *previous) / 2.0 : static_cast<double>(elapsedMs);
    return formatMeanCaption(mean, locale);
}
