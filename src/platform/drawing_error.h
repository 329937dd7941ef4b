#pragma once
#include <stdexcept>

// Any failure of the drawing layer (a texture, a picture from the archive, the device).
// The game treats it as fatal: the program ends at once without a message box.
class EDrawingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
