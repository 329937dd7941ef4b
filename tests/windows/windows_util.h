#pragma once
// Small helpers of the window tests: files as bytes, and a modal window driven from inside
// its own loop.
#include "files.h"
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

// Runs open (a menu handler that shows the window modally) and, inside its modal loop,
// during. A window that during leaves open is closed by force, and the test fails.
inline void WhileModal(QDialog* window, const std::function<void()>& open, const std::function<void()>& during)
{
    bool ran = false;
    QTimer::singleShot(0, window, [&] {
        ran = true;
        EXPECT_TRUE(window->isVisible()) << "the window is not shown";
        during();
        if (window->isVisible()) {
            ADD_FAILURE() << "the window was left open";
            window->done(QDialog::Rejected);
        }
    });
    open();
    EXPECT_TRUE(ran);
}
