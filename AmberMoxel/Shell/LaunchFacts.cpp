/*
 * Reads the machine's boot time from the kernel's statistics and keeps the desktop entry that
 * starts the program at login. The boot time comes from a parser that works on plain text, with a
 * thin reader over it. The login item's state is the entry file itself: nothing is cached, so each
 * query opens the file again, and switching on writes a fresh text over whatever stood there.
 */
#include "Shell/LaunchFacts.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "Shell/CommandLine.h"

namespace moxel {

namespace BootTime {

std::optional<int64_t> parse(std::string_view procStat) {
    size_t start = 0;
    while (start < procStat.size()) {
        size_t end = procStat.find('\n', start);
        if (end == std::string_view::npos) end = procStat.size();
        std::string_view line = procStat.substr(start, end - start);
        // Moved on before the test below, so that its continue reaches the next line. After a last
        // line without a newline this is one past the size, which ends the loop.
        start = end + 1;
        if (line.substr(0, 6) != "btime ") continue;
        line.remove_prefix(6);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.remove_suffix(1);
        // At most 18 digits are taken: the largest, 999999999999999999, still fits an int64_t, so
        // the sum below cannot overflow.
        if (line.empty() || line.size() > 18) return std::nullopt;
        int64_t value = 0;
        for (char c : line) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        return value;
    }
    return std::nullopt;
}

std::optional<int64_t> read() {
    std::ifstream in("/proc/stat");
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return parse(text.str());
}

}  // namespace BootTime

namespace {

// The two passes must run in this order. The path /a$b first becomes "/a\$b" and then "/a\\$b"; a
// single backslash in the path ends up as four.
std::string quotedExec(const std::string& path) {
    // Desktop entry quoting: the argument in double quotes, with ", `, $ and \ escaped.
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    // In a desktop entry's value, a backslash is itself escaped once more.
    std::string escaped;
    for (char c : quoted) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace

std::filesystem::path AutostartLoginItem::standardEntry(const std::map<std::string, std::string>& environment,
                                                        const std::string& bundleIdentifier) {
    std::filesystem::path config;
    if (auto found = environment.find("XDG_CONFIG_HOME"); found != environment.end() && !found->second.empty())
        config = found->second;
    else if (auto home = environment.find("HOME"); home != environment.end() && !home->second.empty())
        config = std::filesystem::path(home->second) / ".config";
    else
        config = ".config";
    // Appended as text, so the dots of an identifier stay: a.b gives a.b.desktop, where replacing
    // the extension would give a.desktop.
    return config / "autostart" / (bundleIdentifier + ".desktop");
}

AutostartLoginItem::AutostartLoginItem(std::filesystem::path entry, std::string executable)
    : entry_(std::move(entry)), executable_(std::move(executable)) {}

bool AutostartLoginItem::enabled() const {
    std::ifstream in(entry_);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        // Lets a file with CRLF line ends match the whole-line comparisons below.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
    }
    return true;
}

std::string AutostartLoginItem::contents() const {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Amber Moxel\n"
           "Comment=Writing suggestions in every application\n"
           "Exec=" + quotedExec(executable_) + " " + CommandLine::loginItem + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::optional<std::string> AutostartLoginItem::setEnabled(bool on) const {
    std::error_code error;
    if (!on) {
        // Removing an entry that does not exist is no error, so switching off twice succeeds.
        std::filesystem::remove(entry_, error);
        if (error) return "The login item could not be removed: " + error.message() + ".";
        return std::nullopt;
    }
    if (executable_.empty()) return std::string("The login item could not be added: the program's path is unknown.");
    std::filesystem::create_directories(entry_.parent_path(), error);
    if (error) return "The login item could not be added: " + error.message() + ".";
    // Written beside the entry, so the rename stays within one directory and replaces the old
    // entry in one step. The process id keeps two running copies from sharing a temporary file.
    auto temporary = entry_;
    temporary += ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << contents();
        // Flushed before the check, since a full disk may show only when the buffer is written
        // out.
        out.flush();
        if (!out) {
            std::filesystem::remove(temporary, error);
            return std::string("The login item could not be added: its file could not be written.");
        }
    }
    std::filesystem::rename(temporary, entry_, error);
    if (error) {
        // A code of its own, so that the clean-up does not overwrite the rename's error before it
        // is reported.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return "The login item could not be added: " + error.message() + ".";
    }
    return std::nullopt;
}

}  // namespace moxel
