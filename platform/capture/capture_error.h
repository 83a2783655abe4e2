#pragma once
// The failure of the capture layer: its message says what failed and why.

#include <stdexcept>

namespace capture {

class ECaptureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace capture
