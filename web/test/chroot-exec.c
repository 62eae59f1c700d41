/* chroot-exec ROOT FOLDER PROGRAM [ARGUMENT...]: runs PROGRAM, a static
 * program outside ROOT, with ROOT as its root and FOLDER (inside ROOT) as
 * its working folder, so that it finds nothing but what ROOT holds. The
 * program is opened before the root changes and run from its descriptor.
 * Needs the right to chroot (root). Exit status 125 when it cannot. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <errno.h>
#include <unistd.h>

extern char **environ;

int main(int argc, char **argv) {
    if (argc < 4) {
        fputs("usage: chroot-exec ROOT FOLDER PROGRAM [ARGUMENT...]\n", stderr);
        return 125;
    }
    int program = open(argv[3], O_RDONLY | O_CLOEXEC);
    if (program < 0 || chroot(argv[1]) != 0 || chdir(argv[2]) != 0) {
        fprintf(stderr, "chroot-exec: %s\n", strerror(errno));
        return 125;
    }
    fexecve(program, argv + 3, environ);
    fprintf(stderr, "chroot-exec: %s\n", strerror(errno));
    return 125;
}
