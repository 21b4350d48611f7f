// A committed fill: each blank's written text, the finished text, the tally and what to remember.
#include <memory>

#include <unicode/listformatter.h>
#include <unicode/unistr.h>

#include "Fill/FillDate.h"
#include "FillEngine/FillSession.h"
#include "Templates/TemplateFields.h"
#include "Text/IcuLocale.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

using BlankKind = Template::Blank::Kind;

// Stands in when ICU can't format the list: two items give "a and b", three give "a, b, and c".
std::string plainAnd(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += i + 1 == items.size() ? (items.size() > 2 ? ", and " : " and ") : ", ";
        out += items[i];
    }
    return out;
}

}  // namespace

std::string FillSession::joined(const std::vector<std::string>& items, const std::string& locale) {
    if (items.empty()) return {};
    if (items.size() == 1) return items.front();
    UErrorCode status = U_ZERO_ERROR;
    // `createInstance` hands over ownership, so the pointer frees the formatter on every return.
    std::unique_ptr<icu::ListFormatter> formatter(
        icu::ListFormatter::createInstance(icuLocale(locale), ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_WIDE, status));
    if (U_FAILURE(status) || !formatter) return plainAnd(items);
    std::vector<icu::UnicodeString> texts;
    texts.reserve(items.size());
    for (const auto& item : items) texts.push_back(icu::UnicodeString::fromUTF8(item));
    icu::UnicodeString written;
    formatter->format(texts.data(), static_cast<int32_t>(texts.size()), written, status);
    if (U_FAILURE(status)) return plainAnd(items);
    std::string out;
    written.toUTF8String(out);
    return out;
}

// Turns a raw value into what the finished text shows: picks become a list, a date is written in
// its format, and some named fields are written by their own rules. Wherever a step gives nothing,
// the raw value is used.
std::string FillSession::typed(const Field& field, const SnippetMoment& moment) const {
    if (field.kind == BlankKind::many) return joined(picks(field), moment.locale);
    if (field.kind == BlankKind::date) {
        auto written = FillDate::written(field.value, field.format, moment.now, moment.calendar, moment.locale);
        return written ? *written : field.value;
    }
    if (origin_) {
        auto asked = origin_->fields.find(field.id);
        if (asked != origin_->fields.end() && asked->second.reason == Snippet::Asked::Reason::missing) {
            // A value still equal to the fallback is passed on as it stands, without the named
            // field's writing.
            if (field.value == fallback(field.id)) return field.value;
            if (auto named = TemplateFields::list().field(asked->second.field.name)) {
                return named->written(field.value, asked->second.field.options, moment.locale);
            }
        }
    }
    return field.value;
}

// Optional parts go in as switches and never as values; every other field has its written text
// here, including those not shown.
FillSession::Typing FillSession::typing(const SnippetMoment& moment) const {
    Typing out;
    for (const auto& field : fields_) {
        if (field.kind == BlankKind::optional) out.sections[field.id] = field.on;
        else out.values[field.id] = typed(field, moment);
    }
    return out;
}

FillSession::Result FillSession::result(const SnippetMoment& moment) const {
    Typing written = typing(moment);
    // The picks go along separately because a many-blank's value is by now a written list, which
    // can't be split back reliably.
    auto rendered = snippet_.render(written.values, written.sections, picks());
    return {rendered.text, rendered.caret};
}

// A field counts for the model if it holds a guess, or for the writer if typed. An untouched
// default or a picked candidate that isn't the guess counts for neither, so the two need not add
// up to `characters`.
FillSession::Tally FillSession::tally(const SnippetMoment& moment) const {
    Typing written = typing(moment);
    auto lengths = snippet_.typedLengths(written.values, written.sections, picks());
    Tally out;
    for (const auto& field : fields_) {
        if (field.kind == BlankKind::optional) continue;
        auto length = lengths.find(field.id);
        // A blank without a length counts as 0.
        int64_t count = length != lengths.end() ? length->second : 0;
        if (field.guessed) out.model += count;
        else if (field.typed) out.writer += count;
    }
    out.characters = static_cast<int64_t>(
        templatetext::count(snippet_.render(written.values, written.sections, picks()).text));
    return out;
}

// Keeps the shown blanks whose value is neither empty nor the fallback. Without an origin, two
// blanks whose names differ only in case share a key, and the later one wins.
std::map<std::string, std::string> FillSession::remembered() const {
    std::map<std::string, std::string> out;
    std::set<int64_t> forgotten = origin_ ? origin_->forgotten() : std::set<int64_t>();
    for (std::size_t index : shown()) {
        const Field& f = fields_[index];
        if (f.kind == BlankKind::optional || f.value.empty() || f.value == fallback(f.id)) continue;
        std::string key;
        if (origin_) {
            if (forgotten.count(f.id)) continue;
            key = origin_->key(f.id);
        } else {
            key = FillSession::key(f.name);
        }
        if (f.kind == BlankKind::many) {
            std::string value;
            // Rebuilt from `picks`, so what is stored has no duplicates and follows the options'
            // order.
            for (const auto& p : picks(f)) value += (value.empty() ? "" : pickSeparator) + p;
            out[key] = value;
        } else {
            // The raw value and not the text from `typed`, so that `candidates` can offer it again
            // as a field value.
            out[key] = f.value;
        }
    }
    return out;
}

}  // namespace moxel
