// The program entry: the application, its three windows, and the message loop.
#include "application.h"
#include "form1.h"
#include "form2.h"
#include "form3.h"

#include "quitsignals.h"

#include <QApplication>

int ProgramMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetUpApplication();
    // Told from outside to end (a logout, the terminal closed, Ctrl+C): the game ends as
    // its close does, without a question, and then the signal ends the program as it
    // would have at once.
    int endSignal = 0;
    QuitSignals quit([&endSignal](int signal) {
        if (endSignal)
            return;
        endSignal = signal;
        // Every loop returns, a question box's too; nothing asked from here on waits.
        QCoreApplication::exit(128 + signal);
        if (Form1 && Form1->StartupDone())
            Form1->EndWithoutQuestion();
    });
    Form1 = new TForm1();
    int rc = 128 + endSignal;
    if (endSignal) {
        // It came during the start-up, which has now finished.
        Form1->EndWithoutQuestion();
    } else {
        Form2 = new TForm2(Form1);
        Form3 = new TForm3(Form1);
        Form1->StartFrameLoop();
        rc = app.exec();
    }
    delete Form1;
    if (endSignal) {
        std::signal(endSignal, SIG_DFL);
        std::raise(endSignal);
    }
    return rc;
}

int main(int argc, char** argv) { return ProgramMain(argc, argv); }
