// The tests of what the window system receives: each test program runs on an X server of
// its own, started here, as the game runs on a player's. Without a server they fail: the
// set-up installs one.
#include "application.h"
#include "temp_folder.h"
#include "xserver.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    UseOwnTempFolder();
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    XServer server;
    std::string error;
    if (!server.Start(error)) {
        std::fprintf(stderr, "No X server for the tests under X: %s\n", error.c_str());
        return 1;
    }
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // WM_NAME is written in the locale's encoding: a UTF-8 one, as a player's desktop has.
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    int rc;
    {
        QApplication app(argc, argv);
        SetUpApplication();
        rc = RUN_ALL_TESTS();
    }
    return rc;
}
