/*
 * Runs one fill session at a time for a template with blanks, from opening the card to handing
 * over the finished text. `present` builds the session from the snippet, the remembered values,
 * the clipboard and the contact card, shows it, and may then ask the model for guesses. Keys and
 * choices change the session held in `active_`, and `refresh` passes it to the card again.
 * `commit` remembers the values, closes the card and then calls `onCommit` with the text. `token_`
 * ties model replies to the session that asked, so it has to change whenever a session opens or
 * closes.
 */
#include "FillCard/BlankFill.h"

#include <algorithm>

#include <QPointer>
#include <unistd.h>

#include "Extensions/EditorCommands.h"
#include "Platform/Preferences.h"
#include "Platform/TextAnalysis.h"
#include "Settings/AppSettings.h"
#include "TemplateStore/CardFill.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/MeProfile.h"
#include "Templates/MomentSource.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

// The digit keys 1 to 9 of the main row, by key code.
std::optional<int64_t> digitOf(int64_t keyCode) {
    // The codes don't follow the digits: 23 is 5 but 22 is 6, and 25 is 9 but 26 is 7. Zero has no
    // entry, so it picks nothing and is handled as ordinary text.
    static const std::map<int64_t, int64_t> digits{{18, 1}, {19, 2}, {20, 3}, {21, 4}, {23, 5},
                                                   {22, 6}, {26, 7}, {28, 8}, {25, 9}};
    auto it = digits.find(keyCode);
    return it != digits.end() ? std::optional<int64_t>(it->second) : std::nullopt;
}

// Control characters, DEL and the function-key characters type nothing.
bool typesText(const std::string& text) {
    // One such scalar anywhere rejects the whole text, and empty text counts as typing nothing.
    if (text.empty()) return false;
    for (auto character : templatetext::characters(text)) {
        std::string one(character);
        std::size_t at = 0;
        while (at < one.size()) {
            char32_t c = templatetext::firstScalar(std::string_view(one).substr(at));
            if (c < 0x20 || c == 0x7F || (c >= 0xF700 && c <= 0xF8FF)) return false;
            unsigned char lead = static_cast<unsigned char>(one[at]);
            // Steps by the UTF-8 length read from the lead byte, because one character can hold
            // several scalars: an "e" with a combining acute accent is checked at byte 0 and again
            // at byte 1.
            at += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        }
    }
    return true;
}

// The last `units` UTF-16 units of the text (all of it when shorter).
std::string lastUTF16(const std::string& text, int64_t units) {
    // Counts in UTF-16 units but cuts only between whole characters, so the result can be shorter
    // than asked. For "a" followed by an emoji of two units, asking for 2 gives the emoji and
    // asking for 1 gives nothing.
    auto characters = templatetext::characters(text);
    auto offsets = templatetext::utf16Offsets(characters);
    int64_t length = offsets.back();
    std::size_t from = characters.size();
    while (from > 0 && length - offsets[from - 1] <= units) --from;
    return templatetext::joined(characters, from, characters.size());
}

}  // namespace

// Throws without preferences, templates or card; the model, contacts and surroundings may be null
// and are tested before use. Stored values that are not text are skipped.
BlankFill::BlankFill(Dependencies dependencies, QObject* parent) : QObject(parent), d_(std::move(dependencies)) {
    if (!d_.preferences || !d_.templates || !d_.card) throw std::invalid_argument("BlankFill needs its services");
    if (auto stored = AppSettings::fillRecents(*d_.preferences)) {
        for (const auto& [key, value] : *stored) {
            if (const std::string* text = value.text()) recents_[key] = *text;
        }
    }
    // Keys without a recorded order count as the oldest, in key order.
    std::vector<std::string> known;
    // The stored order is only trusted for keys that still have a value, and a repeated key counts
    // once. With values for a, b and c and a stored order of c, a, the result is b, c, a, oldest
    // first.
    if (auto stored = AppSettings::fillRecentOrder(*d_.preferences)) {
        for (const auto& key : *stored) {
            if (recents_.count(key) && std::find(known.begin(), known.end(), key) == known.end()) known.push_back(key);
        }
    }
    for (const auto& [key, value] : recents_) {
        if (std::find(known.begin(), known.end(), key) == known.end()) order_.push_back(key);
    }
    order_.insert(order_.end(), known.begin(), known.end());
}

// Replaces the values while keeping `order_` in step: surviving keys hold their place, dropped
// keys leave, and new ones go to the newest end in key order. An equal map returns early, without
// storing or signalling.
void BlankFill::setRecents(std::map<std::string, std::string> recents) {
    if (recents == recents_) return;
    recents_ = std::move(recents);
    std::vector<std::string> kept;
    for (const auto& key : order_) {
        if (recents_.count(key)) kept.push_back(key);
    }
    for (const auto& [key, value] : recents_) {
        if (std::find(kept.begin(), kept.end(), key) == kept.end()) kept.push_back(key);
    }
    order_ = std::move(kept);
    storeRecents();
    emit recentsChanged();
}

// Values and order are written together, and both are cleared when no values remain, so that
// neither outlives the other.
void BlankFill::storeRecents() {
    if (recents_.empty()) {
        AppSettings::setFillRecents(*d_.preferences, std::nullopt);
        AppSettings::setFillRecentOrder(*d_.preferences, std::nullopt);
        return;
    }
    PreferenceTable table;
    for (const auto& [key, value] : recents_) table[key] = PreferenceValue(value);
    AppSettings::setFillRecents(*d_.preferences, table);
    AppSettings::setFillRecentOrder(*d_.preferences, order_);
}

// Moves each key to the newest end, then drops the oldest beyond `recentsLimit`. Keys given in one
// call are ranked in key order, so if they alone exceed the limit the first of them are dropped
// too.
void BlankFill::remember(const std::map<std::string, std::string>& values) {
    if (values.empty()) return;
    auto recents = recents_;
    auto order = order_;
    for (const auto& [key, value] : values) {
        recents[key] = value;
        order.erase(std::remove(order.begin(), order.end(), key), order.end());
        order.push_back(key);
    }
    while (order.size() > recentsLimit) {
        recents.erase(order.front());
        order.erase(order.begin());
    }
    // The new order must be in place before `setRecents`, which keeps the places it finds in
    // `order_`; otherwise a value used again would keep its old rank.
    order_ = std::move(order);
    setRecents(std::move(recents));
    storeRecents();  // the order may have changed with the same values
}

// Describes the editor in the form used for another application's field. Without an editor, the
// target has just the process id and the count to delete.
BlankFill::Target BlankFill::Target::inEditor(const std::shared_ptr<PracticeEditor>& editor, int64_t deleting) {
    Target target;
    target.deleting = deleting;
    target.editor = editor;
    target.own = true;
    target.field.pid = ::getpid();
    if (!editor) return target;
    const std::string text = editor->text();
    const UTF16Range selection = editor->selection();
    // The selection counts UTF-16 units while the string is cut by bytes, so the position is
    // converted first. If it can't be, the caret is taken to be at the end of the text. Selected
    // text falls into the suffix, since the cut is at the selection's start.
    auto cut = textRange(text, UTF16Range{std::max<int64_t>(selection.location, 0), 0});
    const std::size_t at = cut ? cut->start : text.size();
    target.field.context.prefix = text.substr(0, at);
    target.field.context.suffix = text.substr(at);
    target.field.selection = UTF16Range{selection.location, 0};
    if (auto* caret = dynamic_cast<EditorCaret*>(editor.get())) target.field.caret = caret->caretRect().value_or(Rect{});
    return target;
}

// Returns false when the snippet has no blanks to fill, no session can be made or the card can't
// be shown. `onOpen` has already run in the last case. A session still open is replaced, and its
// pending replies are dropped through the new token.
bool BlankFill::present(const Snippet& snippet, const std::optional<FillOrigin>& origin, const Target& target,
                        const std::string& note, int64_t keys) {
    if (!snippet.isFillable()) return false;
    const FieldSnapshot& field = target.field;
    // The text to be replaced doubles as the card's name: with "Hi ;sig" before the caret and 4
    // units to delete, it is ";sig".
    const std::string name = lastUTF16(field.context.prefix, target.deleting);
    // An own editor has no application of its own, and nothing around it on screen is read.
    const bool mayAsk =
        d_.model && d_.model->mayAsk(target.own ? std::nullopt : std::optional<std::string>(field.bundleID));

    Surroundings* around = d_.surroundings.get();
    FillSession::Clipboard copied = around ? around->clipboard() : FillSession::Clipboard{};
    // Text the clipboard marks as concealed is left out of the context the model's prompt is built
    // from.
    FillContext context{note, field.context.suffix, around && !target.own ? around->nearby(field) : std::string(),
                        copied.concealed ? std::string() : copied.text};
    std::map<int64_t, Template::Blank> blanks = origin ? origin->blanks : std::map<int64_t, Template::Blank>();
    std::optional<ComposeRequest::Prompt> request;
    if (mayAsk) {
        request = FillInference::prompt(snippet, context, blanks, origin ? origin->unread() : std::set<int64_t>(),
                                        origin && origin->kind == Template::Kind::document);
    }

    // Contact details are read only when the template has profile fields and access is granted. A
    // failed lookup leaves `known` empty, and the card still opens.
    std::map<int64_t, std::string> known;
    if (origin && !origin->profile.empty() && d_.contacts &&
        d_.contacts->access() >= ContactCards::Access::authorized) {
        std::map<std::string, std::string> card;
        try {
            card = d_.contacts->myCard().value_or(card);
        } catch (const std::exception&) {
        }
        for (const auto& [number, key] : origin->profile) {
            if (auto it = card.find(key); it != card.end()) known[number] = it->second;
        }
    }

    auto session = FillSession::make(snippet, recents_, copied, request.has_value(), origin, known);
    if (!session) return false;
    ++token_;
    if (onOpen) onOpen();

    std::optional<std::string> title;
    if (origin) {
        for (const auto& t : d_.templates->searchable()) {
            if (t.id == origin->templateID) {
                title = t.title;
                break;
            }
        }
    }
    active_ = Active{*session, target, name, title, field.caret, keys, 0};
    emit activeChanged();
    if (!d_.card->show(active_->session, name, title, field.caret)) {
        active_.reset();
        emit activeChanged();
        return false;
    }
    // Asked only after the card is up, so the writer can start filling without waiting for the
    // model. A request exists only if `d_.model` does, which `read` relies on.
    if (request) read(token_, *request, std::make_shared<const Snippet>(snippet), context, blanks);
    return true;
}

// Works in two rounds: the first reply is parsed and grounded into guesses, then a second prompt
// may have the model check them. Without a check prompt, or without an answer to it, no guess
// counts as refused.
void BlankFill::read(uint64_t generation, ComposeRequest::Prompt prompt, std::shared_ptr<const Snippet> snippet,
                     FillContext context, std::map<int64_t, Template::Blank> blanks) {
    QPointer<BlankFill> self(this);
    d_.model->send(prompt, FillInference::fillTokens, FillInference::fillSeconds,
                   [self, generation, snippet, context, blanks](std::optional<std::string> reply) {
        // The reply may come after this object is gone or another session has opened. The same
        // test is repeated in `finish`, as the second round leaves time for both.
        if (!self || self->token_ != generation) return;
        FillInference::Guesses guesses;
        if (reply) guesses = FillInference::grounded(FillInference::parse(*reply, *snippet, blanks), *snippet, context, blanks);
        auto finish = [self, generation, snippet, context, blanks, guesses](std::set<int64_t> refused) {
            if (!self || self->token_ != generation || !self->active_) return;
            auto id = self->d_.model->modelID();
            bool offerScreen = id && FillInference::offersScreenGuesses().count(*id);
            auto suggesting = FillInference::unsure(guesses, *snippet, context, blanks, offerScreen);
            // Refused guesses are not thrown away: they join the unsure ones and go to the session
            // as suggestions.
            suggesting.insert(refused.begin(), refused.end());
            self->active_->session.apply(guesses, FillInference::sources(guesses, context), suggesting);
            self->refresh();
        };
        auto check = FillInference::checkPrompt(guesses, *snippet, context, blanks);
        if (!check) return finish({});
        self->d_.model->send(*check, FillInference::checkTokens, FillInference::checkSeconds,
                             [finish](std::optional<std::string> answer) {
                                 finish(answer ? FillInference::refused(*answer) : std::set<int64_t>());
                             });
    });
}

void BlankFill::refresh() {
    emit activeChanged();
    // `active_` is tested after the signal because a listener may have closed the card.
    if (active_) d_.card->show(active_->session, active_->name, active_->title, active_->caret);
}

// `s` points into `active_`, which `commit` and `close` reset, so every branch returns right after
// calling them.
void BlankFill::handleKey(int64_t keyCode, const std::string& text, bool shift, bool option) {
    if (!active_) return;
    // Counts every key that arrives, even one that changes nothing; `commit` works out the extra
    // keystrokes from it.
    ++active_->pressed;
    FillSession& s = active_->session;
    switch (keyCode) {
    case 36:
    case 76: return commit();
    case 48:
        if (s.tab(!shift) == FillSession::Step::commit) return commit();
        return refresh();
    case 49:
        // Toggles an optional field; in other kinds of field the key falls through and is typed as
        // text.
        if (s.field().kind == Template::Blank::Kind::optional) {
            s.toggle(std::nullopt);
            return refresh();
        }
        break;
    case 51:
    case 117:
        s.backspace();
        return refresh();
    case 53: return close();
    case 115:
    case 116:
    case 119:
    case 121:
    case 123:
    case 124: return refresh();
    case 125:
        s.cycle(true);
        return refresh();
    case 126:
        s.cycle(false);
        return refresh();
    default: break;
    }
    if (auto digit = digitOf(keyCode)) {
        // With option held, the digit is used up even if nothing could be picked. Without it, a
        // digit picks only in a field that lists options, and is typed as text if there is no such
        // option.
        if (option) {
            if (s.pick(*digit, true)) refresh();
            return;
        }
        if (s.field().listsOptions() && s.pick(*digit, false)) return refresh();
    }
    if (!typesText(text) || templatetext::count(s.field().value) >= valueLimit) return;
    s.type(text);
    refresh();
}

void BlankFill::choose(std::size_t row) {
    if (!active_) return;
    active_->session.choose(row);
    refresh();
}

void BlankFill::focus(std::size_t field) {
    if (!active_) return;
    active_->session.focus(field);
    refresh();
}

// Returns false only when saving fails; having nothing to save counts as success.
bool BlankFill::saveDetails(const FillSession& session) {
    const auto& origin = session.origin();
    if (!origin || origin->profile.empty()) return true;
    MeProfile profile = d_.templates->me();
    for (const auto& [number, key] : origin->profile) {
        for (const auto& field : session.fields()) {
            if (field.id != number) continue;
            std::string value = templatetext::trimWhiteSpaceAndLineBreaks(field.value);
            // An emptied field doesn't erase a stored detail, and a value equal to the key's own
            // label is not taken for a real one.
            if (!value.empty() && value != MeProfile::label(key)) profile.values[key] = value;
        }
    }
    if (profile == d_.templates->me()) return true;
    return d_.templates->saveMe(profile);
}

void BlankFill::commit() {
    if (!active_) return;
    // Copied because `close` resets `active_` while the target and session are still needed for
    // `onCommit`.
    Active card = *active_;
    // One moment serves both calls, so the text and its tally agree on the time.
    const SnippetMoment moment = MomentSource::now();
    auto result = card.session.result(moment);
    auto tally = card.session.tally(moment);
    // Keys spent are the opening ones plus those pressed beyond the tally's `writer` count: 3 to
    // open, 12 pressed and a count of 8 give 3 + 4 = 7. The floor of zero covers one key entering
    // several characters.
    Count count{tally.characters, tally.model, tally.writer,
                card.opening + std::max<int64_t>(card.pressed - tally.writer, 0),
                card.session.origin().has_value(), card.session.origin()};
    remember(card.session.remembered());
    // A failed save is reported but doesn't hold back the text.
    if (!saveDetails(card.session)) emit detailsNotSaved(QStringLiteral("Your details could not be saved."));
    // Closed before the callback, so a card opened from `onCommit` is not closed again here.
    close();
    if (onCommit) onCommit(card.target, result.text, result.caret, count);
}

void BlankFill::close() {
    if (!active_) return;
    // Makes replies still on their way stale. `active_` is also cleared before the card hides, so
    // a nested call to `close` returns at once.
    ++token_;
    active_.reset();
    d_.card->hide();
    emit activeChanged();
}

}  // namespace moxel
