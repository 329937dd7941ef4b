/*
 * Shows questions and messages in modal boxes, or passes them to a handler when one is installed.
 * The handler gets the text as the caller wrote it; line breaks, captions and icons are settled
 * only for real boxes. The title and the handler are shared by all boxes and stay in force until
 * they are set again.
 */
#include "dialogs.h"

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace {
// Not owned: whoever installs a handler keeps it alive until it is replaced or taken out with
// nullptr.
DialogHandler* g_handler = nullptr;
QString g_title;

QString LineBreaks(QString text)
{
    // The pair has to go first. In the other order "a\r\nb" would become "a\n\nb", with an empty
    // line between.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    return text;
}

QString Caption() { return g_title.isEmpty() ? QApplication::applicationName() : g_title; }
} // namespace

void SetDialogHandler(DialogHandler* handler) { g_handler = handler; }

void SetApplicationTitle(const QString& title) { g_title = title; }

int MessageDlg(const QString& text, TMsgDlgType type, std::initializer_list<TMsgDlgBtn> buttons, int)
{
    std::vector<TMsgDlgBtn> list(buttons);
    if (g_handler)
        return g_handler->Ask(text, type, list);

    QMessageBox box;
    box.setWindowTitle(type == mtConfirmation ? QStringLiteral("確認") : Caption());
    box.setText(LineBreaks(text));
    switch (type) {
    case mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case mtWarning: box.setIcon(QMessageBox::Warning); break;
    case mtError: box.setIcon(QMessageBox::Critical); break;
    case mtInformation: box.setIcon(QMessageBox::Information); break;
    }
    bool hasCancel = false;
    // Buttons are added in the order of the caller's list. Each gets an object name, by which the
    // press is recognised below whatever its label says.
    for (TMsgDlgBtn b : list) {
        switch (b) {
        case mbYes: box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole)->setObjectName("yes"); break;
        case mbNo: box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole)->setObjectName("no"); break;
        case mbCancel:
            // As the escape button, Cancel also answers the Esc key and the closing of the window.
            box.setEscapeButton(box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole));
            box.escapeButton()->setObjectName("cancel");
            hasCancel = true;
            break;
        case mbOK: box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole)->setObjectName("ok"); break;
        }
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // The result of exec() is no standard button code for buttons added with a text and a role, so
    // the clicked button is asked. "cancel" has no test of its own: it falls through to the last
    // line, where hasCancel is then true.
    QString name = clicked ? clicked->objectName() : QString();
    if (name == "yes")
        return mrYes;
    if (name == "no")
        return mrNo;
    if (name == "ok")
        return mrOk;
    // Closing the box without a button: Cancel where it is offered, No otherwise.
    return hasCancel ? mrCancel : mrNo;
}

void ShowMessage(const QString& text)
{
    if (g_handler) {
        g_handler->Tell(text);
        return;
    }
    QMessageBox box;
    box.setWindowTitle(Caption());
    box.setText(LineBreaks(text));
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}
