// The PLG object file: one writer owns the open file and its output buffer
// and writes each line form byte for byte, every line ending in CR LF.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "plg/detail/line_text.hpp"

namespace tolvaran {

// The first failure a writer met; `code` is an errno value, 0 for none.
struct io_failure {
    const char* action = "";  // "create", "write" or "close"
    int code = 0;
};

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
    // file has not been changed and no new one is left. The descriptor is
    // kept above the standard streams, and the buffer is allocated here, once.
    bool create(const std::string& filename);

    // Opens `filename` as create does, with the same failures, but leaves an
    // existing file exactly as it is: an absent one is created empty. For a
    // run that writes nothing (a zero lat or lng), which must not cost the
    // user a file.
    bool create_or_keep(const std::string& filename);

    // Takes ownership of an already open descriptor; `name` is used in messages.
    // Returns false (and records the failure) when the buffer cannot be had.
    bool attach(int fd, std::string name);

    // `objname` is written as it is: the caller has made sure it is one word
    // that the object line can hold.
    void write_header(std::string_view objname, std::int16_t vertex_count,
                      std::int16_t polygon_count);
    void write_vertex(std::int16_t x, std::int16_t y, std::int16_t z, std::int16_t index);
    // `count` vertex lines of one height `y` and the indices first, first + 1,
    // ...: line j has the x and z of point(j) (any value with members x and
    // z). The same bytes as that many write_vertex calls, for a whole ring:
    // while an index only raises its last two digits, the kept text stays in
    // locals instead of being read back and checked on every line.
    template <typename point_fn>
    void write_vertex_run(std::int16_t y, std::int16_t first, std::int16_t count, point_fn&& point);
    void write_opposite_pole(std::int16_t two_radius, std::int16_t index);
    void write_origin_pole(std::int16_t index);
    void write_polygon_heading();
    void write_triangle(std::int16_t color, std::int16_t a, std::int16_t b, std::int16_t c);
    void write_quad(std::int16_t color, std::int16_t a, std::int16_t b, std::int16_t c,
                    std::int16_t d);

    // `count` quadrilateral lines of one colour, line i with the indices
    // a + i, b + i, c + i and d + i: the same bytes as that many write_quad
    // calls, for a band.
    void write_quad_run(std::int16_t color, std::int16_t a, std::int16_t b, std::int16_t c,
                        std::int16_t d, std::int16_t count);

    // Flushes the buffer and closes the file. Returns true when every byte
    // reached the file and the close succeeded.
    bool close();

    [[nodiscard]] bool failed() const { return failure_.code != 0; }
    [[nodiscard]] const io_failure& failure() const { return failure_; }
    [[nodiscard]] const std::string& filename() const { return filename_; }

private:
    // Room for the longest line form apart from the object line (the
    // quadrilateral: five 16-bit numbers of at most six characters each plus
    // the fixed text) and for the fixed-size copies of kept text (48 bytes).
    static constexpr std::size_t max_line = 64;
    // The file is written in blocks of exactly this size, each starting at a
    // multiple of it, so the kernel takes the file in few, large pieces
    // (a 128 KiB write costs it well under two 64 KiB ones). The buffer's
    // pages are touched only as far as the object reaches, and it has room
    // for one more line beyond the block.
    static constexpr std::size_t block_size = std::size_t{1} << 17;
    static constexpr std::size_t buffer_size = block_size + max_line;

    // At least max_line free bytes at the end of the buffer, for one line.
    // Called once per line, so the check stays inline and only the write is
    // a call.
    char* room();
    void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }
    void put_text(std::string_view text);  // any length: flushes as it goes
    void write_quad_step(std::uint64_t corners);
    // For a run's next line: p itself while the block has room, else, once
    // the full block is written, where the rest moved to.
    char* run_room(char* p, const char* block_end);
    // `steps` vertex lines after the last one written (index `last`), each
    // of the same height, its index one more and only the index's last two
    // digits changing; next_point() gives each line's x and z in turn.
    template <typename next_point_fn>
    void write_stepped_vertices(std::int16_t last, int steps, next_point_fn&& next_point);
    bool write_quad_carried(std::uint64_t corners);
    void write_quad_afresh(std::int16_t color, std::uint64_t corners);
    void set_vertex_middle(std::int16_t y);
    void set_vertex_tail(std::int16_t index);
    void write_block();  // the first block_size bytes; the rest moves up
    void flush();        // everything
    void fail(const char* action, int code);
    bool allocate_buffer();
    bool open(const std::string& filename, bool empty_existing);

    file_calls calls_;
    int fd_ = -1;
    std::string filename_;
    io_failure failure_;
    std::size_t used_ = 0;
    vertex_parts vertex_;
    quad_line last_quad_;
    // On the heap, not in the object: the run may have a small stack.
    std::unique_ptr<char[]> buffer_;
};

}  // namespace tolvaran

// The inline bodies of the hot path.
#include "plg/detail/plg_writer_inline.hpp"  // IWYU pragma: export
