// The program entry: the application, its three windows, and the message loop.
#include "form1.h"
#include "form2.h"
#include "form3.h"

#include <QApplication>

int ProgramMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("ぽむてらん"));
    QApplication::setApplicationName(QStringLiteral("pomuteran"));
    Form1 = new TForm1();
    Form2 = new TForm2(Form1);
    Form3 = new TForm3(Form1);
    Form1->StartFrameLoop();
    const int rc = app.exec();
    delete Form1;
    return rc;
}

int main(int argc, char** argv) { return ProgramMain(argc, argv); }
