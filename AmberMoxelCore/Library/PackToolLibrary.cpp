// The pack tool's checks of template packs: one pack file, the named fields of a template's
// text, and a whole pack folder with its fill cases and recorded fill results.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "Platform/Graphemes.h"
#include "Library/FileBytes.h"
#include "Extensions/ExtensionPackage.h"
#include "Library/FillCases.h"
#include "Library/PackTool.h"
#include "Platform/JSONText.h"
#include "Templates/MomentSource.h"
#include "Templates/Snippet.h"
#include "Templates/TemplateFields.h"
#include "Templates/TemplatePack.h"

namespace moxel {

namespace {

namespace fs = std::filesystem;

// Text order: canonical forms compared by scalar value (UTF-8 bytes sort the same way).
bool before(const std::string& a, const std::string& b) { return graphemes::nfc(a) < graphemes::nfc(b); }

// The entries of a folder with the extension "json" exactly, in the listing's order; a folder that
// cannot be listed has none.
std::vector<fs::path> jsonEntries(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code failure;
    // The error code forms keep a missing folder from throwing. If the listing fails part way, the
    // entries gathered so far are kept. Subfolders aren't entered.
    fs::directory_iterator it(folder, failure), end;
    for (; !failure && it != end; it.increment(failure))
        if (it->path().extension() == ".json") entries.push_back(it->path());
    return entries;
}

// Counts the blanks of the template's main text alone; its variants and locale texts aren't parsed
// here.
int64_t holes(const Template& t) {
    return int64_t(Snippet::parse(t.text, {}, MomentSource::now()).holes.size());
}

// One decoded pack with the file name that problems are reported under and the digest of the
// file's raw bytes, which a fill record must match to count. library() keeps pointers to these and
// to the templates inside them.
struct Held {
    std::string file;
    TemplatePack pack;
    std::string sha256;
};

// The separator goes in only once `out` holds something: "a" and "b" with " and " give "a and b",
// and a single piece comes back unchanged.
std::string joined(const std::vector<std::string>& pieces, const std::string& with) {
    std::string out;
    for (const auto& piece : pieces) out += (out.empty() ? "" : with) + piece;
    return out;
}

// Templates equal in everything but their category.
bool sameTemplate(Template a, Template b) {
    // Both templates are taken by value, so clearing the category changes copies and not the
    // loaded packs.
    a.category.reset();
    b.category.reset();
    return a == b;
}

// Works in three passes: tally the cases of each pack from tests/, load the recorded results, then
// hold each pack to the minimum of unanswered blanks and to the gates. Problems with case files
// come first, in the folder's listing order; those of packs follow in `byFile` order.
void fillStep(const fs::path& packFolder, const std::map<std::string, Held>& packs,
              const std::vector<const Held*>& byFile, PackTool::Report& report) {
    // Both are keyed by pack id and add up over several case files for one pack. They are filled
    // together, so a pack has an entry in both or in neither.
    std::map<std::string, int64_t> caseCounts, unanswered;
    // The listing doesn't descend, so the results file under tests/results is never taken for a
    // set of cases.
    for (const fs::path& entry : jsonEntries(packFolder / "tests")) {
        const std::string name = "tests/" + entry.filename().string();
        std::optional<FillCases> cases;
        if (auto bytes = FileBytes::read(entry)) {
            nlohmann::json json = JSONText::parseOrDiscarded(*bytes);
            if (!json.is_discarded()) cases = FillCases::decode(json);
        }
        if (!cases) {
            report.problems.push_back(name + ": not a set of fill cases");
            continue;
        }
        auto held = packs.find(cases->pack);
        if (held == packs.end()) {
            report.problems.push_back(name + ": is for " + cases->pack + ", which is not in the library");
            continue;
        }
        // A file that doesn't fit its pack adds nothing to the tallies. If it was the pack's only
        // one, the pack is also reported below as having no fill cases.
        if (auto problem = cases->problem(held->second.pack)) {
            report.problems.push_back(name + ": " + *problem);
            continue;
        }
        caseCounts[cases->pack] += int64_t(cases->cases.size());
        unanswered[cases->pack] += cases->unanswerable();
    }

    // A results file that is missing, unreadable or of another shape counts as empty here, with no
    // problem of its own; each pack that has cases then reports that this version has no fill
    // result.
    PackTool::FillResults results;
    if (auto bytes = FileBytes::read(packFolder / PackTool::fillRecordPath)) {
        nlohmann::json json = JSONText::parseOrDiscarded(*bytes);
        if (!json.is_discarded()) results = PackTool::fillResults(json).value_or(PackTool::FillResults{});
    }

    for (const Held* held : byFile) {
        const std::string& file = held->file;
        const std::string& id = held->pack.id;
        auto counted = caseCounts.find(id);
        // Without cases a pack gets this one problem and no report line, and its recorded scores
        // aren't looked at.
        if (counted == caseCounts.end()) {
            report.problems.push_back(file + ": has no fill cases in tests/");
            continue;
        }
        int64_t open = unanswered[id];
        // Four unanswered blanks are reported and five pass. The gates are still checked after a
        // shortfall, so one run shows both problems.
        if (open < PackTool::unanswerableMinimum)
            report.problems.push_back(file + ": its cases leave " + std::to_string(open) + " blanks unanswered; " +
                                      std::to_string(PackTool::unanswerableMinimum) +
                                      " at least, so filling where nothing says is measured");
        std::vector<std::string> modelLines;
        auto record = results.find(id);
        // The digest ties scores to the exact bytes they were measured on: after any edit to the
        // pack file the old record is treated like a missing one.
        if (record != results.end() && record->second.sha256 == held->sha256) {
            // Every gated model needs a score of its own. Scores recorded for a model without a
            // gate are neither shown nor judged.
            for (const PackTool::Gate& gate : PackTool::fillGates()) {
                auto scored = record->second.models.find(gate.model);
                if (scored == record->second.models.end()) {
                    report.problems.push_back(file + ": no fill result on " + gate.model);
                    continue;
                }
                const auto& s = scored->second;
                // Offered answers count toward the right share: 14 right and 2 offered of 20 give
                // 16/20 = 0.8, which meets a 0.8 gate and misses a 0.85 one. With nothing to
                // answer the share is 1.0, which avoids a division by zero and passes.
                double right = s.answerable == 0 ? 1.0 : double(s.right + s.offered.value_or(0)) / double(s.answerable);
                // Here a low share is good, so having no unanswerable blanks gives 0.0. 4 of 20
                // gives 0.2 and passes a 0.2 gate; 5 of 20 gives 0.25 and is reported.
                double invented = s.unanswerable == 0 ? 0.0 : double(s.invented) / double(s.unanswerable);
                // The counts stay separate in the line though the share adds them, for example
                // "quenta-pro-q4 14/20 right and 2 offered, 4/20 filled though nothing says".
                std::string line = gate.model + " " + std::to_string(s.right) + "/" + std::to_string(s.answerable) + " right";
                if (s.offered && *s.offered >= 1) line += " and " + std::to_string(*s.offered) + " offered";
                line += ", " + std::to_string(s.invented) + "/" + std::to_string(s.unanswerable) +
                        " filled though nothing says";
                modelLines.push_back(line);
                // The unrounded share is compared, and a share equal to the gate passes;
                // percentages are made only for the sentence.
                if (right < gate.right)
                    report.problems.push_back(file + ": " + std::to_string(PackTool::percent(right)) + "% right on " +
                                              gate.model + ", below the " +
                                              std::to_string(PackTool::gatePercent(gate.right)) + "% gate");
                if (invented > gate.invented)
                    report.problems.push_back(file + ": " + std::to_string(PackTool::percent(invented)) +
                                              "% filled though nothing says on " + gate.model + ", above the " +
                                              std::to_string(PackTool::gatePercent(gate.invented)) + "% gate");
            }
        } else {
            report.problems.push_back(file +
                                      ": no fill result for this version; run library/scripts/fill-gate.sh on a computer "
                                      "with the models");
        }
        // Written even when a gate was missed or no result matched, so the line tells what the
        // pack holds and not that it passed. Model scores are appended when there are some.
        std::string line = id + ": " + std::to_string(held->pack.templates.size()) + " templates, " +
                           std::to_string(counted->second) + " cases";
        if (!modelLines.empty()) line += "; " + joined(modelLines, "; ");
        report.lines.push_back(line);
    }
}

}  // namespace

// Whatever std::exception decoding or parsing throws becomes the failure text, so a caller sees
// one sentence for the first error met and no partial count.
PackTool::Outcome PackTool::validate(std::string_view bytes) {
    try {
        TemplatePack pack = TemplatePack::decode(std::string(bytes));
        int64_t blanks = 0;
        for (const Template& t : pack.templates) blanks += holes(t);
        return Outcome::summary(pack.id + " " + pack.version + ": " + std::to_string(pack.templates.size()) +
                                " templates, " + std::to_string(blanks) + " blanks");
    } catch (const std::exception& error) {
        return Outcome::failure(error.what());
    }
}

// Goes over the text twice: first for the problems the snippet parser finds itself, then for
// fields that the schema doesn't list. `reported` links the two, so a name the first pass has
// dealt with isn't reported again by the second.
std::vector<std::string> PackTool::fieldProblems(std::string_view text) {
    const TemplateFields& schema = TemplateFields::list();
    std::set<std::string> reported;
    std::vector<std::string> problems;
    for (const Snippet::FieldProblem& problem : Snippet::fieldProblems(std::string(text))) {
        reported.insert(problem.field.name);
        std::string hint;
        // The hint needs a suggestion that the schema really lists; otherwise it stays empty and
        // the sentence ends without a question.
        if (problem.suggestion) {
            if (const TemplateField* meant = schema.listed(*problem.suggestion))
                hint = ": did you mean ${" + meant->name + "}, " + meant->label + "?";
        }
        if (problem.kind == Snippet::FieldProblem::Kind::closeMiss)
            problems.push_back("${" + problem.field.name + "} is not a field library/schema/fields.json lists" + hint);
        else
            problems.push_back(problem.message());
    }
    for (const Snippet::Field& field : Snippet::fields(std::string(text))) {
        bool listed = std::any_of(schema.fields.begin(), schema.fields.end(),
                                  [&](const TemplateField& f) { return f.name == field.name; });
        // insert tells whether the name is new, so an unlisted field used three times in the text
        // gives one problem. Listed names stop at the first test and never enter the set.
        if (listed || !reported.insert(field.name).second) continue;
        problems.push_back("${" + field.name +
                           "} is a detail of the writer’s or the company’s own, which a library pack can’t know "
                           "about: use a field library/schema/fields.json lists");
    }
    return problems;
}

// Loads all packs first, then runs the checks across and within them on pointers into that set. A
// pack file that can't be loaded is reported once and left out of every later step, so fill cases
// written for it are reported too, as being for a pack not in the library.
PackTool::Report PackTool::library(const std::filesystem::path& folder) {
    Report report;
    // A path ending in a slash has an empty filename. Dropping the slash matters below: the parent
    // of "library/packs/" is "library/packs", while the phrases folder is looked up beside the
    // packs, under "library".
    const fs::path packFolder = folder.filename().empty() ? folder.parent_path() : folder;
    try {
        // 1. and 2. The pack files, by name.
        std::vector<fs::path> entries;
        for (const fs::path& entry : jsonEntries(packFolder))
            if (entry.filename() != "index.json") entries.push_back(entry);
        // Directory listings come in no fixed order. Sorting makes the report repeatable and
        // decides which of two files with the same id is kept.
        std::sort(entries.begin(), entries.end(),
                  [](const fs::path& a, const fs::path& b) { return before(a.filename().string(), b.filename().string()); });
        // Filled completely before any pointer into it is taken, and left unchanged afterwards.
        // `byID`, `byFile`, `triggers` and `ids` all point into it, so it must outlive them.
        std::map<std::string, Held> packs;
        for (const fs::path& entry : entries) {
            const std::string file = entry.filename().string();
            auto bytes = FileBytes::read(entry);
            if (!bytes) {
                report.problems.push_back(file + ": cannot read it");
                continue;
            }
            TemplatePack pack;
            try {
                pack = TemplatePack::decode(*bytes);
            } catch (const std::exception& error) {
                report.problems.push_back(file + ": " + error.what());
                continue;
            }
            // The first file by name keeps the id. The later one is reported and dropped, so its
            // own hints, fields and fill results go unchecked until the ids differ.
            if (auto taken = packs.find(pack.id); taken != packs.end()) {
                report.problems.push_back(file + ": " + taken->second.file + " already has the id " + pack.id);
                continue;
            }
            // Copied first because the pack is moved into Held on the next line, and passing
            // pack.id itself would let the map read a string that has been moved from.
            std::string id = pack.id;
            packs.emplace(id, Held{file, std::move(pack), sha256(*bytes)});
        }
        // Two orders of the same packs: by id for naming the packs that share a trigger or
        // template id, by file name for the problems and lines given per pack. The map's own order
        // compares raw bytes, without the canonical forms that `before` uses.
        std::vector<const Held*> byID, byFile;
        for (const auto& [id, held] : packs) byID.push_back(&held);
        std::sort(byID.begin(), byID.end(), [](const Held* a, const Held* b) { return before(a->pack.id, b->pack.id); });
        byFile = byID;
        std::sort(byFile.begin(), byFile.end(), [](const Held* a, const Held* b) { return before(a->file, b->file); });

        // 3. Triggers and template ids shared between packs.
        using Pairs = std::vector<std::pair<std::string, const Template*>>;
        std::vector<std::pair<std::string, Pairs>> triggers, ids;
        auto add = [](std::vector<std::pair<std::string, Pairs>>& map, const std::string& key, const std::string& pack,
                      const Template* t) {
            auto found = std::find_if(map.begin(), map.end(), [&](const auto& entry) { return entry.first == key; });
            // The insertion may move the vector's storage, so `found` has to be set again from its
            // result before it is used.
            if (found == map.end()) found = map.insert(map.end(), {key, {}});
            found->second.emplace_back(pack, t);
        };
        for (const Held* held : byID)
            for (const Template& t : held->pack.templates) {
                add(triggers, t.trigger, held->pack.id, &t);
                add(ids, t.id, held->pack.id, &t);
            }
        auto byKey = [](const auto& a, const auto& b) { return before(a.first, b.first); };
        // Keys are grouped by exact bytes but sorted by canonical form, so two groups can compare
        // equal; the stable sort leaves those in the order they were first met.
        std::stable_sort(triggers.begin(), triggers.end(), byKey);
        std::stable_sort(ids.begin(), ids.end(), byKey);
        auto packIDs = [](const Pairs& pairs) {
            std::vector<std::string> names;
            for (const auto& pair : pairs) names.push_back(pair.first);
            return joined(names, " and ");
        };
        for (const auto& group : triggers) {
            const std::string& trigger = group.first;
            const Pairs& pairs = group.second;
            if (pairs.size() < 2) continue;
            // Comparing each template with the first is enough, since templates that all equal the
            // first equal one another. A difference in category alone passes.
            bool differ = std::any_of(pairs.begin() + 1, pairs.end(),
                                      [&](const auto& pair) { return !sameTemplate(*pair.second, *pairs[0].second); });
            if (differ)
                report.problems.push_back("The trigger “" + trigger + "” is in " + packIDs(pairs) +
                                          " as different templates: packs share a trigger only as the same template, "
                                          "with one id and the same words.");
        }
        for (const auto& group : ids) {
            const std::string& id = group.first;
            const Pairs& pairs = group.second;
            if (pairs.size() < 2) continue;
            // Only triggers are compared here. Templates with the same id and the same trigger but
            // other words have already met in the trigger groups above.
            std::set<std::string> distinct;
            for (const auto& pair : pairs) distinct.insert(pair.second->trigger);
            if (distinct.size() >= 2)
                report.problems.push_back("The template id " + id + " is in " + packIDs(pairs) +
                                          " under different triggers.");
        }

        // 4. Languages, blank hints and named fields.
        for (const Held* held : byFile) {
            const std::string& file = held->file;
            if (!held->pack.language)
                report.problems.push_back(file + ": says no language, which every library pack does (\"language\": \"en-GB\")");
            for (const Template& t : held->pack.templates) {
                for (const auto& hole : Snippet::parse(t.text, {}, MomentSource::now()).holes) {
                    std::optional<Template::Blank> blank;
                    // Blanks are keyed by the hole's number as decimal text, so hole 2 looks for
                    // "2". No blanks at all, no such entry and an entry without a hint all lead to
                    // the same problem.
                    if (t.blanks) {
                        auto found = t.blanks->find(std::to_string(hole.id));
                        if (found != t.blanks->end()) blank = found->second;
                    }
                    if (!blank || !blank->hint)
                        report.problems.push_back(file + ": blank " + std::to_string(hole.id) + " of “" + t.trigger +
                                                  "” has no hint");
                }
                // Named fields are checked in the main text, the variants and every locale text,
                // unlike the hints above, which follow the holes of the main text alone.
                std::vector<std::string> texts = {t.text};
                if (t.variants) texts.insert(texts.end(), t.variants->begin(), t.variants->end());
                if (t.locales) {
                    std::vector<std::pair<std::string, std::string>> locales(t.locales->begin(), t.locales->end());
                    std::sort(locales.begin(), locales.end(), [](const auto& a, const auto& b) { return before(a.first, b.first); });
                    for (const auto& [tag, text] : locales) texts.push_back(text);
                }
                // Collected per template and without repeats, so a wrong field that stands in the
                // main text and in four translations is reported once.
                std::vector<std::string> sentences;
                for (const auto& text : texts)
                    for (auto& sentence : fieldProblems(text))
                        if (std::find(sentences.begin(), sentences.end(), sentence) == sentences.end())
                            sentences.push_back(std::move(sentence));
                std::sort(sentences.begin(), sentences.end(), before);
                for (const auto& sentence : sentences)
                    report.problems.push_back(file + ": “" + t.trigger + "”: " + sentence);
            }
        }

        // 5. The phrasebooks the packs go with.
        std::set<std::string> phrasebooks;
        for (const fs::path& entry : jsonEntries(packFolder.parent_path() / "phrases")) {
            // The index isn't a phrasebook. Entries that can't be read or decoded are passed over
            // without a problem of their own; a pack that goes with one of them is then reported
            // as naming a phrasebook the folder doesn't hold.
            if (entry.filename() == "index.json") continue;
            auto bytes = FileBytes::read(entry);
            if (!bytes) continue;
            try {
                ExtensionPackage package = ExtensionPackage::decode(*bytes);
                if (package.isPhrasebook()) phrasebooks.insert(package.id);
            } catch (const std::exception&) {
            }
        }
        for (const Held* held : byFile)
            if (held->pack.phrasebook && !phrasebooks.count(*held->pack.phrasebook))
                report.problems.push_back(held->file + ": goes with the phrasebook " + *held->pack.phrasebook +
                                          ", which library/phrases doesn't hold");

        // 6. Fill cases, fill results and the quality gate.
        fillStep(packFolder, packs, byFile, report);
    } catch (const std::exception& error) {
        // Reached by an exception that no inner step handled. The remaining steps are skipped, but
        // the lines and problems gathered up to then stay in the report.
        report.problems.push_back(packFolder.filename().string() + ": " + error.what());
    }
    return report;
}

}  // namespace moxel
