/*
 * Supplies tests with scratch folders, file access, captured object text and runs of the built
 * tool, reporting most trouble as test failures so that a test can carry on. Object text is
 * captured through an in-memory file that the writer treats as an ordinary descriptor. A tool run
 * forks a child that sets up its own descriptors and limits before exec, while the parent drains
 * the pipe if there is one, waits, and then collects the output files.
 */
#include "support.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "plg/plg_writer.hpp"

namespace tolvaran::testing {

scratch_dir::scratch_dir() {
    // mkdtemp replaces the six X characters in this very string and creates the folder in one
    // step, so the pattern must be writable and afterwards holds the real path.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tolvaran-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder");
    }
    path_ = pattern;
}

scratch_dir::~scratch_dir() {
    std::error_code ignored;
    // Rights a test took from the folder are given back to the owner first, as its entries could
    // not be removed otherwise.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // An unreadable file gives empty text, just as an empty file does; only the recorded failure
    // tells them apart.
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

std::string captured(const std::function<void(plg_writer&)>& write) {
    const int memory = ::memfd_create("plg", MFD_CLOEXEC);
    if (memory < 0) {
        ADD_FAILURE() << "memfd_create failed";
        return {};
    }
    {
        plg_writer writer;
        // The writer receives a duplicate, so this function keeps a descriptor of its own for
        // reading the bytes back after the writer is closed.
        writer.attach(::dup(memory), "memory");
        write(writer);
        EXPECT_TRUE(writer.close());
    }
    // Seeking to the end yields the size. The duplicate shares its file offset with the original,
    // so the read names offset 0 explicitly instead of relying on the current position.
    std::string text(static_cast<std::size_t>(::lseek(memory, 0, SEEK_END)), '\0');
    EXPECT_EQ(::pread(memory, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    ::close(memory);
    return text;
}

std::string sphere_text(const sphere_params& params) {
    return captured([&](plg_writer& writer) { make_sphere(writer, params); });
}

std::vector<std::string> crlf_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        // Text without a final CR LF is recorded as a failure and left out, while the lines before
        // it are still returned: "a\r\nb" gives just "a".
        if (end == std::string::npos) {
            ADD_FAILURE() << "text after the last CR LF: " << text.substr(start);
            break;
        }
        const std::string line = text.substr(start, end - start);
        // A stray CR or LF fails the test without stopping the split, so the line is still added
        // and later lines keep their positions.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray CR or LF in " << line;
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

namespace {

// Everything the child does between fork and exec: only system calls.
[[noreturn]] void start_tool(const child_env& env, char* const* argv, const char* out_path,
                             const char* err_path, int pipe_write_end) {
    // Everything is opened before any standard descriptor is closed, so
    // that nothing lands on a number meant to stay closed.
    const int null_in = ::open("/dev/null", O_RDONLY);
    // Opened for each run, even when standard error is shared with standard output; in that case
    // the file stays empty and is not read back.
    const int err_fd = ::open(err_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int out_fd = -1;
    switch (env.out) {
    case stdout_kind::captured:
        out_fd = ::open(out_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        break;
    case stdout_kind::pipe:
    // The broken kind needs nothing special here, since its reading end was closed before the
    // fork.
    case stdout_kind::broken_pipe:
        out_fd = pipe_write_end;
        break;
    case stdout_kind::full:
        out_fd = ::open("/dev/full", O_WRONLY);
        break;
    // Leaves out_fd at -1, which makes the code below close descriptor 1 instead of replacing it.
    case stdout_kind::closed:
        break;
    }
    ::dup2(null_in, 0);
    if (out_fd >= 0) {
        ::dup2(out_fd, 1);
    } else {
        ::close(1);
    }
    // Must follow the set-up of descriptor 1, because it copies whatever that refers to at this
    // moment.
    if (env.err_to_out) {
        ::dup2(1, 2);
    } else {
        ::dup2(err_fd, 2);
    }
    ::close_range(3, ~0U, 0);
    // Zero means the inherited limit stays. Otherwise soft and hard limit become equal, and status
    // 126 tells a failed setrlimit from a failed exec, which gives 127.
    const auto limit = [](int resource, unsigned long value) {
        if (value != 0) {
            const rlimit l{value, value};
            if (::setrlimit(resource, &l) != 0) {
                ::_exit(126);
            }
        }
    };
    // Applied once the files are open and the spare descriptors closed, so that a tight limit hits
    // the tool and not its preparation.
    limit(RLIMIT_NOFILE, env.max_files);
    limit(RLIMIT_FSIZE, env.max_file_size);
    limit(RLIMIT_STACK, env.max_stack);
    // A run that hangs ends by SIGALRM (status 142) instead of holding up the
    // suite; the alarm outlives exec.
    ::alarm(120);
    ::execv(TOLVARAN_EXE, argv);
    ::_exit(127);
}

}  // namespace

tool_result run_tool(const std::vector<std::string>& args, const child_env& env) {
    scratch_dir dir;
    const std::string out_path = dir.file("stdout");
    const std::string err_path = dir.file("stderr");

    // The words and the pointers into them are finished before the fork, leaving the child nothing
    // to allocate. The pointers stay valid because words is not changed after they are taken.
    std::vector<std::string> words{TOLVARAN_EXE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    int pipe_ends[2] = {-1, -1};
    const bool piped = env.out == stdout_kind::pipe || env.out == stdout_kind::broken_pipe;
    // With O_CLOEXEC the original ends vanish at exec; descriptor 1, made by dup2, stays open.
    if (piped && ::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "cannot make a pipe";
        return {};
    }
    // Has to happen before the fork, or the child would inherit a reading end and the pipe would
    // not be broken from the start.
    if (env.out == stdout_kind::broken_pipe) {
        ::close(pipe_ends[0]);
        pipe_ends[0] = -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        start_tool(env, argv.data(), out_path.c_str(), err_path.c_str(), pipe_ends[1]);
    }
    // End of file arrives only when the last write end is closed, so the parent gives up its own
    // before reading.
    if (pipe_ends[1] >= 0) {
        ::close(pipe_ends[1]);
    }
    tool_result result;
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << TOLVARAN_EXE;
        return result;
    }
    if (pipe_ends[0] >= 0) {
        // Read while the tool writes: the object can be larger than a pipe holds.
        char chunk[1 << 14];
        ssize_t n = 0;
        // A read interrupted by a signal is repeated; zero, the end of file, or another error ends
        // the loop.
        while ((n = ::read(pipe_ends[0], chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0) {
                result.out.append(chunk, static_cast<std::size_t>(n));
            }
        }
        ::close(pipe_ends[0]);
    }
    int wait_status = 0;
    ::waitpid(pid, &wait_status, 0);
    // An exit status is passed on as it is, and a signal becomes 128 plus its number: SIGSEGV, 11,
    // gives 139.
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    // Output files are read after the wait, when the tool can write no more. For the pipe kinds,
    // out already holds what the loop collected.
    if (env.out == stdout_kind::captured) {
        result.out = read_file(out_path);
    }
    if (!env.err_to_out) {
        result.err = read_file(err_path);
    }
    return result;
}

}  // namespace tolvaran::testing
