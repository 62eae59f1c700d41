#include "support.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "plg/plg_writer.hpp"

extern char** environ;

namespace tolvaran::testing {

scratch_dir::scratch_dir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tolvaran-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder");
    }
    path_ = pattern;
}

scratch_dir::~scratch_dir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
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
        writer.attach(::dup(memory), "memory");
        write(writer);
        EXPECT_TRUE(writer.close());
    }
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
        if (end == std::string::npos) {
            ADD_FAILURE() << "text after the last CR LF: " << text.substr(start);
            break;
        }
        const std::string line = text.substr(start, end - start);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray CR or LF in " << line;
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

tool_result run_tool(const std::vector<std::string>& args, stdout_kind out_kind) {
    scratch_dir dir;
    const std::string out_path = dir.file("stdout");
    const std::string err_path = dir.file("stderr");

    std::vector<std::string> words{TOLVARAN_EXE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    int pipe_ends[2] = {-1, -1};
    switch (out_kind) {
    case stdout_kind::captured:
        posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        break;
    case stdout_kind::closed:
        posix_spawn_file_actions_addclose(&actions, 1);
        break;
    case stdout_kind::broken_pipe:
        if (::pipe(pipe_ends) != 0) {
            ADD_FAILURE() << "cannot make a pipe";
            return {};
        }
        ::close(pipe_ends[0]);
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
        break;
    }
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, TOLVARAN_EXE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (pipe_ends[1] >= 0) {
        ::close(pipe_ends[1]);
    }
    tool_result result;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << TOLVARAN_EXE;
        return result;
    }
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    if (out_kind == stdout_kind::captured) {
        result.out = read_file(out_path);
    }
    result.err = read_file(err_path);
    return result;
}

}  // namespace tolvaran::testing
