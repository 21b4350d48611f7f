#include "support/TlsStandIn.h"

#include <algorithm>
#include <cctype>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace moxel::test {

namespace {

void run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

struct Folder {
    std::filesystem::path path;
    ~Folder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

const TestCertificates& TestCertificates::shared() {
    static Folder folder;
    static const TestCertificates made = [] {
        char pattern[] = "/tmp/moxel-tls-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
        folder.path = pattern;
        TestCertificates c;
        c.folder = folder.path;
        c.authority = c.folder / "ca.pem";
        c.certificate = c.folder / "server.pem";
        c.key = c.folder / "server.key";
        std::string at = c.folder.string() + "/";
        std::string curve = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        run("openssl req -x509" + curve + " -keyout " + at + "ca.key -out " + at + "ca.pem -days 2 -subj '/CN=Moxel Test CA'");
        run("openssl req" + curve + " -keyout " + at + "server.key -out " + at + "server.csr -subj '/CN=standin.test'");
        std::ofstream(at + "ext.cnf") << "subjectAltName=DNS:standin.test,DNS:other.test,DNS:localhost,"
                                         "IP:127.0.0.1,IP:127.0.0.2\nbasicConstraints=CA:FALSE\n";
        run("openssl x509 -req -in " + at + "server.csr -CA " + at + "ca.pem -CAkey " + at + "ca.key -CAcreateserial -out " +
            at + "server.pem -days 2 -extfile " + at + "ext.cnf");
        return c;
    }();
    return made;
}

TlsStandIn::TlsStandIn(const std::string& address) {
    std::signal(SIGPIPE, SIG_IGN);
    const TestCertificates& certificates = TestCertificates::shared();
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context || SSL_CTX_use_certificate_file(context, certificates.certificate.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, certificates.key.c_str(), SSL_FILETYPE_PEM) != 1) {
        throw std::runtime_error("the stand-in's certificate does not load");
    }
    context_ = context;
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &bound.sin_addr);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 || listen(listener_, 16) != 0) {
        throw std::runtime_error("the stand-in cannot listen on " + address);
    }
    socklen_t length = sizeof bound;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = ntohs(bound.sin_port);
    thread_ = std::thread([this] { serve(); });
}

TlsStandIn::~TlsStandIn() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    for (auto& connection : connections_) connection.join();
    close(listener_);
    SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

void TlsStandIn::on(const std::string& path, Reply reply) {
    std::lock_guard guard(mutex_);
    replies_[path] = std::move(reply);
}

std::vector<TlsStandIn::Seen> TlsStandIn::seen() const {
    std::lock_guard guard(mutex_);
    return seen_;
}

std::optional<std::string> TlsStandIn::Seen::header(const std::string& name) const {
    auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string wanted = lower(name) + ":";
    std::size_t at = head.find("\r\n");
    while (at != std::string::npos && at + 2 < head.size()) {
        std::size_t end = head.find("\r\n", at + 2);
        std::string line = head.substr(at + 2, (end == std::string::npos ? head.size() : end) - at - 2);
        if (lower(line.substr(0, wanted.size())) == wanted) {
            std::string value = line.substr(wanted.size());
            while (!value.empty() && value.front() == ' ') value.erase(value.begin());
            return value;
        }
        at = end;
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> TlsStandIn::requests() const {
    std::lock_guard guard(mutex_);
    return requests_;
}

void TlsStandIn::serve() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (poll(&waiting, 1, 50) <= 0) continue;
        int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        connections_.emplace_back([this, client] {
            answer(client);
            close(client);
        });
    }
}

void TlsStandIn::answer(int socket) {
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context_));
    SSL_set_fd(ssl, socket);
    auto done = [&] {
        SSL_shutdown(ssl);
        SSL_free(ssl);
    };
    if (SSL_accept(ssl) != 1) {
        SSL_free(ssl);
        return;
    }
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n <= 0) return done();
        head.append(buffer, static_cast<std::size_t>(n));
    }
    // The body, by Content-Length, after the head.
    std::size_t headEnd = head.find("\r\n\r\n") + 4;
    std::string body = head.substr(std::min(headEnd, head.size()));
    head.resize(std::min(headEnd, head.size()));
    Seen whole{head, {}};
    std::size_t length = 0;
    if (auto value = whole.header("Content-Length")) length = std::strtoull(value->c_str(), nullptr, 10);
    while (body.size() < length) {
        int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n <= 0) break;
        body.append(buffer, static_cast<std::size_t>(n));
    }
    whole.body = body;
    std::string target = head.substr(head.find(' ') + 1);
    target = target.substr(0, target.find(' '));
    std::string agent;
    if (auto at = head.find("User-Agent: "); at != std::string::npos) agent = head.substr(at + 12, head.find("\r\n", at) - at - 12);
    Reply reply{404, {}, "missing", false, false};
    {
        std::lock_guard guard(mutex_);
        requests_.emplace_back(target, agent);
        seen_.push_back(whole);
        std::string path = target.substr(0, target.find('?'));
        if (auto found = replies_.find(path); found != replies_.end()) reply = found->second;
    }
    if (reply.silent) {
        while (!stopping_) usleep(20'000);
        return done();
    }
    std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " Reply\r\nConnection: close\r\n";
    for (const auto& [name, value] : reply.headers) response += name + ": " + value + "\r\n";
    if (!reply.endless) response += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    response += "\r\n";
    if (!reply.endless) response += reply.body;
    if (SSL_write(ssl, response.data(), static_cast<int>(response.size())) <= 0) return done();
    if (reply.endless) {
        std::string chunk(16384, 'x');
        while (!stopping_ && SSL_write(ssl, chunk.data(), static_cast<int>(chunk.size())) > 0) endlessBytes_ += chunk.size();
        if (!stopping_) ++endlessDropped_;
    }
    done();
}

}  // namespace moxel::test
