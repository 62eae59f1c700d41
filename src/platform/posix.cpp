#include <fcntl.h>
#include <pthread.h>
#if defined(__linux__)
#include <sched.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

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

namespace {

// The descriptor of `name` open for writing, and whether this call created
// the file. A new file is made with O_EXCL, so that "created" is certain and
// a failure after it can take the file away again without touching one that
// another process made. An existing name is opened as before, with O_CREAT,
// so the kernel's rules for such opens (protected_regular in sticky folders,
// a dangling symbolic link) still apply; a file that appears in between is
// not known to be this run's, and is kept. No O_TRUNC: an existing file is
// emptied only after every step that can still fail has succeeded.
struct raw_open {
    int fd = -1;
    int error = 0;
    bool created = false;
};

raw_open open_or_create(const char* name) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    int fd = ::open(name, flags | O_EXCL, 0666);
    if (fd >= 0) {
        return {fd, 0, true};
    }
    if (errno == EEXIST) {
        fd = ::open(name, flags, 0666);
    }
    return {fd, fd >= 0 ? 0 : errno, false};
}

}  // namespace

opened_file open_for_writing(const std::string& utf8_name, existing_file existing) {
    const raw_open file = open_or_create(utf8_name.c_str());
    if (file.fd < 0) {
        return {-1, file.error};
    }
    int fd = file.fd;
    // A step after the open failed: close, and remove a file this run made,
    // so that "cannot create" leaves nothing behind.
    const auto give_up = [&](int code) {
        ::close(fd);
        if (file.created) {
            ::unlink(utf8_name.c_str());
        }
        return opened_file{-1, code};
    };
    if (fd <= 2) {
        // Started with a standard stream closed: keep the object off that
        // number, where console text meant for the stream would land in it.
        const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (high < 0) {
            // A descriptor limit of 3 or less makes F_DUPFD report EINVAL.
            return give_up(errno == EINVAL ? EMFILE : errno);
        }
        ::close(fd);
        fd = high;
    }
    // Only a regular file has contents to empty; a pipe, a terminal or a
    // device is written as it is, as O_TRUNC would have left it.
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return give_up(errno);
    }
    if (existing == existing_file::emptied && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0) {
        return give_up(errno);
    }
    return {fd, 0};
}

const char* error_text(int code) {
#if defined(__GLIBC__)
    return std::strerror(code);
#else
    const char* text = glibc_error_text(code);
    return text != nullptr ? text : std::strerror(code);
#endif
}

std::ptrdiff_t write_some(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}

int close_file(int fd) { return ::close(fd); }

opened_file open_for_reading(const std::string& utf8_name) {
    const int fd = ::open(utf8_name.c_str(), O_RDONLY | O_CLOEXEC);
    return {fd, fd >= 0 ? 0 : errno};
}

int standard_input() { return 0; }

void binary_standard_output() {}

unsigned usable_processors() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        return count > 0 ? static_cast<unsigned>(count) : 1U;
    }
#endif
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1U;
}

std::ptrdiff_t read_some(int fd, void* data, std::size_t size) {
    while (true) {
        const ssize_t n = ::read(fd, data, size);
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

void use_thread_stacks_of(std::size_t bytes) {
#if defined(__GLIBC__)
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) {
        return;
    }
    if (::pthread_attr_setstacksize(&attributes, bytes) == 0) {
        ::pthread_setattr_default_np(&attributes);
    }
    ::pthread_attr_destroy(&attributes);
#else
    static_cast<void>(bytes);
#endif
}

std::FILE* scratch_file() {
    const char* folder = std::getenv("TMPDIR");
    std::string name = folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
    name += "/tolvaran-check-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        return nullptr;
    }
    ::unlink(name.c_str());
    std::FILE* file = ::fdopen(fd, "w+b");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

std::uint64_t regular_file_size(int fd) {
    struct stat about {};
    if (::fstat(fd, &about) != 0 || !S_ISREG(about.st_mode) || about.st_size < 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(about.st_size);
}

}  // namespace tolvaran::platform
