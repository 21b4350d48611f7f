// moxel-model-host: runs "llama-server" from the host's own folder with the host's arguments and
// stops it when standard input ends or fails, on SIGTERM or SIGINT, or when the host's parent
// process dies. Reads no configuration and allocates nothing on the heap.
//
// The server's standard output and standard error come to the host through a pipe; the host
// keeps the last 4 KiB of it. When the server ends by itself, the host writes those last lines
// to its own standard error before it exits, so that whoever started it can tell why; after a
// requested stop it writes nothing.
//
// The server's end wakes the host at once (SIGCHLD), so that the host ends right after it and
// whoever started the host notices. Neither the host nor the server may leave a core dump (it
// would hold the server's key and the text of requests).
//
// Exit status: 2 when setting up fails; the server's own status when it ends by itself
// (127 when it cannot be executed, 1 when a signal ended it); 0 after a requested stop.
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t stopping = 0;
// Set by the parent-death signal; the loop then checks whether the parent is really gone
// (the signal also comes when only the thread that started the host ends).
volatile sig_atomic_t parentSignal = 0;

constexpr char serverName[] = "llama-server";
char path[4096];

// The last bytes of the server's output, as a ring.
char tail[4096];
size_t tailEnd = 0;     // where the next byte goes
bool tailFull = false;  // the ring has wrapped
int output = -1;        // the read end of the server's output pipe; -1 once it has ended

void stop(int) { stopping = 1; }
// Only interrupts the poll: the loop then looks at the child.
void childEnded(int) {}
void parentGone(int) { parentSignal = 1; }

bool install(int signal, void (*handler)(int)) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a signal interrupts the poll at once
    return sigaction(signal, &action, nullptr) == 0;
}

void writeAll(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
}

// Reads what the server has written so far into the ring; closes the pipe at its end.
void drainOutput() {
    if (output < 0) return;
    char chunk[1024];
    for (;;) {
        const ssize_t n = read(output, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return;  // nothing more for now
        if (n == 0) {
            close(output);
            output = -1;
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            tail[tailEnd] = chunk[i];
            tailEnd = (tailEnd + 1) % sizeof tail;
            if (tailEnd == 0) tailFull = true;
        }
    }
}

// Writes the kept output to standard error, from the first whole line on.
void reportTail() {
    drainOutput();
    const char* first = tailFull ? tail + tailEnd : tail;
    size_t firstCount = tailFull ? sizeof tail - tailEnd : tailEnd;
    const char* second = tail;
    size_t secondCount = tailFull ? tailEnd : 0;
    if (tailFull) {
        // Skip the line the ring cut into, up to and with its line feed.
        while (firstCount > 0 && *first != '\n') ++first, --firstCount;
        if (firstCount > 0) {
            ++first, --firstCount;
        } else {
            while (secondCount > 0 && *second != '\n') ++second, --secondCount;
            if (secondCount > 0) ++second, --secondCount;
        }
    }
    writeAll(2, first, firstCount);
    writeAll(2, second, secondCount);
}

// Nonblocking: the child's exit code when it has ended (1 for a signal), else -1.
int ended(pid_t child) {
    int status = 0;
    pid_t answer = waitpid(child, &status, WNOHANG);
    if (answer == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    if (answer < 0 && errno == ECHILD) return 0;
    return -1;
}

// Waits 100 ms, reading the server's output meanwhile so that it never blocks on it.
void pause100() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long deadline = now.tv_sec * 1000LL + now.tv_nsec / 1000000 + 100;
    for (;;) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long left = deadline - (now.tv_sec * 1000LL + now.tv_nsec / 1000000);
        if (left <= 0) return;
        if (output < 0) {
            usleep(static_cast<useconds_t>(left * 1000));
            return;
        }
        struct pollfd fd;
        fd.fd = output;
        fd.events = POLLIN;
        fd.revents = 0;
        if (poll(&fd, 1, static_cast<int>(left)) > 0) drainOutput();
    }
}

[[noreturn]] void stopServer(pid_t child) {
    kill(child, SIGTERM);
    for (int check = 0; check < 20; ++check) {
        if (ended(child) >= 0) _exit(0);
        pause100();
    }
    kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(0);
}

[[noreturn]] void serverEnded(int status) {
    reportTail();
    _exit(status);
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

    if (!install(SIGTERM, stop) || !install(SIGINT, stop) || !install(SIGHUP, parentGone) ||
        !install(SIGCHLD, childEnded))
        return 2;
    const struct rlimit noCore = {0, 0};
    if (setrlimit(RLIMIT_CORE, &noCore) != 0) return 2;
    signal(SIGPIPE, SIG_IGN);

    // The parent's death ends the server even when standard input stays open elsewhere.
    prctl(PR_SET_PDEATHSIG, SIGHUP);
    if (getppid() != parent) stopping = 1;

    // The server's output pipe lies above the standard descriptors, even when one of them is
    // not open (a closed standard input must stay closed, to stop the server at once).
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return 2;
    for (int& end : pipeEnds) {
        if (end > 2) continue;
        const int moved = fcntl(end, F_DUPFD_CLOEXEC, 3);
        if (moved < 0) return 2;
        close(end);
        end = moved;
    }

    // SIGCHLD is held back outside the wait, so that an end between the check and the wait
    // still cuts the wait short.
    sigset_t childSignal;
    sigset_t waiting;
    sigemptyset(&childSignal);
    sigaddset(&childSignal, SIGCHLD);
    if (sigprocmask(SIG_BLOCK, &childSignal, &waiting) != 0) return 2;
    sigdelset(&waiting, SIGCHLD);

    const pid_t host = getpid();
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        signal(SIGTERM, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        signal(SIGCHLD, SIG_DFL);
        sigprocmask(SIG_UNBLOCK, &childSignal, nullptr);
        // A host killed outright takes its server with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != host) _exit(127);
        dup2(pipeEnds[1], 1);
        dup2(pipeEnds[1], 2);
        argv[0] = path;
        execv(path, argv);
        const int error = errno;
        static const char cannot[] = "llama-server: cannot run ";
        writeAll(2, cannot, sizeof cannot - 1);
        writeAll(2, path, std::strlen(path));
        writeAll(2, ": ", 2);
        const char* reason = std::strerror(error);
        writeAll(2, reason, std::strlen(reason));
        writeAll(2, "\n", 1);
        _exit(127);
    }
    close(pipeEnds[1]);
    output = pipeEnds[0];
    fcntl(output, F_SETFL, fcntl(output, F_GETFL) | O_NONBLOCK);

    struct pollfd watched[2];
    watched[0].fd = 0;
    watched[0].events = POLLIN | POLLHUP;
    watched[1].events = POLLIN;
    while (stopping == 0) {
        const int status = ended(child);
        if (status >= 0) serverEnded(status);
        if (parentSignal != 0) {
            parentSignal = 0;
            if (getppid() != parent) break;
        }
        watched[0].revents = 0;
        watched[1].fd = output;  // a negative descriptor is left out of the poll
        watched[1].revents = 0;
        const struct timespec tick = {0, 100 * 1000 * 1000};
        if (ppoll(watched, 2, &tick, &waiting) > 0) {
            if (watched[1].revents != 0) drainOutput();
            if (watched[0].revents != 0) {
                char byte;
                if (read(0, &byte, 1) <= 0) break;
            }
        }
    }
    stopServer(child);
}
