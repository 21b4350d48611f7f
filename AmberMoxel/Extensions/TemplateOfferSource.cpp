#include "Extensions/TemplateOfferSource.h"

#include <stdexcept>

#include <algorithm>

#include "ExtensionStore/ExtensionStore.h"
#include "FillEngine/FillSession.h"
#include "Extensions/SlashText.h"
#include "Pipeline/ClipboardContext.h"
#include "Pipeline/FeaturePorts.h"
#include "Pipeline/PipelineHost.h"
#include "Pipeline/RoadPorts.h"
#include "Platform/Graphemes.h"
#include "Platform/MainQueue.h"
#include "Platform/Platform.h"
#include "Platform/TextAnalysis.h"
#include "Templates/MomentSource.h"
#include "Templates/SlashEntry.h"
#include "Templates/Snippet.h"
#include "Templates/TemplateMarkup.h"

namespace moxel {

namespace {

// The text before the last `units` UTF-16 units of `text` (empty when it is shorter).
std::string withoutLast(const std::string& text, int64_t units) {
    const int64_t keep = std::max<int64_t>(utf16Length(text) - units, 0);
    auto cut = textRange(text, UTF16Range{keep, 0});
    return text.substr(0, cut ? cut->start : 0);
}

// The last `units` UTF-16 units of `text` (all of it when shorter).
std::string lastUnits(const std::string& text, int64_t units) {
    const int64_t length = utf16Length(text);
    if (units >= length) return text;
    auto cut = textRange(text, UTF16Range{length - units, units});
    return text.substr(cut ? cut->start : 0);
}

// The region of a locale name such as "en_GB" or "de-AT.UTF-8"; nothing when it names none.
std::optional<std::string> regionOf(const std::string& locale) {
    std::size_t at = locale.find_first_of("_-");
    if (at == std::string::npos) return std::nullopt;
    std::string region = locale.substr(at + 1, 2);
    if (region.size() != 2 || !std::all_of(region.begin(), region.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        return std::nullopt;
    return region;
}

}  // namespace

TemplateOfferSource::TemplateOfferSource(Dependencies d)
    : road_(d.road), surroundings_(std::move(d.surroundings)), templates_(*d.templates), store_(d.templates), extensions_(d.extensions) {
    if (!surroundings_) throw std::invalid_argument("TemplateOfferSource needs the surroundings");
    typing_ = std::make_shared<CommandTyping>(road_, d.notices, nullptr);
    // The index is made again after any change of the templates in use.
    observing_ = templates_.observe([this](TemplateStore::Field field) {
        switch (field) {
        case TemplateStore::Field::mine:
        case TemplateStore::Field::packs:
        case TemplateStore::Field::team:
        case TemplateStore::Field::usage:
        case TemplateStore::Field::sources:
        case TemplateStore::Field::fromLibrary:
        case TemplateStore::Field::loaded: index_.reset(); break;
        default: break;
        }
    });
}

TemplateOfferSource::~TemplateOfferSource() {
    if (auto store = store_.lock()) store->unobserve(observing_);
}

const TemplateOffers& TemplateOfferSource::index() {
    if (!index_) {
        auto order = Templates::ordered(templates_.enabledSources(), templates_.policy().teamWinsClashes);
        index_.emplace(order, templates_.usage(), MomentSource::now().now);
    }
    return *index_;
}

std::map<std::string, std::string> TemplateOfferSource::triggers() const {
    auto table = Templates::table(Templates::ordered(templates_.enabledSources(), templates_.policy().teamWinsClashes),
                                  templates_.picked());
    for (const EnabledPackage& enabled : extensions_.source()->enabled()) {
        if (enabled.package.typedExpansions.value_or(false)) continue;
        for (auto& [trigger, text] : enabled.package.expansions(enabled.values)) table.emplace(trigger, text);
    }
    return table;
}

// ---- The page a field is on

std::string TemplateOfferSource::fieldKey(const FieldSnapshot& field) {
    return std::to_string(field.pid) + ":" + (field.element ? field.element->identity() : std::string());
}

std::optional<std::string> TemplateOfferSource::hostOf(const FieldSnapshot& field) const {
    auto found = field.webContent ? hosts_.find(fieldKey(field)) : hosts_.end();
    return found == hosts_.end() ? std::nullopt : found->second;
}

void TemplateOfferSource::knowHost(const FieldSnapshot& field, std::function<void()> then) {
    if (!field.webContent || hosts_.count(fieldKey(field))) {
        if (then) then();
        return;
    }
    std::weak_ptr<TemplateOfferSource> self = weak_from_this();
    surroundings_->webHost(field, [self, key = fieldKey(field), then = std::move(then)](std::optional<std::string> host) {
        auto source = self.lock();
        if (!source) return;
        if (source->hosts_.size() >= 16) source->hosts_.clear();
        source->hosts_[key] = std::move(host);
        if (then) then();
    });
}

// ---- Offers while typing

std::string TemplateOfferSource::offerKey(const TemplateOffers::Offer& offer, const std::optional<FieldSnapshot>& field) {
    if (!field) return "scratchpad#" + offer.template_.id;
    return std::to_string(field->pid) + ":" + (field->element ? field->element->identity() : std::string()) + "#" +
           offer.template_.id;
}

std::optional<TemplateOffer> TemplateOfferSource::offer(const std::string& prefix,
                                                        const std::optional<FieldSnapshot>& field) {
    if (field && SlashMenu::isCodeApp(field->bundleID)) return std::nullopt;
    // Most reads find no template lines at all: the moment is not even read then.
    if (index().lines().empty()) return std::nullopt;
    std::optional<TemplateOffers::Offer> found = index().offer(prefix, MomentSource::now());
    if (!found || dismissed_.count(offerKey(*found, field))) return std::nullopt;
    // The offer is on screen before it is accepted: the page it would be typed into is known by then.
    if (field) knowHost(*field, nullptr);
    TemplateOffer offer;
    offer.replace = found->replace;
    offer.preview = found->preview;
    offer.offer = std::make_shared<const Offered>(std::move(*found));
    return offer;
}

void TemplateOfferSource::dismissed(const TemplateOffer& offer, const std::optional<FieldSnapshot>& field) {
    if (const auto* found = dynamic_cast<const Offered*>(offer.offer.get()))
        dismissed_.insert(offerKey(found->offer, field));
}

std::optional<RoadTemplate> TemplateOfferSource::expand(const TemplateOffer& offer,
                                                        const std::optional<FieldSnapshot>& field) {
    const auto* offered = dynamic_cast<const Offered*>(offer.offer.get());
    if (!offered) return std::nullopt;
    const TemplateOffers::Offer* found = &offered->offer;
    const std::string before = field ? withoutLast(field->context.prefix, offer.replace) : std::string();
    Expanded expanded =
        expansion(found->template_.text, before, TemplateStore::Expansion{found->template_, found->pack}, false,
                  field ? &*field : nullptr);
    RoadTemplate text;
    text.text = expanded.result.text;
    if (expanded.result.snippet) {
        text.snippet = expanded.result.snippet;
        if (expanded.result.snippet->hasStops()) {
            text.stops = int(expanded.result.snippet->stops.size());
            for (const auto& stop : expanded.result.snippet->stops) text.stopCharacters += int(stop.upper - stop.lower);
        }
    }
    text.origin = expanded.origin;
    text.fill = expanded.result.origin;
    return text;
}

// ---- Trigger commands

std::optional<LineCommand> TemplateOfferSource::lineCommand(const std::string& before, const std::string& after,
                                                            const std::optional<FieldSnapshot>&) {
    auto command = SlashCommand::match(before, road_.gate->settings().templatePrefix);
    if (!command || command->name.empty() || command->name.front() != '~') return std::nullopt;
    std::optional<std::string> text = Abbreviation::slashText(command->name, triggers());
    if (!text) return std::nullopt;
    road_.prompt->noteWriting(before, after);
    auto work = std::make_shared<TriggerWork>();
    work->text = std::move(*text);
    work->trigger = command->name.substr(1);
    work->before = withoutLast(before, command->replaceUTF16);
    work->expanding = templates_.expanding(work->trigger);
    // Two templates answer to the trigger and the user has picked neither.
    const auto clashes = Templates::clashes(templates_.enabledSources(), templates_.policy().teamWinsClashes);
    work->clash = clashes.count(work->trigger) > 0 && templates_.picked().count(work->trigger) == 0;
    LineCommand line;
    line.replace = command->replaceUTF16;
    line.label = "Running /" + command->name + "…";
    line.work = std::move(work);
    return line;
}

TemplateOfferSource::Expanded TemplateOfferSource::result(const TriggerWork& work, const FieldSnapshot* field) {
    Expanded expanded = expansion(work.text, work.before, work.expanding, true, field);
    if (work.clash) {
        const std::string prefix = road_.gate->settings().templatePrefix;
        const std::string from = work.expanding ? work.expanding->pack.name : "the first pack";
        expanded.result = expanded.result.noting(ExtensionNotice{
            "Two templates are " + prefix + work.trigger,
            "This one is from " + from + ". To use the other, type " + prefix + work.trigger + " and pick it in the list.",
            clashSymbol, 0, std::nullopt, std::nullopt});
    }
    return expanded;
}

RoadCancel TemplateOfferSource::run(const LineCommand& command, const FieldSnapshot& field,
                                    std::function<void()> finished) {
    const auto* work = dynamic_cast<const TriggerWork*>(command.work.get());
    if (!work) {
        if (finished) finished();
        return {};
    }
    auto wanted = std::make_shared<bool>(true);
    std::weak_ptr<TemplateOfferSource> self = weak_from_this();
    road_.main->post([self, wanted, command, field, work = *work, finished] {
        auto source = self.lock();
        if (!source || !*wanted) return;
        source->knowHost(field, [self, wanted, command, field, work, finished] {
            auto source = self.lock();
            if (!source || !*wanted) return;
            if (finished) finished();
            Expanded expanded = source->result(work, &field);
            // A template with blanks opens the fill card, which types it once they are filled.
            if (expanded.result.snippet && expanded.result.snippet->isFillable() && source->road_.templates) {
                RoadTemplate text;
                text.text = expanded.result.text;
                text.snippet = expanded.result.snippet;
                text.origin = expanded.origin;
                text.fill = expanded.result.origin;
                // The keys it spares: the command's own characters (its indentation and the
                // spaces after it too) and the accept key.
                const std::string typed = lastUnits(field.context.prefix, command.replace);
                const int keys = static_cast<int>(graphemes::count(typed)) + 1;
                if (source->road_.templates->presentFill(text, field, command.replace, work.before, keys)) {
                    source->typing_->toCard(expanded.result);
                    return;
                }
            }
            source->typing_->inField(command, field, std::move(expanded.result),
                                     work.expanding ? CommandTyping::Counts::template_ : CommandTyping::Counts::none,
                                     std::move(expanded.origin));
        });
    });
    return [wanted] { *wanted = false; };
}

RoadCancel TemplateOfferSource::make(const LineCommand& command, const std::string&, Made made) {
    const auto* work = dynamic_cast<const TriggerWork*>(command.work.get());
    auto wanted = std::make_shared<bool>(true);
    std::weak_ptr<TemplateOfferSource> self = weak_from_this();
    std::optional<TriggerWork> copy;
    if (work) copy = *work;
    road_.main->post([self, wanted, copy, made] {
        auto source = self.lock();
        if (!source || !*wanted) return;
        if (!copy) return made(std::nullopt, "That did not work");
        made(source->result(*copy, nullptr).result, {});
    });
    return [wanted] { *wanted = false; };
}

// ---- The text to type

std::string TemplateOfferSource::forClipboard(const TemplateStore::Expansion& expanding) {
    return expansion(expanding.template_.text, std::string(), expanding, true, nullptr).result.text;
}

void TemplateOfferSource::forField(const TemplateStore::Expansion& expanding, const FieldSnapshot& field,
                                   std::function<void(RoadTemplate)> done) {
    std::weak_ptr<TemplateOfferSource> self = weak_from_this();
    knowHost(field, [self, expanding, field, done = std::move(done)] {
        auto source = self.lock();
        if (!source || !done) return;
        Expanded expanded =
            source->expansion(expanding.template_.text, field.context.prefix, expanding, true, &field);
        RoadTemplate text;
        text.text = expanded.result.text;
        text.snippet = expanded.result.snippet;
        text.origin = expanded.origin;
        text.fill = expanded.result.origin;
        done(std::move(text));
    });
}

TemplateOfferSource::Expanded TemplateOfferSource::expansion(const std::string& given, const std::string& before,
                                                             const std::optional<TemplateStore::Expansion>& expanding,
                                                             bool whole, const FieldSnapshot* field) {
    const SnippetMoment moment = MomentSource::now();
    std::string text = given;
    if (whole && expanding) {
        std::string language = surroundings_->writingLanguage();
        if (language.empty()) language = LanguageCode::english.rawValue;
        auto usage = templates_.usage().find(expanding->template_.id);
        text = expanding->template_.wording(language, regionOf(moment.locale), expanding->pack.language,
                                            usage == templates_.usage().end() ? 0 : usage->second.count);
    }
    text = Abbreviation::fitted(text, before);
    if (expanding && field)
        text = TemplateFormats::apply(TemplateFormats::of(field->bundleID, hostOf(*field)), text);
    // The user's and the company's details, the clipboard's text (never a concealed one) and the
    // text near the field.
    SnippetValues values = templates_.me().snippetValues(templates_.company());
    auto clipboard = road_.prompt->readClipboard();
    values["clipboard"] = clipboard ? ClipboardContext::usableText(*clipboard) : std::string();
    values["screen"] = field ? surroundings_->nearby(*field) : std::string();

    Expanded expanded;
    if (expanding) {
        // Known details are typed in; the other fields become numbered blanks with their reasons.
        Snippet::Asking asking = templates_.me().asking(text, values, moment);
        text = asking.source;
        templates_.recordUse(expanding->template_, moment.now);
        expanded.origin = TemplateOrigin{expanding->template_.id, expanding->pack.id};
        auto origin = std::make_shared<FillOrigin>(expanding->template_, expanding->pack.remember.value_or(true));
        origin->pack = expanding->pack.id;
        origin->profile = asking.asks();
        origin->fields = asking.blanks;
        expanded.result.origin = std::move(origin);
    }
    auto snippet = std::make_shared<const Snippet>(Snippet::parse(text, values, moment));
    expanded.result.text = snippet->text();
    // A plain template still carries its parse when its caret mark is before the end.
    const bool markInside = !snippet->stops.empty() &&
                            snippet->stops.back().lower < static_cast<int64_t>(snippet->characters.size());
    if (!snippet->isPlain() || markInside) expanded.result.snippet = snippet;
    return expanded;
}

}  // namespace moxel
