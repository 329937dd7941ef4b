#pragma once
// Message boxes. A carriage return in a text is a line break.
#include <QString>
#include <initializer_list>
#include <vector>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
enum TMsgDlgBtn { mbYes, mbNo, mbCancel, mbOK };

// The class library's modal results.
enum : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// Returns the button pressed; closing a Yes/No box gives mrNo, closing a box that
// offers Cancel gives mrCancel.
int MessageDlg(const QString& text, TMsgDlgType type, std::initializer_list<TMsgDlgBtn> buttons,
               int helpContext);
void ShowMessage(const QString& text);
// The application's title: the caption of the boxes that have no caption of their own.
// Until it is set, the application's name.
void SetApplicationTitle(const QString& title);

// Tests answer the boxes instead of a player.
class DialogHandler {
public:
    virtual ~DialogHandler() = default;
    virtual int Ask(const QString& text, TMsgDlgType type, const std::vector<TMsgDlgBtn>& buttons) = 0;
    virtual void Tell(const QString& text) = 0;
};
// nullptr restores the real boxes.
void SetDialogHandler(DialogHandler* handler);
