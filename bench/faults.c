/* Page faults of one run of a program: the fewest (minor and major) of ROUNDS runs, each started
 * with posix_spawn (which copies no page of this process) in the current directory, its standard
 * output sent to /dev/null, and measured with wait4. The count varies by a fault or two from run to
 * run with where the kernel puts the stack; the fewest is the program's own.
 *
 *   faults ROUNDS PROGRAM ARGS... */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s ROUNDS PROGRAM ARGS...\n", argv[0]);
        return 2;
    }
    const int rounds = atoi(argv[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    long best = -1;
    for (int round = 0; round < rounds; ++round) {
        pid_t child;
        if (posix_spawn(&child, argv[2], &actions, NULL, argv + 2, environ) != 0) {
            perror(argv[2]);
            return 1;
        }
        int status;
        struct rusage usage;
        if (wait4(child, &status, 0, &usage) != child) {
            perror("wait4");
            return 1;
        }
        const long count = usage.ru_minflt + usage.ru_majflt;
        if (best < 0 || count < best)
            best = count;
    }
    printf("%ld\n", best);
    return 0;
}
