// What a script can ask for beyond its returned text: the members of the frozen `moxel`
// object and the natives behind them. Every request is checked against fixed limits and
// recorded or refused quietly; fetches fail with a message.
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <cmath>
#include <random>
#include <stdexcept>

#include "Platform/Graphemes.h"
#include "Extensions/NetworkFetch.h"
#include "Extensions/PackageRules.h"
#include "Extensions/ScriptRuntime.h"
#include "Platform/Base64.h"
#include "Platform/Platform.h"
#include "Platform/SmallSeams.h"
#include "Platform/SpellChecking.h"

namespace moxel {

namespace {

using Value = std::shared_ptr<ScriptValue>;
using Arguments = ScriptContext::Arguments;
namespace rules = package_rules;

bool isFunction(const Value& value) {
    // Judged by its members: an object that has both "call" and "apply" counts as a function.
    return value && value->isObject() && value->hasProperty("call") && value->hasProperty("apply");
}

// Arrays and functions pass too; what this keeps out is missing handles, null and simple values
// such as strings and numbers.
bool isPlainObject(const Value& value) { return value && value->isObject() && !value->isNull(); }

using Runtime = ExtensionScript::Runtime;

// Text arguments (of words, latin, base64Encode, …) hold at most as much as the longest text a
// script is handed, a fetched body; a longer one is refused with an error before it is copied.
constexpr std::size_t textUnits = NetworkFetch::bodyLimit;

// A text argument: the language's conversion to a string, or the empty text (also for an
// object whose text is too long).
std::string textOf(const Value& value) {
    if (!value) return {};
    if (auto text = value->toStringWithin(textUnits)) return *text;
    // A string past the limit raises an error, so the script does not get an answer worked out
    // from an empty text. An object whose text is too long falls through to the empty text.
    if (value->isString()) throw std::length_error("the text is too long.");
    return {};
}

// A string within the units of `characters` characters; nothing for anything else, and nothing
// for a longer string, which breaks its rule.
std::optional<std::string> stringOf(const Value& value, std::size_t characters) {
    // Unlike textOf, nothing is converted: the number 5 gives nothing here, not "5".
    if (!value || !value->isString()) return std::nullopt;
    // This limit is coarse: 80 characters allow 1,280 units. Where the exact count matters, the
    // box that receives the text checks it.
    return value->toStringWithin(Runtime::unitsFor(characters));
}

// An optional string: nothing when it is not a string (its default applies); a string past the
// units of `characters` characters marks the request as `refused`.
std::optional<std::string> optionalString(const Value& value, std::size_t characters, bool& refused) {
    if (!value || !value->isString()) return std::nullopt;
    auto text = value->toStringWithin(Runtime::unitsFor(characters));
    // The flag is set but not cleared here, so a native can pass one flag through several options
    // and test it once at the end.
    if (!text) refused = true;
    return text;
}

Value member(const Value& object, const char* name) {
    // Answers a missing handle for anything without members, so callers can ask for an option
    // without first checking that options were given.
    if (!isPlainObject(object)) return nullptr;
    return object->forProperty(name);
}

std::string trimmed(std::string_view text) { return std::string(graphemes::trimSpacesAndLineBreaks(text)); }

// Builds new script data at each call, so a script may change what it was given without touching
// native state. Positions and counts become doubles, the number type scripts use.
ScriptAny spanObjects(const std::vector<TextSpan>& spans) {
    ScriptAny::List list;
    for (const TextSpan& span : spans) {
        ScriptAny::List guesses;
        for (const auto& guess : span.guesses) guesses.emplace_back(guess);
        list.emplace_back(ScriptAny::Dictionary{{"text", span.text},
                                                {"start", static_cast<double>(span.start)},
                                                {"end", static_cast<double>(span.end)},
                                                {"words", static_cast<double>(span.words)},
                                                {"kind", span.kind},
                                                {"message", span.message},
                                                {"guesses", std::move(guesses)},
                                                {"correction", span.correction}});
    }
    return list;
}

// "Any-Latin; Latin-ASCII", then diacritics stripped; transforms are kept per thread.
std::string latin(const std::string& text) {
    // Building a transliterator is costly, so each thread builds its two on first use and keeps
    // them.
    thread_local std::unique_ptr<icu::Transliterator> toLatin, stripped;
    UErrorCode status = U_ZERO_ERROR;
    if (!toLatin) toLatin.reset(icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
    // ICU functions do nothing when handed a status that already holds an error, so a failure of
    // the first transform must not reach the second.
    status = U_ZERO_ERROR;
    if (!stripped) {
        // Decomposing splits "ñ" into "n" and a combining tilde, the removal drops the tilde, and
        // the last step joins again whatever can still be joined.
        stripped.reset(icu::Transliterator::createInstance("NFD; [:Nonspacing Mark:] Remove; NFC", UTRANS_FORWARD, status));
    }
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    // A transform that could not be created is skipped, so the text then passes that step
    // unchanged. Creating it is tried again at the next call.
    if (toLatin) toLatin->transliterate(u);
    if (stripped) stripped->transliterate(u);
    std::string out;
    u.toUTF8String(out);
    return out;
}

int64_t randomBelow(double n) {
    // Written as a negated comparison so that NaN is caught too. The upper bound is 2 to the power
    // of 53, up to which a double holds whole numbers exactly, so the result reaches the script
    // unrounded.
    if (!(n >= 1) || n > 9007199254740992.0) return 0;
    // The fraction is dropped: 6.9 becomes 6 and the draw gives 0 to 5. With 1 the answer is 0.
    auto bound = static_cast<uint64_t>(std::trunc(n));
    std::random_device source;
    std::uniform_int_distribution<uint64_t> draw(0, bound - 1);
    return static_cast<int64_t>(draw(source));
}

std::optional<std::string> base64Decoded(const std::string& text) {
    std::string alphabet;
    // Characters outside the alphabet, such as line breaks, are skipped and not treated as errors:
    // "aGk=" followed by a newline still decodes to "hi".
    for (char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
            c == '=') {
            alphabet += c;
        }
    }
    auto bytes = base64::decode(alphabet);
    // The bytes go back to the script as text, so a decoded value that is not valid UTF-8 counts
    // as no result.
    if (!bytes || !rules::validUTF8(*bytes)) return std::nullopt;
    return bytes;
}

constexpr const char* dateScript =
    "moxel.date = function (text, options) {\n"
    "  var language = (options !== undefined && options !== null && options.language !== undefined &&\n"
    "                  options.language !== null) ? String(options.language) : \"\";\n"
    "  var answer = __moxelDate(text === undefined || text === null ? \"\" : text, language);\n"
    "  if (!answer || answer.error !== undefined) {\n"
    "    throw new Error((answer && answer.error) || \"that is not a date I understand.\");\n"
    "  }\n"
    "  return answer.date;\n"
    "};";

// The native answers with an object holding either a body or an error, and this wrapper turns the
// error into a script Error that the script can catch. The test is on the error member, so an
// empty body is returned as a normal answer. A missing url is passed on as empty text.
constexpr const char* fetchScript =
    "moxel.fetch = function (url) {\n"
    "  var answer = __moxelFetch(url === undefined || url === null ? \"\" : url);\n"
    "  if (!answer || answer.error !== undefined) {\n"
    "    throw new Error((answer && answer.error) || \"the request failed.\");\n"
    "  }\n"
    "  return answer.body;\n"
    "};";

}  // namespace

// MARK: NoticeBox

void NoticeBox::begin() {
    // Starts from an empty collection, so nothing left by an earlier command can show up in this
    // one.
    collected = Collected{};
    open = true;
}

NoticeBox::Collected NoticeBox::end() {
    open = false;
    Collected out = std::move(collected);
    // Moving from a value does not promise to empty it (a moved optional still counts as set), so
    // the collection is replaced outright.
    collected = Collected{};
    return out;
}

bool NoticeBox::add(std::string title, std::string message, std::string symbol, double after, std::string motion,
                    std::string time) {
    // With eight notices collected the size is 8 and the ninth is refused. The false goes back to
    // the script as the result of notify.
    if (!open || collected.items.size() > 7) return false;
    // Trimmed before measuring, so a title made only of spaces has length 0 and is refused, while
    // spaces around a title do not use up its 80 characters.
    title = trimmed(title);
    message = trimmed(message);
    symbol = trimmed(symbol);
    motion = trimmed(motion);
    time = trimmed(time);
    if (!rules::lengthWithin(title, 1, 80) || !rules::lengthWithin(message, 0, 200) || !rules::lengthWithin(time, 0, 40)) {
        return false;
    }
    if (!rules::plain(title) || !rules::plain(message) || !rules::plain(time)) return false;
    if (!rules::isScriptSymbol(symbol)) return false;
    const auto& motions = ExtensionAck::motions();
    // An empty motion means none and is allowed here. ack has no such exception: there the motion
    // must be in the list.
    if (!motion.empty() && std::find(motions.begin(), motions.end(), motion) == motions.end()) return false;
    // Accepts whole numbers from 0 to 90,000, so 1.5 and infinity are refused and the conversion
    // to an integer below loses nothing.
    if (!std::isfinite(after) || after < 0 || after > 90'000 || std::trunc(after) != after) return false;
    collected.items.push_back(ExtensionNotice{title, message, symbol, static_cast<int64_t>(after),
                                             motion.empty() ? std::nullopt : std::optional(motion),
                                             time.empty() ? std::nullopt : std::optional(time)});
    return true;
}

bool NoticeBox::ack(const std::string& symbol, const std::string& motion) {
    const auto& motions = ExtensionAck::motions();
    if (!open || !rules::isScriptSymbol(symbol) || std::find(motions.begin(), motions.end(), motion) == motions.end()) {
        return false;
    }
    // One value is kept, not a list: a later accepted call replaces an earlier one, and a refused
    // call leaves the earlier one in place.
    collected.played = ExtensionAck{symbol, motion};
    return true;
}

bool NoticeBox::cursor(const std::string& name) {
    auto cursors = Platform::cursors();
    // Where the platform offers no cursors, each request is refused. An accepted one replaces the
    // one before it, as in ack.
    if (!open || !cursors || !cursors->accepts(name)) return false;
    collected.pointed = ExtensionCursor::Shape{name};
    return true;
}

std::optional<std::string> NoticeBox::line(std::string_view text) {
    std::string cleaned = trimmed(text);
    // Judged after trimming: "  3 left " becomes "3 left", and a text of spaces alone gives
    // nothing. Both fixed menu-bar texts and the results of label functions pass through here.
    if (!rules::lengthWithin(cleaned, 1, 40) || !rules::plain(cleaned)) return std::nullopt;
    return cleaned;
}

// MARK: MarkBox

std::vector<std::string> MarkBox::fixes(const Value& value) {
    auto fitting = [](const Value& v) -> std::optional<std::string> {
        auto text = stringOf(v, 120);
        if (!text || !rules::lengthWithin(*text, 1, 120) || !rules::plain(*text)) return std::nullopt;
        return text;
    };
    // A single string counts as a list of one. Anything that is neither a fitting string nor an
    // array ends as an empty list.
    if (auto one = fitting(value)) return {*one};
    if (value && value->isArray()) {
        Value lengthValue = value->forProperty("length");
        int32_t length = lengthValue ? lengthValue->toInt32() : 0;
        // The length comes from the script, so it is limited to 1 to 3 before the loop reads by
        // index.
        if (length < 1 || length > 3) return {};
        std::vector<std::string> list;
        for (int32_t i = 0; i < length; ++i) {
            auto item = fitting(value->objectAtIndexedSubscript(i));
            // One unfitting item voids the whole list, so the mark is not left with part of the
            // replacements the script offered.
            if (!item) return {};
            list.push_back(std::move(*item));
        }
        return list;
    }
    return {};
}

void MarkBox::add(const Value& range, const std::string& message, const Value& options) {
    // Each failed check of the range or message drops the mark without telling the script.
    Value startValue = member(range, "start");
    Value endValue = member(range, "end");
    if (!startValue || !endValue || !startValue->isNumber() || !endValue->isNumber()) return;
    // Fractions are cut off by the conversion, so a start of 3.7 is taken as 3.
    int64_t start = startValue->toInt32();
    int64_t end = endValue->toInt32();
    // The range must hold at least one position and stay within the line. With a length of 10, 0
    // to 10 is accepted, while 4 to 4 and 8 to 11 are dropped.
    if (start < 0 || start >= end || end > length) return;
    if (!rules::lengthWithin(message, 1, 160) || !rules::plain(message)) return;
    InlineFinding::Kind kind = InlineFinding::Kind::custom;
    std::vector<std::string> replacements;
    std::optional<std::string> actionID;
    bool apply = false;
    bool shown = true;
    if (isPlainObject(options)) {
        // Replacements that break their rules leave the list empty, but the mark itself usually
        // stays.
        if (options->hasProperty("replacement")) replacements = fixes(options->forProperty("replacement"));
        // An action must be one of the known actions; otherwise the mark is kept without it. The
        // stored id carries the package in front: package "demo" and action "fix" give "demo.fix".
        if (auto action = stringOf(options->forProperty("action"), 100); action && actions.count(*action)) {
            actionID = package + "." + *action;
        }
        // A missing, overlong or unknown kind name keeps the custom kind.
        if (auto name = stringOf(options->forProperty("kind"), 40)) kind = InlineFinding::kindOf(*name).value_or(kind);
        Value applyValue = options->forProperty("apply");
        apply = applyValue && applyValue->isBoolean() && applyValue->toBool();
        Value underline = options->forProperty("underline");
        // A mark without an underline cannot be seen, so it is kept only when it is to be applied
        // and has a replacement. Only a real boolean false hides it; 0 or a missing value leaves
        // it shown.
        if (underline && underline->isBoolean() && !underline->toBool()) {
            if (!apply || replacements.empty()) return;
            shown = false;
        }
    }
    findings.push_back(InlineFinding::make(kind, start, end, message, std::move(replacements), std::move(actionID), apply,
                                           shown, package));
}

// MARK: Natives

void ExtensionScript::Runtime::install(const Value& moxel) {
    ScriptContext& context = *this->context;
    // The natives hold the runtime by plain pointer. They run on the worker inside script code, so
    // they may use worker state without a lock but must take settingsLock for the settings.
    Runtime* rt = this;
    // Wraps a function from text to spans as a native, so the four facts below share one
    // conversion in and one conversion out.
    auto facts = [rt](std::vector<TextSpan> (*fact)(std::string_view)) {
        return [rt, fact](const Arguments& arguments) -> ScriptAny {
            (void)rt;
            return spanObjects(fact(textOf(arguments.at(0))));
        };
    };
    moxel->setObject(context.function(1, facts(TextFacts::sentences)), "sentences");
    moxel->setObject(context.function(1, facts(TextFacts::words)), "words");
    moxel->setObject(context.function(1, facts(TextFacts::repetitions)), "repetitions");
    moxel->setObject(context.function(1, facts(TextFacts::passive)), "passive");
    // The member is absent when there is no checker, and freezing prevents adding it later, so the
    // checker must be set before install.
    if (checker) {
        moxel->setObject(context.function(1,
                                          [rt](const Arguments& arguments) -> ScriptAny {
                                              auto spans = TextFacts::proofread(textOf(arguments.at(0)), rt->checker.get());
                                              // The script gets an empty list, the same as for a
                                              // text without findings. The counter keeps the
                                              // difference, and has its own lock because it is not
                                              // limited to the worker.
                                              if (!spans) {
                                                  std::lock_guard guard(rt->unansweredLock);
                                                  ++rt->unanswered;
                                                  return ScriptAny::List{};
                                              }
                                              return spanObjects(*spans);
                                          }),
                         "proofread");
    }
    moxel->setObject(context.function(3,
                                      [rt](const Arguments& arguments) -> ScriptAny {
                                          // A message past its 160 characters is dropped unread.
                                          auto message = arguments.at(1)->toStringWithin(Runtime::unitsFor(160));
                                          // The message is converted to text, so a number is
                                          // accepted as a message too. Dropped marks give the
                                          // script no sign.
                                          if (message) rt->marks.add(arguments.at(0), *message, arguments.at(2));
                                          return {};
                                      }),
                     "mark");
    moxel->setObject(context.function(1,
                                      [](const Arguments& arguments) -> ScriptAny {
                                          // An argument that does not convert to a number becomes
                                          // NaN, for which randomBelow answers 0.
                                          return static_cast<double>(randomBelow(arguments.at(0)->toDouble()));
                                      }),
                     "random");
    moxel->setObject(context.function(1, [](const Arguments& arguments) -> ScriptAny { return latin(textOf(arguments.at(0))); }),
                     "latin");
    moxel->setObject(context.function(1,
                                      [](const Arguments& arguments) -> ScriptAny {
                                          return base64::encode(textOf(arguments.at(0)));
                                      }),
                     "base64Encode");
    moxel->setObject(context.function(1,
                                      [](const Arguments& arguments) -> ScriptAny {
                                          auto decoded = base64Decoded(textOf(arguments.at(0)));
                                          // Input that cannot be decoded to text gives the script
                                          // an empty value, not an error.
                                          if (!decoded) return {};
                                          return *decoded;
                                      }),
                     "base64Decode");
    moxel->setObject(context.function(3,
                                      [rt](const Arguments& arguments) -> ScriptAny {
                                          // The title must be a real string. The message may be
                                          // left out, and a message of another type counts as left
                                          // out.
                                          auto title = stringOf(arguments.at(0), 80);
                                          if (!title) return false;
                                          bool refused = false;
                                          std::string message = optionalString(arguments.at(1), 200, refused).value_or("");
                                          std::string symbol = "bell", motion, time;
                                          double after = 0;
                                          const Value& options = arguments.at(2);
                                          if (isPlainObject(options)) {
                                              // An empty symbol keeps "bell", because add would
                                              // refuse an empty one less usefully than a default
                                              // shows.
                                              if (auto s = optionalString(options->forProperty("symbol"), 40, refused); s && !s->empty()) symbol = *s;
                                              if (Value a = options->forProperty("after"); a && a->isNumber()) after = a->toDouble();
                                              if (auto m = optionalString(options->forProperty("motion"), 40, refused)) motion = *m;
                                              if (auto t = optionalString(options->forProperty("time"), 40, refused)) time = *t;
                                          }
                                          // Tested once after all the options are read, since the
                                          // message or one of the option texts may have set the
                                          // flag.
                                          if (refused) return false;
                                          return rt->notices.add(*title, message, symbol, after, motion, time);
                                      }),
                     "notify");
    moxel->setObject(context.function(2,
                                      [rt](const Arguments& arguments) -> ScriptAny {
                                          auto symbol = stringOf(arguments.at(0), 40);
                                          if (!symbol) return false;
                                          // Used when the motion is missing or empty. Like a
                                          // motion the script names, it still has to be in the
                                          // list that ack checks.
                                          std::string motion = "rotate";
                                          bool refused = false;
                                          if (auto m = optionalString(member(arguments.at(1), "motion"), 40, refused); m && !m->empty()) {
                                              motion = *m;
                                          }
                                          if (refused) return false;
                                          return rt->notices.ack(*symbol, motion);
                                      }),
                     "ack");
    moxel->setObject(context.function(1,
                                      [rt](const Arguments& arguments) -> ScriptAny {
                                          auto name = stringOf(arguments.at(0), 40);
                                          return name ? rt->notices.cursor(*name) : false;
                                      }),
                     "cursor");
    moxel->setObject(context.function(1,
                                      [rt](const Arguments& arguments) -> ScriptAny {
                                          const Value& flag = arguments.at(0);
                                          // Needs a real boolean and a running command with its
                                          // box open; outside a command the script gets false.
                                          if (!rt->commandOpen || !flag->isBoolean() || !rt->notices.open) return false;
                                          // Once the caller has timed out or stopped, script code
                                          // may still run for a moment. Its late request must not
                                          // reach the owner.
                                          if (rt->callOver && rt->callOver()) return false;
                                          bool spinning = flag->toBool();
                                          // The last accepted value stays in the collection and
                                          // goes out with the command's result, besides being
                                          // reported at once through the callback.
                                          rt->notices.collected.spinning = spinning;
                                          OnLoading onLoading;
                                          {
                                              std::lock_guard guard(rt->settingsLock);
                                              // Copied under the lock and called after it is
                                              // released. A callback that used one of the setters
                                              // with the lock held would wait for itself.
                                              onLoading = rt->onLoading;
                                          }
                                          if (onLoading) onLoading(spinning);
                                          return true;
                                      }),
                     "loading");
    moxel->setObject(context.function(3,
                                      [rt](const Arguments& arguments) -> ScriptAny {
                                          auto symbol = stringOf(arguments.at(0), 40);
                                          if (!symbol) return false;
                                          // Leaves a missing or non-number value below the minimum
                                          // of 1, so a bar without seconds is refused.
                                          double seconds = -1;
                                          std::string tip;
                                          bool refused = false;
                                          const Value& options = arguments.at(2);
                                          if (isPlainObject(options)) {
                                              if (Value s = options->forProperty("seconds"); s && s->isNumber()) seconds = s->toDouble();
                                              if (auto t = optionalString(options->forProperty("tip"), 200, refused)) tip = *t;
                                          }
                                          if (refused) return false;
                                          const Value& shown = arguments.at(1);
                                          NoticeBox& box = rt->notices;
                                          auto fits = [&] {
                                              std::string cleanTip = trimmed(tip);
                                              // Eight bars at most: with seven collected another
                                              // fits, with eight it does not. The seconds must be
                                              // whole, so the later conversion to an integer is
                                              // exact.
                                              return box.open && box.collected.lines.size() <= 7 &&
                                                     rules::isScriptSymbol(*symbol) && std::isfinite(seconds) &&
                                                     std::trunc(seconds) == seconds && seconds >= 1 &&
                                                     seconds <= 90'000 && rules::lengthWithin(cleanTip, 0, 200) &&
                                                     rules::plain(cleanTip);
                                          };
                                          if (shown->isString()) {
                                              // A text too long to read becomes the empty text,
                                              // which line turns into nothing, so the bar is
                                              // refused.
                                              auto text = NoticeBox::line(shown->toStringWithin(Runtime::unitsFor(40)).value_or(""));
                                              if (!fits() || !text) return false;
                                              box.collected.lines.push_back(
                                                  {*symbol, static_cast<int64_t>(seconds), trimmed(tip), text, -1});
                                              return true;
                                          }
                                          if (!isFunction(shown)) return false;
                                          // Numbers only go up, even for a refused bar, so a late
                                          // release of an old label cannot erase a newer function.
                                          int64_t label = rt->nextBarLabel++;
                                          rt->barLabels[label] = shown;
                                          // The function was stored before this test, so a refused
                                          // bar has to take it out again or it would stay until
                                          // the worker ends.
                                          if (!fits()) {
                                              rt->barLabels.erase(label);
                                              return false;
                                          }
                                          // The bar carries the label number in place of a text.
                                          // renderBar later finds the function by it, and
                                          // releaseBars or releaseLabel erases it.
                                          box.collected.lines.push_back(
                                              {*symbol, static_cast<int64_t>(seconds), trimmed(tip), std::nullopt, label});
                                          return true;
                                      }),
                     "menubar");

    context.setObject(context.function(2,
                                       [rt](const Arguments& arguments) -> ScriptAny {
                                           (void)rt;
                                           (void)arguments;
                                           return ScriptAny::Dictionary{{"error", "that is not a date I understand."}};
                                       }),
                      "__moxelDate");
    context.evaluateScript(dateScript);
    context.setObject(context.function(1,
                                       [rt](const Arguments& arguments) -> ScriptAny {
                                           // Failures are turned into an error member here, and
                                           // the script wrapper throws it. An address over the
                                           // text limit raises an error in textOf and also ends as
                                           // the general sentence.
                                           try {
                                               return ScriptAny::Dictionary{{"body", rt->fetch(textOf(arguments.at(0)))}};
                                           } catch (const NetworkFetch::Failure& failure) {
                                               return ScriptAny::Dictionary{{"error", failure.message}};
                                           } catch (...) {
                                               return ScriptAny::Dictionary{{"error", "the request failed."}};
                                           }
                                       }),
                      "__moxelFetch");
    // The wrapper assigns to moxel by its global name, so that name must already be set when
    // install runs.
    context.evaluateScript(fetchScript);
    // Comes last because a frozen object takes no new members: the natives and both wrappers must
    // be in place first.
    context.evaluateScript("Object.freeze(moxel)");
}

std::string ExtensionScript::Runtime::fetch(const std::string& address) {
    // A package that says nothing about the network counts as not using it. This is checked before
    // the owner's permission, which cannot make up for a missing declaration.
    if (!package.network.value_or(false)) throw NetworkFetch::Failure{"this extension does not use the network."};
    // A label function or the analyzer runs without an open command and so cannot fetch. Neither
    // can a command whose caller has already gone.
    if (!commandOpen || (callOver && callOver())) {
        throw NetworkFetch::Failure{"network is only available while a command runs."};
    }
    FetchTransport transport;
    {
        std::lock_guard guard(settingsLock);
        if (!networkAllowed) throw NetworkFetch::Failure{"this extension is not allowed to use the network."};
        // Copied so that the request runs without the lock. Otherwise the owner's setters would
        // wait for as long as the request takes.
        transport = fetchTransport;
    }
    // Counted before the address is looked at, so an address refused below uses up one of the
    // four. Calls refused above do not count.
    if (++fetches > 4) throw NetworkFetch::Failure{"a command can make 4 network calls."};
    NetworkFetch::Address screened = NetworkFetch::screen(address);
    // The same test is applied to the screened host here and handed on to perform, so both work
    // from the hosts the package declares.
    auto declared = [this](const std::string& host) { return hosts.count(host) > 0; };
    if (!declared(screened.host)) throw NetworkFetch::Failure::notAllowed();
    // A transport set by the owner takes the place of the built-in request, but it too receives
    // only an address that passed the screening and the host test.
    if (transport) return transport(screened.url);
    return NetworkFetch::perform(screened, callOver, declared);
}

std::optional<std::string> ExtensionScript::Runtime::renderBar(int64_t label, int64_t remaining) {
    auto found = barLabels.find(label);
    // A label that was released, or whose run failed, is simply unknown and gives no text.
    if (found == barLabels.end()) return std::nullopt;
    Value function = found->second;
    context->setException(nullptr);
    // No command is open during this call, so notices and fetches asked for by the label function
    // are refused.
    Value result = function->call({static_cast<double>(remaining)});
    // A function that threw or was ended by the guard gives no text. The exception is cleared so
    // that it is not taken for one of the next call.
    if (context->exception() || stopSentence()) {
        context->setException(nullptr);
        return std::nullopt;
    }
    // A number is accepted and shown as its text, so a function may return the remaining count
    // itself. Other types give nothing.
    if (!result || !(result->isString() || result->isNumber())) return std::nullopt;
    return NoticeBox::line(result->toStringWithin(unitsFor(40)).value_or(""));
}

}  // namespace moxel
