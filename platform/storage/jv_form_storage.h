#pragma once
// The form storage: names the stored properties of a window's components and its
// value items, applies them from an INI-file storage and collects them into it.
// It knows nothing of the window: each stored property comes with a getter and a
// setter, and the focus goes through a callback.
//
// The window, on the main thread:
//   1. owns the TJvAppIniFileStorage (created first, so that the file is read
//      before anything else) and then this form storage;
//   2. registers its stored properties and value items in their order;
//   3. calls RestoreFormPlacement() as the last step of its creation;
//   4. calls onShow() when shown, before its own show handler (it applies the
//      settings when the creation did not get that far);
//   5. calls onCloseQueryAccepted() when a close is accepted;
//   6. calls onDestroy() when it is destroyed, while its components still exist
//      and BEFORE the INI-file storage is destroyed: the storage writes the file
//      in its destructor, and only what was collected by then reaches the file.
// RestoreFormPlacement() and onShow() may throw EConvertError (a stored
// "FormVersion" that is no whole number); each hook is a Qt entry point's work
// and belongs inside core::Application::guard.
//
// Not thread-safe; main thread only.

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/storage/jv_app_ini_file_storage.h"

namespace storage {

class TJvFormStorage {
public:
    // appStoragePath: the settings' path, such as "FFiltro\"; a setting's section is
    // the part of the path before its last backslash.
    TJvFormStorage(TJvAppIniFileStorage& appStorage, const QString& appStoragePath);

    TJvFormStorage(const TJvFormStorage&) = delete;
    TJvFormStorage& operator=(const TJvFormStorage&) = delete;

    // Stored properties, named "Component.Property"; the key in the file is
    // "Component_Property". Applied and collected in the order of registration.
    void addBooleanProperty(const QString& name, std::function<bool()> get, std::function<void(bool)> set);
    void addIntegerProperty(const QString& name, std::function<int()> get, std::function<void(int)> set);
    // An unsigned 16-bit property: only the low 16 bits of the stored number count.
    void addWordProperty(const QString& name, std::function<std::uint16_t()> get,
                         std::function<void(std::uint16_t)> set);

    // A value item with its starting value (as text) and its key string.
    void addStoredValue(const QString& name, const QString& value, const QString& keyString);
    // The item's value as text; empty for an unknown name.
    QString storedValue(const QString& name) const;

    // Called with the name stored under "ActiveControl"; returns whether that
    // control took (or will take, when the window is shown) the focus.
    std::function<bool(const QString& name)> focusControl;

    // Applies the settings: "FormVersion"; when it is at least Version, each stored
    // property whose key is present (a failure to convert or to assign is dropped
    // and the next property still applied); the value items; "ActiveControl".
    // Throws EConvertError when "FormVersion" is no whole number; the settings then
    // count as not applied.
    void RestoreFormPlacement();

    void onShow();
    void onCloseQueryAccepted();
    void onDestroy();

    bool applied() const { return applied_; }
    bool collected() const { return collected_; }

    int Version = 0;

private:
    enum class Kind { Boolean, Integer, Word };
    struct Property {
        QString key;
        Kind kind;
        std::function<std::int64_t()> get;
        std::function<void(std::int64_t)> set;
    };
    struct StoredValue {
        QString name;
        QString value;
        QString keyString;
    };
    struct Location {
        QString section;
        QString key;
    };

    void addProperty(const QString& name, Kind kind, std::function<std::int64_t()> get,
                     std::function<void(std::int64_t)> set);
    Location locate(const QString& key) const;
    void applyProperty(const Property& property);
    // Writes "FormVersion" and, when the settings were applied in this run, the
    // properties and value items.
    void collect();

    TJvAppIniFileStorage& appStorage_;
    QString appStoragePath_;
    std::vector<Property> properties_;
    std::vector<StoredValue> storedValues_;
    bool applied_ = false;
    bool collected_ = false;
};

}  // namespace storage
