/*
 * Sends model requests and turns the replies into parsed JSON, an inline suggestion or plain text.
 * Both stream loops open the lines, check the status, reduce each line to its "data:" payload and
 * decode it; read hands the events to a ReplyReader, while readRaw gathers text up to a character
 * limit. Requests join the caller's stop token with the client's own stop source, so either can
 * end them. The two diagnostic hooks are shared by the whole process: they are copied under a
 * mutex and called outside it.
 */
#include "Completion/StreamingCompletionClient.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>
#include <variant>

#include "Completion/CompletionRequest.h"
#include "Completion/ReplyReader.h"
#include "Completion/TextContext.h"
#include "Platform/Clock.h"
#include "Platform/JSONText.h"
#include "Platform/Platform.h"
#include "Completion/InferenceTiming.h"
#include "Completion/ModelErrors.h"
#include "Platform/ThreadName.h"

namespace moxel {

namespace {

using nlohmann::json;

HTTPError cancellation() { return HTTPError(HTTPError::Kind::cancelled, "The request was cancelled."); }

// The next stream line; one the transport refused as too long is an unusable reply.
std::optional<std::string> nextLine(const HTTPLines& lines) {
    // Other transport errors pass through unchanged, so a caller can still tell a lost connection
    // from a bad reply.
    try {
        return lines.next();
    } catch (const HTTPError& error) {
        if (error.kind() == HTTPError::Kind::lineTooLong) throw ProviderError::invalidStream();
        throw;
    }
}

// Diagnostic hooks have no effect on the request: whatever they throw is dropped.
template <class Hook, class... Args>
void callHook(const Hook& hook, Args&&... args) {
    try {
        hook(std::forward<Args>(args)...);
    } catch (...) {
    }
}

// A stop token that fires when either of two others does.
class EitherStop {
public:
    // If one of the tokens is already stopped, its callback runs inside this constructor, so
    // token() is stopped from the start. The object has to outlive the work it guards: once it is
    // gone, a later stop no longer reaches the token.
    EitherStop(std::stop_token a, std::stop_token b)
        : first_(std::move(a), Stop{&source_}), second_(std::move(b), Stop{&source_}) {}
    std::stop_token token() const { return source_.get_token(); }

private:
    struct Stop {
        std::stop_source* source;
        void operator()() const { source->request_stop(); }
    };
    // Declared before the callbacks because they use its address: members are destroyed in reverse
    // order, so both callbacks are unregistered before the source goes.
    std::stop_source source_;
    std::stop_callback<Stop> first_;
    std::stop_callback<Stop> second_;
};

struct Hooks {
    std::mutex mutex;
    StreamingCompletionClient::TraceHook trace;
    StreamingCompletionClient::RejectedReplyHook rejectedReply;
};

Hooks& hooks() {
    // Never deleted, so a thread still running while statics are destroyed finds the mutex intact.
    static Hooks* shared = new Hooks;  // used until the process ends
    return *shared;
}

double secondsSince(Clock::Instant start) { return seconds(Clock::continuous()->now() - start); }

// The path of a URL: from the first "/" after the authority up to a query or fragment.
std::string pathOf(const std::string& url) {
    if (url.empty()) return "";
    std::size_t from = 0;
    if (auto scheme = url.find("://"); scheme != std::string::npos) {
        from = url.find('/', scheme + 3);
        if (from == std::string::npos) return "";
    }
    std::size_t end = url.find_first_of("?#", from);
    return url.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// Needs `offset` below the text's size. Malformed bytes give a negative value, and `next` still
// moves past them.
UChar32 scalarAt(std::string_view text, std::size_t offset, std::size_t& next) {
    int32_t i = static_cast<int32_t>(offset);
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
    next = static_cast<std::size_t>(i);
    return c;
}

// The mirror of scalarAt: needs `offset` above 0 and sets `previous` to where the scalar starts.
UChar32 scalarBefore(std::string_view text, std::size_t offset, std::size_t& previous) {
    int32_t i = static_cast<int32_t>(offset);
    UChar32 c;
    U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), 0, i, c);
    previous = static_cast<std::size_t>(i);
    return c;
}

// Trims scalars that `trimmed` accepts at both ends.
template <class Test>
std::string_view trimScalars(std::string_view text, Test trimmed) {
    // Malformed bytes stop the trimming at that end and stay in the result, which is a view into
    // the caller's text. When everything is trimmed, `start` reaches the end and the second loop
    // does not run.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t next;
        UChar32 c = scalarAt(text, start, next);
        if (c < 0 || !trimmed(c)) break;
        start = next;
    }
    std::size_t end = text.size();
    while (end > start) {
        std::size_t previous;
        UChar32 c = scalarBefore(text, end, previous);
        if (c < 0 || !trimmed(c)) break;
        end = previous;
    }
    return text.substr(start, end - start);
}

// Space separators and tabs; line breaks stay.
bool isSpaceOrTab(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }
bool isWhiteSpaceOrLineBreak(UChar32 c) { return u_isUWhiteSpace(c); }

// Falls back to the unchanged text when ICU fails, so a comparison then works on the plain bytes.
std::string nfc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString normalized = normalizer->normalize(source, status);
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    normalized.toUTF8String(out);
    return out;
}

std::size_t characterCount(std::string_view text) {
    if (text.empty()) return 0;
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    std::size_t count = 0;
    if (U_SUCCESS(status) && characters) {
        characters->setText(ut, status);
        characters->first();
        while (characters->next() != icu::BreakIterator::DONE) ++count;
    } else {
        // Counting bytes matches the fallback of firstCharacters, so a count taken here and passed
        // there still covers the same length.
        count = text.size();
    }
    if (ut) utext_close(ut);
    return count;
}

// Counts the characters of a text that only grows, looking again only at its last character
// and what was added after it (an added scalar may join the last character).
class GrowingCount {
public:
    // Whether `text` (the text seen before, with more appended) has more than `limit` characters.
    bool exceeds(std::string_view text, std::size_t limit) {
        // With limit 3, "ab" counts 2 and leaves before_ 1 and lastStart_ 1. Appending a combining
        // accent and "c" recounts from "b": 1 + 2 = 3, and lastStart_ moves to byte 4. Appending
        // "d" then gives 2 + 2 = 4, which is over. The text may only grow between calls, or the
        // offset no longer fits it.
        std::string_view tail = text.substr(lastStart_);
        // Empty only while no text has arrived, since lastStart_ otherwise stands at the start of
        // a counted character.
        if (tail.empty()) return before_ > limit;
        UErrorCode status = U_ZERO_ERROR;
        UText* ut = utext_openUTF8(nullptr, tail.data(), static_cast<int64_t>(tail.size()), &status);
        std::unique_ptr<icu::BreakIterator> characters(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        std::size_t count = 0;
        std::size_t lastStart = 0;
        if (U_SUCCESS(status) && characters) {
            characters->setText(ut, status);
            int32_t start = characters->first();
            for (int32_t end = characters->next(); end != icu::BreakIterator::DONE; end = characters->next()) {
                lastStart = static_cast<std::size_t>(start);
                start = end;
                ++count;
            }
        }
        if (ut) utext_close(ut);
        std::size_t total = before_ + count;
        // The position stays put once the limit is passed, because offsetAfter measures from it.
        // It also keeps before_ below the limit, so `n - before_` cannot wrap when `n` is that
        // limit.
        if (total <= limit && count > 0) {
            before_ = total - 1;
            lastStart_ += lastStart;
        }
        return total > limit;
    }
    // The byte offset after the first `n` characters, once exceeds() has answered true.
    std::size_t offsetAfter(std::string_view text, std::size_t n) const {
        return lastStart_ + firstCharacters(text.substr(lastStart_), n - before_).size();
    }

private:
    std::size_t before_ = 0;     // characters before lastStart_
    std::size_t lastStart_ = 0;  // byte offset of the last character counted
};

// Whether `text` begins with `head`, character by character (canonically equivalent).
bool beginsWith(std::string_view text, std::string_view head) {
    if (head.empty()) return true;
    // Taking as many characters as `head` has keeps a letter and its accent together: "a" is no
    // beginning of "a" plus a combining accent, while a composed and a decomposed "é" match.
    return nfc(firstCharacters(text, characterCount(head))) == nfc(head);
}

// An event stream may begin with a byte-order mark, which is not part of its first line.
void dropByteOrderMark(std::string& line, bool& first) {
    // Only the first line is looked at; the same bytes at the start of a later line stay.
    if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    first = false;
}

// The payload of a "data:" line, trimmed; nothing for any other line or an empty payload.
std::optional<std::string_view> payloadOf(std::string_view line) {
    // The view points into `line`, which has to outlive it. Each "data:" line counts as an event
    // of its own; blank, "event:" and comment lines give nothing.
    if (line.substr(0, 5) != "data:") return std::nullopt;
    std::string_view payload = trimScalars(line.substr(5), isSpaceOrTab);
    if (payload.empty()) return std::nullopt;
    return payload;
}

// The error of a streamed reply with a status other than 200. Only a 400 is looked into, for the
// one refusal a caller answers by sending the request again; the body is not kept.
ProviderError statusError(int status, const HTTPLines& lines) {
    if (status != 400) return ProviderError::http(status);
    static constexpr std::string_view mandatory = "Reasoning is mandatory for this endpoint and cannot be disabled.";
    std::string body;
    try {
        // The size is tested before each line, so the last line read can carry the body past this
        // bound.
        while (body.size() < 16384) {
            std::optional<std::string> line = lines.next();
            if (!line) break;
            body += *line;
            body += '\n';
        }
    } catch (const std::exception&) {
        // A broken body is still the status's failure.
    }
    // After a broken read, the part received so far is still searched. Lines are joined with a
    // line break, so the sentence is found only within one line.
    if (body.find(mandatory) != std::string::npos) return ProviderError::reasoningMandatory();
    return ProviderError::http(status);
}

// Cancels the line stream however the reading ends.
struct CancelOnExit {
    const HTTPLines& lines;
    ~CancelOnExit() { lines.cancel(); }
};

// The first result of a race of two workers.
class FirstResult {
public:
    // The reading thread and the waiting thread can both settle; the mutex and this test make the
    // first result stand and drop a later one.
    void settle(std::variant<std::string, std::exception_ptr> result) {
        std::lock_guard lock(mutex_);
        if (!result_) result_ = std::move(result);
    }
    // Needs a settled result, as `result_` is not tested. The text is moved out, so this is to be
    // called once.
    std::string take() {
        std::lock_guard lock(mutex_);
        if (auto* error = std::get_if<std::exception_ptr>(&*result_)) std::rethrow_exception(*error);
        return std::move(std::get<std::string>(*result_));
    }

private:
    std::mutex mutex_;
    std::optional<std::variant<std::string, std::exception_ptr>> result_;
};

}  // namespace

StreamingCompletionClient::StreamingCompletionClient(bool local, std::optional<HTTPSession> configuration)
    : local_(local), session_(configuration.value_or(HTTPSession{})) {
    // Only a client built without a configuration is held to HTTP/1; a given one keeps its own
    // choice. The redirect and line settings below override a given configuration too.
    if (!configuration) session_.http1Only = true;
    session_.followRedirects = false;
    // Past this a line is refused anyway; the transport stops buffering it there.
    session_.maxLineBytes = lineLimit;
}

// This asks running requests to stop but does not wait for them. Since they use members of the
// client, the owner has to let them return first.
StreamingCompletionClient::~StreamingCompletionClient() { cancel(); }

StreamingCompletionClient& StreamingCompletionClient::local() {
    // Never destroyed, so requests through it can run until the process ends.
    static StreamingCompletionClient* shared = new StreamingCompletionClient(true);
    return *shared;
}

// Hands out a copy, so the hook runs without the lock and can itself call setTrace without a
// deadlock.
StreamingCompletionClient::TraceHook StreamingCompletionClient::trace() {
    std::lock_guard lock(hooks().mutex);
    return hooks().trace;
}

void StreamingCompletionClient::setTrace(TraceHook hook) {
    std::lock_guard lock(hooks().mutex);
    hooks().trace = std::move(hook);
}

StreamingCompletionClient::RejectedReplyHook StreamingCompletionClient::rejectedReply() {
    std::lock_guard lock(hooks().mutex);
    return hooks().rejectedReply;
}

void StreamingCompletionClient::setRejectedReply(RejectedReplyHook hook) {
    std::lock_guard lock(hooks().mutex);
    hooks().rejectedReply = std::move(hook);
}

// A stop source cannot be reset: later requests of this client are cancelled as well. On the
// shared local() client that affects all its users.
void StreamingCompletionClient::cancel() { cancelled_.request_stop(); }

std::map<std::string, double> StreamingCompletionClient::engineTimings(const json& object) {
    std::map<std::string, double> timings;
    if (!object.is_object()) return timings;
    // Entries that are not numbers are skipped. The three counts below are written afterwards, so
    // a top-level "tokens_cached" replaces one of the same name inside "timings".
    if (auto it = object.find("timings"); it != object.end() && it->is_object())
        for (const auto& [key, value] : it->items())
            if (value.is_number()) timings[key] = value.get<double>();
    for (const char* key : {"tokens_evaluated", "tokens_cached", "tokens_predicted"})
        if (auto it = object.find(key); it != object.end() && it->is_number()) timings[key] = it->get<double>();
    return timings;
}

json StreamingCompletionClient::whole(const HTTPRequest& request, std::stop_token stop, bool array) const {
    const Clock::Instant start = Clock::continuous()->now();
    EitherStop either(std::move(stop), cancelled_.get_token());
    if (either.token().stop_requested()) throw cancellation();
    auto http = Platform::http();
    HTTPDataReply reply = http->data(request, session_, either.token());
    // Tested before parsing, so an error page that is not JSON is reported by its status.
    if (reply.response.status != 200) throw ProviderError::http(reply.response.status);

    json parsed = JSONText::parse(reply.body);
    if (array) {
        // An empty array passes and becomes an empty vector in objects().
        if (!parsed.is_array()) throw ProviderError::invalidStream();
        for (const auto& element : parsed)
            if (!element.is_object()) throw ProviderError::invalidStream();
    } else if (!parsed.is_object()) {
        throw ProviderError::invalidStream();
    }

    // Reached only by an accepted reply: a request that throws above leaves no trace, unlike in
    // read.
    if (auto hook = trace()) {
        RequestTrace record;
        record.path = pathOf(request.url);
        record.body = request.body;
        // The body arrives in one piece here, so no separate time for the head is known and both
        // fields get the same value.
        record.headSeconds = record.totalSeconds = secondsSince(start);
        // For an array the figures come from its first element. The conditional yields a temporary
        // copy, which the reference keeps alive to the end of the block.
        const json& first = array ? (parsed.empty() ? json::object() : parsed.front()) : parsed;
        record.engine = engineTimings(first);
        callHook(hook, record);
    }
    return parsed;
}

json StreamingCompletionClient::object(const HTTPRequest& request, std::stop_token stop) const {
    return whole(request, std::move(stop), false);
}

std::vector<json> StreamingCompletionClient::objects(const HTTPRequest& request, std::stop_token stop) const {
    json array = whole(request, std::move(stop), true);
    std::vector<json> result;
    result.reserve(array.size());
    // whole has checked that each element is an object; moving them out of the local array spares
    // copying large ones.
    for (auto& element : array) result.push_back(std::move(element));
    return result;
}

std::string StreamingCompletionClient::reply(const HTTPRequest& request, StreamFormat format, std::string_view after,
                                             std::stop_token stop) const {
    json body = object(request, std::move(stop));
    const json* text = nullptr;
    // Each format other than continuation is read as a whole chat reply:
    // "choices"[0]."message"."content".
    if (format == StreamFormat::continuation) {
        if (auto it = body.find("content"); it != body.end()) text = &*it;
    } else if (auto choices = body.find("choices"); choices != body.end() && choices->is_array() && !choices->empty()) {
        const json& choice = choices->front();
        if (choice.is_object())
            if (auto message = choice.find("message"); message != choice.end() && message->is_object())
                if (auto content = message->find("content"); content != message->end()) text = &*content;
    }
    if (!text || !text->is_string()) throw ProviderError::invalidStream();
    std::string result = text->get<std::string>();
    // A model may repeat the text it was asked to continue. The repeat is removed by characters,
    // not by the byte length of `after`: if `after` holds "é" decomposed (3 bytes) and the reply
    // has it composed (2 bytes), 2 bytes go.
    if (!after.empty() && beginsWith(result, after))
        result.erase(0, firstCharacters(result, characterCount(after)).size());
    return result;
}

std::string StreamingCompletionClient::completion(const HTTPRequest& request, StreamFormat format,
                                                  const CompletionRequest& suggestion, std::string_view prefilled,
                                                  bool numbers, std::stop_token stop) const {
    EitherStop either(std::move(stop), cancelled_.get_token());
    return InferenceTiming::stream(
        suggestion.remaining, suggestion.timing(), suggestion.partial,
        [&](std::shared_ptr<StreamProgress> progress, std::stop_token raceStop) {
            // read gets the race's stop token rather than the one joined above, and joins the
            // client's own source to it again. Candidates reach the race through `progress` while
            // read is still running.
            return read(request, format, suggestion, prefilled, numbers, progress, raceStop);
        },
        either.token());
}

std::string StreamingCompletionClient::read(const HTTPRequest& request, StreamFormat format,
                                            const CompletionRequest& suggestion, std::string_view prefilled,
                                            bool numbers, const std::shared_ptr<StreamProgress>& progress,
                                            std::stop_token stop) const {
    const double seconds = suggestion.remaining;
    // This stopwatch follows the suggestion's timing and decides the deadline; `start` below only
    // feeds the trace.
    auto elapsed = InferenceTiming::stopwatch(suggestion.timing());
    const Clock::Instant start = Clock::continuous()->now();
    EitherStop either(std::move(stop), cancelled_.get_token());
    const std::stop_token cancelled = either.token();

    std::optional<RequestTrace> record;
    // Whether to record is decided once, here: a hook set later in the request gets nothing for
    // it.
    if (trace()) record = RequestTrace{pathOf(request.url), request.body};
    // Hands the trace over however the reading ends, when the hook is still set.
    struct Deliver {
        std::optional<RequestTrace>& record;
        Clock::Instant start;
        // Runs after the lines are cancelled, as it was declared before them. callHook has to
        // swallow what the hook throws, since an exception leaving a destructor ends the process.
        ~Deliver() {
            if (!record) return;
            if (auto hook = StreamingCompletionClient::trace()) {
                record->totalSeconds = secondsSince(start);
                callHook(hook, *record);
            }
        }
    } deliver{record, start};

    if (cancelled.stop_requested()) throw cancellation();
    HTTPLinesReply opened = Platform::http()->lines(request, session_, cancelled);
    CancelOnExit cancelOnExit{opened.lines};
    // Wakes a next() that is waiting for data when a stop comes from another thread. Being
    // declared last, it is unregistered before the lines it refers to are destroyed.
    std::stop_callback stopLines(cancelled, [&lines = opened.lines] { lines.cancel(); });
    // Taken before the status test, so the trace of a refused request has it too.
    if (record) record->headSeconds = secondsSince(start);
    if (opened.response.status != 200) throw statusError(opened.response.status, opened.lines);

    ReplyReader reader(suggestion.prompt(), std::string(prefilled), numbers, seconds, suggestion.target, elapsed,
                       progress);
    const CompletionStreamDecoder decoder(format);
    std::size_t total = 0;
    bool firstLine = true;

    for (;;) {
        if (cancelled.stop_requested()) throw cancellation();
        std::optional<std::string> line = nextLine(opened.lines);
        if (!line) break;
        dropByteOrderMark(*line, firstLine);
        if (cancelled.stop_requested()) throw cancellation();
        // Tested only when a line has arrived; a silent stream has to be ended through the stop
        // token.
        if (elapsed() >= duration(seconds)) throw InferenceError::deadline();
        if (line->size() > lineLimit) throw ProviderError::invalidStream();
        // Lines without a payload count too, so a stream of comments or blank data cannot run past
        // the limit unnoticed.
        total += line->size();
        if (total > streamLimit) throw ProviderError::invalidStream();

        auto payload = payloadOf(*line);
        if (!payload) continue;
        StreamEvent event = decoder.decode(*payload);
        if (record) {
            record->eventSeconds.push_back(secondsSince(start));
            // The latest event decides, so a reply answered before its finishing event stays
            // marked as dropped.
            record->dropped = !event.finished;
            if (event.finished) {
                // Parsed a second time, for the trace only. "[DONE]" is no JSON object and leaves
                // the figures as they were.
                json parsed = JSONText::parseOrDiscarded(*payload);
                if (parsed.is_object()) record->engine = engineTimings(parsed);
            }
        }
        // An answer returns at once and the destructors cancel the rest of the stream. An unusable
        // outcome leaves the loop and ends like a stream that ran out without an answer.
        ReplyReader::Outcome outcome = reader.take(event.text, event.finished);
        if (outcome.kind == ReplyReader::Outcome::Kind::answer) return outcome.text;
        if (outcome.kind == ReplyReader::Outcome::Kind::unusable) break;
    }
    // If a cancelled stream simply stops giving lines, the loop ends as at a normal end; without
    // this test the cancellation would be reported as an empty reply.
    if (cancelled.stop_requested()) throw cancellation();

    if (auto hook = rejectedReply()) {
        const std::string& output = reader.output;
        // The hook gets the full answer: "Hel" prefilled with output "lo" is joined to "Hello",
        // while output "Hello" already has the beginning and stays as it is.
        bool joined = !reader.prefilled.empty() && !beginsWith(output, reader.prefilled);
        callHook(hook, joined ? reader.prefilled + output : output, reader.prompt.anchor);
    }
    throw InferenceError::empty();
}

// Has no time limit of its own and does not look at the client's stop source; rawText supplies
// both through `stop`.
std::string StreamingCompletionClient::readRaw(const HTTPRequest& request, StreamFormat format, std::size_t limit,
                                               std::stop_token stop) const {
    if (stop.stop_requested()) throw cancellation();
    HTTPLinesReply opened = Platform::http()->lines(request, session_, stop);
    CancelOnExit cancelOnExit{opened.lines};
    std::stop_callback stopLines(stop, [&lines = opened.lines] { lines.cancel(); });
    if (opened.response.status != 200) throw statusError(opened.response.status, opened.lines);

    const CompletionStreamDecoder decoder(format);
    std::string text;
    GrowingCount counter;
    bool firstLine = true;
    for (;;) {
        if (stop.stop_requested()) throw cancellation();
        std::optional<std::string> line = nextLine(opened.lines);
        if (!line) break;
        dropByteOrderMark(*line, firstLine);
        if (stop.stop_requested()) throw cancellation();
        // No event is longer than a stream line may be; this also bounds what one line adds.
        if (line->size() > lineLimit) throw ProviderError::invalidStream();
        auto payload = payloadOf(*line);
        if (!payload) continue;
        StreamEvent event = decoder.decode(*payload);
        text += event.text;
        // Text of exactly `limit` characters reads on, because a following accent may still join
        // the last one. The test precedes the finished flag so that the last event's text is cut
        // as well.
        if (counter.exceeds(text, limit)) {
            text.resize(counter.offsetAfter(text, limit));
            break;
        }
        if (event.finished) break;
    }
    if (stop.stop_requested()) throw cancellation();
    // Trimmed after the cut, so outer spaces use up the limit: with limit 5, two spaces and
    // "abcdef" are cut to two spaces and "abc", and "abc" is returned.
    std::string_view trimmed = trimScalars(text, isWhiteSpaceOrLineBreak);
    if (trimmed.empty()) throw InferenceError::empty();
    return std::string(trimmed);
}

std::string StreamingCompletionClient::rawText(const HTTPRequest& request, StreamFormat format, double seconds,
                                               std::size_t limit, std::stop_token stop,
                                               std::shared_ptr<Clock> clock) const {
    EitherStop either(std::move(stop), cancelled_.get_token());
    if (either.token().stop_requested()) throw cancellation();
    // With no time the timer fires at once: no request is sent.
    if (!(seconds > 0)) throw InferenceError::deadline();

    if (!clock) clock = Clock::continuous();
    // Fixed before the thread starts, so opening the connection counts against the time as well.
    const Clock::Instant end = clock->now() + duration(seconds);

    // Declared before the thread, which uses both by reference: should the wait below throw, the
    // jthread's destructor stops and joins it while they still exist.
    FirstResult first;
    std::stop_source timerStop;
    std::jthread reader([&](std::stop_token readerStop) {
        nameThisThread("stream reader");
        try {
            // Success and failure both settle a result, which is what take() relies on. An
            // exception leaving the thread function would end the process.
            first.settle(readRaw(request, format, limit, readerStop));
        } catch (...) {
            first.settle(std::current_exception());
        }
        // Wakes the sleep below, which would otherwise last until the deadline although the reply
        // is complete.
        timerStop.request_stop();
    });
    // Settles nothing itself: the stopped reader fails, and its error becomes the result.
    std::stop_callback cancelled(either.token(), [&] {
        reader.request_stop();
        timerStop.request_stop();
    });
    // If the reader settled just before the time ran out, its result stands and this one is
    // dropped.
    if (clock->sleepUntil(end, timerStop.get_token()))
        first.settle(std::make_exception_ptr(InferenceError::deadline()));
    reader.request_stop();
    // After the join a result is certain to be there, and the thread no longer uses the caller's
    // request or the locals above.
    reader.join();
    return first.take();
}

}  // namespace moxel
