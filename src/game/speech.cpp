// The speech program: started at start-up, asked to speak texts, told to quit at close.
#include "form1.h"

#include "appdir.h"
#include "dialogs.h"
#include "process.h"

namespace {

pid_t RunTalkCommand(const std::string& program, const std::string& command)
{
    return StartProcess({program, command});
}

} // namespace

std::string TForm1::TalkProgram() const { return AppDir + "softalk/SofTalk.exe"; }

pid_t TForm1::FindTalkWindowProc(pid_t process) const { return ProcessRunning(process) ? process : 0; }

void TForm1::TalkStart()
{
    if (!FileExists(TalkProgram())) {
        MenuTalk->SetChecked(false);
        MenuTalk->SetEnabled(false);
        return;
    }
    const pid_t pid = RunTalkCommand(TalkProgram(), "/X:1/V:100");
    if (pid < 0) {
        ShowMessage(QStringLiteral("SofTalkの起動に失敗しました。"));
        return;
    }
    TalkWnd = FindTalkWindowProc(pid);
}

void TForm1::TalkStop()
{
    if (!FileExists(TalkProgram()) || TalkWnd == 0 || !ProcessRunning(TalkWnd))
        return;
    if (RunTalkCommand(TalkProgram(), "/close2") < 0)
        CloseNotice(QStringLiteral("SofTalkの終了に失敗しました。"));
}

void TForm1::Speak(const QString& text)
{
    if (!MenuTalk->Checked())
        return;
    QString t = text;
    // The text stays one argument; quotes have no place in it.
    t.remove(QChar('"'));
    RunTalkCommand(TalkProgram(), "/W:" + ToAnsi(t));
}
