#pragma once
#include <stdexcept>
#include <string>

// Any failure of the drawing layer (a texture, a picture from the archive, the device).
// The game treats it as fatal: the program ends at once, without a message box.
class EDrawingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Ends the program at once for a failure of the drawing layer. The reason goes to
// standard error only.
[[noreturn]] void HaltOnDrawingError(const std::string& reason);
