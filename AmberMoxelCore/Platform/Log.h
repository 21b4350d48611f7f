#pragma once
// One small log. Lines go to standard error as "AREA: message"; keys and tokens never go here.
#include <functional>
#include <string>
#include <string_view>

namespace moxel {

class Log {
public:
    enum class Level { debug, info, warning, error };
    // `area` is the upper-case area word, e.g. "PREFS", "HTTP", "MODEL".
    static void write(Level level, std::string_view area, std::string_view message);
    static void debug(std::string_view area, std::string_view m) { write(Level::debug, area, m); }
    static void info(std::string_view area, std::string_view m) { write(Level::info, area, m); }
    static void warning(std::string_view area, std::string_view m) { write(Level::warning, area, m); }
    static void error(std::string_view area, std::string_view m) { write(Level::error, area, m); }

    // Replaces where lines go (tests capture them); nothing restores standard error.
    using Sink = std::function<void(Level, std::string_view area, std::string_view message)>;
    static void setSink(Sink sink);
    // Lines below this level are dropped; MOXEL_LOG=debug lowers it at start.
    static void setLevel(Level level);
};

}  // namespace moxel
