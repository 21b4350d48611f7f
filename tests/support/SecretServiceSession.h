#pragma once
// A private Secret Service for tests: its own session bus (dbus-daemon) and a keyring daemon
// (gnome-keyring-daemon, secrets only) unlocked with an empty password, living in a temporary
// home folder. Made once per process on first use, before anything in the process touches the
// session bus; sets DBUS_SESSION_BUS_ADDRESS for the process.
//
//   auto& session = SecretServiceSession::shared();
//   ASSERT_TRUE(session.ready()) << session.failure();
//
// Both daemons die with the process (parent-death signal), and a small reaper removes the
// temporary folder once the process has gone, so the session bus never closes under a live
// connection of the test process.
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace moxel::test {

class SecretServiceSession {
public:
    static SecretServiceSession& shared();

    SecretServiceSession(const SecretServiceSession&) = delete;
    SecretServiceSession& operator=(const SecretServiceSession&) = delete;

    bool ready() const { return failure_.empty(); }
    // Why the keyring could not be started; empty when it runs.
    const std::string& failure() const { return failure_; }
    const std::string& busAddress() const { return busAddress_; }
    // The temporary home folder of the keyring daemon.
    const std::filesystem::path& home() const { return home_; }

    struct Output {
        int status = -1;  // exit status, or -1 when the program could not run
        std::string out;
        std::string err;
    };
    // Runs `gdbus call` on the private bus against the Secret Service (no shell involved):
    // `arguments` follow "gdbus call --session --dest org.freedesktop.secrets".
    Output callSecretService(const std::vector<std::string>& arguments) const;

private:
    SecretServiceSession();
    void start();

    std::filesystem::path root_;
    std::filesystem::path home_;
    std::vector<std::string> environment_;
    std::string busAddress_;
    std::string failure_;
    pid_t bus_ = -1;
    pid_t keyring_ = -1;
};

}  // namespace moxel::test
