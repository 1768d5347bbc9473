// Times whole processes in alternating rounds: each round runs every command once, in an order that
// rotates from round to round, so that a change in the machine's load falls on all of them alike.
// Prints for each command the median wall time (spawn to reaped exit) with its 10th-90th percentile
// spread, its median paired ratio to the first command (the ratio taken within each round, then
// the median of those), and the same two for the CPU time the process used (user + system), which
// the load of other processes disturbs less than the wall time.
//
//   alternate [--warmup N] [--peak] ROUNDS WORKDIR -- NAME PROGRAM ARGS... [-- NAME PROGRAM ARGS...]...
//
// Each command runs in WORKDIR/NAME (which must exist) with standard output and standard error
// sent to /dev/null (a run over a folder closes with a count there), after N rounds that are not
// counted (5 unless given). "{round}" in an argument becomes the
// round's number, those rounds counted too: a command that writes a folder writes a fresh one each
// round. --peak adds the median of each command's peak resident size (the child's ru_maxrss).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kDefaultWarmupRounds = 5;

struct Command {
    std::string name;
    std::vector<std::string> args;  // "{round}" not yet replaced
    std::string workDir;
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
    std::vector<double> peakKiB;
};

struct Timing {
    double wall;  // negative when the command failed
    double cpu;
    double peakKiB;
    std::string failure;  // why, as its standard error is not shown
};

double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double seconds(const timeval& time)
{
    return double(time.tv_sec) + double(time.tv_usec) * 1e-6;
}

// Starts the command with posix_spawn, as hyperfine does: a fork would copy this process's page
// tables first and add that to every run. The working directory is changed around the spawn.
// But a child of posix_spawn runs in this process's memory until its exec, and the kernel counts
// this process's peak in the child's: for its peak, the command is forked (and the copy of this
// process's written pages, about 0.8 MB, is its least).
Timing runOnce(const Command& command, int round, bool forked)
{
    std::vector<std::string> args = command.args;
    for (std::string& arg : args)
        for (size_t at = arg.find("{round}"); at != std::string::npos; at = arg.find("{round}"))
            arg.replace(at, 7, std::to_string(round));
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (chdir(command.workDir.c_str()) != 0)
        return Timing{-1, 0, 0, "cannot enter " + command.workDir};

    const double start = now();
    pid_t pid = 0;
    int error = 0;
    if (forked) {
        pid = fork();
        if (pid == 0) {
            const int out = open("/dev/null", O_WRONLY);
            if (out >= 0 && dup2(out, 1) == 1 && dup2(out, 2) == 2)
                execvp(argv[0], argv.data());
            _exit(127);
        }
        error = pid < 0 ? errno : 0;
    } else {
        error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    }
    int status = 0;
    rusage usage{};
    while (error == 0 && wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const double elapsed = now() - start;

    posix_spawn_file_actions_destroy(&actions);
    const bool succeeded = error == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const std::string failure = error != 0            ? std::strerror(error)
                                : WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                      : "exit status " + std::to_string(WEXITSTATUS(status));
    return Timing{succeeded ? elapsed : -1, seconds(usage.ru_utime) + seconds(usage.ru_stime),
                  double(usage.ru_maxrss), succeeded ? "" : failure};
}

// The value below which `fraction` of the sorted `values` lie (nearest rank).
double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const size_t rank = size_t(fraction * double(values.size() - 1) + 0.5);
    return values[rank];
}

// "median (p10..p90)" of `values` in milliseconds, then of their ratios to `reference`, round by round.
void printSummary(const std::vector<double>& values, const std::vector<double>& reference)
{
    std::vector<double> ratios;
    for (size_t r = 0; r < values.size(); ++r)
        ratios.push_back(values[r] / reference[r]);
    std::printf(" %9.3f (%8.3f..%-8.3f) %6.3f (%5.3f..%-5.3f)", 1e3 * percentile(values, 0.5),
                1e3 * percentile(values, 0.1), 1e3 * percentile(values, 0.9), percentile(ratios, 0.5),
                percentile(ratios, 0.1), percentile(ratios, 0.9));
}

}  // namespace

int main(int argc, char** argv)
{
    int warmupRounds = kDefaultWarmupRounds;
    bool peak = false;
    int first = 1;  // ROUNDS
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0 && argv[first][2] != '\0'; ++first) {
        if (std::strcmp(argv[first], "--peak") == 0)
            peak = true;
        else if (std::strcmp(argv[first], "--warmup") == 0 && first + 1 < argc)
            warmupRounds = std::atoi(argv[++first]);
        else
            break;
    }
    if (argc < first + 4 || std::strcmp(argv[first + 2], "--") != 0) {
        std::fprintf(stderr,
                     "Usage: %s [--warmup N] [--peak] ROUNDS WORKDIR -- NAME PROGRAM ARGS... "
                     "[-- NAME PROGRAM ARGS...]...\n",
                     argc > 0 ? argv[0] : "alternate");
        return 2;
    }
    const int rounds = std::atoi(argv[first]);
    // Absolute, as the working directory changes from command to command.
    char* absoluteWorkDir = realpath(argv[first + 1], nullptr);
    if (absoluteWorkDir == nullptr) {
        std::perror(argv[first + 1]);
        return 2;
    }
    const std::string workDir = absoluteWorkDir;
    std::free(absoluteWorkDir);
    std::vector<Command> commands;
    for (int i = first + 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            if (i + 2 >= argc) {
                std::fprintf(stderr, "a command needs a name and a program\n");
                return 2;
            }
            commands.push_back(Command{argv[i + 1], {}, workDir + "/" + argv[i + 1], {}, {}, {}});
            i += 1;
            continue;
        }
        commands.back().args.push_back(argv[i]);
    }

    const size_t count = commands.size();
    for (int round = 0; round < warmupRounds + rounds; ++round) {
        for (size_t k = 0; k < count; ++k) {
            Command& command = commands[(size_t(round) + k) % count];
            const Timing timing = runOnce(command, round, peak);
            if (timing.wall < 0) {
                std::fprintf(stderr, "%s failed (%s); run it alone to see why\n", command.name.c_str(),
                             timing.failure.c_str());
                return 1;
            }
            if (round >= warmupRounds) {
                command.seconds.push_back(timing.wall);
                command.cpuSeconds.push_back(timing.cpu);
                command.peakKiB.push_back(timing.peakKiB);
            }
        }
    }

    std::printf("%d rounds; medians, (10th..90th percentile), ratios to %s taken round by round\n", rounds,
                commands[0].name.c_str());
    std::printf("%-14s %9s %20s %6s %14s %9s %20s %6s %14s%s\n", "", "wall ms", "", "ratio", "", "cpu ms", "", "ratio",
                "", peak ? "  peak KiB" : "");
    for (const Command& command : commands) {
        std::printf("%-14s", command.name.c_str());
        printSummary(command.seconds, commands[0].seconds);
        printSummary(command.cpuSeconds, commands[0].cpuSeconds);
        if (peak)
            std::printf(" %9.0f", percentile(command.peakKiB, 0.5));
        std::printf("\n");
    }
    return 0;
}
