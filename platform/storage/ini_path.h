#pragma once
// Where the station keeps its settings file: beside its executable, whatever the
// current directory. Needs a QCoreApplication; any thread once it exists.

#include <QString>

namespace storage {

QString iniPathBesideExecutable(const QString& fileName);

}  // namespace storage
