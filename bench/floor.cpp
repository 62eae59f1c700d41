// The floor for the whole-executable benchmark: a program that writes the
// same bytes as tolvaran with nothing computed, from memory (a mapping of a
// reference file) with one open, one write and one close. No program that
// writes those bytes to that file can take much less.
//   floor REFERENCE OUTPUT
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (in < 0 || ::fstat(in, &info) != 0) {
        return 1;
    }
    const auto size = static_cast<size_t>(info.st_size);
    void* bytes = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, in, 0);
    if (bytes == MAP_FAILED) {
        return 1;
    }
    const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0 || ::write(out, bytes, size) != static_cast<ssize_t>(size) || ::close(out) != 0) {
        return 1;
    }
    return 0;
}
