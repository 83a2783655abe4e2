/*
 * Joins the given file name onto the folder that holds the running executable.
 */
#include "platform/storage/ini_path.h"

#include <QCoreApplication>
#include <QDir>

namespace storage {

QString iniPathBesideExecutable(const QString& fileName) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
}

}  // namespace storage
