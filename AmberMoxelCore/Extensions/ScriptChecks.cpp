// Checker scripts: the analyzer called once per line, a cache of the lines' findings, the
// per-line time budget, and the marks placed in the whole text.
#include <cmath>

#include <nlohmann/json.hpp>

#include "Platform/Graphemes.h"
#include "Extensions/ScriptRuntime.h"
#include "Platform/JSONText.h"
#include "Platform/TextAnalysis.h"

namespace moxel {

namespace {

// Finds a script's marks in a text, one line at a time. ExtensionScript::check splits the text at
// line feeds, answers lines it has met before from rt->cache and passes the others to analyze,
// which calls the script's analyzer and collects what that call left in rt.marks. Findings stay
// relative to their line until the end, so one cached entry serves the same line wherever it
// stands. asJSON only helps build the cache key from the settings.
nlohmann::json asJSON(const ScriptAny& value) {
    if (auto* b = value.get<bool>()) return *b;
    if (auto* d = value.get<double>()) {
        // Whole doubles become integers, so 3.0 gives 3 while 2.5 stays a double; the bound keeps
        // the cast within int64_t, which ends near 9.22e18.
        if (std::trunc(*d) == *d && std::fabs(*d) < 9.2e18) return static_cast<int64_t>(*d);
        return *d;
    }
    if (auto* s = value.get<std::string>()) return *s;
    if (auto* list = value.get<ScriptAny::List>()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& item : *list) out.push_back(asJSON(item));
        return out;
    }
    if (auto* dictionary = value.get<ScriptAny::Dictionary>()) {
        nlohmann::json out = nlohmann::json::object();
        for (const auto& [key, item] : *dictionary) out[key] = asJSON(item);
        return out;
    }
    return nullptr;
}

bool blank(std::string_view line) {
    for (std::size_t i = 0; i < line.size();) {
        if (!graphemes::isWhiteSpaceScalar(graphemes::decode(line, i))) return false;
    }
    return true;
}

// One line's findings, or nothing when the answer cannot be trusted.
std::optional<std::vector<InlineFinding>> analyze(ExtensionScript::Runtime& rt, const std::string& line,
                                                  const ScriptAny& settings) {
    if (!rt.analyzer) return std::vector<InlineFinding>{};
    auto stopwatch = InferenceTiming::stopwatch(ExtensionScript::callerClock.get());
    int64_t unanswered;
    {
        std::lock_guard guard(rt.unansweredLock);
        unanswered = rt.unanswered;
    }
    Clock::Duration limit;
    {
        std::lock_guard guard(rt.settingsLock);
        limit = rt.analysisLimit;
    }
    rt.marks.findings.clear();
    rt.marks.length = utf16Length(line);
    rt.marks.package = rt.package.id;
    rt.marks.actions.clear();
    for (const auto& action : rt.package.actions.value_or(std::vector<ExtensionPackage::Action>{})) {
        rt.marks.actions.insert(action.id);
    }
    // Clears any earlier exception, so the test after the call sees only this line's.
    rt.context->setException(nullptr);
    rt.analyzer->call({line, settings});
    // Tested before the exception: a call that ran too long may also have thrown, and it must give
    // nullopt, which check leaves uncached, not the empty list of a plain throw, which is cached.
    if (stopwatch() > limit || rt.stopSentence()) return std::nullopt;
    {
        std::lock_guard guard(rt.unansweredLock);
        if (rt.unanswered != unanswered) return std::nullopt;
    }
    if (rt.context->exception()) {
        rt.context->setException(nullptr);
        return std::vector<InlineFinding>{};
    }
    return rt.marks.findings;
}

}  // namespace

ExtensionScript::Check ExtensionScript::check(std::string_view text, const ExtensionPackage::Values& values,
                                              std::stop_token stop) {
    Runtime* rt = runtime_.get();
    if (!rt->package.analyzes.value_or(false) || utf16Length(text) > checkUnits) return Check{};
    auto body = [rt, text = std::string(text), values](const std::function<bool()>& isOver) -> Check {
        if (!rt->analyzer) return Check{};
        ScriptAny settings = Runtime::plainValues(values);
        std::string settingsText =
            JSONText::print(asJSON(settings), -1, JSONText::BadUTF8::replace);
        // Trimmed only between checks, so a single long text can still grow the cache past 500
        // entries.
        if (rt->cache.size() > 500) rt->cache.clear();
        Check answer;
        int64_t offset = 0;
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            int64_t lineStart = offset;
            // Marks count UTF-16 units while start counts bytes: after a first line "é", offset is
            // 2 but start is 3. The 1 is the line feed.
            offset += utf16Length(line) + 1;
            start = end + 1;
            if (!blank(line)) {
                // JSON text holds no raw zero byte, so settings and line cannot run together into
                // another pair's key.
                std::string key = settingsText + std::string(1, '\0') + line;
                std::vector<InlineFinding> found;
                if (auto cached = rt->cache.find(key); cached != rt->cache.end()) {
                    found = cached->second;
                } else {
                    if (isOver()) throw CancellationError();
                    auto analysed = analyze(*rt, line, settings);
                    if (!analysed) {
                        answer.complete = false;
                        // A stopped runtime ends the whole check, and the catch below drops the
                        // marks gathered so far. Otherwise only this line is skipped and the later
                        // ones are still analysed.
                        if (rt->stopSentence()) throw ExtensionError::invalid(*rt->stopSentence());
                        continue;
                    }
                    rt->cache[key] = *analysed;
                    found = std::move(*analysed);
                }
                for (const InlineFinding& finding : found) answer.marks.push_back(finding.moved(lineStart));
            }
            if (end == text.size()) break;
        }
        return answer;
    };
    try {
        return rt->perform<Check>(checkLimit, rt->package.name + " did not answer in time.", stop, body);
    } catch (...) {
        return Check{{}, false};
    }
}

// Drops the complete flag, so an empty list can mean either no findings or a check that failed.
std::vector<InlineFinding> ExtensionScript::findings(std::string_view text, const ExtensionPackage::Values& values,
                                                     std::stop_token stop) {
    return check(text, values, stop).marks;
}

}  // namespace moxel
