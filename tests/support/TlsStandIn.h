#pragma once
// An HTTPS stand-in on loopback for the guarded fetch: a test certificate authority and a
// server certificate made with the `openssl` command, a TLS server on OpenSSL that answers GET
// requests from replies the test scripts per path, and the requests it saw.
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace moxel::test {

// A certificate authority and a certificate for "standin.test", "localhost", 127.0.0.1 and
// 127.0.0.2, made once per test program in a temporary folder.
struct TestCertificates {
    std::filesystem::path folder;
    std::filesystem::path authority;  // the CA certificate (PEM)
    std::filesystem::path certificate;
    std::filesystem::path key;

    static const TestCertificates& shared();
};

class TlsStandIn {
public:
    struct Reply {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        bool silent = false;   // accept and never answer
        bool endless = false;  // a body without length that never ends (the client must stop)
    };

    // Binds `address` (127.0.0.1 unless given) on a free port.
    explicit TlsStandIn(const std::string& address = "127.0.0.1");
    ~TlsStandIn();
    TlsStandIn(const TlsStandIn&) = delete;
    TlsStandIn& operator=(const TlsStandIn&) = delete;

    int port() const { return port_; }
    void on(const std::string& path, Reply reply);
    // The request targets seen, in order, with their User-Agent.
    std::vector<std::pair<std::string, std::string>> requests() const;
    // Each request whole: its head (request line and headers) and its body (by Content-Length).
    struct Seen {
        std::string head;
        std::string body;
        // The value of a header (name without regard to case), or nothing.
        std::optional<std::string> header(const std::string& name) const;
    };
    std::vector<Seen> seen() const;
    // Bytes written of endless bodies so far.
    std::size_t endlessBytes() const { return endlessBytes_; }
    // Endless bodies whose writing ended because the client went away.
    int endlessDropped() const { return endlessDropped_; }

private:
    void serve();
    void answer(int socket);

    int listener_ = -1;
    int port_ = 0;
    void* context_ = nullptr;  // SSL_CTX
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> endlessBytes_{0};
    std::atomic<int> endlessDropped_{0};
    mutable std::mutex mutex_;
    std::map<std::string, Reply> replies_;
    std::vector<std::pair<std::string, std::string>> requests_;
    std::vector<Seen> seen_;
    std::thread thread_;
    std::vector<std::thread> connections_;
};

}  // namespace moxel::test
