#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
// CommandLineToArgvW
#include <shellapi.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/platform.hpp"

namespace tolvaran::platform {
namespace {

std::string to_utf8(const wchar_t* wide) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return {};
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    text.pop_back();  // the terminating NUL
    return text;
}

// An empty result for a name that is not valid UTF-8.
std::wstring to_wide(const std::string& utf8) {
    const int size =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), -1, nullptr, 0);
    if (size <= 1) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), -1, wide.data(), size);
    wide.pop_back();
    return wide;
}

}  // namespace

void ignore_write_signals() {
    // Windows has no SIGPIPE or SIGXFSZ: a failed write is reported by _write.
}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    // argv holds the arguments in the ANSI code page, where characters
    // outside it are lost; the wide command line has them all.
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr || count != argc) {
        if (wide != nullptr) {
            ::LocalFree(wide);
        }
        return {argv, argv + argc};
    }
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        arguments.push_back(to_utf8(wide[i]));
    }
    ::LocalFree(wide);
    return arguments;
}

opened_file open_for_writing(const std::string& utf8_name, existing_file existing) {
    const std::wstring name = to_wide(utf8_name);
    if (name.empty()) {
        return {-1, utf8_name.empty() ? ENOENT : EILSEQ};
    }
    // Binary: the file's CR LF are its own, not a text-mode translation. A
    // new file is made exclusively, so that a failure below can take it away
    // again, knowing it is this run's; an existing one is opened as it is.
    const int flags = _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT;
    bool created = true;
    int fd = ::_wopen(name.c_str(), flags | _O_EXCL, _S_IREAD | _S_IWRITE);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = ::_wopen(name.c_str(), flags, _S_IREAD | _S_IWRITE);
    }
    if (fd < 0) {
        return {-1, errno};
    }
    // Close, and remove a file this run made: "cannot create" leaves nothing.
    const auto give_up = [&](int descriptor, int code) {
        if (descriptor >= 0) {
            ::_close(descriptor);
        }
        if (created) {
            ::_wunlink(name.c_str());
        }
        return opened_file{-1, code};
    };
    // Keep the object off a standard stream's number (one that was closed).
    int low[3] = {-1, -1, -1};
    int held = 0;
    while (fd <= 2 && fd >= 0) {
        low[held++] = fd;
        fd = ::_dup(fd);
    }
    const int code = errno;
    for (int i = 0; i < held; ++i) {
        ::_close(low[i]);
    }
    if (fd < 0) {
        return give_up(-1, code);
    }
    struct _stat64 info {};
    if (::_fstat64(fd, &info) != 0) {
        return give_up(fd, errno);
    }
    if (existing == existing_file::emptied && (info.st_mode & _S_IFMT) == _S_IFREG &&
        ::_chsize_s(fd, 0) != 0) {
        return give_up(fd, errno);
    }
    return {fd, 0};
}

const char* error_text(int code) { return std::strerror(code); }

std::ptrdiff_t write_some(int fd, const void* data, std::size_t size) {
    // _write takes an unsigned int count: write at most that much at a time;
    // the writer's loop writes the rest.
    const auto count = static_cast<unsigned int>(size < INT_MAX ? size : INT_MAX);
    return ::_write(fd, data, count);
}

int close_file(int fd) { return ::_close(fd); }

opened_file open_for_reading(const std::string& utf8_name) {
    const std::wstring name = to_wide(utf8_name);
    if (name.empty()) {
        return {-1, utf8_name.empty() ? ENOENT : EILSEQ};
    }
    const int fd = ::_wopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    return {fd, fd >= 0 ? 0 : errno};
}

unsigned usable_processors() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) != 0 && process != 0) {
        unsigned count = 0;
        for (; process != 0; process &= process - 1) {
            ++count;
        }
        return count;
    }
    return 1;
}

int standard_input() {
    // Text mode would turn CR LF into LF and stop at a Ctrl-Z byte.
    ::_setmode(0, _O_BINARY);
    return 0;
}

void binary_standard_output() {
    // Text mode would turn every LF byte of a binary STL into CR LF.
    ::_setmode(1, _O_BINARY);
}

std::ptrdiff_t read_some(int fd, void* data, std::size_t size) {
    const auto count = static_cast<unsigned int>(size < INT_MAX ? size : INT_MAX);
    return ::_read(fd, data, count);
}

void use_thread_stacks_of(std::size_t /*bytes*/) {
    // Windows reserves a thread's stack from the program's own setting,
    // which is small already.
}

std::FILE* scratch_file() {
    // The C library's tmpfile makes its file in the drive's root, which a
    // user may not write to; this one goes where the system keeps them.
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || ::GetTempFileNameW(folder, L"tvc", 0, name) == 0) {
        errno = EACCES;
        return nullptr;
    }
    // "D": deleted when closed; "T": kept in memory while it fits.
    std::FILE* file = ::_wfopen(name, L"w+bTD");
    if (file == nullptr) {
        ::DeleteFileW(name);
    }
    return file;
}

std::uint64_t regular_file_size(int fd) {
    struct _stat64 about {};
    if (::_fstat64(fd, &about) != 0 || (about.st_mode & _S_IFMT) != _S_IFREG || about.st_size < 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(about.st_size);
}

}  // namespace tolvaran::platform
