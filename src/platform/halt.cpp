/*
 * Carries a picture failure as an exception holding the reason, file and entry separately as well
 * as joined for what(). The halt prints the joined text to stderr, shows the player the separate
 * parts, then ends the process with status 1.
 */
#include "drawing_error.h"

#include "ansi.h"
#include "dialogs.h"
#include "filetext.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string Describe(const std::string& reason, const std::string& file, const std::string& entry)
{
    std::string s = file.empty() ? std::string() : file + ": ";
    if (!entry.empty())
        s += entry + ": ";
    return s + reason;
}

} // namespace

// The base is initialised before the members, so Describe reads file and entry before they are
// moved from.
EDrawingError::EDrawingError(const std::string& reason, std::string file, std::string entry)
    : std::runtime_error(Describe(reason, file, entry)), reason_(reason), file_(std::move(file)),
      entry_(std::move(entry))
{
}

void HaltOnDrawingError(const EDrawingError& error)
{
    std::fprintf(stderr, "pomuteran: %s\n", error.what());
    std::fflush(stderr);
    QString text = QStringLiteral("画像を表示できないため、ゲームを終了します。\r");
    if (!error.File().empty())
        text += QStringLiteral("\rファイル: ") + PathForDisplay(error.File());
    if (!error.Entry().empty())
        text += QStringLiteral("\r画像: ") + FromAnsi(error.Entry());
    text += QStringLiteral("\r理由: ") + QString::fromStdString(error.Reason());
    ShowMessage(text);
    // Runs no destructors or atexit handlers.
    std::_Exit(1);
}
