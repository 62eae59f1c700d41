/*
 * Starts a built program as a child process and gathers what it did: exit status, output text and
 * peak memory. Both public entry points differ only in the program path and share one parent
 * routine, which prepares files, argument vector and pipe before the fork, then drains the pipe,
 * waits for the child and reads the files back. The child half rearranges its descriptors, applies
 * the limits and execs. The order matters on both sides, since the descriptors and the pipe ends
 * decide when a read can finish.
 */
#include "helpers/child.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

#include "helpers/helpers.hpp"

namespace tolvaran::testing {
namespace {

// Everything the child does between fork and exec: only system calls.
[[noreturn]] void start_tool(const child_env& env, char* const* argv, const char* out_path,
                             const char* err_path, int pipe_write_end) {
    // Everything is opened before any standard descriptor is closed, so
    // that nothing lands on a number meant to stay closed.
    const int null_in =
        ::open(env.stdin_file.empty() ? "/dev/null" : env.stdin_file.c_str(), O_RDONLY);
    const int err_fd = ::open(err_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int out_fd = -1;
    switch (env.out) {
    case stdout_kind::captured:
        out_fd = ::open(out_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        break;
    case stdout_kind::pipe:
    // Both pipe kinds get the same write end. They differ in the parent, which has already closed
    // the reading end for the broken kind, so that a write raises SIGPIPE or fails with EPIPE.
    case stdout_kind::broken_pipe:
        out_fd = pipe_write_end;
        break;
    case stdout_kind::full:
        out_fd = ::open("/dev/full", O_WRONLY);
        break;
    case stdout_kind::closed:
        break;
    }
    if (env.stdin_closed) {
        ::close(0);
    } else {
        ::dup2(null_in, 0);
    }
    if (out_fd >= 0) {
        ::dup2(out_fd, 1);
    } else {
        ::close(1);
    }
    // Descriptor 1 is settled by now, so sharing it gives standard error the same destination, as
    // 2>&1 does after a redirection. Done earlier, it would copy the output inherited from the
    // test run.
    if (env.stderr_closed) {
        ::close(2);
    } else if (env.err_to_out) {
        ::dup2(1, 2);
    } else {
        ::dup2(err_fd, 2);
    }
    ::close_range(3, ~0U, 0);
    // Sets the soft and the hard limit together, so that an unprivileged program cannot raise it
    // again. Status 126 marks a limit that could not be set, apart from 127 for a failed exec.
    const auto limit = [](int resource, unsigned long value) {
        if (value != 0) {
            const rlimit l{value, value};
            if (::setrlimit(resource, &l) != 0) {
                ::_exit(126);
            }
        }
    };
    // The limits come after the opens and the closing of spare descriptors, so that a small
    // max_files cannot stop the set-up itself. Captured output is a regular file, so max_file_size
    // bounds it as well.
    limit(RLIMIT_NOFILE, env.max_files);
    limit(RLIMIT_FSIZE, env.max_file_size);
    limit(RLIMIT_STACK, env.max_stack);
    limit(RLIMIT_AS, env.max_address_space);
    if (env.umask >= 0) {
        ::umask(static_cast<mode_t>(env.umask));
    }
    // A run that hangs ends by SIGALRM (status 142) instead of holding up the
    // suite; the alarm outlives exec.
    ::alarm(120);
    ::execvp(argv[0], argv);
    ::_exit(127);
}

}  // namespace

namespace {

tool_result run_program(const char* program, const std::vector<std::string>& args,
                        const child_env& env) {
    scratch_dir dir;
    const std::string out_path = dir.file("stdout");
    const std::string err_path = dir.file("stderr");

    // The wrapper's words go first, because exec looks up word 0: through {"strace", "-f"} with
    // one argument gives strace, -f, program, argument.
    std::vector<std::string> words = env.through;
    words.emplace_back(program);
    words.insert(words.end(), args.begin(), args.end());
    // Built before the fork, so that the child has no memory to allocate.
    const arg_vector argv(std::move(words));

    int pipe_ends[2] = {-1, -1};
    const bool piped = env.out == stdout_kind::pipe || env.out == stdout_kind::broken_pipe;
    // O_CLOEXEC keeps the original ends from leaking through exec; the copy that dup2 places on
    // descriptor 1 does not carry the flag.
    if (piped && ::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    // Closed before the fork, so that neither process holds a reading end.
    if (env.out == stdout_kind::broken_pipe) {
        ::close(pipe_ends[0]);
        pipe_ends[0] = -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        start_tool(env, argv.argv(), out_path.c_str(), err_path.c_str(), pipe_ends[1]);
    }
    // The parent has to drop its copy of the write end: while it stays open, the read loop below
    // would never see end of file.
    if (pipe_ends[1] >= 0) {
        ::close(pipe_ends[1]);
    }
    if (pid < 0) {
        throw std::runtime_error(std::string("cannot start ") + program);
    }
    tool_result result;
    if (pipe_ends[0] >= 0) {
        // Read while the tool writes: the object can be larger than a pipe holds.
        char chunk[1 << 14];
        ssize_t n = 0;
        while ((n = ::read(pipe_ends[0], chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0) {
                result.out.append(chunk, static_cast<std::size_t>(n));
            }
        }
        ::close(pipe_ends[0]);
    }
    int wait_status = 0;
    rusage usage{};
    ::wait4(pid, &wait_status, 0, &usage);
    result.peak_kib = usage.ru_maxrss;
    // A signal is reported the way a shell does it: SIGPIPE, number 13, gives 141.
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    // The substitute text keeps a missing file from looking like a program that printed nothing.
    if (env.out == stdout_kind::captured) {
        result.out = read_file(out_path).value_or("(no standard output file)");
    }
    if (!env.err_to_out && !env.stderr_closed) {
        result.err = read_file(err_path).value_or("(no standard error file)");
    }
    return result;
}

}  // namespace

tool_result run_tool(const std::vector<std::string>& args, const child_env& env) {
    return run_program(TOLVARAN_EXE, args, env);
}

tool_result run_check_tool(const std::vector<std::string>& args, const child_env& env) {
    return run_program(TOLVARAN_CHECK_EXE, args, env);
}

}  // namespace tolvaran::testing
