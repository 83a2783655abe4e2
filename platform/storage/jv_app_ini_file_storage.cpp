#include "platform/storage/jv_app_ini_file_storage.h"

#include <QFile>

#include <sys/stat.h>

#include "platform/storage/replace_file.h"
#include "platform/storage/value_text.h"

namespace storage {

TJvAppIniFileStorage::TJvAppIniFileStorage(const QString& fileName) : fileName_(fileName) {
    struct stat status {};
    const QByteArray path = QFile::encodeName(fileName_);
    // A folder under that name is no file: the flush at the end then fails quietly.
    if (::stat(path.constData(), &status) != 0 || S_ISDIR(status.st_mode)) return;

    existed_ = true;
    // Read-only means no write bit at all, whoever runs the program (root may
    // write anything, so asking access() would not tell).
    readOnly_ = (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    // A pipe or device under that name could block the read or never end.
    if (!S_ISREG(status.st_mode)) {
        unreadable_ = true;
        return;
    }

    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly)) {
        unreadable_ = true;
        return;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        unreadable_ = true;
        return;
    }
    document_ = IniDocument::parse(bytes);
}

TJvAppIniFileStorage::~TJvAppIniFileStorage() {
    if (!FlushOnDestroy) return;
    try {
        flush();
    } catch (...) {
        // Out of memory while building the text: the settings of this run are lost.
    }
}

bool TJvAppIniFileStorage::valueExists(const QString& section, const QString& key) const {
    return document_.find(section, key) != nullptr;
}

QString TJvAppIniFileStorage::readString(const QString& section, const QString& key,
                                         const QString& defaultValue) const {
    const QString* value = document_.find(section, key);
    return value ? *value : defaultValue;
}

int TJvAppIniFileStorage::readInteger(const QString& section, const QString& key, int defaultValue) const {
    const QString* value = document_.find(section, key);
    if (!value) return defaultValue;
    if (value->isEmpty()) return 0;
    return strToInt(*value);
}

bool TJvAppIniFileStorage::readBoolean(const QString& section, const QString& key, bool defaultValue) const {
    const QString* value = document_.find(section, key);
    if (!value) return defaultValue;
    return strToBoolean(*value, booleanWords(BooleanStringTrueValues), booleanWords(BooleanStringFalseValues));
}

void TJvAppIniFileStorage::writeString(const QString& section, const QString& key, const QString& value) {
    if (writesSkipped()) return;
    document_.set(section, key, value);
}

void TJvAppIniFileStorage::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void TJvAppIniFileStorage::writeBoolean(const QString& section, const QString& key, bool value) {
    const QStringList words = booleanWords(value ? BooleanStringTrueValues : BooleanStringFalseValues);
    writeString(section, key, words.isEmpty() ? QString::number(value ? 1 : 0) : words.first());
}

bool TJvAppIniFileStorage::flush() {
    if (writesSkipped()) return false;
    return replaceFileContents(fileName_, document_.serialize());
}

}  // namespace storage
