#pragma once
// The real main window with a settings file of the test's own: write the file before
// the window is created, run the window to its end (close, then destroy, which
// writes the file) and read what it left.
#include <QByteArray>
#include <QFile>

#include "tests/station/station_fixture.h"
#include "tests/support/station_port.h"

namespace testsupport {

class SettingsFixture : public StationFixture {
protected:
    QString iniPath() const { return workPath(QStringLiteral("Pelvadra.ini")); }

    void writeIni(const QByteArray& bytes) {
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray readIni() const {
        QFile file(iniPath());
        if (!file.open(QIODevice::ReadOnly)) return "<missing>";
        return file.readAll();
    }

    // The window at its design client size, 1008 x 729: the splitter's top is 336 there.
    void atDesignSize() { window->resize(1008, 729); }

    // Closes the window as the operator would and destroys it, as the program's end
    // does; the settings file is written as the window's storage goes.
    QByteArray runToEnd() {
        window->close();
        window.reset();
        viewer.reset();
        return readIni();
    }
};

}  // namespace testsupport
