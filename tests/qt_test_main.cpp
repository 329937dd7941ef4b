// Every test program that needs Qt runs under one application object, headless however
// it is started (test discovery runs the programs outside CTest's environment), with Qt's
// own texts in Japanese as the program has them.
#include "qtcatalogue.h"
#include "temp_folder.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    UseOwnTempFolder();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    LoadQtCatalogue();
    return RUN_ALL_TESTS();
}
