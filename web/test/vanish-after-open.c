/* A library to preload (LD_PRELOAD) into a command: the first time the
 * command opens the path $VANISH_NAME, the file is moved to $VANISH_TO
 * right after the open succeeds, as another process could move it at that
 * moment. A command that uses only the descriptor from then on works on
 * the file wherever it went; one that looks the name up again finds
 * nothing there. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int moved;

static int moved_away(int fd, const char *path) {
    const char *name = getenv("VANISH_NAME");
    const char *to = getenv("VANISH_TO");
    if (fd >= 0 && !moved && name != NULL && to != NULL && strcmp(path, name) == 0) {
        moved = 1;
        if (rename(name, to) != 0) {
            perror("vanish-after-open: rename");
            abort();
        }
    }
    return fd;
}

static mode_t mode_of(int flags, va_list arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? (mode_t)va_arg(arguments, int) : 0;
}

#define OPEN_AT(name)                                                                     \
    int name(int folder, const char *path, int flags, ...) {                             \
        va_list arguments;                                                                \
        va_start(arguments, flags);                                                       \
        mode_t mode = mode_of(flags, arguments);                                          \
        va_end(arguments);                                                                \
        int (*next)(int, const char *, int, mode_t) = (int (*)(int, const char *, int, mode_t))dlsym(RTLD_NEXT, #name); \
        return moved_away(next(folder, path, flags, mode), path);                         \
    }
#define OPEN(name)                                                                        \
    int name(const char *path, int flags, ...) {                                         \
        va_list arguments;                                                                \
        va_start(arguments, flags);                                                       \
        mode_t mode = mode_of(flags, arguments);                                          \
        va_end(arguments);                                                                \
        int (*next)(const char *, int, mode_t) = (int (*)(const char *, int, mode_t))dlsym(RTLD_NEXT, #name); \
        return moved_away(next(path, flags, mode), path);                                 \
    }

OPEN(open)
OPEN(open64)
OPEN_AT(openat)
OPEN_AT(openat64)
