#pragma once
// For tests whose game runs in a child of the test (a death test): a wait ends it (alarm),
// an endless read cannot take the machine's memory with it (a limit on its address space),
// and what it finds wrong goes to standard error, where the test reads it.
#include "harness.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// Room for this much more than the child has taken so far.
inline void LimitAddressSpace(rlim_t more)
{
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit space{};
    getrlimit(RLIMIT_AS, &space);
    space.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + more;
    setrlimit(RLIMIT_AS, &space);
}

class Problems {
public:
    void Expect(bool ok, const std::string& what)
    {
        if (!ok) {
            std::fprintf(stderr, "problem: %s\n", what.c_str());
            failed_ = true;
        }
    }
    // The messages told are exactly these, in this order.
    void Told(const GameHarness& h, const std::vector<QString>& expected)
    {
        std::string seen, want;
        for (const QString& t : h.dialogs.told)
            seen += " [" + t.toStdString() + "]";
        for (const QString& t : expected)
            want += " [" + t.toStdString() + "]";
        Expect(h.dialogs.told == expected, "told" + seen + ", not" + want);
    }
    // The child's exit: 0 when nothing was found wrong.
    [[noreturn]] void End() { std::_Exit(failed_ ? 2 : 0); }

private:
    bool failed_ = false;
};
