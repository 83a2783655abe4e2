#pragma once
// A stand-in for the main window's three stored settings, registered with a form
// storage exactly as the station registers them, and a scratch folder for the file.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>
#include <stdexcept>

#include "platform/storage/jv_form_storage.h"
#include "station/stored_settings.h"
#include "tests/storage/test_text.h"

namespace storage::testing {

struct FakeStationWindow {
    bool active = false;
    int listenedOnPort = 0;  // the port setting when the listener was started
    std::uint16_t port = 6000;
    int splitterTop = 336;
    QString focused;
    bool bindFails = false;  // starting the listener throws, as when 6000 is taken

    void setActive(bool on) {
        if (on && !active) {
            if (bindFails) throw std::runtime_error("Could not bind socket.");
            listenedOnPort = port;
        }
        active = on;
    }

    void registerWith(TJvFormStorage& storage) {
        storage.addBooleanProperty("TCPServer.Active", [this] { return active; }, [this](bool on) { setActive(on); });
        storage.addWordProperty("TCPServer.DefaultPort", [this] { return port; },
                                [this](std::uint16_t value) { port = value; });
        storage.addIntegerProperty("Splitter1.Top", [this] { return splitterTop; },
                                   [this](int value) { splitterTop = value; });
        storage.addStoredValue("p", "0", kValueItemKeyString);
        storage.focusControl = [this](const QString& name) {
            if (name != "edPuerto") return false;
            focused = name;
            return true;
        };
    }
};

// The storage, the window and the form storage in the station's order: the form
// storage goes first and the INI storage last, when it writes the file.
struct StationSettings {
    explicit StationSettings(const QString& path) : ini(path), form(ini, "FFiltro\\") { window.registerWith(form); }

    TJvAppIniFileStorage ini;
    FakeStationWindow window;
    TJvFormStorage form;
};

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write fixture " + path.toStdString());
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll();
}

// Names in the folder other than the ones given: a leftover temporary file shows here.
inline QStringList strayEntries(const QString& folder, const QStringList& expected) {
    QStringList stray;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
        if (!expected.contains(name)) stray.append(name);
    return stray;
}

}  // namespace storage::testing
