#pragma once
// A disk that takes files up to a size only, for this process while it lives: a write past it
// fails with EFBIG, as one that fills a disk fails. For root too.
#include <csignal>
#include <sys/resource.h>

class FileLimit {
public:
    // 0: no limit.
    explicit FileLimit(rlim_t bytes)
    {
        if (bytes == 0)
            return;
        getrlimit(RLIMIT_FSIZE, &old_);
        xfsz_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_;
        small.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileLimit() { Lift(); }
    FileLimit(const FileLimit&) = delete;
    FileLimit& operator=(const FileLimit&) = delete;
    void Lift()
    {
        if (!active_)
            return;
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, xfsz_);
        active_ = false;
    }

private:
    rlimit old_{};
    void (*xfsz_)(int) = nullptr;
    bool active_ = false;
};
