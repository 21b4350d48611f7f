#pragma once
// A temporary folder with an install of the program (its build facts in bin/resources/info.json),
// an Ed25519 signing key made by the openssl command line, and a feed and its builds served on
// loopback. The install helper of the tests can be put in the install; it trusts the
// administrator's file and the package lists of the temporary folder (<root>/etc, <root>/dpkg).
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>
#include <tuple>
#include <unistd.h>

#include "Platform/Base64.h"
#include "Updater/Updater.h"
#include "support/SourceTree.h"

namespace moxel::testing {


inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

inline int shell(const std::string& command) { return std::system(command.c_str()); }

// The build facts file of a build.
inline std::string facts(const std::string& version, const std::string& build = "") {
    return "{\"CFBundleShortVersionString\": \"" + version + "\"" +
           (build.empty() ? std::string() : ", \"CFBundleVersion\": \"" + build + "\"") + "}";
}

// The names in a folder that begin with a dot (staging and work folders).
inline std::vector<std::string> hidden(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().filename().string().rfind(".", 0) == 0) names.push_back(entry.path().filename().string());
    return names;
}

// A temporary folder with an install, a signing key and a feed server.
struct UpdateDesk {
    std::filesystem::path root;
    std::filesystem::path install;
    httplib::Server server;
    int port = 0;
    std::thread thread;
    std::string publicKey;
    std::map<std::string, std::string> files;  // served path → body
    std::atomic<int> requests = 0;             // requests the server got

    UpdateDesk() {
        std::random_device random;
        root = std::filesystem::temp_directory_path() / ("moxel-updater-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
        install = root / "apps" / "ambermoxel";
        writeFile(install / "version.txt", "1.0");
        writeFile(install / "bin" / "ambermoxel", "old build");
        writeFile(install / BuildFacts::file, facts("1.0"));
        // The key pair, made by the openssl command line as a release would.
        const std::string key = (root / "key.pem").string();
        EXPECT_EQ(shell("openssl genpkey -algorithm ed25519 -out " + key + " 2>/dev/null"), 0);
        EXPECT_EQ(shell("openssl pkey -in " + key + " -pubout -outform DER -out " + (root / "pub.der").string() + " 2>/dev/null"), 0);
        const std::string der = readFile(root / "pub.der");
        publicKey = base64::encode(der.substr(der.size() - 32));
        server.Get(R"(/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
            ++requests;
            auto it = files.find(request.path);
            if (it == files.end()) return void(response.status = 404);
            response.set_content(it->second, "application/octet-stream");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // Listening before anything can stop it: a stop before the loop starts would go unseen.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!server.is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~UpdateDesk() {
        server.stop();
        if (thread.joinable()) thread.join();
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    // A build archive holding version.txt, the program and its build facts (`info`, else the
    // version's; "-" for none).
    // `zeros` adds files of that many zero bytes (bin/data-1, bin/data-2, ...).
    std::string build(const std::string& version, const std::string& program = "", const std::string& info = "",
                      const std::vector<std::size_t>& zeros = {}) {
        const std::filesystem::path folder = root / ("build-" + version);
        std::filesystem::remove_all(folder);
        writeFile(folder / "version.txt", version);
        for (std::size_t i = 0; i < zeros.size(); ++i)
            writeFile(folder / "bin" / ("data-" + std::to_string(i + 1)), std::string(zeros[i], '\0'));
        writeFile(folder / "bin" / "ambermoxel", program.empty() ? "build " + version : program);
        if (info != "-") writeFile(folder / BuildFacts::file, info.empty() ? facts(version) : info);
        std::filesystem::permissions(folder / "bin" / "ambermoxel", std::filesystem::perms::owner_all | std::filesystem::perms::group_read | std::filesystem::perms::others_read);
        const std::filesystem::path archive = root / ("build-" + version + ".tar.gz");
        EXPECT_EQ(shell("tar -czf " + archive.string() + " -C " + folder.string() + " ."), 0);
        return readFile(archive);
    }
    std::string sign(const std::string& bytes) {
        writeFile(root / "payload", bytes);
        EXPECT_EQ(shell("openssl pkeyutl -sign -rawin -inkey " + (root / "key.pem").string() + " -in " +
                        (root / "payload").string() + " -out " + (root / "payload.sig").string() + " 2>/dev/null"),
                  0);
        return base64::encode(readFile(root / "payload.sig"));
    }
    // Serves a feed with one item per (version, archive, signature, length).
    void feed(const std::vector<std::tuple<std::string, std::string, std::string, int64_t>>& items) {
        std::string xml = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel><title>Amber Moxel</title>)";
        for (auto& [version, archive, signature, length] : items) {
            files["/builds/" + version + ".tar.gz"] = archive;
            xml += "<item><title>Version " + version + "</title><sparkle:version>" + version +
                   "</sparkle:version><sparkle:shortVersionString>" + version +
                   "</sparkle:shortVersionString><enclosure url=\"" + url("/builds/" + version + ".tar.gz") +
                   "\" length=\"" + std::to_string(length) + "\" type=\"application/octet-stream\" sparkle:edSignature=\"" +
                   signature + "\"/></item>";
        }
        files["/appcast.xml"] = xml + "</channel></rss>";
    }
#ifdef MOXEL_TEST_UPDATE_HELPER
    // The install helper in the install's libexec/ambermoxel/, and the administrator's file
    // naming `key` (the desk's when empty) as the release key.
    std::filesystem::path installHelper(const std::string& key = "") {
        const std::filesystem::path helper = install / "libexec" / "ambermoxel" / "ambermoxel-update-install";
        std::filesystem::create_directories(helper.parent_path());
        std::filesystem::copy_file(MOXEL_TEST_UPDATE_HELPER, helper, std::filesystem::copy_options::overwrite_existing);
        writeFile(root / "etc" / "xdg" / "ambermoxel" / "managed.json",
                  "{\"SUPublicEDKey\": \"" + (key.empty() ? publicKey : key) + "\"}\n");
        return helper;
    }
#endif
    // `largest`, when above 0, in place of the configuration's own limit.
    Updater updater(std::string current = "1.0", std::shared_ptr<FileTransport> transport = nullptr,
                    int64_t largest = 0) {
        Updater::Configuration c;
        if (largest > 0) c.largest = largest;
        c.transport = std::move(transport);
        c.feedURL = url("/appcast.xml");
        c.publicKey = publicKey;
        c.currentVersion = std::move(current);
        c.installFolder = install;
        c.packageDatabase = root / "dpkg";
        return Updater(std::move(c));
    }
};

}  // namespace moxel::testing
