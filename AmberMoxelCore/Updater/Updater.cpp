#include "Updater/Updater.h"

#include <openssl/evp.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Models/BuiltInModel.h"
#include "Models/ModelTransfer.h"
#include "Platform/Base64.h"

extern char** environ;

namespace moxel {

namespace fs = std::filesystem;

// ---- The feed

namespace {

// The text between <name ...> and </name> from `at`; `at` moves past it.
std::optional<std::string> element(std::string_view xml, std::string_view name, std::size_t& at, std::size_t end) {
    const std::string open = "<" + std::string(name);
    while (true) {
        std::size_t start = xml.find(open, at);
        if (start == std::string_view::npos || start >= end) return std::nullopt;
        std::size_t after = start + open.size();
        if (after < xml.size() && xml[after] != '>' && xml[after] != ' ' && xml[after] != '/' && xml[after] != '\n' &&
            xml[after] != '\t' && xml[after] != '\r') {
            at = after;
            continue;
        }
        std::size_t close = xml.find('>', after);
        if (close == std::string_view::npos || close >= end) return std::nullopt;
        if (xml[close - 1] == '/') {  // empty element: its attributes only
            at = close + 1;
            return std::string(xml.substr(start, close + 1 - start));
        }
        const std::string closing = "</" + std::string(name) + ">";
        std::size_t finish = xml.find(closing, close);
        if (finish == std::string_view::npos || finish > end) return std::nullopt;
        at = finish + closing.size();
        return std::string(xml.substr(start, at - start));
    }
}

std::string unescaped(std::string text) {
    static const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (auto& [from, to] : entities) {
        std::size_t at = 0;
        while ((at = text.find(from, at)) != std::string::npos) {
            text.replace(at, std::strlen(from), to);
            at += std::strlen(to);
        }
    }
    return text;
}

// The content of an element's text (inside its tags, CDATA unwrapped, entities replaced).
std::string content(const std::string& whole) {
    std::size_t open = whole.find('>');
    std::size_t close = whole.rfind("</");
    if (open == std::string::npos || close == std::string::npos || close < open) return "";
    std::string inner = whole.substr(open + 1, close - open - 1);
    if (inner.rfind("<![CDATA[", 0) == 0 && inner.size() >= 12 && inner.compare(inner.size() - 3, 3, "]]>") == 0)
        return inner.substr(9, inner.size() - 12);
    return unescaped(inner);
}

std::optional<std::string> attribute(const std::string& tag, std::string_view name) {
    std::size_t at = 0;
    while ((at = tag.find(name, at)) != std::string::npos) {
        bool boundary = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\n' || tag[at - 1] == '\t' || tag[at - 1] == '\r');
        std::size_t eq = at + name.size();
        while (eq < tag.size() && tag[eq] == ' ') ++eq;
        if (boundary && eq < tag.size() && tag[eq] == '=') {
            std::size_t q = eq + 1;
            while (q < tag.size() && tag[q] == ' ') ++q;
            if (q < tag.size() && (tag[q] == '"' || tag[q] == '\'')) {
                std::size_t end = tag.find(tag[q], q + 1);
                if (end == std::string::npos) return std::nullopt;
                return unescaped(tag.substr(q + 1, end - q - 1));
            }
        }
        at += name.size();
    }
    return std::nullopt;
}

}  // namespace

std::vector<AppcastItem> Appcast::parse(std::string_view xml) {
    if (xml.find("<rss") == std::string_view::npos && xml.find("<channel") == std::string_view::npos)
        throw UpdateError("The update feed is not an appcast.");
    std::vector<AppcastItem> items;
    std::size_t at = 0;
    while (auto item = element(xml, "item", at, xml.size())) {
        AppcastItem out;
        std::size_t inner = 0;
        if (auto title = element(*item, "title", inner, item->size())) out.title = content(*title);
        inner = 0;
        std::optional<std::string> enclosure = element(*item, "enclosure", inner, item->size());
        if (!enclosure) continue;
        out.url = attribute(*enclosure, "url").value_or("");
        if (out.url.empty()) continue;
        inner = 0;
        if (auto v = element(*item, "sparkle:version", inner, item->size())) out.version = content(*v);
        if (out.version.empty()) out.version = attribute(*enclosure, "sparkle:version").value_or("");
        inner = 0;
        if (auto v = element(*item, "sparkle:shortVersionString", inner, item->size())) out.shortVersion = content(*v);
        if (out.shortVersion.empty()) out.shortVersion = attribute(*enclosure, "sparkle:shortVersionString").value_or("");
        if (out.shortVersion.empty()) out.shortVersion = out.version;
        out.signature = attribute(*enclosure, "sparkle:edSignature").value_or("");
        try {
            out.length = std::stoll(attribute(*enclosure, "length").value_or("0"));
        } catch (const std::exception&) {
            out.length = 0;
        }
        items.push_back(std::move(out));
    }
    return items;
}

int Appcast::compareVersions(std::string_view a, std::string_view b) {
    auto parts = [](std::string_view v) {
        std::vector<int64_t> out;
        std::size_t at = 0;
        while (at <= v.size()) {
            std::size_t dot = v.find('.', at);
            if (dot == std::string_view::npos) dot = v.size();
            int64_t n = 0;
            for (std::size_t i = at; i < dot && v[i] >= '0' && v[i] <= '9'; ++i) n = std::min<int64_t>(n * 10 + (v[i] - '0'), int64_t(1) << 40);
            out.push_back(n);
            at = dot + 1;
        }
        while (!out.empty() && out.back() == 0) out.pop_back();
        return out;
    };
    auto pa = parts(a), pb = parts(b);
    for (std::size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        int64_t x = i < pa.size() ? pa[i] : 0, y = i < pb.size() ? pb[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

std::optional<AppcastItem> Appcast::newest(const std::vector<AppcastItem>& items, std::string_view current) {
    const AppcastItem* best = nullptr;
    for (auto& item : items)
        if (compareVersions(item.version, current) > 0 && (!best || compareVersions(item.version, best->version) > 0))
            best = &item;
    return best ? std::optional<AppcastItem>(*best) : std::nullopt;
}

// ---- Signatures

bool UpdateSignature::verify(std::string_view data, std::string_view signature, std::string_view publicKey) {
    auto key = base64::decode(publicKey);
    auto sig = base64::decode(signature);
    if (!key || key->size() != 32 || !sig || sig->size() != 64) return false;
    EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                 reinterpret_cast<const unsigned char*>(key->data()), key->size());
    if (!pkey) return false;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool good = context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, pkey) == 1 &&
                EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(sig->data()), sig->size(),
                                 reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(pkey);
    return good;
}

// ---- The updater

namespace {

class Gathering final : public FileTransferDelegate {
public:
    explicit Gathering(int64_t limit) : limit_(limit) {}
    std::optional<FileTransferRequest> redirect(const FileTransferRequest& proposed, int, const HTTPHeaders&) override {
        // Only to another https address (or loopback, as the tests serve).
        if (proposed.url.rfind("https://", 0) == 0 || ModelGateway::isLoopbackHTTP(proposed.url)) return proposed;
        return std::nullopt;
    }
    bool response(int status, const HTTPHeaders&) override {
        status_ = status;
        return status >= 200 && status < 300;
    }
    bool data(const char* bytes, size_t size) override {
        if (int64_t(body_.size() + size) > limit_) {
            tooLarge_ = true;
            return false;
        }
        body_.append(bytes, size);
        return true;
    }
    int status_ = 0;
    bool tooLarge_ = false;
    std::string body_;
    int64_t limit_;
};

// Runs a program (no shell) and answers its exit status, or -1.
int run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

Updater::Updater(Configuration configuration) : c_(std::move(configuration)) {
    if (!c_.transport) c_.transport = defaultFileTransport();
}

std::string Updater::fetch(const std::string& url, int64_t limit) {
    if (url.rfind("https://", 0) != 0 && !ModelGateway::isLoopbackHTTP(url))
        throw UpdateError("Updates come only over https.");
    FileTransferRequest request;
    request.url = url;
    request.timeout = 60;
    Gathering gathering(limit);
    try {
        c_.transport->run(request, gathering, std::stop_token());
    } catch (const std::exception&) {
        throw UpdateError("The update could not be downloaded.");
    }
    if (gathering.tooLarge_) throw UpdateError("The update is larger than it said.");
    if (gathering.status_ < 200 || gathering.status_ >= 300) throw UpdateError("The update could not be downloaded.");
    return std::move(gathering.body_);
}

std::optional<AppcastItem> Updater::check() {
    const std::string feed = fetch(c_.feedURL, 4 * 1024 * 1024);
    return Appcast::newest(Appcast::parse(feed), c_.currentVersion);
}

fs::path Updater::stagingFolder(const std::string& version) const {
    std::string safe;
    for (char ch : version) safe += (std::isalnum(static_cast<unsigned char>(ch)) || ch == '.') ? ch : '_';
    const fs::path root = c_.stagingRoot.empty() ? c_.installFolder.parent_path() : c_.stagingRoot;
    return root / ("." + c_.installFolder.filename().string() + "-update-" + safe);
}

fs::path Updater::download(const AppcastItem& item) {
    if (item.length <= 0 || item.length > c_.largest) throw UpdateError("The update feed names no size for the update.");
    const std::string archive = fetch(item.url, item.length);
    if (int64_t(archive.size()) != item.length) throw UpdateError("The update is not the size the feed names.");
    // Nothing is written, unpacked or run before the signature is checked.
    if (!UpdateSignature::verify(archive, item.signature, c_.publicKey))
        throw UpdateError("The update is not signed by Amber Moxel’s key.");

    const fs::path staged = stagingFolder(item.version);
    std::error_code error;
    fs::remove_all(staged, error);
    fs::create_directories(staged, error);
    if (error) throw UpdateError("The update could not be unpacked.");
    fs::permissions(staged, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec, error);
    const fs::path file = staged.string() + ".tar.gz";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(archive.data(), std::streamsize(archive.size()));
        if (!out) throw UpdateError("The update could not be unpacked.");
    }
    // Members that would leave the folder are refused by tar (absolute names, "..").
    const int status = run({"tar", "-xzf", file.string(), "-C", staged.string(), "--no-same-owner",
                            "--no-same-permissions", "--no-overwrite-dir"});
    fs::remove(file, error);
    if (status != 0) {
        fs::remove_all(staged, error);
        throw UpdateError("The update could not be unpacked.");
    }
    return staged;
}

void Updater::installStaged(const fs::path& staged, Install mode) {
    if (mode == Install::tellOnly) throw UpdateError("The package manager keeps Amber Moxel up to date.");
    std::error_code error;
    if (!fs::is_directory(staged, error) || fs::is_empty(staged, error))
        throw UpdateError("The update was not unpacked.");
    if (mode == Install::replace) return UpdateInstall::swap(staged, c_.installFolder);
    if (c_.authorise.empty()) throw UpdateError("The update could not be installed.");
    // The fixed argument list of the authorising program; no shell reads it.
    std::vector<std::string> words = c_.authorise;
    words.push_back(fs::absolute(staged).lexically_normal().string());
    words.push_back(fs::absolute(c_.installFolder).lexically_normal().string());
    const int status = run(words);
    fs::remove_all(staged, error);
    if (status != 0) throw UpdateError("The update could not be installed.");
}

void UpdateInstall::swap(const fs::path& staged, const fs::path& install) {
    std::error_code error;
    fs::path incoming = staged;
    const bool beside = fs::equivalent(staged.parent_path(), install.parent_path(), error);
    if (!beside) {
        incoming = install.parent_path() / ("." + install.filename().string() + "-update-incoming");
        fs::remove_all(incoming, error);
        fs::copy(staged, incoming, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
        if (error) {
            fs::remove_all(incoming, error);
            throw UpdateError("The update could not be installed.");
        }
    }
    // One step: the two folders exchange names, so the install is always whole.
    if (renameat2(AT_FDCWD, incoming.c_str(), AT_FDCWD, install.c_str(), RENAME_EXCHANGE) != 0) {
        if (!beside) fs::remove_all(incoming, error);
        throw UpdateError("The update could not be installed.");
    }
    fs::remove_all(incoming, error);  // now the old build
}

int UpdateInstall::main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s STAGED-FOLDER INSTALL-FOLDER\n", argc > 0 ? argv[0] : "ambermoxel-update-install");
        return 2;
    }
    const fs::path staged(argv[1]), install(argv[2]);
    std::error_code error;
    if (!staged.is_absolute() || !install.is_absolute() || install.lexically_normal() == install.root_path() ||
        !fs::is_directory(staged, error) || !fs::is_directory(install, error)) {
        std::fprintf(stderr, "Both folders must exist and be given in full.\n");
        return 2;
    }
    try {
        swap(staged, install);
    } catch (const UpdateError& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}

bool Updater::relaunch(const fs::path& program, int pid, const std::vector<std::string>& arguments) const {
    const fs::path file = c_.installFolder / program;
    std::vector<std::string> words{file.string(), "--relaunch-after", std::to_string(pid)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    // In a session of its own, so that it outlives this process as a user's start would.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return spawned == 0;
}

bool Updater::managedByPackageManager(const fs::path& folder, const fs::path& database) {
    std::error_code error;
    const std::string wanted = fs::weakly_canonical(folder, error).string();
    for (auto& entry : fs::directory_iterator(database, error)) {
        if (entry.path().extension() != ".list") continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line))
            if (line == wanted || line.rfind(wanted + "/", 0) == 0) return true;
    }
    return false;
}

Updater::Install Updater::installMode() const {
    if (managedByPackageManager(c_.installFolder, c_.packageDatabase)) return Install::tellOnly;
    const fs::path parent = c_.installFolder.parent_path();
    if (::access(parent.c_str(), W_OK) == 0 && ::access(c_.installFolder.c_str(), W_OK) == 0) return Install::replace;
    return Install::authorise;
}

}  // namespace moxel
