/*
 * Runs one pack tool command and turns its result into text on two streams and an exit status.
 * Control enters at run, which hands "record" to its own function, answers "library" from the
 * report, and reads the named file once for the commands that work on a single file. Results go to
 * `out`, while problems, refusals and the usage text go to `error`. The status is 2 for wrong
 * arguments, 1 for a failed check or a file that can't be read or written, and 0 otherwise.
 */
#include "Library/PackToolCommand.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <optional>

#include "Library/FileBytes.h"
#include "Library/PackTool.h"
#include "Platform/JSONText.h"

namespace moxel::PackToolCommand {

namespace {

constexpr const char* usage =
    "usage: ambermoxel-pack <command> <arguments>\n"
    "  validate <pack file>           check one template pack and count its templates and blanks\n"
    "  library <pack folder>          check every pack of a library working copy, its fill cases and results\n"
    "  models <file>                  check the model list in its library form\n"
    "  signed-models <file> [<key>]   open the signed model list with a P-256 public key file (PEM or base64)\n"
    "  sha256 <file>                  the digest a fill result is recorded under\n"
    "  record <pack folder> <pack id> <pack file> <model> <right> <answerable> <invented> <unanswerable> "
    "[<offered>]\n"
    "                                 record a model's fill score in tests/results/fill.json\n";

int wrongUse(std::ostream& error) {
    error << usage;
    return 2;
}

// The whole text must be one number: from_chars stops at the first character it can't use, so
// "12x" fails the end test, and empty text, "+3" or a value too large for int64_t fails as well.
// "-3" parses and is then refused for being negative.
std::optional<int64_t> count(const std::string& text) {
    int64_t value = 0;
    auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failure != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

int printed(const PackTool::Outcome& outcome, std::ostream& out, std::ostream& error) {
    (outcome.ok ? out : error) << outcome.text << '\n';
    return outcome.ok ? 0 : 1;
}

// a[0] is the command itself, so nine entries are a record without <offered> and ten include it.
// Entries 5 to 9 land in numbers[0] to numbers[4]; all of them are parsed before any file is
// touched.
int record(const std::vector<std::string>& a, std::ostream& out, std::ostream& error) {
    if (a.size() != 9 && a.size() != 10) return wrongUse(error);
    std::optional<int64_t> numbers[5];
    for (size_t i = 5; i < a.size(); ++i) {
        numbers[i - 5] = count(a[i]);
        if (!numbers[i - 5]) {
            error << "“" << a[i] << "” is not a count\n";
            return 2;
        }
    }
    const std::filesystem::path folder = a[1];
    auto pack = FileBytes::read(a[3]);
    if (!pack) {
        error << a[3] << ": cannot read it\n";
        return 1;
    }
    const std::filesystem::path file = folder / PackTool::fillRecordPath;
    PackTool::FillResults results;
    // Given an error code, exists reports trouble through it instead of throwing, as this call
    // stands outside the try block below.
    std::error_code missing;
    if (std::filesystem::exists(file, missing)) {
        // A results file that does not read is left as it is rather than replaced.
        auto bytes = FileBytes::read(file);
        std::optional<PackTool::FillResults> read;
        if (bytes) {
            nlohmann::json json = JSONText::parseOrDiscarded(*bytes);
            if (!json.is_discarded()) read = PackTool::fillResults(json);
        }
        // One refusal covers a file that can't be read, isn't JSON or has another shape; going on
        // with empty results would wipe the scores of every other pack.
        if (!read) {
            error << PackTool::fillRecordPath << ": not a fill results file; it was left as it is\n";
            return 1;
        }
        results = std::move(*read);
    }
    // The size test above guarantees the first four numbers. The fifth is passed on as an
    // optional, so an <offered> that wasn't given stays apart from a given 0.
    PackTool::FillRecord::Score score{*numbers[0], *numbers[1], *numbers[2], *numbers[3], numbers[4]};
    // Taken over the raw bytes of the file, as library() does for each pack, so the score counts
    // only while the pack file stays byte for byte the same.
    const std::string digest = PackTool::sha256(*pack);
    results = PackTool::recording(score, a[4], a[2], digest, std::move(results));
    try {
        std::filesystem::create_directories(file.parent_path());
        FileBytes::write(file, JSONText::print(PackTool::json(results), 2) + "\n");
    } catch (const std::exception& failure) {
        error << PackTool::fillRecordPath << ": " << failure.what() << '\n';
        return 1;
    }
    out << a[2] << " " << digest.substr(0, 8) << ": " << a[4] << " recorded\n";
    return 0;
}

}  // namespace

int run(const std::vector<std::string>& a, std::ostream& out, std::ostream& error) {
    if (a.empty()) return wrongUse(error);
    const std::string& command = a[0];
    if (command == "record") return record(a, out, error);
    if (command == "library" && a.size() == 2) {
        PackTool::Report report = PackTool::library(a[1]);
        for (const auto& line : report.lines) out << line << '\n';
        for (const auto& problem : report.problems) error << problem << '\n';
        return report.problems.empty() ? 0 : 1;
    }
    if (a.size() < 2) return wrongUse(error);
    auto bytes = FileBytes::read(a[1]);
    // Only the commands that need the bytes report an unreadable file; an unknown command falls
    // through to the usage text. Past this test, the branches below may dereference `bytes`.
    if (!bytes && (command == "validate" || command == "models" || command == "signed-models" || command == "sha256")) {
        error << a[1] << ": cannot read it\n";
        return 1;
    }
    if (command == "validate" && a.size() == 2) return printed(PackTool::validate(*bytes), out, error);
    if (command == "models" && a.size() == 2) return printed(PackTool::validateModels(*bytes), out, error);
    if (command == "sha256" && a.size() == 2) {
        out << PackTool::sha256(*bytes) << '\n';
        return 0;
    }
    if (command == "signed-models" && a.size() <= 3) {
        // Stays empty when no key file is named, and openModels is then called without a key. A
        // key file that is named must yield one: unreadable and malformed files end in the same
        // message.
        std::optional<P256PublicKey> key;
        if (a.size() == 3) {
            auto text = FileBytes::read(a[2]);
            if (text) key = SignedToken::publicKey(*text);
            if (!key) {
                error << a[2] << ": not a P-256 public key\n";
                return 1;
            }
        }
        return printed(PackTool::openModels(*bytes, key), out, error);
    }
    return wrongUse(error);
}

}  // namespace moxel::PackToolCommand
