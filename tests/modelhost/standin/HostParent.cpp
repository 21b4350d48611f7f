// A small parent for the model host in tests: starts the host with the given arguments, writes
// the host's process id and a line feed to standard output, then waits to be killed.
//   host-parent --own-pipe <host> <arguments...>   the host's input is a pipe only this program holds
//   host-parent <host> <arguments...>              the host inherits this program's input
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

extern char** environ;

int main(int argc, char** argv) {
    int first = 1;
    bool ownPipe = false;
    if (argc > 1 && std::strcmp(argv[1], "--own-pipe") == 0) {
        ownPipe = true;
        first = 2;
    }
    if (argc <= first) return 2;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipe[2] = {-1, -1};
    if (ownPipe) {
        if (pipe2(pipe, O_CLOEXEC) != 0) return 2;
        posix_spawn_file_actions_adddup2(&actions, pipe[0], 0);
    }
    pid_t host = 0;
    if (posix_spawn(&host, argv[first], &actions, nullptr, argv + first, environ) != 0) return 2;
    if (ownPipe) close(pipe[0]);
    std::printf("%d\n", static_cast<int>(host));
    std::fflush(stdout);
    for (;;) pause();
}
