// Download and verify a model file from the stand-in hub on loopback, next to the curl command
// line fetching the same file to disk. Counters: our time, curl's, their ratio, and the peak
// resident memory of this process during our download (it must not grow with the file).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "Models/ModelFiles.h"
#include "support/HubStandIn.h"

// Fetches one generated file twice per iteration, first through ModelFiles::download and then
// through a spawned curl process, and compares the two. A single Fixture, made on first use, holds
// the server, the scratch folder and the files by size, and both benchmark sizes share it. A file
// is served under its own digest, so it has to exist before the model and the address that name it
// can be built. Memory figures come from /proc, which ties them to Linux.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using moxel::BuiltInModel;
using moxel::ModelFiles;
using moxel::test::HubFile;
using moxel::test::HubStandIn;

struct Fixture {
    HubStandIn server;
    fs::path root = fs::temp_directory_path() / ("moxel-bench-download-" + std::to_string(::getpid()));
    std::map<int64_t, HubFile> files;

    Fixture() { fs::create_directories(root); }
    ~Fixture() {
        std::error_code ec;
        // The overload with an error code reports a failed removal instead of throwing; an
        // exception leaving the destructor would end the program.
        fs::remove_all(root, ec);
    }

    const HubFile& file(int64_t megabytes) {
        auto found = files.find(megabytes);
        if (found != files.end()) return found->second;
        HubFile file = HubFile::generated(megabytes << 20, static_cast<uint64_t>(megabytes));
        file.sha256();  // computed once, outside the timings
        server.serve("/gw/m/" + file.sha256() + "/bench.gguf", file);
        // References into a std::map survive later insertions, so a caller may keep this one while
        // another size is added.
        return files.emplace(megabytes, file).first->second;
    }
};

Fixture& fixture() {
    static Fixture shared;
    return shared;
}

// Resets the peak resident set to the current one.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A figure of /proc/self/status ("VmHWM:" the peak resident set, "VmRSS:" the current one), in MiB.
double statusMegabytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // For "VmHWM:  204800 kB", stod skips the blanks, stops before the unit and yields 204800,
        // which becomes 200 MiB. Without a matching line the result is 0.
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
    }
    return 0;
}

double runCurl(const std::string& url, const fs::path& out) {
    std::string output = out.string();
    // With -f an HTTP error status becomes a failing exit code, so an error page is not timed as a
    // download.
    const char* argv[] = {"curl", "-s", "-f", "-o", output.c_str(), url.c_str(), nullptr};
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        throw std::runtime_error("curl could not be started");
    int status = 0;
    waitpid(pid, &status, 0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("curl failed");
    return seconds;
}

void BM_DownloadAndVerifyVsCurl(benchmark::State& state) {
    Fixture& shared = fixture();
    const HubFile& content = shared.file(state.range(0));
    BuiltInModel model;
    model.id = "bench";
    model.name = "Bench";
    model.repository = "larkspindle/bench";
    model.sha256 = content.sha256();
    model.revision = model.sha256.substr(0, 40);
    model.file = "bench.gguf";
    model.bytes = content.size();
    model.source = moxel::ModelSource::gateway(shared.server.url("/gw/"));
    const std::string url = shared.server.url("/gw/m/" + model.sha256 + "/bench.gguf");
    const fs::path hub = shared.root / "hub";
    const fs::path stamps = shared.root / "stamps";
    const fs::path curlOut = shared.root / "curl.gguf";

    double ours = 0, theirs = 0, peak = 0, growth = 0;
    for (auto _ : state) {
        fs::remove_all(hub);
        fs::remove(curlOut);
        // The peak is lowered before the current size is read, so a high mark left by generating
        // the file or by an earlier round is not counted. With 40 MiB before and a peak of 52, the
        // growth is 12.
        resetPeak();
        double before = statusMegabytes("VmRSS:");
        auto start = std::chrono::steady_clock::now();
        ModelFiles::download(model, hub, stamps, nullptr);
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        double high = statusMegabytes("VmHWM:");
        peak = std::max(peak, high);
        growth = std::max(growth, high - before);
        // Only this time reaches the benchmark's own clock; curl runs in the same loop but adds
        // nothing to it.
        state.SetIterationTime(elapsed);
        ours += elapsed;
        theirs += runCurl(url, curlOut);
    }
    fs::remove_all(hub);
    fs::remove(curlOut);
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_s"] = ours / n;
    state.counters["curl_s"] = theirs / n;
    // The totals are divided, not the rounds' own ratios; 1.5 means the download took half as long
    // again as curl.
    state.counters["ratio"] = ours / theirs;
    state.counters["peak_rss_MiB"] = peak;
    state.counters["rss_growth_MiB"] = growth;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * content.size());
}

BENCHMARK(BM_DownloadAndVerifyVsCurl)
    ->Arg(64)
    ->Arg(256)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
