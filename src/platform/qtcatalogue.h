#pragma once
// Qt's own texts (the stock dialogs, the context menus of text fields) in Japanese, as every
// other text of the game is.
#include <QLibraryInfo>
#include <QString>

// Installs Qt's Japanese catalogue from folder on the application. Without the catalogue
// there, false, and Qt's own texts stay English.
bool LoadQtCatalogue(const QString& folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath));
