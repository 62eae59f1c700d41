// The few calls that differ from one operating system to another. Each
// platform has one source file defining them (posix.cpp, windows.cpp), and
// the build compiles the one that fits; nothing else needs to know.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tolvaran::platform {

// A reader that goes away and a file-size limit become failed writes (EPIPE,
// EFBIG) rather than signals that end the process.
void ignore_write_signals();

// The program's arguments after the command name's position as the user
// typed them, in UTF-8: the bytes given on POSIX, the wide command line
// converted on Windows. argv[0] is kept as given.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// A program as its main runs it: the name its messages begin with, its work
// (the arguments in UTF-8 ending in a null pointer, standard output and
// standard error, giving the exit status) and the status of a failure that
// escapes that work as an exception.
struct program {
    const char* name;
    int (*body)(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
    int failure_status;
};

// Everything every program's main does around its work: write signals
// ignored, the arguments as UTF-8, and no exception past main (one line
// "name: reason" on `err` and the failure status instead).
int run_program(const program& what, int argc, char** argv, std::FILE* out, std::FILE* err);

struct opened_file {
    int fd = -1;    // an open descriptor, or -1
    int error = 0;  // the errno value when fd is -1
};

// What opening an existing regular file does to its contents.
enum class existing_file {
    emptied,  // truncated to 0 bytes, for writing afresh
    kept,     // left exactly as it is (the run writes nothing)
};

// Opens `utf8_name` for writing in binary mode, creating it if absent. The
// descriptor is kept above the standard streams, and an existing regular
// file is emptied (when asked) only after every step that can still fail
// has succeeded, so a failure leaves it unchanged; a file this call created
// is removed again when a later step fails, so a failure leaves no new file
// either.
opened_file open_for_writing(const std::string& utf8_name, existing_file existing);

// The reason an errno value stands for, as messages give it. POSIX builds
// use the GNU C library's wording whatever their C library, so that every
// build of the tool reports the same failure in the same words; Windows
// keeps its C library's own.
const char* error_text(int code);

// glibc's wording of `code`, by errno name; nullptr for a code it lacks.
// (POSIX builds only.)
const char* glibc_error_text(int code);

// write(2) and close(2) on a descriptor from open_for_writing.
std::ptrdiff_t write_some(int fd, const void* data, std::size_t size);
int close_file(int fd);

// Opens `utf8_name` for reading in binary mode: the file's bytes as they
// are, CR LF included. The descriptor is closed with close_file.
opened_file open_for_reading(const std::string& utf8_name);

// The descriptor of standard input, set to binary mode where the system has
// a text mode (Windows), so that its bytes are read as a file's are.
int standard_input();

// Sets standard output to binary mode where the system has a text mode
// (Windows), so that a binary file written there keeps its bytes.
void binary_standard_output();

// The processors this process may run on (its affinity where the system
// tells it, as taskset sets it), at least 1.
unsigned usable_processors();

// read(2): up to `size` bytes, 0 at the end of the file, -1 with errno set
// on a failure; an interrupted read is retried.
std::ptrdiff_t read_some(int fd, void* data, std::size_t size);

// Threads started after this call reserve `bytes` for their stacks rather
// than the system's default (on Linux the stack limit, often 8 MiB each):
// for threads whose calls go not deep, so that several fit in a small
// address space. Where the system gives no such default, nothing changes.
void use_thread_stacks_of(std::size_t bytes);

// A file of the process's own for text kept for later, read back and
// gone when closed: in the system's folder for temporary files (TMPDIR,
// else /tmp; Windows: GetTempPath), removed from it at once where the
// system allows. nullptr, with errno set, when none can be made.
std::FILE* scratch_file();
// The size of the regular file open on `fd`, so that a reader can take its
// bytes in one allocation; 0 for a pipe, a terminal or when it is unknown.
std::uint64_t regular_file_size(int fd);

}  // namespace tolvaran::platform
