/*
 * Brings up a private session bus and a keyring daemon in a temporary folder and keeps them for
 * the life of the process. The steps of start() build on one another: the bus address must be
 * known before the keyring daemon's environment can be made, and the daemon must own its bus name
 * before the default collection can be looked up. The first failure that rules out a working
 * service is kept in failure_ and ends the start; it is not tried again. callSecretService() uses
 * the same launch and read helpers, with the environment that start() left behind.
 */
#include "support/SecretServiceSession.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace moxel::test {
namespace {

constexpr int startupGuardMilliseconds = 30'000;  // only bounds a start that hangs

// Copies this process's environment without the names in `set` or `drop`, then appends `set`. An
// inherited HOME=/root with HOME in `set` thus gives one HOME entry, the new one, and a name in
// both lists ends up set, since `drop` acts on inherited entries alone.
std::vector<std::string> withVariables(const std::vector<std::pair<std::string, std::string>>& set,
                                       const std::vector<std::string>& drop) {
    std::vector<std::string> result;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string text(*entry);
        std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& [key, value] : set) replaced = replaced || key == name;
        for (const auto& key : drop) replaced = replaced || key == name;
        if (!replaced) result.push_back(text);
    }
    for (const auto& [key, value] : set) result.push_back(key + "=" + value);
    return result;
}

// A pid of -1 means that fork failed, with the reason in `error`. A program that could not be
// executed still has a pid here: its child exits with 127, which shows up when it is waited for.
struct Spawned {
    pid_t pid = -1;
    std::string error;
};

// fork + exec with the given standard streams (-1: /dev/null). With `dieWithParent` the child
// gets SIGKILL when the thread that made it ends.
Spawned spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int in, int out,
              int err, bool dieWithParent) {
    // The argument and environment arrays are built before the fork because another thread may
    // hold the allocator's lock at that moment; the child then makes plain system calls only. The
    // pointers lead into `argv` and `env`, which outlive the exec.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
        if (devNull >= 0) ::close(devNull);
        return {-1, std::string("fork failed: ") + std::strerror(errno)};
    }
    if (pid == 0) {
        // The parent may have ended before prctl took effect, and then the signal would never
        // come; a changed parent pid reveals that, and the child leaves by itself.
        if (dieWithParent) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
        } else {
            ::setsid();  // outlives the test process, away from its signals
        }
        ::dup2(in >= 0 ? in : devNull, 0);
        ::dup2(out >= 0 ? out : devNull, 1);
        ::dup2(err >= 0 ? err : devNull, 2);
        ::syscall(SYS_close_range, 3u, ~0u, 0u);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    if (devNull >= 0) ::close(devNull);
    return {pid, {}};
}

// Reads until end of file, which comes once no process holds the write end, so callers close their
// own copy first. A read error other than an interruption ends it with the text gathered so far.
std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

// A file that cannot be opened gives an empty text, so a failure message can add a log without
// checking for it.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives the exit code, or -1 when the child was ended by a signal or could not be waited for. It
// also collects the child, so call it once for a pid.
int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Looks in fixed folders, not in PATH, and gives the first match with its full path, which execve
// needs as it does no search. Empty when none has it.
std::string findProgram(const std::string& name) {
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
        std::filesystem::path candidate = std::filesystem::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

}  // namespace

// The first call does the whole start and blocks until it is over. The daemons' parent-death
// signal follows the calling thread, so that thread has to last as long as the tests need them.
SecretServiceSession& SecretServiceSession::shared() {
    // Never destroyed: the daemons outlive every test of the process and die with it.
    static SecretServiceSession* session = new SecretServiceSession();
    return *session;
}

SecretServiceSession::SecretServiceSession() { start(); }

void SecretServiceSession::start() {
    std::string dbusDaemon = findProgram("dbus-daemon");
    std::string keyringDaemon = findProgram("gnome-keyring-daemon");
    std::string gdbus = findProgram("gdbus");
    if (dbusDaemon.empty() || keyringDaemon.empty() || gdbus.empty()) {
        failure_ = "The Secret Service tests need dbus-daemon, gnome-keyring-daemon and gdbus "
                   "(packages dbus, gnome-keyring, libglib2.0-bin).";
        return;
    }

    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/moxel-secrets-XXXXXX";
    if (!::mkdtemp(pattern)) {
        failure_ = std::string("Could not make a temporary folder: ") + std::strerror(errno);
        return;
    }
    root_ = pattern;
    home_ = root_ / "home";
    std::error_code ec;
    for (const auto& dir : {home_, root_ / "data", root_ / "config", root_ / "cache", root_ / "run"}) {
        std::filesystem::create_directories(dir, ec);
    }
    // XDG_RUNTIME_DIR is required to be open to its owner alone.
    std::filesystem::permissions(root_ / "run", std::filesystem::perms::owner_all, ec);

    // A reaper removes the folder once this process is gone (its pipe then closes).
    int reaperPipe[2];
    // The shell gets "reaper" as $0 and the folder as $1, so the path needs no quoting. spawn()
    // closes the child's inherited copy of the write end; with that copy open, cat would wait for
    // itself and never see the end. The reaper must outlive this process, hence no parent-death
    // signal.
    if (::pipe2(reaperPipe, O_CLOEXEC) == 0) {
        Spawned reaper = spawn({findProgram("sh"), "-c", "cat >/dev/null; rm -rf -- \"$1\"", "reaper", root_.string()},
                               withVariables({}, {}), reaperPipe[0], -1, -1, false);
        ::close(reaperPipe[0]);
        if (reaper.pid < 0) ::close(reaperPipe[1]);
        // The write end stays open (close-on-exec) for the life of the process.
    }

    std::vector<std::pair<std::string, std::string>> folders = {
        {"HOME", home_.string()},
        {"XDG_DATA_HOME", (root_ / "data").string()},
        {"XDG_CONFIG_HOME", (root_ / "config").string()},
        {"XDG_CACHE_HOME", (root_ / "cache").string()},
        {"XDG_RUNTIME_DIR", (root_ / "run").string()},
    };
    // No display: nothing may prompt.
    std::vector<std::string> dropped = {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                                        "GNOME_KEYRING_CONTROL", "SSH_AUTH_SOCK"};

    // The session bus prints its address on standard output once it listens.
    int addressPipe[2];
    if (::pipe2(addressPipe, O_CLOEXEC) != 0) {
        failure_ = "Could not make a pipe for dbus-daemon.";
        return;
    }
    int busLog = ::open((root_ / "dbus-daemon.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // With --nofork the daemon stays the direct child; a daemon that forked itself away would lose
    // the parent-death signal, which a fork does not pass on. Our copy of the write end is closed
    // right after, so a bus that dies early ends the read below at once.
    Spawned bus = spawn({dbusDaemon, "--session", "--nofork", "--nopidfile", "--print-address"},
                        withVariables(folders, dropped), -1, addressPipe[1], busLog, true);
    ::close(addressPipe[1]);
    if (busLog >= 0) ::close(busLog);
    if (bus.pid < 0) {
        ::close(addressPipe[0]);
        failure_ = "Could not start dbus-daemon: " + bus.error;
        return;
    }
    bus_ = bus.pid;
    std::string address;
    pollfd watch{addressPipe[0], POLLIN, 0};
    // The address may arrive in pieces, so reading goes on until a newline, the end of the pipe,
    // an error, or 30 seconds without new output.
    while (address.find('\n') == std::string::npos) {
        int ready = ::poll(&watch, 1, startupGuardMilliseconds);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[512];
        ssize_t n = ::read(addressPipe[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        address.append(buffer, static_cast<size_t>(n));
    }
    ::close(addressPipe[0]);
    if (auto end = address.find('\n'); end != std::string::npos) address.resize(end);
    if (address.empty()) {
        failure_ = "dbus-daemon did not print its address: " + fileText(root_ / "dbus-daemon.log");
        return;
    }
    busAddress_ = address;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress_.c_str(), 1);
    // Never a file in the home folder: always the service on the bus.
    ::setenv("SECRET_BACKEND", "service", 1);

    // The address is also among the dropped names, but that removes just the inherited entry; the
    // one added here is kept.
    folders.emplace_back("DBUS_SESSION_BUS_ADDRESS", busAddress_);
    environment_ = withVariables(folders, dropped);

    // The keyring daemon reads the login password from standard input: an empty line makes (or
    // unlocks) a login keyring with an empty password; no input at all would make none.
    int passwordPipe[2];
    if (::pipe2(passwordPipe, O_CLOEXEC) != 0) {
        failure_ = "Could not make a pipe for gnome-keyring-daemon.";
        return;
    }
    int keyringLog =
        ::open((root_ / "gnome-keyring-daemon.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Spawned keyring = spawn({keyringDaemon, "--foreground", "--unlock", "--components=secrets"}, environment_,
                            passwordPipe[0], keyringLog, keyringLog, true);
    ::close(passwordPipe[0]);
    // The single byte fits in the pipe's buffer, so this does not wait for the daemon to read.
    // Closing the pipe afterwards ends its input.
    if (keyring.pid >= 0) (void)!::write(passwordPipe[1], "\n", 1);
    ::close(passwordPipe[1]);
    if (keyringLog >= 0) ::close(keyringLog);
    if (keyring.pid < 0) {
        failure_ = "Could not start gnome-keyring-daemon: " + keyring.error;
        return;
    }
    keyring_ = keyring.pid;

    // Waits (on the bus, not on a clock) until the daemon owns the Secret Service name.
    int waitLog[2];
    if (::pipe2(waitLog, O_CLOEXEC) != 0) {
        failure_ = "Could not make a pipe for gdbus.";
        return;
    }
    // gdbus counts its timeout in seconds, so 30000 ms becomes "30". Its output is read to the end
    // before it is waited for, so a full pipe cannot hold it up.
    Spawned waiter = spawn({gdbus, "wait", "--session", "--timeout", std::to_string(startupGuardMilliseconds / 1000),
                            "org.freedesktop.secrets"},
                           environment_, -1, waitLog[1], waitLog[1], true);
    ::close(waitLog[1]);
    std::string waitOutput = readAll(waitLog[0]);
    ::close(waitLog[0]);
    int waited = waiter.pid < 0 ? -1 : waitFor(waiter.pid);
    if (waited != 0) {
        failure_ = "gnome-keyring-daemon did not take the Secret Service name on the private bus: " + waitOutput +
                   fileText(root_ / "gnome-keyring-daemon.log");
        return;
    }

    // The login keyring must be there and unlocked, or saving would prompt.
    Output login = callSecretService({"--object-path", "/org/freedesktop/secrets", "--method",
                                      "org.freedesktop.Secret.Service.ReadAlias", "default"});
    // The exit status alone does not tell: an alias that points to no collection is answered with
    // the path "/", and the call still succeeds. A real collection has "/collection/" in its path.
    if (login.status != 0 || login.out.find("/collection/") == std::string::npos) {
        failure_ = "The private keyring has no default collection: " + login.out + login.err +
                   fileText(root_ / "gnome-keyring-daemon.log");
    }
}

// The status stays -1 when there is no bus address, no gdbus or no pipe. start() calls this too,
// so busAddress_ and environment_ must be set before that point.
SecretServiceSession::Output SecretServiceSession::callSecretService(const std::vector<std::string>& arguments) const {
    Output result;
    std::string gdbus = findProgram("gdbus");
    if (gdbus.empty() || busAddress_.empty()) return result;
    std::vector<std::string> argv = {gdbus, "call", "--session", "--dest", "org.freedesktop.secrets"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return result;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return result;
    }
    // Both write ends are closed here once the child has its copies; otherwise the reads below
    // would never reach their end.
    Spawned child = spawn(argv, environment_, -1, out[1], err[1], true);
    ::close(out[1]);
    ::close(err[1]);
    // gdbus writes little; reading one stream to its end before the other cannot block it.
    result.out = readAll(out[0]);
    result.err = readAll(err[0]);
    ::close(out[0]);
    ::close(err[0]);
    if (child.pid >= 0) result.status = waitFor(child.pid);
    return result;
}

}  // namespace moxel::test
