// peak_memory REPORT PROGRAM [ARGUMENT...]: runs PROGRAM on this process's
// standard streams, writes its peak resident set size in KiB to the file
// REPORT, and ends as it ended (its exit status, or the signal that ended
// it). A program started straight from a large test process would count
// that process's pages in its peak; started from this small one, the peak
// is its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3) {
        (void)std::fprintf(stderr, "usage: peak_memory REPORT PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const pid_t child = fork();
    if (child < 0) {
        std::perror("peak_memory: fork");
        return 127;
    }
    if (child == 0) {
        execv(argv[2], argv + 2);
        std::perror("peak_memory: exec");
        _exit(127);
    }
    // The streams are the program's alone, so that it sees its input end
    // and its output close as if it ran without this process.
    close(0);
    close(1);
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("peak_memory: wait4");
            return 127;
        }
    }
    std::FILE* report = std::fopen(argv[1], "w");
    if (report == nullptr || std::fprintf(report, "%ld\n", usage.ru_maxrss) < 0 || std::fclose(report) != 0) {
        std::perror("peak_memory: report");
        return 127;
    }
    if (WIFSIGNALED(status)) {
        (void)std::signal(WTERMSIG(status), SIG_DFL);
        (void)std::raise(WTERMSIG(status));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}
