// moxel-model-host: runs "llama-server" from the host's own folder with the host's arguments and
// stops it when standard input ends or fails, on SIGTERM or SIGINT, or when the host's parent
// process dies. Prints nothing, reads no configuration, allocates nothing on the heap.
//
// Exit status: 2 when setting up fails; the server's own status when it ends by itself
// (127 when it cannot be executed, 1 when a signal ended it); 0 after a requested stop.
#include <cerrno>
#include <csignal>
#include <cstring>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t stopping = 0;
// Set by the parent-death signal; the loop then checks whether the parent is really gone
// (the signal also comes when only the thread that started the host ends).
volatile sig_atomic_t parentSignal = 0;

constexpr char serverName[] = "llama-server";
char path[4096];

void stop(int) { stopping = 1; }
void parentGone(int) { parentSignal = 1; }

bool install(int signal, void (*handler)(int)) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a signal interrupts the poll at once
    return sigaction(signal, &action, nullptr) == 0;
}

// Nonblocking: the child's exit code when it has ended (1 for a signal), else -1.
int ended(pid_t child) {
    int status = 0;
    pid_t answer = waitpid(child, &status, WNOHANG);
    if (answer == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    if (answer < 0 && errno == ECHILD) return 0;
    return -1;
}

[[noreturn]] void stopServer(pid_t child) {
    kill(child, SIGTERM);
    for (int check = 0; check < 20; ++check) {
        if (ended(child) >= 0) _exit(0);
        usleep(100000);
    }
    kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;

    const pid_t parent = getppid();

    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return 2;
    path[length] = '\0';
    char* slash = std::strrchr(path, '/');
    if (slash == nullptr) return 2;
    const size_t room = sizeof path - static_cast<size_t>(slash + 1 - path);
    if (room < sizeof serverName) return 2;
    std::memcpy(slash + 1, serverName, sizeof serverName);

    if (!install(SIGTERM, stop) || !install(SIGINT, stop) || !install(SIGHUP, parentGone)) return 2;
    signal(SIGPIPE, SIG_IGN);

    // The parent's death ends the server even when standard input stays open elsewhere.
    prctl(PR_SET_PDEATHSIG, SIGHUP);
    if (getppid() != parent) stopping = 1;

    const pid_t host = getpid();
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        signal(SIGTERM, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        // A host killed outright takes its server with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != host) _exit(127);
        argv[0] = path;
        execv(path, argv);
        _exit(127);
    }

    struct pollfd input;
    input.fd = 0;
    input.events = POLLIN | POLLHUP;
    while (stopping == 0) {
        const int status = ended(child);
        if (status >= 0) return status;
        if (parentSignal != 0) {
            parentSignal = 0;
            if (getppid() != parent) break;
        }
        input.revents = 0;
        if (poll(&input, 1, 100) > 0) {
            char byte;
            if (read(0, &byte, 1) <= 0) break;
        }
    }
    stopServer(child);
}
