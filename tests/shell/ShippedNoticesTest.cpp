// The acknowledgements name what the program ships and runs: every shared library the built
// programs link (read from their dynamic sections), the model server and its engine, the text
// recogniser's language data, the fonts and the symbols.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/SourceTree.h"

namespace fs = std::filesystem;

namespace moxel {
namespace {

// Compares the notices file with the built programs: readelf lists the libraries each program
// links, a table of name prefixes turns each library into the words that acknowledge it, and those
// words are searched for in the text. A second test searches for fixed names that the table does
// not supply. A notices file that cannot be read gives an empty text, which the first test rejects
// before it compares anything.
std::string notices() {
    std::ifstream in(fs::path(test::sourceDir()) / "resources" / "THIRD-PARTY-NOTICES.md");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The NEEDED entries of a program's dynamic section.
std::vector<std::string> linkedLibraries(const fs::path& program) {
    std::vector<std::string> names;
    // Error output is dropped, so a missing program or a missing readelf simply yields no names;
    // the caller treats an empty list as a failure.
    const std::string command = "readelf -d '" + program.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return names;
    std::array<char, 512> line{};
    while (std::fgets(line.data(), line.size(), pipe)) {
        const std::string text = line.data();
        if (text.find("(NEEDED)") == std::string::npos) continue;
        const auto open = text.find('['), close = text.find(']');
        // Keeps what stands between the brackets: a line ending in "[libm.so.6]" gives
        // "libm.so.6".
        if (open != std::string::npos && close > open) names.push_back(text.substr(open + 1, close - open - 1));
    }
    ::pclose(pipe);
    return names;
}

// Which acknowledgement covers a library, by the start of its file name.
struct Cover {
    const char* library;
    // Searched for in the notices exactly as written, capitals included.
    const char* named;
};
// The first matching prefix wins, so a broad prefix must not stand before a narrower one with
// another name. The final dot in "libc." lets it match libc.so.6 but not libcurl or libcrypto.
constexpr Cover covers[] = {
    {"libicu", "ICU"},
    {"libcrypto", "OpenSSL"},
    {"libcurl", "libcurl"},
    {"libarchive", "libarchive"},
    {"libsecret", "libsecret"},
    {"libhunspell", "Hunspell"},
    {"liblink-grammar", "Link Grammar"},
    {"libjavascriptcoregtk", "JavaScriptCore"},
    {"libQt6", "Qt 6"},
    {"libatspi", "at-spi2-core"},
    {"libdbus-1", "libdbus"},
    {"libXtst", "XTest"},
    {"libXi.", "XInput 2"},
    {"libXext", "Xext"},
    {"libXcomposite", "Composite"},
    {"libXfixes", "XFixes"},
    {"libX11", "Xlib"},
    {"libgio", "GIO"},
    {"libgobject", "GLib"},
    {"libglib", "GLib"},
    {"libtesseract", "Tesseract"},
    {"libleptonica", "Leptonica"},
    {"libstdc++", "GCC runtime libraries"},
    {"libgcc_s", "GCC runtime libraries"},
    {"libgomp", "GCC runtime libraries"},
    {"libc.", "GNU C Library"},
    {"libm.", "GNU C Library"},
    {"ld-linux", "GNU C Library"},
};

// Matches only at the start of the name, so libQt6Core.so.6 gives "Qt 6"; null means that no entry
// covers the library.
const char* coverOf(const std::string& library) {
    for (const Cover& cover : covers)
        if (library.rfind(cover.library, 0) == 0) return cover.named;
    return nullptr;
}

TEST(ShippedNotices, EveryLinkedLibraryIsAcknowledged) {
    const std::string text = notices();
    ASSERT_FALSE(text.empty());
    const fs::path program = MOXEL_PROGRAM;
    std::vector<fs::path> programs = {program, program.parent_path().parent_path() / "model-host" / "moxel-model-host"};
    // The model server sits beside the model host once scripts/llama-server.sh has run.
    const fs::path server = program.parent_path().parent_path() / "model-host" / "llama-server";
    // The server is checked only when it is there, whereas the two programs above must exist.
    if (fs::exists(server)) programs.push_back(server);
    for (const fs::path& each : programs) {
        const std::vector<std::string> libraries = linkedLibraries(each);
        // Without this, a program that could not be read would pass with no library checked.
        ASSERT_FALSE(libraries.empty()) << each << " has no dynamic section readelf could read";
        for (const std::string& library : libraries) {
            const char* named = coverOf(library);
            // Has to stop the test, because the search below cannot take a null name.
            ASSERT_NE(named, nullptr) << each.filename() << " links " << library
                                      << ", which no acknowledgement covers: name it in THIRD-PARTY-NOTICES.md";
            EXPECT_NE(text.find(named), std::string::npos)
                << each.filename() << " links " << library << " but the notices never name " << named;
        }
    }
}

TEST(ShippedNotices, WhatTheProgramRunsAndShipsIsNamed) {
    const std::string text = notices();
    // Each missing name is reported and the loop goes on, so one run shows them all.
    for (const char* named : {"llama.cpp", "ggml", "MIT License", "English language data", "Newsreader",
                              "SIL Open Font License", "Lucide", "ISC License"})
        EXPECT_NE(text.find(named), std::string::npos) << "the notices never name " << named;
}

}  // namespace
}  // namespace moxel
