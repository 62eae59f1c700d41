/*
 * Gives tests their scratch folders, whole-file reading and writing, argument vectors and
 * in-process object text, reporting trouble by exceptions or empty optionals. Object text is made
 * by judging the parameters, then letting the sphere code write through a writer whose file calls
 * append to a string. That string is reached through a thread-local pointer, because the
 * replacement calls receive only a descriptor, bytes and a size. Captures on one thread therefore
 * must not nest: the inner one would clear the outer one's target.
 */
#include "helpers/helpers.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <utility>

namespace tolvaran::testing {

scratch_dir::scratch_dir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate =
            std::filesystem::temp_directory_path() / ("tolvaran-test-" + std::to_string(random()));
        std::error_code error;
        // create_directory gives false both for an error and for a folder that already exists, so
        // a name in use leads to another draw and is never shared. After 100 failed draws the
        // constructor throws.
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a scratch folder");
}

scratch_dir::~scratch_dir() {
    std::error_code ignored;
    // A test may have taken away the owner's rights on the folder, which would block the removal
    // of its contents, so they are added back first. Errors are dropped because a destructor must
    // not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // The flush pushes buffered bytes out, so that a failed write shows here and not unnoticed in
    // the destructor.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string fixture(const std::string& name) {
    const std::string path = std::string(TOLVARAN_FIXTURES) + "/" + name;
    std::optional<std::string> text = read_file(path);
    if (!text) {
        throw std::runtime_error("no fixture " + path);
    }
    return *std::move(text);
}

// The views point into the caller's text, which must outlive them. "a\r\n\r\n" gives "a" and an
// empty line; an empty text gives no lines, which is not a failure.
std::optional<std::vector<std::string_view>> crlf_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view line = text.substr(0, end);
        // The search stops at the first full CR LF, so a lone CR or LF can still sit before it:
        // "a\nb\r\n" is refused here.
        if (line.find_first_of("\r\n") != std::string_view::npos) {
            return std::nullopt;
        }
        lines.push_back(line);
        text.remove_prefix(end + 2);
    }
    return lines;
}

arg_vector::arg_vector(std::vector<std::string> words) : words_(std::move(words)) {
    // Pointers are taken only once the words are in their final place, because a short string may
    // keep its characters inside the string object, and moving it would leave the pointer stale.
    for (std::string& word : words_) {
        pointers_.push_back(word.data());
    }
    pointers_.push_back(nullptr);
}

std::ostream& operator<<(std::ostream& out, const test_shape& shape) {
    return out << "radius " << shape.radius << " lng " << shape.lng << " lat " << shape.lat;
}

namespace {

// Where a captured writer's bytes go: its file calls append them here.
thread_local std::string* capture_target = nullptr;

// Reports the full size each time, so the writer never meets a short write.
std::ptrdiff_t append_to_capture(int /*fd*/, const void* data, std::size_t size) {
    capture_target->append(static_cast<const char*>(data), size);
    return static_cast<std::ptrdiff_t>(size);
}

int close_capture(int /*fd*/) { return 0; }

}  // namespace

std::string captured(const std::function<void(plg_writer&)>& write) {
    std::string text;
    capture_target = &text;
    bool complete = false;
    {
        // The inner block ends the writer's life while the target string is still set, so even
        // bytes written during its destruction would have somewhere to go.
        plg_writer writer({append_to_capture, close_capture});
        if (writer.attach(0, "memory")) {
            write(writer);
        }
        complete = writer.close();
    }
    capture_target = nullptr;
    if (!complete) {
        throw std::runtime_error("an object written to memory was lost");
    }
    return text;
}

std::string sphere_text(const sphere_params& params) {
    // Refused parameters stop here with the number of the rule, before a writer exists.
    const shape_judgement judgement = judge_shape(params);
    if (!judgement.shape) {
        throw std::invalid_argument("no consistent object: refusal rule " +
                                    std::to_string(static_cast<int>(judgement.refused)));
    }
    return captured([&](plg_writer& writer) { make_sphere(writer, *judgement.shape); });
}

}  // namespace tolvaran::testing
