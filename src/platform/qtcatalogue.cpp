/*
 * Makes the translator a child of the application, which keeps it alive after the return; a failed
 * load deletes it.
 */
#include "qtcatalogue.h"

#include <QCoreApplication>
#include <QTranslator>

bool LoadQtCatalogue(const QString& folder)
{
    auto* catalogue = new QTranslator(QCoreApplication::instance());
    if (!catalogue->load(QStringLiteral("qtbase_ja"), folder)) {
        delete catalogue;
        return false;
    }
    return QCoreApplication::installTranslator(catalogue);
}
