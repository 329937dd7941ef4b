#pragma once
#include <stdexcept>
#include <string>

// Any failure of the drawing layer (a texture, a picture from the archive, the device).
// The game treats it as fatal: the player is told what failed, then the program ends.
class EDrawingError : public std::runtime_error {
public:
    // file and entry: the archive and the picture in it, when a picture failed to load.
    explicit EDrawingError(const std::string& reason, std::string file = {}, std::string entry = {});
    const std::string& Reason() const { return reason_; }
    const std::string& File() const { return file_; }
    const std::string& Entry() const { return entry_; }

private:
    std::string reason_, file_, entry_;
};

// Ends the program for a failure of the drawing layer, once a message box has told the
// player what failed (file, entry, reason); the reason also goes to standard error.
[[noreturn]] void HaltOnDrawingError(const EDrawingError& error);
