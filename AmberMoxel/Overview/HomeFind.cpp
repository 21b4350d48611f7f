// The Home finder's index, ranking, completion, results and targets.
#include "Overview/HomeFind.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>
#include <QUuid>

#include "App/AppModel.h"
#include "AppIcon/AppIconPick.h"
#include "AppRecords/AppRecords.h"
#include "CompanyPage/CompanyMembershipSource.h"
#include "CompanyPage/TemplateSharing.h"
#include "ExtensionStore/ExtensionServices.h"
#include "Kit/NameOrder.h"
#include "Kit/SettingsSummary.h"
#include "Platform/Perf.h"
#include "Library/LibraryCatalog.h"
#include "Platform/Graphemes.h"
#include "Settings/SettingRows.h"
#include "TemplateStore/TemplateStore.h"
#include "Text/SearchText.h"

namespace moxel {

namespace {

using Kind = HomeFind::Entry::Kind;

constexpr SettingsSection allSections[] = {
    SettingsSection::status, SettingsSection::company, SettingsSection::suggestions, SettingsSection::spelling,
    SettingsSection::model,  SettingsSection::keyboard, SettingsSection::apps,       SettingsSection::privacy,
    SettingsSection::appIcon, SettingsSection::general, SettingsSection::about,
};

std::string fold(std::string_view text) { return SearchText::fold(text, true); }

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The runs of letters and numbers of a text.
std::vector<std::pair<std::size_t, std::size_t>> wordRuns(std::string_view text) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    int32_t i = 0;
    const int32_t n = int32_t(text.size());
    std::optional<std::size_t> start;
    while (i < n) {
        const int32_t at = i;
        UChar32 c;
        U8_NEXT(text.data(), i, n, c);
        const bool inWord = c >= 0 && u_isalnum(c);
        if (inWord && !start) start = std::size_t(at);
        if (!inWord && start) {
            runs.emplace_back(*start, std::size_t(at));
            start.reset();
        }
    }
    if (start) runs.emplace_back(*start, text.size());
    return runs;
}

int compareNames(const std::string& a, const std::string& b) { return NameOrder::compare(a, b); }

int64_t utf16(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size()))).length();
}

TemplatesRoute routeTo(const std::string& id) {
    TemplatesRoute route;
    route.templateID = id;
    return route;
}

}  // namespace

struct HomeFind::Memo {
    std::optional<std::vector<Key>> keys;
    std::optional<std::string> query;
    std::vector<std::pair<std::size_t, int>> matched;
    std::optional<std::string> typed;
    std::vector<Entry> ranked;
    int rankings = 0;
    std::size_t scored = 0;
};

HomeFind::Key::Key(std::string_view text) : title(fold(text)), length(int64_t(graphemes::count(text))) {
    for (auto [from, to] : wordRuns(title)) words.push_back(title.substr(from, to - from));
}

HomeFind::HomeFind(std::vector<Entry> entries) : entries_(std::move(entries)), memo_(std::make_shared<Memo>()) {}

// ---- building ---------------------------------------------------------------------------------

std::vector<std::string> HomeFind::settingsRows(SettingsSection section, const std::optional<std::string>& company) {
    std::vector<std::string> out;
    for (const auto* declared : SettingRows::of(section)) {
        out.push_back(declared->row.titleFor(company.value_or("your company")));
        for (auto& name : declared->row.otherNames()) out.push_back(std::move(name));
    }
    // The App icon section's rows are its icons, one a figure ("Family, variant"), the man's
    // where a figure comes as a man and a woman.
    if (section == SettingsSection::appIcon)
        for (const auto& pick : AppIconPick::all())
            if (!pick.female) out.push_back(pick.family + (pick.variant ? ", " + *pick.variant : std::string()));
    return out;
}

namespace {

void addSettings(std::vector<HomeFind::Entry>& out, const HomeFind::Sources& s) {
    for (SettingsSection section : s.sections) {
        const Destination place{MainTab::settings, section, std::nullopt, std::nullopt};
        out.push_back({SettingsSections::title(section), Kind::setting, HomeFind::Target::go(place)});
        for (auto& row : HomeFind::settingsRows(section, s.company))
            out.push_back({std::move(row), Kind::setting, HomeFind::Target::go(place)});
    }
}

void addApps(std::vector<HomeFind::Entry>& out, const HomeFind::Sources& s) {
    std::set<std::string> seen;
    for (const auto& name : s.apps)
        if (!name.empty() && seen.insert(name).second) out.push_back({name, Kind::app, HomeFind::Target::app(name)});
}

}  // namespace

HomeFind HomeFind::build(const Sources& s) {
    const auto signpost = Perf::begin("HomeFind.index");
    std::vector<Entry> out;
    if (s.sharing)
        out.push_back({"share a template with " + s.sharing->first, Kind::action, Target::go(s.sharing->second)});
    out.push_back({"apps where Moxel suggests", Kind::action,
                   Target::go({MainTab::settings, SettingsSection::apps, std::nullopt, std::nullopt})});
    out.push_back({"new template", Kind::action, Target::newTemplate()});
    if (s.hasOwnTemplates) {
        TemplatesRoute phone;
        phone.phone = true;
        out.push_back({"export templates for iPhone and iPad", Kind::action,
                       Target::go({MainTab::templates, std::nullopt, std::nullopt, phone})});
    }
    out.push_back({"change a key", Kind::action,
                   Target::go({MainTab::settings, SettingsSection::keyboard, std::nullopt, std::nullopt})});
    out.push_back({"choose a model", Kind::action,
                   Target::go({MainTab::addOns, std::nullopt, AddOnsSection::model, std::nullopt})});
    // The slash commands come with extensions: they are found where the extensions are.
    out.push_back({"slash commands", Kind::action,
                   Target::go({MainTab::addOns, std::nullopt, AddOnsSection::extensions, std::nullopt})});
    for (const auto& t : s.templates) {
        const Target target = Target::go({MainTab::templates, std::nullopt, std::nullopt, routeTo(t.id)});
        out.push_back({t.trigger, Kind::templateEntry, target, t.uses, t.trigger, t.title});
        if (t.title && !t.title->empty())
            out.push_back({*t.title, Kind::templateEntry, target, t.uses, t.trigger, t.title});
    }
    addSettings(out, s);
    std::set<std::string> ids;
    for (const auto& [id, name] : s.extensions)
        if (ids.insert(id).second) out.push_back({name, Kind::addOn, Target::extensionPage(id)});
    std::set<std::string> phrasebooks(s.phrasebooks.begin(), s.phrasebooks.end());
    for (const auto& name : phrasebooks)
        out.push_back({name, Kind::addOn, Target::go({MainTab::addOns, std::nullopt, AddOnsSection::phrasebooks, std::nullopt})});
    addApps(out, s);
    HomeFind made(std::move(out));
    Perf::end("HomeFind.index", signpost);
    return made;
}

HomeFind HomeFind::settings(const Sources& s) {
    std::vector<Entry> out;
    addSettings(out, s);
    addApps(out, s);
    return HomeFind(std::move(out));
}

HomeFind::Sources HomeFind::sourcesOf(AppModel& model) {
    Sources s;
    const auto membership = CompanyMembershipSource::company(model.preferences());
    const auto mostUsed = model.templates().mostUsedOfYours();
    if (auto sharing = TemplateSharing::proposed(membership, mostUsed ? std::optional(mostUsed->id) : std::nullopt))
        s.sharing = std::make_pair(sharing->company, sharing->destination);
    s.hasOwnTemplates = !model.templates().mine().templates.empty();
    const auto& usage = model.templates().usage();
    for (const auto& t : model.templates().searchable()) {
        auto u = usage.find(t.id);
        s.templates.push_back({t.id, t.trigger, t.title, u == usage.end() ? 0 : u->second.count});
    }
    if (membership) s.company = membership->org;
    for (SettingsSection section : allSections)
        if (section != SettingsSection::company || membership) s.sections.push_back(section);
    for (const auto& p : model.extensions().store().installed()) s.extensions.emplace_back(p.id, p.name);
    for (const auto& e : model.extensions().catalog().extensions()) s.extensions.emplace_back(e.id, e.name);
    for (const auto& p : model.extensions().store().phrasebooks()) s.phrasebooks.push_back(p.name);
    for (const auto& e : model.extensions().catalog().phrases()) s.phrasebooks.push_back(e.name);
    for (const auto& id : model.apps().known()) s.apps.push_back(model.apps().name(id));
    return s;
}

// ---- matching and ranking ---------------------------------------------------------------------

std::string HomeFind::normalized(std::string_view query) {
    std::size_t i = 0;
    while (i < query.size()) {
        UChar32 c;
        int32_t next = int32_t(i);
        U8_NEXT(query.data(), next, int32_t(query.size()), c);
        if (c == ';' || c == '/' || (c >= 0 && u_isUWhiteSpace(c))) i = std::size_t(next);
        else break;
    }
    return std::string(query.substr(i));
}

namespace {

int score(const HomeFind::Key& key, const std::string& q) {
    if (q.empty()) return 0;
    if (startsWith(key.title, q)) return 3;
    for (const auto& w : key.words)
        if (startsWith(w, q)) return 2;
    if (key.title.find(q) != std::string::npos) return 1;
    return 0;
}

}  // namespace

int HomeFind::match(std::string_view title, std::string_view query) {
    return score(Key(title), fold(normalized(query)));
}

std::vector<HomeFind::Entry> HomeFind::ranked(const std::string& query) const {
    Memo& m = *memo_;
    if (m.typed && *m.typed == query) return m.ranked;
    return Perf::interval("HomeFind.rank", [&] { return rankAfresh(query); });
}

std::vector<HomeFind::Entry> HomeFind::rankAfresh(const std::string& query) const {
    Memo& m = *memo_;
    ++m.rankings;
    const std::string q = fold(normalized(query));
    if (q.empty()) {
        m.typed = query;
        m.query.reset();
        m.matched.clear();
        m.ranked.clear();
        m.scored = 0;
        return {};
    }
    if (!m.keys) {
        m.keys.emplace();
        m.keys->reserve(entries_.size());
        for (const auto& e : entries_) m.keys->emplace_back(e.title);
    }
    std::vector<std::size_t> candidates;
    if (m.query && startsWith(q, *m.query)) {
        for (const auto& [i, s] : m.matched) candidates.push_back(i);
    } else {
        candidates.resize(entries_.size());
        for (std::size_t i = 0; i < entries_.size(); ++i) candidates[i] = i;
    }
    std::vector<std::pair<std::size_t, int>> kept;
    for (std::size_t i : candidates)
        if (int s = score((*m.keys)[i], q); s > 0) kept.emplace_back(i, s);
    m.scored = candidates.size();
    auto sorted = kept;
    const auto& keys = *m.keys;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
        const Entry& ea = entries_[a.first];
        const Entry& eb = entries_[b.first];
        if (a.second != b.second) return a.second > b.second;
        if (ea.kind != eb.kind) return int(ea.kind) < int(eb.kind);
        if (ea.weight != eb.weight) return ea.weight > eb.weight;
        if (keys[a.first].length != keys[b.first].length) return keys[a.first].length < keys[b.first].length;
        return compareNames(ea.title, eb.title) < 0;
    });
    std::vector<Entry> out;
    out.reserve(sorted.size());
    for (const auto& [i, s] : sorted) out.push_back(entries_[i]);
    m.typed = query;
    m.query = q;
    m.matched = std::move(kept);
    m.ranked = out;
    return out;
}

int HomeFind::rankings() const { return memo_->rankings; }
std::size_t HomeFind::lastScored() const { return memo_->scored; }

std::optional<HomeFind::Entry> HomeFind::best(const std::string& query) const {
    auto r = ranked(query);
    if (r.empty()) return std::nullopt;
    return r.front();
}

std::optional<std::string> HomeFind::guess(const Entry& entry, const std::string& typed) {
    const std::string n = normalized(typed);
    if (n.empty() || match(entry.title, n) != 3) return std::nullopt;
    const std::size_t count = graphemes::count(n);
    if (count >= graphemes::count(entry.title)) return std::nullopt;
    std::size_t cut = 0, seen = 0;
    graphemes::forEach(entry.title, [&](std::size_t, std::size_t end) {
        cut = end;
        return ++seen < count;
    });
    return entry.title.substr(cut);
}

std::optional<std::string> HomeFind::guess(const std::string& query) const {
    const std::string n = normalized(query);
    if (n.empty()) return std::nullopt;
    const std::string q = fold(n);
    for (const auto& e : ranked(query))
        if (startsWith(fold(e.title), q)) return guess(e, query);
    return std::nullopt;
}

std::vector<HomeFind::Result> HomeFind::results(const std::string& query) const {
    std::vector<Result> out;
    std::vector<Target> templates;
    for (const auto& e : ranked(query)) {
        if (out.size() >= resultLimit) break;
        std::string place;
        switch (e.kind) {
        case Kind::action: place = "Action"; break;
        case Kind::templateEntry:
            if (std::find(templates.begin(), templates.end(), e.target) != templates.end()) continue;
            templates.push_back(e.target);
            break;
        case Kind::setting: {
            const auto& d = e.target.destination;
            if (e.target.kind == Target::Kind::go && d.settings && e.title != SettingsSections::title(*d.settings))
                place = "Settings \u203A " + SettingsSections::title(*d.settings);
            else
                place = "Settings";
            break;
        }
        case Kind::addOn: place = e.target.kind == Target::Kind::go ? "Phrasebook" : "Extension"; break;
        case Kind::app: place = "App"; break;
        }
        out.push_back({e, std::move(place)});
    }
    return out;
}

std::optional<std::pair<int, int>> HomeFind::matchedRange(std::string_view title, std::string_view query) {
    const std::string n = normalized(query);
    if (n.empty()) return std::nullopt;
    const std::string wanted = SearchText::fold(n, false);
    const std::size_t count = graphemes::count(n);
    std::vector<std::size_t> starts;
    graphemes::forEach(title, [&](std::size_t at, std::size_t) {
        starts.push_back(at);
        return true;
    });
    // The text of `count` characters from a start, folded, against the query.
    auto matchesAt = [&](std::size_t index) -> std::optional<std::pair<int, int>> {
        if (index + count > starts.size()) return std::nullopt;
        const std::size_t from = starts[index];
        const std::size_t to = index + count < starts.size() ? starts[index + count] : title.size();
        if (SearchText::fold(title.substr(from, to - from), false) != wanted) return std::nullopt;
        return std::make_pair(int(utf16(title.substr(0, from))), int(utf16(title.substr(from, to - from))));
    };
    if (auto r = matchesAt(0)) return r;
    for (auto [from, to] : wordRuns(title)) {
        auto it = std::find(starts.begin(), starts.end(), from);
        if (it == starts.end()) continue;
        if (auto r = matchesAt(std::size_t(it - starts.begin()))) return r;
    }
    for (std::size_t i = 0; i < starts.size(); ++i)
        if (auto r = matchesAt(i)) return r;
    return std::nullopt;
}

// ---- the empty state and opening --------------------------------------------------------------

std::vector<std::string> HomeFind::searched() const {
    const std::pair<Kind, const char*> words[] = {
        {Kind::templateEntry, "templates"}, {Kind::setting, "Settings"}, {Kind::addOn, "extensions"}, {Kind::app, "apps"}};
    std::vector<std::string> out;
    for (const auto& [kind, word] : words)
        if (std::any_of(entries_.begin(), entries_.end(), [&, &kind = kind](const Entry& e) { return e.kind == kind; }))
            out.push_back(word);
    return out;
}

std::vector<HomeFind::Entry> HomeFind::examples(std::size_t limit) const {
    std::vector<Entry> out;
    const Entry* trigger = nullptr;
    for (const auto& e : entries_) {
        if (e.kind != Kind::templateEntry || e.shortcut != e.title) continue;
        if (!trigger || e.weight > trigger->weight ||
            (e.weight == trigger->weight &&
             (graphemes::count(e.title) < graphemes::count(trigger->title) ||
              (graphemes::count(e.title) == graphemes::count(trigger->title) && e.title < trigger->title))))
            trigger = &e;
    }
    if (trigger) out.push_back(*trigger);
    const Entry* section = nullptr;
    for (const auto& e : entries_) {
        const auto& d = e.target.destination;
        if (e.kind != Kind::setting || !d.settings || e.title != SettingsSections::title(*d.settings)) continue;
        if (!section) section = &e;
        if (e.title == "Keyboard") {
            section = &e;
            break;
        }
    }
    if (section) out.push_back(*section);
    for (Kind kind : {Kind::app, Kind::addOn}) {
        const Entry* first = nullptr;
        for (const auto& e : entries_)
            if (e.kind == kind && (!first || compareNames(e.title, first->title) < 0)) first = &e;
        if (first) out.push_back(*first);
    }
    if (out.size() > limit) out.resize(limit);
    return out;
}

void HomeFind::open(const Target& target, AppModel& model) {
    switch (target.kind) {
    case Target::Kind::go: model.show(target.destination); break;
    case Target::Kind::app:
        // The Apps section opens filtered to the application.
        model.setAppsSearch(target.name);
        model.show({MainTab::settings, SettingsSection::apps, std::nullopt, std::nullopt});
        break;
    case Target::Kind::extensionPage:
        model.show({MainTab::addOns, std::nullopt, std::nullopt, std::nullopt});
        emit model.extensionPageWanted(QString::fromStdString(target.name));
        break;
    case Target::Kind::newTemplate: {
        Template proposal;
        proposal.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
        model.templateProposal = proposal;
        model.show({MainTab::templates, std::nullopt, std::nullopt, std::nullopt});
        break;
    }
    }
}

}  // namespace moxel
