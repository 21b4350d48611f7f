/*
 * Writes a suggestion token by token, comparing two readings of the same prompt that differ only
 * in their lead-in. The loop in guided fetches the likely next tokens of both readings, as one
 * request or two parallel ones, and lets choose pick one. The picked id joins both prompts for the
 * next step, while its text goes to a ReplyReader, which decides when the text is an answer or
 * unusable. A field reply of unexpected shape yields no candidates, which ends the loop just as a
 * lack of fitting tokens does.
 */
#include "Completion/FieldGuidance.h"

#include <unicode/utf8.h>

#include <cmath>
#include <exception>
#include <limits>
#include <thread>
#include <unordered_map>

#include "Completion/BuiltInRequestLeadIns.h"
#include "Completion/BuiltInRequestText.h"
#include "Completion/ReplyReader.h"
#include "Platform/TaskLocal.h"
#include "Completion/InferenceTiming.h"
#include "Completion/ModelErrors.h"
#include "Completion/StreamingCompletionClient.h"
#include "Platform/ThreadName.h"

namespace moxel::BuiltInRequest {

using nlohmann::json;

namespace {

std::vector<WritingField> fieldsInForce(const CompletionPrompt& prompt) {
    const auto directive = prompt.steering();
    return directive ? directive->fields : std::vector<WritingField>{};
}

bool isObjectArray(const json& value) {
    if (!value.is_array()) return false;
    for (const auto& element : value)
        if (!element.is_object()) return false;
    return true;
}

// Bytes win over the token text because a token can hold part of a character. Such a piece is
// refused outright rather than replaced by its token text; missing or non-array bytes fall back to
// the text.
std::optional<std::string> pieceOf(const json& entry) {
    const auto bytes = entry.find("bytes");
    if (bytes != entry.end()) {
        if (auto decoded = byteArray(*bytes)) {
            if (!validUTF8(*decoded)) return std::nullopt;
            return decoded;
        }
    }
    const auto token = entry.find("token");
    if (token != entry.end() && token->is_string()) return token->get<std::string>();
    return std::nullopt;
}

std::string_view lineOf(std::string_view piece) {
    const auto lf = piece.find('\n');
    return lf == std::string_view::npos ? piece : piece.substr(0, lf);
}

// Chosen tokens go as ids, not text, since text tokenized again could split differently from the
// tokens picked.
json promptWith(std::string_view reading, const std::vector<int64_t>& chosen) {
    json prompt = json::array();
    prompt.push_back(reading);
    for (const int64_t id : chosen) prompt.push_back(id);
    return prompt;
}

}  // namespace

bool validUTF8(std::string_view bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const int32_t length = static_cast<int32_t>(bytes.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(data, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

// An empty array gives an empty string, not nothing; choose and guided read an empty piece as the
// end of the line.
std::optional<std::string> byteArray(const json& value) {
    if (!value.is_array()) return std::nullopt;
    std::string out;
    for (const auto& b : value) {
        if (!b.is_number_integer()) return std::nullopt;
        const auto number = b.is_number_unsigned() ? static_cast<int64_t>(b.get<uint64_t>()) : b.get<int64_t>();
        out.push_back(static_cast<char>(static_cast<uint8_t>(number & 0xFF)));
    }
    return out;
}

std::vector<Candidate> candidates(const json& reply) {
    std::vector<Candidate> out;
    if (!reply.is_object()) return out;
    const auto probabilities = reply.find("completion_probabilities");
    if (probabilities == reply.end() || !isObjectArray(*probabilities) || probabilities->empty()) return out;
    // guidedStep asks for one token, so only the first position is read. A malformed entry below
    // is skipped without losing the others.
    const json& first = probabilities->front();
    const auto top = first.find("top_logprobs");
    if (top == first.end() || !isObjectArray(*top)) return out;
    for (const auto& entry : *top) {
        const auto id = entry.find("id");
        const auto logprob = entry.find("logprob");
        if (id == entry.end() || !id->is_number_integer()) continue;
        if (logprob == entry.end() || !logprob->is_number()) continue;
        auto piece = pieceOf(entry);
        if (!piece) continue;
        const int64_t idValue = id->is_number_unsigned() ? static_cast<int64_t>(id->get<uint64_t>()) : id->get<int64_t>();
        out.push_back({idValue, std::move(*piece), logprob->get<double>()});
    }
    return out;
}

// At a strength of 1 the guidance term in choose is multiplied by 0, so a second reading would
// change nothing.
bool guides(const CompletionPrompt& prompt, double guidance) {
    return guidance > 1 && !fieldsInForce(prompt).empty();
}

Readings readings(const CompletionPrompt& prompt, std::string_view begun) {
    std::string common = surroundings(prompt.context);
    common += text::droppingLast(prompt.prefix, text::characterCount(prompt.unfinished()));
    common += begun;
    Readings out;
    out.withFields = leadIn(prompt.prefix, fieldsInForce(prompt), std::nullopt) + common;
    out.without = leadIn(prompt.prefix, {}, std::nullopt) + common;
    return out;
}

// Callers read the listed alternatives, not the generated token. Prompt caching matters because
// each step repeats the whole reading plus one more id.
json guidedStep(std::string_view reading, const std::vector<int64_t>& chosen, Slot slot) {
    return json{
        {"prompt", promptWith(reading, chosen)},
        {"n_predict", 1},
        {"n_probs", guidedCandidates},
        {"temperature", 0.0},
        {"cache_prompt", true},
        {"repeat_penalty", 1.0},
        {"stream", false},
        {"speculative.n_max", 0},
        {"id_slot", rawValue(slot)},
    };
}

json guidedPair(const Readings& readings, const std::vector<int64_t>& chosen) {
    json body = guidedStep(readings.withFields, chosen, Slot::reading);
    if (chosen.empty()) {
        // The first step sends two strings, such as ["A", "B"]; later ones send two arrays, such
        // as [["A", 5], ["B", 5]]. The field reading stays first because fetchPair takes
        // objects[0] as its answer.
        body["prompt"] = json::array({readings.withFields, readings.without});
    } else {
        body["prompt"] = json::array({promptWith(readings.withFields, chosen), promptWith(readings.without, chosen)});
    }
    body.erase("id_slot");
    return body;
}

std::optional<Candidate> choose(const std::vector<Candidate>& field, const std::vector<Candidate>& plain,
                                std::string_view written, std::string_view required, Junction from,
                                double guidance) {
    const std::size_t requiredCount = text::characterCount(required);
    // The text so far plus the candidate must agree with the required start as far as both reach:
    // with "com" required and "co" written, "mp" fits and "x" does not. What goes past the
    // required part must pass the junction rules.
    auto fits = [&](const Candidate& c) {
        const std::string_view t = lineOf(c.piece);
        const std::string j = std::string(written) + std::string(t);
        const std::size_t jCount = text::characterCount(j);
        const std::size_t n = std::min(jCount, requiredCount);
        if (!text::equivalent(text::firstCharacters(j, n), text::firstCharacters(required, n))) return false;
        const auto state = reading(from, text::droppingFirst(j, requiredCount));
        if (!state) return false;
        const bool endsLine = c.piece.empty() || c.piece.find('\n') != std::string::npos;
        if (!endsLine) return true;
        // A line may end only once the required text is complete and the junction state is not a
        // hyphen.
        return jCount >= requiredCount && *state != Junction::hyphen;
    };

    std::vector<const Candidate*> fitting;
    for (const auto& c : field)
        if (fits(c)) fitting.push_back(&c);
    if (fitting.empty()) return std::nullopt;

    double best = -std::numeric_limits<double>::infinity();
    for (const auto* c : fitting) best = std::max(best, c->logprob);

    // A token missing from the plain list is scored with that list's lowest value, or with the
    // field list's lowest when the plain list is empty.
    double floor = std::numeric_limits<double>::infinity();
    for (const auto& c : plain.empty() ? field : plain) floor = std::min(floor, c.logprob);

    std::unordered_map<int64_t, double> plainTable;
    for (const auto& c : plain) {
        auto [it, inserted] = plainTable.emplace(c.id, c.logprob);
        if (!inserted) it->second = std::max(it->second, c.logprob);
    }

    // Only tokens at least a tenth as likely as the best fitting one compete, so guidance cannot
    // lift a very unlikely token. The best one itself passes, so pick is set by the end.
    const double cutoff = best - std::log(10.0);
    const Candidate* pick = nullptr;
    double pickScore = 0;
    for (const auto* c : fitting) {
        if (c->logprob < cutoff) continue;
        const auto p = plainTable.find(c->id);
        const double plainLogprob = p == plainTable.end() ? floor : p->second;
        // With guidance 2, a token at -1.0 in the field reading and -0.5 in the plain one scores
        // -1.5, while one at -1.5 and -3.0 scores 0 and wins. On equal scores the earlier token
        // stays.
        const double score = c->logprob + (guidance - 1) * (c->logprob - plainLogprob);
        if (pick == nullptr || score > pickScore) {
            pick = c;
            pickScore = score;
        }
    }
    return *pick;
}

std::optional<json> plainReadingWarm(const CompletionPrompt& prompt, double guidance) {
    if (!guides(prompt, guidance)) return std::nullopt;
    // This is the text of the first plain step when begun is empty, on the slot fetchBoth uses for
    // it, so the cached prompt can be reused.
    return guidedStep(readings(prompt, "").without, {}, Slot::plainReading);
}

namespace {

constexpr int stepLimit = 32;
constexpr int paragraphStepLimit = 128;

struct CandidateLists {
    std::vector<Candidate> field;
    std::vector<Candidate> plain;
};

// Both readings in one request; the server answers with two reply objects, field first.
CandidateLists fetchPair(StreamingCompletionClient& client, const RequestMaker& request, const Readings& r,
                         const std::vector<int64_t>& chosen, std::stop_token stop) {
    const auto objects = client.objects(request(guidedPair(r, chosen)), stop);
    if (objects.size() != 2) throw ProviderError::invalidStream();
    return {candidates(objects[0]), candidates(objects[1])};
}

// One request per slot, sent at the same time; the first failure cancels the other.
CandidateLists fetchBoth(StreamingCompletionClient& client, const RequestMaker& request, const Readings& r,
                         const std::vector<int64_t>& chosen, std::stop_token stop) {
    // Both requests are made before the thread starts, so an exception from the request maker goes
    // straight to the caller.
    const HTTPRequest fieldRequest = request(guidedStep(r.withFields, chosen, Slot::reading));
    const HTTPRequest plainRequest = request(guidedStep(r.without, chosen, Slot::plainReading));

    std::stop_source both;
    std::stop_callback forward(stop, [&both] { both.request_stop(); });
    std::mutex lock;
    std::exception_ptr failure;
    json answers[2];
    auto run = [&](int index, const HTTPRequest& http) {
        // No exception may leave the thread, so it is stored for the caller. The first one is
        // kept, since a second may be just the cancellation it caused.
        try {
            answers[index] = client.object(http, both.get_token());
        } catch (...) {
            {
                std::lock_guard guard(lock);
                if (!failure) failure = std::current_exception();
            }
            both.request_stop();
        }
    };
    {
        // The thread is joined at the end of this block; answers and failure are read only after
        // that.
        std::jthread plainThread = startChild([&](std::stop_token) {
            nameThisThread("guidance");
            run(1, plainRequest);
        });
        run(0, fieldRequest);
    }
    if (failure) std::rethrow_exception(failure);
    return {candidates(answers[0]), candidates(answers[1])};
}

}  // namespace

std::string guided(const CompletionRequest& suggestion, const CompletionPrompt& prompt, std::string_view begun,
                   double guidance, StreamingCompletionClient& client, bool pairs, const RequestMaker& request,
                   std::stop_token stop) {
    const double remainingSeconds = suggestion.remaining;
    const Readings r = readings(prompt, begun);
    const std::string unfinished = prompt.unfinished();
    const std::size_t unfinishedCount = text::characterCount(unfinished);

    // What is still owed of the typed word: unfinished "com" with begun "co" requires "m". When
    // begun is no start of the word, nothing is required.
    std::string required;
    if (text::hasPrefix(unfinished, begun)) required = text::droppingFirst(unfinished, text::characterCount(begun));
    Junction from = junctionAfter(prompt.prefix);
    // When begun already covers the word, the junction state is advanced over the extra part, such
    // as "ple" of "comple".
    if (text::hasPrefix(begun, unfinished))
        from = reading(from, text::droppingFirst(begun, unfinishedCount)).value_or(Junction::other);

    const int limit = prompt.size.phrase == SuggestionSize::Phrase::paragraph ? paragraphStepLimit : stepLimit;
    const std::string prefilled = std::string(text::droppingLast(prompt.anchor, unfinishedCount)) + std::string(begun);

    auto operation = [&](std::shared_ptr<StreamProgress> progress, std::stop_token running) -> std::string {
        ReplyReader reader(CompletionPrompt(prompt.context, prompt.size), prefilled, false, remainingSeconds,
                           suggestion.target, InferenceTiming::stopwatch(suggestion.timing()), std::move(progress));
        std::string written;
        std::vector<int64_t> chosen;

        // Never returns normally: it throws after telling the hook, and the string type only lets
        // callers write it in a return.
        auto rejected = [&]() -> std::string {
            if (const auto hook = StreamingCompletionClient::rejectedReply()) {
                std::string reply = reader.output;
                if (!prefilled.empty() && !text::hasPrefix(reply, prefilled)) reply = prefilled + reply;
                hook(reply, reader.prompt.anchor);
            }
            throw InferenceError::empty();
        };

        for (int step = 0; step < limit; ++step) {
            if (running.stop_requested()) throw HTTPError(HTTPError::Kind::cancelled, "The request was cancelled.");
            const CandidateLists lists = pairs ? fetchPair(client, request, r, chosen, running)
                                               : fetchBoth(client, request, r, chosen, running);
            // required and from stay fixed over the steps because choose checks the whole written
            // text anew each time.
            const auto choice = choose(lists.field, lists.plain, written, required, from, guidance);
            // Having no fitting token, like reaching the step limit, still leaves the text written
            // so far, so the reader gives a final verdict on it after the loop.
            if (!choice) break;
            const bool ends = choice->piece.empty() || choice->piece.find('\n') != std::string::npos;
            const auto outcome = reader.take(lineOf(choice->piece), ends);
            if (outcome.kind == ReplyReader::Outcome::Kind::answer) return outcome.text;
            if (outcome.kind == ReplyReader::Outcome::Kind::unusable) return rejected();
            chosen.push_back(choice->id);
            written += choice->piece;
        }
        const auto outcome = reader.take("", true);
        if (outcome.kind == ReplyReader::Outcome::Kind::answer) return outcome.text;
        return rejected();
    };
    return InferenceTiming::stream(remainingSeconds, suggestion.timing(), suggestion.partial, operation, stop);
}

}  // namespace moxel::BuiltInRequest
