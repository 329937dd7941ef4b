#include "drawing_error.h"

#include <cstdio>
#include <cstdlib>

void HaltOnDrawingError(const std::string& reason)
{
    std::fprintf(stderr, "pomuteran: %s\n", reason.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}
