#pragma once
// The INI-file storage: holds the contents of one settings file in memory. It reads
// the file once, when constructed, and writes it once, when destroyed (FlushOnDestroy);
// in between every read and write works on the memory copy only.
//
// A file that exists but is marked read-only (no write permission bit at all), or
// that cannot be read, is never written: every write is skipped and the memory copy
// stays as read. A file without a byte-order mark is read and written one byte per
// character (Latin-1, the single-byte code page); a UTF-8 or UTF-16 mark found when
// reading is kept when writing back. The file is replaced through a temporary file in
// the same folder, so a failed write leaves the old file as it was; failures to write
// are dropped without a message.
//
// Not thread-safe; the station uses it on the main thread only.

#include <QString>
#include <QStringList>

#include "platform/storage/ini_document.h"

namespace storage {

class TJvAppIniFileStorage {
public:
    // Reads the file at `fileName` (a full path) into memory.
    explicit TJvAppIniFileStorage(const QString& fileName);
    // Writes the file when FlushOnDestroy is on; never throws.
    ~TJvAppIniFileStorage();

    TJvAppIniFileStorage(const TJvAppIniFileStorage&) = delete;
    TJvAppIniFileStorage& operator=(const TJvAppIniFileStorage&) = delete;

    const QString& fileName() const { return fileName_; }
    // What reading found at construction.
    bool fileExisted() const { return existed_; }
    bool readOnly() const { return readOnly_; }
    bool unreadable() const { return unreadable_; }
    // Whether writes and the final flush are skipped (read-only or unreadable file).
    bool writesSkipped() const { return readOnly_ || unreadable_; }
    const IniDocument& document() const { return document_; }

    bool valueExists(const QString& section, const QString& key) const;

    QString readString(const QString& section, const QString& key, const QString& defaultValue) const;
    // A missing key gives the default; an empty value 0. Throws EConvertError.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    // A missing key gives the default; see strToBoolean. Throws EConvertError.
    bool readBoolean(const QString& section, const QString& key, bool defaultValue) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    // Writes the first word of BooleanStringTrueValues or BooleanStringFalseValues.
    void writeBoolean(const QString& section, const QString& key, bool value);

    // Writes the whole file from memory now, unless writes are skipped. Returns
    // whether the file was written.
    bool flush();

    bool FlushOnDestroy = true;
    QString BooleanStringTrueValues = QStringLiteral("TRUE, YES, Y");
    QString BooleanStringFalseValues = QStringLiteral("FALSE, NO, N");

private:
    QString fileName_;
    bool existed_ = false;
    bool readOnly_ = false;
    bool unreadable_ = false;
    IniDocument document_;
};

}  // namespace storage
