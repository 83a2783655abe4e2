#pragma once
// The window's stored settings: the listener's state and port and the splitter's
// position in section "FFiltro", plus the value item "p".

#include <memory>

class TFFoto;
namespace storage {
class TJvAppIniFileStorage;
class TJvFormStorage;
}  // namespace storage

// The key string the value item "p" is coded with (seven characters).
inline constexpr char kValueItemKeyString[] = "Lumbr4n";

std::unique_ptr<storage::TJvFormStorage> makeFormStorage(TFFoto& window, storage::TJvAppIniFileStorage& storage);
