/*
 * Turns templates into shortcut and phrase pairs, and sorts out those that can't become a fixed
 * phrase. The work starts in exported(), which asks reason() about each template, renders the
 * accepted ones and fills the lists of an Export. From that result, leftOut() and notes() build
 * the sentences shown to the user, and propertyList() writes the entries as XML. Nothing is kept
 * between calls; the Export carries all that the later steps need.
 */
#include "Imports/TextReplacements.h"

#include <algorithm>
#include <stdexcept>

#include "Imports/ImportText.h"
#include "Platform/Graphemes.h"
#include "Templates/Snippet.h"
#include "Templates/TemplateFields.h"
#include "Templates/TemplateMarkup.h"
#include "Text/TemplateText.h"

namespace moxel::TextReplacements {

namespace {

// Changes only the first character as a reader sees it, which may take several bytes, so the rest
// is cut off by the length of that piece and not at index 1.
std::string lowerFirst(const std::string& text) {
    auto first = graphemes::first(text);
    return graphemes::lowercased(first) + text.substr(first.size());
}

std::string upperFirst(const std::string& text) {
    auto first = graphemes::first(text);
    return graphemes::uppercased(first) + text.substr(first.size());
}

// Joined as a sentence lists them: "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
    if (items.empty()) return {};
    if (items.size() == 1) return items[0];
    std::vector<std::string> head(items.begin(), items.end() - 1);
    return importtext::join(head, ", ") + " and " + items.back();
}

std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (char32_t c : graphemes::scalars(text)) {
        // XML 1.0 allows no control characters below 0x20 except tab, line feed and carriage
        // return, not even as references, so escaping can't rescue them. Quotes need no escape,
        // because the result is placed between tags and not in an attribute.
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF)
            throw std::runtime_error("The text replacements could not be written: a phrase holds a control character.");
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else graphemes::appendScalar(out, c);
    }
    return out;
}

}  // namespace

// A name that isn't in the field list is shown as it is, apart from its first letter. The lower
// case lets the label stand in the middle of a sentence.
std::string label(const std::string& name) {
    auto field = TemplateFields::list().field(name);
    return lowerFirst(field ? field->label : name);
}

// Builds the plural first and then adjusts the verb for a count of one: "type the date" becomes
// "types the date", and "have blanks to fill" becomes "has blanks to fill". Any other count, zero
// included, keeps the plural.
std::string Reason::words(int64_t count) const {
    std::string verb, object;
    switch (kind) {
        case Case::reads:
            verb = field == "screen" ? "read" : "type";
            if (field == "date") object = "the date";
            else if (field == "time") object = "the time";
            else if (field == "clipboard") object = "what you\xE2\x80\x99ve copied";
            else if (field == "selection") object = "what\xE2\x80\x99s selected";
            else if (field == "screen") object = "the text around the field";
            else if (importtext::startsWith(field, "them.")) object = "who you\xE2\x80\x99re writing to";
            else object = label(field);
            break;
        case Case::missing: verb = "need"; object = label(field) + " in Your details"; break;
        case Case::checks: verb = "ask"; object = "you to check " + label(field) + " each time"; break;
        case Case::picks: verb = "offer"; object = "choices for " + label(field); break;
        case Case::blanks: verb = "have"; object = "blanks to fill"; break;
        case Case::nothing: verb = "type"; object = "nothing yet"; break;
    }
    if (count == 1) verb = verb == "have" ? "has" : verb + "s";
    return verb + " " + object;
}

std::vector<LeftGroup> Export::leftOut() const {
    std::vector<LeftGroup> groups;
    for (const auto& one : left) {
        // Groups are formed by wording, not by the reason itself. Two fields that both start with
        // "them." therefore share one group, as their words are the same. The count of 2 just
        // selects the plural as a common key.
        std::string key = one.reason.words(2);
        auto found = std::find_if(groups.begin(), groups.end(), [&](const LeftGroup& g) { return g.words == key; });
        if (found == groups.end()) {
            groups.push_back(LeftGroup{0, key, {}});
            // Adding to the vector may move its elements, so the iterator has to be fetched anew.
            found = groups.end() - 1;
        }
        found->triggers.push_back(one.trigger);
    }
    for (auto& group : groups) {
        group.count = static_cast<int64_t>(group.triggers.size());
        // The words for the group's own count; the key was the plural.
        for (const auto& one : left)
            if (one.reason.words(2) == group.words) {
                group.words = one.reason.words(group.count);
                // Stopping here matters, since the group's words have just changed and no longer
                // serve as the key for comparing further reasons.
                break;
            }
    }
    return groups;
}

// Returns nothing when the template can become a fixed phrase. The checks run in order and the
// first hit decides: a template with both a blank and today's date is reported for its blank. Any
// field outside the "me" and "company" groups rules a template out, because its value isn't one of
// the stored details.
std::optional<Reason> reason(const std::string& plain, const std::map<std::string, std::string>& values,
                             const SnippetMoment& moment) {
    if (!Snippet::parse(plain, {}, moment).holes.empty()) return Reason{Reason::Case::blanks, {}};
    for (const auto& place : Snippet::values(plain)) {
        const std::string& name = place.field.name;
        auto field = TemplateFields::list().field(name);
        if (!field || (field->group != "me" && field->group != "company")) return Reason{Reason::Case::reads, name};
    }
    auto asking = Snippet::asking(plain, values, moment);
    if (asking.blanks.empty()) return std::nullopt;
    // Several details may be open at once, but only the first one in the map's order is reported.
    const auto& first = asking.blanks.begin()->second;
    switch (first.reason) {
        case Snippet::Asked::Reason::missing: return Reason{Reason::Case::missing, first.field.name};
        case Snippet::Asked::Reason::check: return Reason{Reason::Case::checks, first.field.name};
        case Snippet::Asked::Reason::choices: return Reason{Reason::Case::picks, first.field.name};
    }
    return std::nullopt;
}

// Each template ends up either in `left` or `already`, or as an entry. The lists for clashes,
// details, cursor and wordings are filled only for those that become entries, so the notes don't
// speak of templates that are not in the file.
Export exported(const std::vector<Template>& templates, const std::string& prefix, const MeProfile& me,
                const std::optional<CompanyDetails>& company, const std::map<std::string, std::string>& existing,
                const std::string& language, const std::optional<std::string>& region,
                const std::optional<std::string>& textLanguage, const SnippetMoment& moment) {
    Export result;
    auto values = me.snippetValues(company);
    std::vector<Template> sorted = templates;
    // Sorts a copy, so the caller's order is untouched. Templates with equal triggers keep their
    // relative order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Template& a, const Template& b) { return templatetext::standardLess(a.trigger, b.trigger); });
    for (const auto& t : sorted) {
        std::string plain = TemplateFormats::apply(TemplateFormat::plain, t.wording(language, region, textLanguage, 0));
        if (auto why = reason(plain, values, moment)) {
            result.left.push_back(Left{t.trigger, *why});
            continue;
        }
        Snippet snippet = Snippet::parse(plain, values, moment);
        std::string phrase = snippet.text();
        // Checked on the rendered phrase, since a template may have wording and still come out as
        // nothing but white space.
        if (importtext::trimAll(phrase).empty()) {
            result.left.push_back(Left{t.trigger, Reason{Reason::Case::nothing, {}}});
            continue;
        }
        std::string shortcut = prefix + t.trigger;
        // The lookup uses the prefix and trigger together. With the prefix ";" and the trigger
        // "sig", an existing ";sig" with the same phrase needs no new entry. With another phrase
        // it is noted as a clash, yet still exported.
        if (auto held = existing.find(shortcut); held != existing.end()) {
            if (held->second == phrase) {
                result.already.push_back(t.trigger);
                continue;
            }
            result.clashes.push_back(t.trigger);
        }
        for (const auto& place : Snippet::values(plain)) {
            const std::string& name = place.field.name;
            if (!TemplateFields::list().field(name)) continue;
            auto value = values.find(name);
            // Lists a detail once, however many templates use it, and only if it has a value that
            // isn't blank.
            if (value != values.end() && !importtext::trim(value->second).empty()) importtext::addOnce(result.details, name);
        }
        // Compares the last stop with the length in characters. In a phrase of 10 characters, a
        // stop at 4 puts the cursor inside the text and is listed, while one at 10 is where typing
        // ends anyway.
        if (!snippet.stops.empty() && snippet.stops.back().lower < static_cast<int64_t>(snippet.characters.size()))
            result.cursor.push_back(t.trigger);
        if (t.effectiveKind() == Template::Kind::comment && t.variants && !t.variants->empty())
            result.wordings.push_back(t.trigger);
        result.entries.push_back(Entry{shortcut, phrase});
    }
    return result;
}

// Ten triggers with a limit of 8 give eight names followed by "and 2 more". Without a limit, or
// with no more triggers than it allows, all are listed as in a sentence.
std::string names(const std::vector<std::string>& triggers, const std::string& prefix, std::optional<std::size_t> limit) {
    std::vector<std::string> shown;
    std::size_t count = limit ? std::min(*limit, triggers.size()) : triggers.size();
    for (std::size_t i = 0; i < count; ++i) shown.push_back(prefix + triggers[i]);
    if (count < triggers.size())
        return importtext::join(shown, ", ") + " and " + std::to_string(triggers.size() - count) + " more";
    return listed(shown);
}

// Returns nothing for an empty list, so notes() adds no sentence. The labels begin in lower case
// for the list, and only the finished sentence gets its capital: "your name" and "your phone"
// become "Your name and your phone go in as they are now."
std::optional<std::string> typedIn(const std::vector<std::string>& fields) {
    if (fields.empty()) return std::nullopt;
    std::vector<std::string> labels;
    for (const auto& name : fields) labels.push_back(label(name));
    return upperFirst(listed(labels)) + (fields.size() == 1 ? " goes in as it is now. Export again after it changes."
                                                            : " go in as they are now. Export again after they change.");
}

// The sentences come in a fixed order, and an empty list adds none. Singular or plural follows the
// full size of a list, not the up to eight names that are shown.
std::vector<std::string> notes(const Export& result, const std::string& prefix) {
    std::vector<std::string> out;
    if (auto typed = typedIn(result.details)) out.push_back(*typed);
    if (!result.cursor.empty())
        out.push_back(names(result.cursor, prefix, 8) + " " + (result.cursor.size() == 1 ? "puts" : "put") +
                      " the cursor inside the text here; on iPhone it ends after it.");
    if (!result.wordings.empty())
        out.push_back(names(result.wordings, prefix, 8) + " " + (result.wordings.size() == 1 ? "goes with its" : "go with their") +
                      " first wording.");
    if (result.already.size() == 1)
        out.push_back(prefix + result.already[0] + " is in Text Replacements already, as it is.");
    else if (result.already.size() > 1)
        out.push_back(std::to_string(result.already.size()) + " are in Text Replacements already, as they are.");
    if (!result.clashes.empty())
        out.push_back("Text Replacements has " + names(result.clashes, prefix, 8) + " with other words: delete " +
                      (result.clashes.size() == 1 ? "that one" : "those") + " there first, so one is left.");
    return out;
}

// An exception from xmlEscaped() ends the whole call, so one forbidden character yields no list at
// all rather than one with an entry missing. No entries still give a valid document with an empty
// array.
std::string propertyList(const std::vector<Entry>& entries) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    if (entries.empty()) {
        out += "<array/>\n";
    } else {
        out += "<array>\n";
        for (const auto& entry : entries) {
            out += "\t<dict>\n\t\t<key>phrase</key>\n\t\t<string>" + xmlEscaped(entry.phrase) +
                   "</string>\n\t\t<key>shortcut</key>\n\t\t<string>" + xmlEscaped(entry.shortcut) + "</string>\n\t</dict>\n";
        }
        out += "</array>\n";
    }
    out += "</plist>\n";
    return out;
}

}  // namespace moxel::TextReplacements
