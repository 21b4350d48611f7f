#include "support/LibraryStandIn.h"

#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace moxel::test {

namespace {

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The arguments go through the shell, so callers quote their own paths. A nonzero exit status
// becomes an exception.
void openssl(const std::string& arguments) {
    std::string command = "openssl " + arguments + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl failed: " + arguments);
}

// A test authority and a server certificate it issued for 127.0.0.1 and localhost, made by the
// openssl command line in a folder of their own for the life of the process.
struct Authority {
    std::filesystem::path folder;
    std::string authorityPEM;
    std::filesystem::path serverCertificate;
    std::filesystem::path serverKey;

    // The static local is filled once, even when several threads call at the same time. If making
    // it throws, the next call tries again.
    static const Authority& shared() {
        static const Authority made = [] {
            Authority a;
            std::string pattern = (std::filesystem::temp_directory_path() / "moxel-library-ca-XXXXXX").string();
            if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
            a.folder = pattern;
            // The quote opened here is closed at each use: for the folder /tmp/x, f + "ca.key'"
            // gives '/tmp/x/ca.key'.
            const std::string f = "'" + a.folder.string() + "/";
            const std::string curve = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
            openssl("req -x509 " + curve + "-keyout " + f + "ca.key' -out " + f +
                    "ca.pem' -days 2 -subj '/CN=Amber Moxel Test Authority' "
                    "-addext 'basicConstraints=critical,CA:TRUE' -addext 'keyUsage=critical,keyCertSign,cRLSign'");
            openssl("req " + curve + "-keyout " + f + "server.key' -out " + f + "server.csr' -subj '/CN=localhost'");
            // The unnamed stream is closed at the end of this statement, so the file is complete
            // before openssl reads it below. The IP entry is needed because base() addresses the
            // server as 127.0.0.1.
            std::ofstream(a.folder / "server.ext")
                << "basicConstraints=CA:FALSE\nsubjectAltName=DNS:localhost,IP:127.0.0.1\n"
                   "extendedKeyUsage=serverAuth\n";
            openssl("x509 -req -in " + f + "server.csr' -CA " + f + "ca.pem' -CAkey " + f + "ca.key' -CAcreateserial -out " +
                    f + "server.pem' -days 2 -extfile " + f + "server.ext'");
            a.authorityPEM = readFile(a.folder / "ca.pem");
            a.serverCertificate = a.folder / "server.pem";
            a.serverKey = a.folder / "server.key";
            return a;
        }();
        return made;
    }
};

RecordedRequest record(const httplib::Request& request) {
    RecordedRequest recorded;
    recorded.method = request.method;
    recorded.path = request.path;
    recorded.target = request.target;
    for (const auto& [name, value] : request.headers) recorded.headers.emplace_back(name, value);
    for (const auto& [name, value] : request.params) recorded.params.emplace_back(name, value);
    recorded.body = request.body;
    return recorded;
}

}  // namespace

struct LibraryStandIn::Impl {
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    std::map<std::string, File> files;
    std::vector<RecordedRequest> requests;
    // The counter of the latest answer for each path. An older answer still being sent keeps its
    // own counter and can't disturb the new count.
    std::map<std::string, std::shared_ptr<size_t>> sent;

    void handle(const httplib::Request& request, httplib::Response& response) {
        File file;
        std::shared_ptr<size_t> counter = std::make_shared<size_t>(0);
        {
            std::lock_guard lock(mutex);
            // Logged before the lookup, so requests answered with 404 count too.
            requests.push_back(record(request));
            auto found = files.find(request.path);
            if (found == files.end()) {
                response.status = 404;
                response.set_content("no such file", "text/plain");
                return;
            }
            file = found->second;
            // A 304 leaves this new counter at 0, while the 404 above keeps the count of the
            // path's earlier answer.
            sent[request.path] = counter;
        }
        if (file.etag) response.set_header("ETag", *file.etag);
        std::string asked = request.get_header_value("If-None-Match");
        // The tag must match as an exact string, quotes included. A file set to another status
        // keeps that status even when the tag matches.
        if (file.etag && !asked.empty() && asked == *file.etag && file.status == 200) {
            response.status = 304;
            return;
        }
        response.status = file.status;
        if (file.location) response.set_header("Location", *file.location);
        if (!file.piece) {
            *counter = file.body.size();
            response.set_content(file.body, file.contentType);
            return;
        }
        // The provider runs after handle() has returned, so it shares ownership of the body.
        auto body = std::make_shared<std::string>(std::move(file.body));
        // At least one byte, as a piece of 0 would never advance. A 10-byte body with pieces of 4
        // goes out as 4, 4 and 2, and the call at offset 10 ends it.
        size_t piece = std::max<size_t>(*file.piece, 1);
        std::mutex* lock = &mutex;
        response.set_chunked_content_provider(
            file.contentType, [body, piece, counter, lock](size_t offset, httplib::DataSink& sink) {
                if (offset >= body->size()) {
                    sink.done();
                    return true;
                }
                size_t take = std::min(piece, body->size() - offset);
                // A failed write leaves the counter at the pieces before it. The mutex is taken
                // only after the write, so a slow client doesn't hold up other requests.
                if (!sink.write(body->data() + offset, take)) return false;
                std::lock_guard guard(*lock);
                *counter = offset + take;
                return true;
            });
    }
};

LibraryStandIn::LibraryStandIn() : impl_(std::make_unique<Impl>()) {
    const Authority& authority = Authority::shared();
    impl_->server = std::make_unique<httplib::SSLServer>(authority.serverCertificate.c_str(), authority.serverKey.c_str());
    if (!impl_->server->is_valid()) throw std::runtime_error("the library stand-in cannot load its certificate");
    Impl* impl = impl_.get();
    impl_->server->Get(".*", [impl](const httplib::Request& request, httplib::Response& response) {
        impl->handle(request, response);
    });
    impl_->port = impl_->server->bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0) throw std::runtime_error("the library stand-in cannot bind a loopback port");
    // listen_after_bind() blocks until the server is stopped, so it gets its own thread. The wait
    // below keeps a stop() from coming before the server runs, when httplib would ignore it and
    // the join would hang.
    impl_->thread = std::thread([impl] { impl->server->listen_after_bind(); });
    while (!impl_->server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LibraryStandIn::~LibraryStandIn() { stop(); }

const std::string& LibraryStandIn::authority() { return Authority::shared().authorityPEM; }

int LibraryStandIn::port() const { return impl_->port; }

// Ends in a slash, while paths given to serve() start with one: "/a.json" is fetched as base() +
// "a.json".
std::string LibraryStandIn::base() const { return "https://127.0.0.1:" + std::to_string(impl_->port) + "/"; }

HTTPSession LibraryStandIn::session() const {
    HTTPSession session;
    session.certificates = authority();
    return session;
}

void LibraryStandIn::serve(const std::string& path, File file) {
    std::lock_guard lock(impl_->mutex);
    impl_->files[path] = std::move(file);
}

void LibraryStandIn::remove(const std::string& path) {
    std::lock_guard lock(impl_->mutex);
    impl_->files.erase(path);
}

std::vector<RecordedRequest> LibraryStandIn::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

size_t LibraryStandIn::requestCount(const std::string& path) const {
    std::lock_guard lock(impl_->mutex);
    size_t count = 0;
    for (const auto& request : impl_->requests) count += request.path == path;
    return count;
}

void LibraryStandIn::clearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
}

size_t LibraryStandIn::bytesSent(const std::string& path) const {
    std::lock_guard lock(impl_->mutex);
    auto found = impl_->sent.find(path);
    return found == impl_->sent.end() ? 0 : *found->second;
}

// A second call, such as the destructor's after a test's own, finds no server and returns. The log
// and the counters live in Impl, so they can still be read afterwards.
void LibraryStandIn::stop() {
    if (!impl_->server) return;
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->server.reset();
}

}  // namespace moxel::test
