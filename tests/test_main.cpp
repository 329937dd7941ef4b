// The main of every test program without Qt.
#include "temp_folder.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    UseOwnTempFolder();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
