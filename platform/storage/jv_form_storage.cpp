/*
 * Keeps a window's stored properties and value items as lists of getters, setters and texts, and
 * moves them between the window and the INI-file storage it is given. Each setting's place is the
 * storage path plus its key, split into section and key at the last backslash.
 * RestoreFormPlacement reads FormVersion first and applies properties only when that number
 * reaches Version. collect always writes FormVersion, but it writes properties and value items
 * only once the settings were applied, so a window that never received them does not overwrite the
 * file with its defaults. onShow restores only when nothing was applied yet, and onDestroy
 * collects only when nothing was collected yet.
 */
#include "platform/storage/jv_form_storage.h"

#include <stdexcept>

#include "platform/storage/value_item_coding.h"

namespace storage {

namespace {

const QString kFormVersion = QStringLiteral("FormVersion");
const QString kActiveControl = QStringLiteral("ActiveControl");

}  // namespace

TJvFormStorage::TJvFormStorage(TJvAppIniFileStorage& appStorage, const QString& appStoragePath)
    : appStorage_(appStorage), appStoragePath_(appStoragePath) {}

void TJvFormStorage::addProperty(const QString& name, Kind kind, std::function<std::int64_t()> get,
                                 std::function<void(std::int64_t)> set) {
    // A dot that is missing (-1), at index 0 (no component) or last (no property) is refused;
    // "Grid.Width" passes with its dot at 4.
    const qsizetype dot = name.indexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1)
        throw std::invalid_argument("stored property needs the form Component.Property: " + name.toStdString());
    // Only the first dot becomes an underscore: "Grid.Width" is stored as "Grid_Width", and
    // "A.B.C" as "A_B.C".
    QString key = name;
    key[dot] = u'_';
    // A name registered twice gives two entries, and both are applied and written.
    properties_.push_back(Property{key, kind, std::move(get), std::move(set)});
}

void TJvFormStorage::addBooleanProperty(const QString& name, std::function<bool()> get,
                                        std::function<void(bool)> set) {
    // Booleans travel as 0 or 1; any nonzero number reaching the setter gives true.
    addProperty(
        name, Kind::Boolean, [get = std::move(get)] { return std::int64_t{get() ? 1 : 0}; },
        [set = std::move(set)](std::int64_t value) { set(value != 0); });
}

void TJvFormStorage::addIntegerProperty(const QString& name, std::function<int()> get,
                                        std::function<void(int)> set) {
    addProperty(
        name, Kind::Integer, [get = std::move(get)] { return std::int64_t{get()}; },
        [set = std::move(set)](std::int64_t value) { set(static_cast<int>(value)); });
}

void TJvFormStorage::addWordProperty(const QString& name, std::function<std::uint16_t()> get,
                                     std::function<void(std::uint16_t)> set) {
    // Only the low 16 bits reach the setter: a stored 65537 gives 1, and a stored -1 gives 65535.
    addProperty(
        name, Kind::Word, [get = std::move(get)] { return std::int64_t{get()}; },
        [set = std::move(set)](std::int64_t value) { set(static_cast<std::uint16_t>(value & 0xFFFF)); });
}

void TJvFormStorage::addStoredValue(const QString& name, const QString& value, const QString& keyString) {
    storedValues_.push_back(StoredValue{name, value, keyString});
}

QString TJvFormStorage::storedValue(const QString& name) const {
    // With duplicate names, the first registered item wins.
    for (const StoredValue& item : storedValues_)
        if (item.name == name) return item.value;
    return {};
}

TJvFormStorage::Location TJvFormStorage::locate(const QString& key) const {
    // Path "FFiltro\" with key "FormVersion" gives section "FFiltro" and key "FormVersion"; "A\B\"
    // with "X" gives section "A\B" and key "X".
    const QString path = appStoragePath_ + key;
    const qsizetype slash = path.lastIndexOf(u'\\');
    // Without any backslash, the whole path is the key in the empty section.
    if (slash < 0) return {QString(), path};
    return {path.first(slash), path.sliced(slash + 1)};
}

void TJvFormStorage::applyProperty(const Property& property) {
    const Location at = locate(property.key);
    // A missing key leaves the property untouched rather than handing it the read default.
    if (!appStorage_.valueExists(at.section, at.key)) return;
    try {
        if (property.kind == Kind::Boolean)
            property.set(appStorage_.readBoolean(at.section, at.key, false) ? 1 : 0);
        else
            property.set(appStorage_.readInteger(at.section, at.key, 0));
    } catch (...) {
        // A value that cannot be converted, or a setter that refuses it: the
        // property keeps its value and the next one is still applied.
    }
}

void TJvFormStorage::RestoreFormPlacement() {
    const Location version = locate(kFormVersion);
    // A missing FormVersion reads as 0, so with Version left at 0 the properties are still
    // applied. A stored number below Version skips them, but the value items and focus below are
    // still restored, and the next collect writes the current values.
    if (appStorage_.readInteger(version.section, version.key, 0) >= Version) {
        for (const Property& property : properties_) applyProperty(property);
    }

    for (StoredValue& item : storedValues_) {
        const Location at = locate(item.name);
        // An item whose key is absent keeps the starting value it was registered with.
        if (appStorage_.valueExists(at.section, at.key))
            item.value = decodeValueItem(appStorage_.readString(at.section, at.key, {}), item.keyString);
    }

    const Location active = locate(kActiveControl);
    const QString control = appStorage_.readString(active.section, active.key, {});
    if (!control.isEmpty() && focusControl) focusControl(control);

    // This is set only after everything above succeeded; a throw from reading FormVersion leaves
    // it false, so onShow tries again.
    applied_ = true;
}

void TJvFormStorage::collect() {
    const Location version = locate(kFormVersion);
    // This is written even when nothing was applied; the storage drops every write when its file
    // is read-only or unreadable.
    appStorage_.writeInteger(version.section, version.key, Version);
    // Without a restore in this run, the window's values may still be defaults, so they must not
    // replace the stored ones.
    if (applied_) {
        for (const Property& property : properties_) {
            const Location at = locate(property.key);
            if (property.kind == Kind::Boolean)
                appStorage_.writeBoolean(at.section, at.key, property.get() != 0);
            else
                appStorage_.writeString(at.section, at.key, QString::number(property.get()));
        }
        for (const StoredValue& item : storedValues_) {
            const Location at = locate(item.name);
            appStorage_.writeString(at.section, at.key, encodeValueItem(item.value, item.keyString));
        }
    }
    collected_ = true;
}

void TJvFormStorage::onShow() {
    if (!applied_) RestoreFormPlacement();
}

void TJvFormStorage::onCloseQueryAccepted() {
    // This collects on every accepted close, and the flag it sets keeps onDestroy from collecting
    // again, so the file gets the values as they were at close.
    collect();
}

void TJvFormStorage::onDestroy() {
    // This covers a window destroyed without an accepted close.
    if (!collected_) collect();
}

}  // namespace storage
