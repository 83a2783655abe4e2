#pragma once
// Sets (or, given nullptr, removes) an environment variable for the lifetime of
// the object and restores its earlier value afterwards. Main thread only: the
// environment is process-wide.

#include <cstdlib>
#include <optional>
#include <string>

namespace vcamtest {

class EnvOverride {
public:
    EnvOverride(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvOverride() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace vcamtest
