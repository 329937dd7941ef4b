#pragma once
// File permissions that hold for root too. Root reads, writes and searches past them through
// two capabilities; while a FilePermissionsHold lives, the calling thread lays those down, so
// that an unreadable file or a read-only folder stops root as it stops any player. For a
// normal user it changes nothing. (Capabilities belong to each thread: the game reads and
// writes its files on the thread that runs the test.)
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class FilePermissionsHold {
public:
    FilePermissionsHold()
    {
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~FilePermissionsHold()
    {
        if (lowered_)
            syscall(SYS_capset, &header_, saved_);
    }
    FilePermissionsHold(const FilePermissionsHold&) = delete;
    FilePermissionsHold& operator=(const FilePermissionsHold&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool lowered_ = false;
};
