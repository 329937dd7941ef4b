#include "application.h"

#include "dialogs.h"
#include "qtcatalogue.h"

#include <QApplication>

void SetUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("pomuteran"));
    // Not Qt's display name: Qt would append it to every window's caption, and each
    // window carries its own. The main window's caption names the game on the task bar.
    SetApplicationTitle(QStringLiteral("ぽむてらん"));
    LoadQtCatalogue();
}
