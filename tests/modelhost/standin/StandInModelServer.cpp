// A stand-in for the local model server, built as an executable named "llama-server" for the
// model host tests. It serves "health", "completion", "tokenize" and "v1/chat/completions" on
// 127.0.0.1 at --port, or on the Unix domain socket --host names when that ends in ".sock" (as
// the real server does), with the key of --api-key or LLAMA_API_KEY (every path but "health" wants
// "Authorization: Bearer <key>").
//
// It reads "standin.json" from its own folder (the folder of argv[0]) to be told how to behave:
//   "exit": N           record, then exit with N at once
//   "ignoreTerm": true  ignore SIGTERM (the host has to kill it)
//   "healthyAfter": N   answer "health" with 503 for the first N checks
//   "unhealthy": true   never answer "health" with 200
//   "listen": false     never bind the port; wait until stopped
//   "reply": "text"     the text of completions ("" answers nothing usable)
//   "say": "text"       written to standard error at start, as the real server logs its loading
//   "noSockets": true   cannot listen on a socket (as an older server build)
//   "sayLines": N       N numbered lines ("log line 1" …) written to standard error at start
// and writes what it saw into that folder: "server-<pid>.json" (pid, parent, arguments,
// environment, signal dispositions) once the port is bound (or at once when it will not listen), and one line per request to "requests.jsonl".
#include <fcntl.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "../../support/ReplyStart.h"
#include "GuidedReplies.h"

extern char** environ;

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Copies bytes both ways between two connected sockets until either side ends.
void relay(int a, int b) {
    char buffer[16384];
    pollfd ends[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    for (;;) {
        if (::poll(ends, 2, -1) < 0) break;
        bool done = false;
        for (int i = 0; i < 2 && !done; ++i) {
            if (ends[i].revents == 0) continue;
            const ssize_t n = ::read(ends[i].fd, buffer, sizeof buffer);
            if (n <= 0 || ::send(ends[1 - i].fd, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n) done = true;
        }
        if (done) break;
    }
    ::close(a);
    ::close(b);
}

// A Unix socket at `path` whose connections reach the HTTP server at 127.0.0.1:`port`
// (this build of the HTTP library serves TCP only); -1 when it cannot be bound.
int unixListener(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void serveUnix(int listener, int port) {
    for (;;) {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        const int inner = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (inner < 0 || ::connect(inner, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(client);
            if (inner >= 0) ::close(inner);
            continue;
        }
        std::thread(relay, client, inner).detach();
    }
}

json readConfig(const fs::path& folder) {
    std::ifstream in(folder / "standin.json");
    if (!in) return json::object();
    json config = json::parse(in, nullptr, false);
    return config.is_object() ? config : json::object();
}

bool handledBy(int signal, void (*handler)(int)) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    return current.sa_handler == handler;
}

void writeWhole(const fs::path& path, const std::string& text) {
    const fs::path temporary = path.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary);
        out << text;
    }
    fs::rename(temporary, path);
}

std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string event(const json& payload) { return "data: " + dump(payload) + "\n\n"; }

json probability(int id, const std::string& token) {
    json bytes = json::array();
    for (unsigned char c : token) bytes.push_back(c);
    return {{"id", id}, {"token", token}, {"bytes", bytes}, {"logprob", -0.1}};
}

json generated(int id, const std::string& token) {
    json entry = probability(id, token);
    entry["top_logprobs"] = json::array({probability(id, token)});
    return entry;
}

std::vector<std::string> piecesOf(const std::string& text) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : text) {
        if (c == ' ' && !piece.empty()) {
            pieces.push_back(piece);
            piece.clear();
        }
        piece += c;
    }
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

// The literal a GBNF grammar's root starts with (root ::= "..."), unescaped; empty when none.
std::string forcedStart(const json& body) {
    if (!body.is_object() || !body.contains("grammar") || !body["grammar"].is_string()) return {};
    const std::string& grammar = body["grammar"].get_ref<const std::string&>();
    const std::string lead = "root ::= \"";
    auto at = grammar.find(lead);
    if (at == std::string::npos) return {};
    std::string out;
    for (std::size_t i = at + lead.size(); i < grammar.size(); ++i) {
        char c = grammar[i];
        if (c == '"') break;
        if (c == '\\' && i + 1 < grammar.size()) {
            char e = grammar[++i];
            out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path self = argv[0];
    const fs::path folder = self.has_parent_path() ? self.parent_path() : fs::current_path();
    const json config = readConfig(folder);

    std::string host = "127.0.0.1";
    int port = 8080;
    std::string key;
    if (const char* fromEnvironment = std::getenv("LLAMA_API_KEY")) key = fromEnvironment;
    json arguments = json::array();
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(argv[i]);
        const std::string argument = argv[i];
        if (i + 1 < argc && argument == "--port") port = std::atoi(argv[i + 1]);
        if (i + 1 < argc && argument == "--host") host = argv[i + 1];
        if (i + 1 < argc && argument == "--api-key") key = argv[i + 1];
    }

    json environment = json::array();
    for (char** entry = environ; entry && *entry; ++entry) environment.push_back(*entry);
    json record = {{"pid", getpid()},
                   {"parent", getppid()},
                   {"arguments", arguments},
                   {"environment", environment},
                   {"sigpipeIgnored", handledBy(SIGPIPE, SIG_IGN)},
                   {"sigtermDefault", handledBy(SIGTERM, SIG_DFL)},
                   {"sigintDefault", handledBy(SIGINT, SIG_DFL)},
                   {"port", port}};
    const fs::path recordPath = folder / ("server-" + std::to_string(getpid()) + ".json");

    if (config.contains("say") && config["say"].is_string()) std::fputs(config["say"].get<std::string>().c_str(), stderr);
    for (int line = 1; line <= config.value("sayLines", 0); ++line) std::fprintf(stderr, "log line %d\n", line);
    std::fflush(stderr);

    const bool listens = config.value("listen", true) && !config.contains("exit");
    if (!listens) writeWhole(recordPath, dump(record));
    if (config.contains("exit") && config["exit"].is_number_integer()) return config["exit"].get<int>();
    if (config.value("ignoreTerm", false)) signal(SIGTERM, SIG_IGN);
    if (!config.value("listen", true)) {
        for (;;) pause();
    }

    const int healthyAfter = config.value("healthyAfter", 0);
    const bool unhealthy = config.value("unhealthy", false);
    const std::string replyText = config.value("reply", std::string(" you for your help."));

    std::mutex mutex;
    int healthChecks = 0;
    const fs::path log = folder / "requests.jsonl";
    auto note = [&](const httplib::Request& request) {
        json line = {{"pid", getpid()},
                     {"method", request.method},
                     {"path", request.path},
                     {"authorization", request.get_header_value("Authorization")},
                     {"body", json::parse(request.body, nullptr, false)}};
        if (line["body"].is_discarded()) line["body"] = nullptr;
        const std::string text = dump(line) + "\n";
        std::lock_guard lock(mutex);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            (void)!::write(fd, text.data(), text.size());
            ::close(fd);
        }
    };
    auto authorised = [&](const httplib::Request& request, httplib::Response& response) {
        if (request.get_header_value("Authorization") == "Bearer " + key) return true;
        response.status = 401;
        response.set_content(R"({"error":{"code":401,"message":"Invalid API Key","type":"authentication_error"}})",
                             "application/json");
        return false;
    };
    auto streamOut = [](httplib::Response& response, std::vector<std::string> chunks) {
        auto shared = std::make_shared<std::vector<std::string>>(std::move(chunks));
        response.set_chunked_content_provider("text/event-stream", [shared](size_t, httplib::DataSink& sink) {
            for (const auto& chunk : *shared)
                if (!sink.write(chunk.data(), chunk.size())) return false;
            sink.done();
            return true;
        });
    };

    httplib::Server server;
    server.Get("/health", [&](const httplib::Request& request, httplib::Response& response) {
        note(request);
        int seen;
        {
            std::lock_guard lock(mutex);
            seen = ++healthChecks;
        }
        if (unhealthy || seen <= healthyAfter) {
            response.status = 503;
            response.set_content(R"({"error":{"code":503,"message":"Loading model","type":"unavailable_error"}})",
                                 "application/json");
            return;
        }
        response.set_content(R"({"status":"ok"})", "application/json");
    });
    server.Post("/tokenize", [&](const httplib::Request& request, httplib::Response& response) {
        note(request);
        if (!authorised(request, response)) return;
        const json body = json::parse(request.body, nullptr, false);
        const std::string content = body.is_object() ? body.value("content", std::string()) : std::string();
        json tokens = json::array();
        int id = 100;
        for (const auto& piece : piecesOf(content)) tokens.push_back({{"id", id++}, {"piece", piece}});
        response.set_content(dump({{"tokens", tokens}}), "application/json");
    });
    server.Post("/completion", [&](const httplib::Request& request, httplib::Response& response) {
        note(request);
        if (!authorised(request, response)) return;
        const json body = json::parse(request.body, nullptr, false);
        const bool streamed = body.is_object() && body.value("stream", false);
        const bool probabilities = body.is_object() && body.value("n_probs", 0) > 0;
        const std::string text = (moxel::test::standInGuidedReplies ? forcedStart(body) : std::string()) + replyText;
        const auto pieces = piecesOf(text);
        if (!streamed) {
            json whole = {{"content", text}, {"stop", true}, {"tokens_predicted", pieces.size()}};
            if (probabilities) {
                json list = json::array();
                for (std::size_t i = 0; i < pieces.size(); ++i) list.push_back(generated(1000 + int(i), pieces[i]));
                whole["completion_probabilities"] = list;
            }
            response.set_content(dump(whole), "application/json");
            return;
        }
        std::vector<std::string> chunks;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            json payload = {{"content", pieces[i]}, {"stop", false}};
            if (probabilities) payload["completion_probabilities"] = json::array({generated(1000 + int(i), pieces[i])});
            chunks.push_back(event(payload));
        }
        chunks.push_back(event({{"content", ""}, {"stop", true}, {"tokens_predicted", pieces.size()}}));
        streamOut(response, std::move(chunks));
    });
    server.Post("/v1/chat/completions", [&](const httplib::Request& request, httplib::Response& response) {
        note(request);
        if (!authorised(request, response)) return;
        const json body = json::parse(request.body, nullptr, false);
        const bool streamed = body.is_object() && body.value("stream", false);
        const std::string text = (moxel::test::standInGuidedReplies ? moxel::test::requiredReplyStart(body) : std::string()) + replyText;
        if (!streamed) {
            json whole = {{"object", "chat.completion"},
                          {"choices", json::array({{{"index", 0},
                                                    {"message", {{"role", "assistant"}, {"content", text}}},
                                                    {"finish_reason", "stop"}}})}};
            response.set_content(dump(whole), "application/json");
            return;
        }
        std::vector<std::string> chunks;
        for (const auto& piece : piecesOf(text))
            chunks.push_back(event({{"object", "chat.completion.chunk"},
                                    {"choices", json::array({{{"index", 0},
                                                              {"delta", {{"content", piece}}},
                                                              {"finish_reason", nullptr}}})}}));
        chunks.push_back(event({{"object", "chat.completion.chunk"},
                                {"choices", json::array({{{"index", 0},
                                                          {"delta", json::object()},
                                                          {"finish_reason", "stop"}}})}}));
        chunks.push_back("data: [DONE]\n\n");
        streamOut(response, std::move(chunks));
    });

    if (host.size() > 5 && host.compare(host.size() - 5, 5, ".sock") == 0) {
        const int listener = config.value("noSockets", false) ? -1 : unixListener(host);
        const int inner = listener >= 0 ? server.bind_to_any_port("127.0.0.1") : -1;
        if (inner < 0) {
            std::fprintf(stderr, "srv    operator(): couldn't bind HTTP server socket, hostname: %s, port: %d\n",
                         host.c_str(), port);
            writeWhole(recordPath, dump(record));
            return 1;
        }
        record["socket"] = host;
        writeWhole(recordPath, dump(record));
        std::thread(serveUnix, listener, inner).detach();
        server.listen_after_bind();
        return 0;
    }
    // Like the real server: a port that is taken ends the program with a failure.
    if (!server.bind_to_port(host, port)) {
        std::fprintf(stderr, "srv    operator(): couldn't bind HTTP server socket, hostname: %s, port: %d\n",
                     host.c_str(), port);
        writeWhole(recordPath, dump(record));
        return 1;
    }
    // Recorded once the port is bound: from here on connections wait in the backlog.
    writeWhole(recordPath, dump(record));
    server.listen_after_bind();
    return 0;
}
