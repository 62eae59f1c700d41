/* exchange-race A B PROGRAM [ARGUMENT...]: runs PROGRAM while another
 * process swaps the names A and B (renameat2 with RENAME_EXCHANGE) over and
 * over, as fast as it can, so that whatever PROGRAM opens by name may be
 * the other one a moment later. Exits with PROGRAM's status, or 128 + the
 * signal that ended it; 125 when the race cannot be run. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc < 4) {
        fputs("usage: exchange-race A B PROGRAM [ARGUMENT...]\n", stderr);
        return 125;
    }
    pid_t swapper = fork();
    if (swapper < 0) {
        fprintf(stderr, "exchange-race: fork: %s\n", strerror(errno));
        return 125;
    }
    if (swapper == 0) {
        for (;;) {
            if (renameat2(AT_FDCWD, argv[1], AT_FDCWD, argv[2], RENAME_EXCHANGE) != 0) {
                fprintf(stderr, "exchange-race: renameat2: %s\n", strerror(errno));
                _exit(125);
            }
        }
    }
    pid_t program = fork();
    if (program == 0) {
        execvp(argv[3], argv + 3);
        fprintf(stderr, "exchange-race: %s: %s\n", argv[3], strerror(errno));
        _exit(125);
    }
    int status = 0;
    int result = 125;
    if (program > 0 && waitpid(program, &status, 0) == program) {
        result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    /* A swapper that stopped on its own could not swap: no race was run. */
    int swapper_status = 0;
    if (kill(swapper, SIGKILL) != 0 || waitpid(swapper, &swapper_status, 0) != swapper ||
        !WIFSIGNALED(swapper_status)) {
        fputs("exchange-race: the swapper stopped before the program ended\n", stderr);
        return 125;
    }
    return result;
}
