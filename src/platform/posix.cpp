#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/platform.hpp"

namespace tolvaran::platform {

void ignore_write_signals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    // File names and the object name are bytes here, written as given.
    return {argv, argv + argc};
}

opened_file open_for_writing(const std::string& utf8_name) {
    // No O_TRUNC: an existing file is emptied only after every step that can
    // still fail has succeeded.
    int fd = ::open(utf8_name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return {-1, errno};
    }
    if (fd <= 2) {
        // Started with a standard stream closed: keep the object off that
        // number, where console text meant for the stream would land in it.
        const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        const int code = errno;
        ::close(fd);
        if (high < 0) {
            // A descriptor limit of 3 or less makes F_DUPFD report EINVAL.
            return {-1, code == EINVAL ? EMFILE : code};
        }
        fd = high;
    }
    // Only a regular file has contents to empty; a pipe, a terminal or a
    // device is written as it is, as O_TRUNC would have left it.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || (S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0)) {
        const int code = errno;
        ::close(fd);
        return {-1, code};
    }
    return {fd, 0};
}

std::ptrdiff_t write_some(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}

int close_file(int fd) { return ::close(fd); }

}  // namespace tolvaran::platform
