// The PLG object file: one writer owns the open file and its output buffer
// and writes each line form byte for byte, every line ending in CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace tolvaran {

// The first failure a writer met; `code` is an errno value, 0 for none.
struct io_failure {
    const char* action = "";  // "create", "write" or "close"
    int code = 0;
};

// Why `objname` cannot stand on the object line, or empty when it can. The
// name is the line's first field, so it must be one non-empty word without
// blanks or control bytes, and must not begin with '#', which makes the line
// a comment. Every other byte, UTF-8 included, is written unchanged.
std::string objname_problem(std::string_view objname);

// The two system calls a writer makes on its open file. The run uses the
// system's; a test may put others in their place to make writes come short
// or be interrupted, and the close fail.
struct file_calls {
    std::ptrdiff_t (*write)(int fd, const void* data, std::size_t size);
    int (*close)(int fd);
};
file_calls system_file_calls();

class plg_writer {
public:
    explicit plg_writer(file_calls calls = system_file_calls()) : calls_(calls) {}
    ~plg_writer();
    plg_writer(const plg_writer&) = delete;
    plg_writer& operator=(const plg_writer&) = delete;

    // Opens `filename` for writing, creating it or truncating it to empty.
    // Returns false (and records the failure) when it cannot; then an existing
    // file has not been changed. The descriptor is kept above the standard
    // streams, and the buffer is allocated here, once.
    bool create(const std::string& filename);

    // Takes ownership of an already open descriptor; `name` is used in messages.
    // Returns false (and records the failure) when the buffer cannot be had.
    bool attach(int fd, std::string name);

    void write_header(std::string_view objname, std::int16_t vertex_count,
                      std::int16_t polygon_count);
    void write_vertex(std::int16_t x, std::int16_t y, std::int16_t z, std::int16_t index);
    void write_opposite_pole(std::int16_t two_radius, std::int16_t index);
    void write_origin_pole(std::int16_t index);
    void write_polygon_heading();
    void write_triangle(std::int16_t color, std::int16_t a, std::int16_t b, std::int16_t c);
    void write_quad(std::int16_t color, std::int16_t a, std::int16_t b, std::int16_t c,
                    std::int16_t d);

    // Flushes the buffer and closes the file. Returns true when every byte
    // reached the file and the close succeeded.
    bool close();

    [[nodiscard]] bool failed() const { return failure_.code != 0; }
    [[nodiscard]] const io_failure& failure() const { return failure_; }
    [[nodiscard]] const std::string& filename() const { return filename_; }

private:
    // The longest line form apart from the object line: the quadrilateral,
    // five 16-bit numbers of at most six characters each plus the fixed text.
    static constexpr std::size_t max_line = 64;
    static constexpr std::size_t buffer_size = std::size_t{1} << 16;

    char* room(std::size_t n);  // at least n free bytes at the end of the buffer
    void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }
    void put_text(std::string_view text);  // any length: flushes as it goes
    void write_polygon(std::int16_t color, std::initializer_list<std::int16_t> indices);
    void flush();
    void fail(const char* action, int code);
    bool allocate_buffer();

    file_calls calls_;
    int fd_ = -1;
    std::string filename_;
    io_failure failure_;
    std::size_t used_ = 0;
    // On the heap, not in the object: the run may have a small stack.
    std::unique_ptr<char[]> buffer_;
};

}  // namespace tolvaran
