/*
 * Turns the state of the inference center into maps and lists for a model page, and carries the
 * page's presses back to it. The getters read the center afresh on each call, and the
 * constructor's connections tell the page when to read again. The one piece of page state kept
 * here is the leftover whose removal is being asked about. For a model row, `row()` gathers facts,
 * `controls()` decides from them, and `row()` puts the decision into words; `act()` later compares
 * those same words, so the action strings of the two must stay equal.
 */
#include "ModelPage/ModelPageModel.h"

#include <QLocale>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "App/AppModel.h"
#include "Inference/InferenceCenter.h"
#include "Inference/ModelUpdates.h"
#include "Inference/ModelWords.h"
#include "Models/ModelFiles.h"
#include "Models/ModelCleanup.h"
#include "Models/ModelDownloads.h"
#include "Kit/Links.h"
#include "Models/LegalWords.h"
#include "Platform/SmallSeams.h"
#include "Providers/CloudModelList.h"
#include "Models/ModelUpdateWords.h"
#include "Models/SystemMemory.h"
#include "Pipeline/SuggestionPipeline.h"

namespace moxel {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// The words of one update button: `help` stays empty where the title says enough, while `spoken`
// names the model, since a title such as "Cancel" alone doesn't tell which one is meant.
struct ActionWords {
    const char* title;
    std::string help;
    std::string spoken;
};

// The update button that fits a status; none for noSpace and wouldNotStart.
std::optional<ActionWords> actionFor(const ModelUpdateStatus& status, const std::string& name) {
    using Kind = ModelUpdateStatus::Kind;
    switch (status.kind) {
        case Kind::waiting:
            return ActionWords{"Download Now", "Download the newer build on this connection",
                               "Download the newer build of " + name + " now, on this connection"};
        case Kind::failed: return ActionWords{"Try Again", "", "Try updating " + name + " again"};
        case Kind::updating: return ActionWords{"Cancel", "", "Cancel the update of " + name};
        case Kind::available:
            return ActionWords{"Download", "Download the newer build", "Download the newer build of " + name};
        case Kind::paused: return ActionWords{"Resume", "", "Resume the update of " + name};
        case Kind::noSpace:
        case Kind::wouldNotStart: return std::nullopt;
    }
    // Reached only by a kind that no case above lists; it gets no button either.
    return std::nullopt;
}

// Rounds to the nearest whole percent and writes it with the locale's digits and sign: 0.426 gives
// 43. A fraction from 0.995 up already reads as 100, though the download isn't finished.
QString percent(double fraction) {
    return QLocale().toString(std::lround(fraction * 100)) + QLocale().percent();
}

}  // namespace

ModelPageModel::ModelPageModel(AppModel& model, QObject* parent) : QObject(parent), model_(model) {
    InferenceCenter& center = model_.inference();
    // Signals are connected straight to signals, so no code of this class runs in between. A row
    // or card getter that starts to read another property of the center needs that property's
    // signal here, or the page goes on showing the old value.
    for (auto signal : {&InferenceCenter::sourceChanged, &InferenceCenter::builtInModelIDChanged,
                        &InferenceCenter::readyChanged, &InferenceCenter::loadingChanged,
                        &InferenceCenter::statusChanged, &InferenceCenter::catalogueChanged,
                        &InferenceCenter::standingInChanged, &InferenceCenter::answeringChanged,
                        &InferenceCenter::refusedBuildsChanged, &InferenceCenter::loadProblemChanged})
        connect(&center, signal, this, &ModelPageModel::rowsChanged);
    connect(&center, &InferenceCenter::toolModelIDChanged, this, &ModelPageModel::rowsChanged);
    connect(&center, &InferenceCenter::browserSourceChanged, this, &ModelPageModel::browserSourceChanged);
    RemoteSources& remote = center.remoteSources();
    for (auto signal : {&RemoteSources::cloudProviderChanged, &RemoteSources::cloudModelChanged,
                        &RemoteSources::cloudKeyDraftChanged, &RemoteSources::cloudKeySavedChanged,
                        &RemoteSources::cloudConsentChanged, &RemoteSources::cloudConnectingChanged,
                        &RemoteSources::cloudSampleMillisecondsChanged, &RemoteSources::environmentKeysScanningChanged,
                        &RemoteSources::cloudPanelChanged})
        connect(&remote, signal, this, &ModelPageModel::cloudChanged);
    // The cloud list may be absent; then the section has no presets, and this connection isn't
    // made.
    if (const auto& list = center.cloudModels())
        connect(list.get(), &CloudModelCatalog::listChanged, this, &ModelPageModel::cloudChanged);
    connect(&center.builtInDownloads(), &BuiltInDownloads::preparingChanged, this, &ModelPageModel::rowsChanged);
    connect(&center.builtInDownloads(), &BuiltInDownloads::leftoversChanged, this, &ModelPageModel::leftoversChanged);
    if (ModelUpdates* keeper = updates()) connect(keeper, &ModelUpdates::changed, this, &ModelPageModel::rowsChanged);
    if (auto downloads = center.downloads()) {
        downloads_ = downloads;
        // The callback captures `this`, so its registration has to end with this object: the
        // destructor hands `observer_` back. The field that changed is ignored, since any of them
        // makes the page read its rows again.
        observer_ = downloads->observe([this](ModelDownloads::Field) { emit rowsChanged(); });
    }
}

ModelPageModel::~ModelPageModel() {
    // The downloads may be gone before the page is. Then `lock()` gives null and there is nothing
    // left to unobserve.
    if (auto downloads = downloads_.lock()) downloads->unobserve(observer_);
}

ModelUpdates* ModelPageModel::updates() const {
    // Null when there is no updater and also when the updater is of another type. Each caller has
    // to check: update views then stay empty, `updateAct()` does nothing and `automatic()` answers
    // true.
    return dynamic_cast<ModelUpdates*>(model_.inference().updates().get());
}

QString ModelPageModel::source() const { return text(std::string(model_.inference().source().rawValue())); }

QString ModelPageModel::status() const { return text(model_.inference().status()); }

// ---- The card of the model in use

std::optional<BuiltInModel> ModelPageModel::activeBuiltIn() const {
    const InferenceCenter& center = model_.inference();
    // Without a ready built-in model that answers for itself there is no active one. `strip()`
    // asks for less: it wants only the source and the chosen ID, so it can speak of a model that
    // isn't loaded.
    if (!center.ready() || center.standingIn() || center.source() != InferenceSource::builtIn) return std::nullopt;
    for (const BuiltInModel& m : center.catalogue())
        if (m.id == center.builtInModelID()) return m;
    // The chosen ID may be missing from the catalogue; that counts as no active model.
    return std::nullopt;
}

// An empty map means there is nothing to say about the model, and callers test `isEmpty()` before
// they add its ID. A filled map has one of two shapes: after an update just `updated` and `text`,
// otherwise also a sentence, perhaps a meter and perhaps a button.
QVariantMap ModelPageModel::updateView(const BuiltInModel& model) const {
    QVariantMap view;
    ModelUpdates* keeper = updates();
    const auto downloads = model_.inference().downloads();
    if (!keeper || !downloads) return view;
    const auto saying = keeper->saying(model);
    if (!saying) return view;
    if (saying->updated) {
        view["updated"] = true;
        view["text"] = text(model.name + " was updated.");
        return view;
    }
    // Past this point `updated` is false, and the code counts on the saying to carry a status.
    const ModelUpdateStatus& status = *saying->status;
    using Kind = ModelUpdateStatus::Kind;
    view["updated"] = false;
    view["text"] = text(ModelUpdateWords::shortText(status));
    view["sentence"] = text(ModelUpdateWords::line(status, model.name));
    const bool meter = status.kind == Kind::updating || status.kind == Kind::paused;
    view["meter"] = meter;
    if (meter) {
        // The live figures belong to the download that is running. Phase 0 is fetching, 2 is
        // checking and 1, set below, is paused.
        double progress = downloads->progress();
        int phase = downloads->checking() ? 2 : 0;
        if (status.kind == Kind::paused) {
            // A paused update takes the fraction kept for this very model, not the live progress,
            // which may be another model's. With 0.4 kept here and another download at 0.9 the
            // meter shows 0.4; with nothing kept it shows 0.
            const auto kept = downloads->partial().find(model.id);
            progress = kept != downloads->partial().end() ? kept->second : 0.0;
            phase = 1;
        }
        view["progress"] = progress;
        view["phase"] = phase;
        // A double holds whole byte counts exactly up to 2^53, far beyond the size of a model
        // file.
        view["bytes"] = double(downloads->count(model).whole);
    }
    // With noSpace or wouldNotStart the three button keys are left out altogether, so the page has
    // to cope with their absence.
    if (const auto action = actionFor(status, model.name)) {
        view["action"] = QString::fromUtf8(action->title);
        view["help"] = text(action->help);
        view["spoken"] = text(action->spoken);
    }
    return view;
}

QVariantMap ModelPageModel::strip() const {
    const InferenceCenter& center = model_.inference();
    if (center.source() != InferenceSource::builtIn) return {};
    for (const BuiltInModel& m : center.catalogue()) {
        if (m.id != center.builtInModelID()) continue;
        QVariantMap view = updateView(m);
        // Returning here keeps the map empty; adding the ID and name first would make an empty
        // view look like something to show.
        if (view.isEmpty()) return {};
        view["id"] = text(m.id);
        view["name"] = text(m.name);
        return view;
    }
    return {};
}

QVariantMap ModelPageModel::inUse() const {
    const InferenceCenter& center = model_.inference();
    const bool ready = center.ready();
    const bool loading = center.loading();
    QVariantMap card;
    card["ready"] = ready;
    card["loading"] = loading;
    card["symbol"] = center.usesRemote() ? QStringLiteral("cloud") : QStringLiteral("cpu");
    // Ready wins over loading, here and in the title. If both hold, the card keeps the green tint
    // and the name of the active model, and only `scratchpad` turns false.
    card["tint"] = ready ? QStringLiteral("success") : loading ? QStringLiteral("copper") : QString();
    const std::string name = center.activeName();
    if (ready) card["title"] = text(name);
    else if (loading) card["title"] = text("Loading " + name + "\u2026");
    else card["title"] = QStringLiteral("No model in use");

    std::string detail;
    const auto recipient = center.remoteRecipient();
    if (ready && recipient) detail = "Writes your suggestions. Runs on " + *recipient + "\u2019s servers.";
    else if (ready && !center.standingIn() && center.source() == InferenceSource::ollama)
        detail = "Writes your suggestions. Runs in Ollama on this computer.";
    else if (ready && !center.standingIn()) detail = "Writes your suggestions. Runs on this computer.";
    else detail = center.status();
    card["detail"] = text(detail);

    QVariantMap update;
    if (const auto active = activeBuiltIn()) {
        // Filled only for a ready built-in model. In the other cases `update` is still set, as an
        // empty map, so the key is there either way.
        update = updateView(*active);
        if (!update.isEmpty()) update["id"] = text(active->id);
    }
    card["update"] = update;
    // The update button shows only beside a ready model and not while one loads.
    card["scratchpad"] = ready && !loading;
    return card;
}

// ---- The source picker

QStringList ModelPageModel::allowedSources() const {
    const CompanyPolicy policy = model_.inference().policy();
    // The built-in source is listed whatever the policy says, so the picker is never empty.
    QStringList sources{"builtIn"};
    if (policy.ollama != CompanyPolicy::Ollama::off) sources << "ollama";
    if (policy.cloudModels) sources << "cloud";
    return sources;
}

QString ModelPageModel::browserSource() const {
    const InferenceSource browsing = model_.inference().browserSource();
    // `allowedSources()` has no entry for the system source, so it is shown as the built-in one;
    // `sourceNote()` goes through here too and gives it the same sentence.
    if (browsing == InferenceSource::system) return QStringLiteral("builtIn");
    return text(std::string(browsing.rawValue()));
}

void ModelPageModel::setBrowserSource(const QString& source) { model_.inference().setBrowserSourceName(source); }

QString ModelPageModel::sourceNote() const {
    const QString browsing = browserSource();
    if (browsing == QLatin1String("ollama")) return QStringLiteral("Use models you\u2019ve installed with Ollama on this computer.");
    if (browsing == QLatin1String("cloud"))
        return QStringLiteral("Use a provider\u2019s model with your own API key. Text is sent to that provider.");
    // No system model on this platform.
    return QStringLiteral("Download a model once and it runs on this computer, offline.");
}

// ---- Built-in rows

bool ModelPageModel::failedItsCheck(const BuiltInModel& m, bool writing) const {
    const InferenceCenter& center = model_.inference();
    const auto downloads = center.downloads();
    // The center keeps one load problem, not one per model, so it is blamed only on the chosen
    // built-in model, and only while that is installed and neither ready nor loading. The problem
    // is known by its text: it must equal what `description()` gives for an integrity error, so a
    // reworded or wrapped message would no longer match.
    return writing && downloads && downloads->installed().count(m.id) > 0 &&
           center.source() == InferenceSource::builtIn && center.builtInModelID() == m.id && !center.ready() &&
           !center.loading() &&
           center.loadProblem() == ModelDownloadError::description(ModelDownloadError::Kind::integrity);
}

QVariantMap ModelPageModel::row(const BuiltInModel& m, bool writing) const {
    InferenceCenter& center = model_.inference();
    const auto downloads = center.downloads();
    const auto& preparing = center.builtInDownloads().preparing();
    // Counts a download of whichever model, also one still being prepared. It blocks the start of
    // a second download from another row, whereas `active` below speaks of this row alone.
    const bool anyRunning = preparing.has_value() || (downloads && downloads->downloading().has_value());
    const bool installed = downloads && downloads->installed().count(m.id) > 0;
    // An installed model is never active here, even while a newer build of it is being fetched:
    // its row keeps Use or "In use", and the progress appears in `updateView()`.
    const bool active =
        !installed && ((preparing && *preparing == m.id) || (downloads && downloads->downloading() == m.id));
    // Writing rows: the chosen model of the built-in source; translation rows are never selected.
    const bool selected = writing && center.source() == InferenceSource::builtIn && center.builtInModelID() == m.id &&
                          !center.standingIn();
    // Stays false on a writing row; there `selected` tells which model is in use.
    bool toolInUse = false;
    if (!writing && installed)
        if (const auto tool = center.engines().toolModel()) toolInUse = tool->id == m.id;
    // -1 marks that nothing is kept. 0 is a real value, an unfinished download with no measurable
    // part yet, and still leads to Resume.
    double partial = -1;
    QString problem;
    // What is kept or went wrong for an installed model is left out, so that its row offers
    // neither Resume nor an old download error.
    if (downloads && !installed) {
        if (auto p = downloads->partial().find(m.id); p != downloads->partial().end()) partial = p->second;
        if (auto p = downloads->problems().find(m.id); p != downloads->problems().end()) problem = text(p->second);
    }
    // The files on disk failed their check when the model loaded: only a new download helps.
    const bool failedCheck = failedItsCheck(m, writing);
    // Set after the lookup above, which skips installed models, so this text never covers a
    // download problem.
    if (failedCheck) problem = text(ModelDownloadError::brief(ModelDownloadError::Kind::integrity));
    const QString size = ModelWords::sizeText(m.downloadBytes());
    QVariantMap row;
    row["id"] = text(m.id);
    row["name"] = text(m.name);
    row["summary"] = text(m.summary);
    row["writing"] = writing;
    row["sizeText"] = size;
    row["memoryLine"] = ModelWords::memoryLine(m.memoryGB);
    // The idle detail line: size and memory for a writing model, its own file's size for a
    // translation model.
    row["detail"] = writing ? size + QStringLiteral(" \u00B7 ") +
                                  (m.memoryGB < 9 ? QStringLiteral("runs on any computer with 8 GB")
                                                  : QStringLiteral("best with %1 GB of memory or more").arg(m.memoryGB))
                            : ModelWords::sizeText(m.bytes);
    // For writing models the recommendation depends on the physical memory of the computer; for
    // translation it is one fixed ID.
    row["recommended"] = writing ? m.id == BuiltInModel::recommendedWritingID(SystemMemory::physical())
                                 : m.id == BuiltInModel::defaultToolID;
    row["selected"] = selected;
    row["installed"] = installed;
    row["downloading"] = active;
    // While a download is being prepared, the bar stands at the part already kept, so a resumed
    // one doesn't start from zero: 0.3 shows 0.3, and the marker -1 is raised to 0. Otherwise the
    // live progress is read; `downloads` can't be null there, as an active row that isn't being
    // prepared must be the one downloading.
    row["progress"] = active ? (preparing && *preparing == m.id ? std::max(0.0, partial) : downloads->progress()) : 0.0;
    row["checking"] = active && downloads && downloads->checking();
    // Shown only once the download itself runs; a model still being prepared has no retry
    // sentence, even if one is set.
    row["retry"] = active && downloads && downloads->downloading() == m.id && downloads->retry()
                       ? text(downloads->retry()->sentence())
                       : QString();
    row["bytes"] = double(m.downloadBytes());
    row["partial"] = partial;
    row["problem"] = problem;
    // Added only when the problem text reads as an unreachable server, and hidden while the row is
    // active, when an older problem would mislead.
    row["hubNote"] = !active && !problem.isEmpty() && ModelWords::unreachable(problem.toStdString())
                         ? QString::fromUtf8(ModelWords::hubUnreachable)
                         : QString();
    // `controls()` sees nothing but these facts, so a rule that depends on something new needs a
    // field here first.
    RowFacts facts;
    facts.writing = writing;
    facts.installed = installed;
    facts.running = active;
    facts.anyRunning = anyRunning;
    facts.kept = partial >= 0;
    facts.selected = selected;
    facts.loading = center.loading();
    facts.ready = center.ready();
    facts.toolInUse = toolInUse;
    facts.failedCheck = failedCheck;
    const RowControls controls = ModelPageModel::controls(facts);
    using Main = RowControls::Main;
    QString action;
    QString tip;
    QString label;
    // The page hands these words back to `act()`, which compares them literally. They are keys as
    // well as titles: changing or translating one here alone would leave its button without
    // effect.
    switch (controls.main) {
        case Main::cancel: action = QStringLiteral("Cancel"); break;
        case Main::spinner: action = QStringLiteral("Loading"); break;
        // The action stays empty, and the page shows the pill set through `inUse` below.
        case Main::inUse: break;
        case Main::use:
            action = QStringLiteral("Use");
            label = writing ? QStringLiteral("Use this model") : QStringLiteral("Use this model for translation");
            break;
        case Main::download:
            action = QStringLiteral("Download");
            // After a failed check the files are still on disk, so the words say "again" to
            // explain why an installed model asks for a download.
            if (failedCheck) {
                tip = QStringLiteral("Download ") + size + QStringLiteral(" again");
                label = QStringLiteral("Download %1 again, %2").arg(text(m.name), size);
            } else {
                tip = QStringLiteral("Download ") + size;
                label = QStringLiteral("Download %1, %2").arg(text(m.name), size);
            }
            break;
        case Main::resume:
            action = QStringLiteral("Resume");
            // Resume is chosen only when `kept` is true, so `partial` is at least 0 here and the
            // marker -1 never reaches `percent()`. A kept part of 0.426 reads as 43 percent in the
            // tip and in the label.
            tip = QStringLiteral("Continue the download: %1 of %2 is already here").arg(percent(partial), size);
            label = QStringLiteral("Resume the download of %1, %2 done").arg(text(m.name), percent(partial));
            break;
    }
    row["action"] = action;
    row["actionTip"] = tip;
    // Cancel and Loading set no label of their own, so the action word serves as one.
    row["actionLabel"] = label.isEmpty() ? action : label;
    row["actionEnabled"] = controls.enabled;
    // The "In use" pill, and the green tile.
    row["inUse"] = controls.main == Main::inUse;
    row["tileInUse"] = controls.tileInUse;
    // The remove button: the files of an installed model, or an unfinished download.
    QString removeTip;
    // Both texts stay empty when there is nothing to remove.
    QString removeLabel;
    if (controls.remove == RowControls::Remove::files) {
        removeTip = QStringLiteral("Remove the downloaded ") + text(m.name);
        removeLabel = QStringLiteral("Remove the download of ") + text(m.name);
    } else if (controls.remove == RowControls::Remove::unfinished) {
        removeTip = removeLabel = QStringLiteral("Discard the unfinished download of ") + text(m.name);
    }
    row["removeTip"] = removeTip;
    row["removeLabel"] = removeLabel;
    row["removeEnabled"] = controls.removeEnabled;
    return row;
}

// The first matching case decides the main button: running, then installed for translation, then
// installed for writing, then not usable on disk. Example: another model is downloading and this
// one, not installed, has 0.3 kept. It isn't running or installed, so it gets Resume, disabled
// because `anyRunning` is true, while its unfinished part can still be discarded.
ModelPageModel::RowControls ModelPageModel::controls(const RowFacts& f) {
    using Main = RowControls::Main;
    RowControls c;
    // Must come first: a running download may have a kept part too, and would otherwise show
    // Resume in place of Cancel.
    if (f.running) c.main = Main::cancel;
    else if (f.installed && !f.writing) c.main = f.toolInUse ? Main::inUse : Main::use;
    else if (f.installed && !f.failedCheck)
        c.main = f.selected && f.loading ? Main::spinner : f.selected && f.ready ? Main::inUse : Main::use;
    else {
        // Files that failed their check are fetched anew, like a model not on disk.
        c.main = f.kept && !f.failedCheck ? Main::resume : Main::download;
        // Only starting a download waits for the running one; Cancel and Use are left at their
        // default.
        c.enabled = !f.anyRunning;
    }
    // A running row offers no removal beside Cancel, so files aren't deleted while they are being
    // written. Files that failed their check still count as installed and can be removed.
    if (!f.running) c.remove = f.installed ? RowControls::Remove::files : f.kept ? RowControls::Remove::unfinished
                                                                              : RowControls::Remove::none;
    // The files of the chosen model are being read while it loads, so they can't be removed until
    // that ends.
    c.removeEnabled = !(f.selected && f.loading);
    // The tile follows real use, not the choice: a chosen writing model that is still loading or
    // didn't load has no green tile.
    c.tileInUse = f.writing ? f.selected && f.installed && f.ready : f.toolInUse;
    return c;
}

QVariantList ModelPageModel::rows() const {
    QVariantList out;
    // Translation models and parts are passed over here; `translation()` builds its rows from the
    // list of the engines instead.
    for (const BuiltInModel& m : model_.inference().catalogue())
        if (m.purpose == BuiltInModel::Purpose::writing) out.append(row(m, true));
    return out;
}

namespace {

std::set<std::string> installedIDs(const InferenceCenter& center) {
    const auto downloads = center.downloads();
    // Without downloads nothing counts as installed, and callers need no null check.
    return downloads ? downloads->installed() : std::set<std::string>{};
}

std::vector<BuiltInModel> writingModels(const InferenceCenter& center) {
    std::vector<BuiltInModel> models;
    for (const BuiltInModel& m : center.catalogue())
        if (m.purpose == BuiltInModel::Purpose::writing) models.push_back(m);
    return models;
}

}  // namespace

QString ModelPageModel::completionLegal() const {
    const InferenceCenter& center = model_.inference();
    // An empty string means that there is no legal line to show.
    return text(LegalWords::gemma(writingModels(center), installedIDs(center)).value_or(""));
}

QVariantMap ModelPageModel::translation() const {
    const InferenceCenter& center = model_.inference();
    const std::vector<BuiltInModel> tools = center.engines().toolModels();
    QVariantMap group;
    QVariantList rows;
    // The flag false makes `row()` judge the model as a translation one: never selected, and in
    // use only when the engines name it as their tool model.
    for (const BuiltInModel& m : tools) rows.append(row(m, false));
    group["rows"] = rows;
    group["legal"] = text(LegalWords::gemma(tools, installedIDs(center)).value_or(""));
    // The chosen translation model's update line.
    QVariantMap line;
    for (const BuiltInModel& m : tools) {
        // Only the chosen translation model has an update line here, so an update of another one
        // isn't mentioned in this group.
        if (m.id != center.toolModelID()) continue;
        line = updateView(m);
        if (!line.isEmpty()) line["id"] = text(m.id);
        break;
    }
    group["line"] = line;
    return group;
}

void ModelPageModel::act(const QString& id, const QString& action) {
    InferenceCenter& center = model_.inference();
    // Handled before the lookup, since it stops the running download whatever the ID is, even one
    // that no list contains.
    if (action == QLatin1String("Cancel")) {
        center.builtInDownloads().cancelDownload();
        return;
    }
    // A copy, to which the translation models missing from the catalogue are added. With a and b
    // in the catalogue and b and c as tools the list is a, b, c: each ID is tried once, and the
    // catalogue's entry wins.
    std::vector<BuiltInModel> models = center.catalogue();
    for (const BuiltInModel& m : center.engines().toolModels())
        if (std::none_of(models.begin(), models.end(), [&](const BuiltInModel& k) { return k.id == m.id; }))
            models.push_back(m);
    for (const BuiltInModel& m : models) {
        // Parts can't be acted on by themselves, and an unknown ID falls through the loop without
        // effect.
        if (text(m.id) != id || m.purpose == BuiltInModel::Purpose::part) continue;
        const bool writing = m.purpose == BuiltInModel::Purpose::writing;
        if (action == QLatin1String("Use")) {
            if (writing) center.builtInDownloads().useBuiltIn(m);
            else center.engines().useToolModel(m);
        } else if (action == QLatin1String("Download") || action == QLatin1String("Resume")) {
            // Files that failed their check are taken on their size by a download: they go first.
            if (failedItsCheck(m, writing)) center.builtInDownloads().remove(m);
            if (writing) center.builtInDownloads().downloadFirst(m.id, 4);
            else center.builtInDownloads().download(m);
        } else if (action == QLatin1String("Remove")) {
            // One call serves both remove buttons of a row, for installed files and for an
            // unfinished download; only their words differ.
            center.builtInDownloads().remove(m);
        }
        return;
    }
}

void ModelPageModel::updateAct(const QString& id) {
    InferenceCenter& center = model_.inference();
    ModelUpdates* keeper = updates();
    if (!keeper) return;
    for (const BuiltInModel& m : center.builtInDownloads().knownModels()) {
        if (text(m.id) != id) continue;
        // The status is read anew, so a press acts on what holds now and not on what the page last
        // drew. If nothing is left to say about the model, the press does nothing.
        const auto status = keeper->status(m);
        if (!status) return;
        // An update under way is stopped. Waiting, failed, available and paused all go to the same
        // `update()` call, and a status without a button is ignored.
        if (status->kind == ModelUpdateStatus::Kind::updating) center.builtInDownloads().cancelDownload();
        else if (actionFor(*status, m.name)) keeper->update(m);
        return;
    }
}

void ModelPageModel::openScratchpad() {
    model_.show(Destination{MainTab::write, {}, {}, {}});
    model_.pipeline().focusScratchpad();
}

// ---- Cloud section

QVariantMap ModelPageModel::cloud() const {
    InferenceCenter& center = model_.inference();
    const RemoteSources& remote = center.remoteSources();
    const CloudProvider provider = remote.cloudProvider();
    const std::string name(provider.title());
    const std::optional<std::string> variable = remote.environmentKeys().variable(provider);
    const bool saved = remote.cloudKeySaved();
    const bool draft = remote.hasCloudKeyDraft();
    QVariantMap cloud;

    // The list holds the provider's presets. If the current model isn't among them, for instance a
    // typed name or none at all, "Other" with an empty value is put first, and `preset` is empty
    // as well, so the picker has an entry to stand on.
    QVariantList choices;
    bool known = false;
    if (const auto& list = center.cloudModels()) {
        for (const CloudModelPreset& preset : list->list().presets(provider)) {
            choices.append(QVariantMap{{"value", text(preset.id)}, {"title", text(preset.label())}});
            known = known || preset.id == remote.cloudModel();
        }
    }
    if (!known) choices.prepend(QVariantMap{{"value", QString()}, {"title", QStringLiteral("Other")}});
    cloud["choices"] = choices;
    cloud["preset"] = known ? text(remote.cloudModel()) : QString();

    // Where the key that "Use Model" would use comes from.
    std::string title;
    std::string detail;
    // The order is the precedence: a typed draft before the saved key, the saved key before one
    // found on the computer. A scan still running is mentioned only when none of the three is
    // there, so it never hides a key that can be used.
    if (draft) {
        title = "Using the key you entered";
        detail = "It\u2019s saved to your keyring when you choose Use Model.";
    } else if (saved) {
        title = "Using your saved key";
        detail = "Stored in your keyring.";
    } else if (variable) {
        title = "Found a key on this computer";
        // Names the file the key was found in; without one it came from the environment itself.
        detail = *variable + ", from " + remote.environmentKeys().file(provider).value_or("your environment") +
                 ". It stays in memory and isn\u2019t saved.";
    } else if (remote.environmentKeysScanning()) {
        title = "Looking for a key\u2026";
        detail = "Checking your environment and shell files.";
    } else {
        title = "No key yet";
        detail = "Paste a " + name + " key below, or choose Rescan to look in your shell files.";
    }
    cloud["keyTitle"] = text(title);
    cloud["keyDetail"] = text(detail);
    cloud["keyRowTitle"] = saved || variable ? QStringLiteral("Use a different key") : QStringLiteral("API key");
    // The order has to match `pressKeyButton()`, which looks at the saved key first. With a saved
    // and a found key the press removes the saved one, after which the found one is used, hence
    // the different title. With a draft and a saved key the button says Remove and leaves the
    // draft alone.
    cloud["keyButton"] = saved && variable ? QStringLiteral("Use Found Key")
                         : saved           ? QStringLiteral("Remove")
                         : draft           ? QStringLiteral("Clear")
                                           : QString();

    cloud["consentTitle"] = text("Allow the scratchpad to use " + name);
    cloud["consentDetail"] =
        provider == CloudProvider::openrouter
            ? QStringLiteral("OpenRouter passes your text to the model\u2019s provider. Both their data policies apply. "
                             "Other apps need their own approval in Apps.")
            : text("Text near your cursor is sent to " + name +
                   ", under its data policies. Other apps need their own approval in Apps.");
    const auto sample = remote.cloudSampleMilliseconds();
    // Without a sample nothing is called slow, and neither is a sample of exactly 400 ms; 401 is.
    cloud["slow"] = sample.has_value() && *sample > 400;
    // The title is empty while connecting, and the button is disabled then as well.
    cloud["useTitle"] = remote.cloudConnecting()        ? QString()
                        : remote.cloudSelectionIsActive() ? QStringLiteral("In Use")
                                                          : QStringLiteral("Use Model");
    // All conditions must hold: consent given, a key from some place and a model named, with no
    // connection under way and this selection not already active.
    cloud["useEnabled"] = !remote.cloudConnecting() && !remote.cloudSelectionIsActive() && remote.cloudConsent() &&
                          remote.cloudKeyAvailable() && !remote.cloudModel().empty();
    cloud["documentation"] = text(std::string(provider.documentation()));
    return cloud;
}

void ModelPageModel::pickCloudPreset(const QString& value) {
    // "Other" carries an empty value, so picking it keeps the current model name and doesn't wipe
    // it.
    if (!value.isEmpty()) model_.inference().remoteSources().setCloudModel(value.toStdString());
}

void ModelPageModel::pressKeyButton() {
    RemoteSources& remote = model_.inference().remoteSources();
    // A key found in the environment alone gives this button nothing to do, which is why `cloud()`
    // leaves its title empty then.
    if (remote.cloudKeySaved()) remote.removeCloudKey();
    else if (remote.hasCloudKeyDraft()) remote.setCloudKeyDraft("");
}

void ModelPageModel::refreshCloudList() {
    // The list gets the current time and decides itself whether a refresh is due, so this may be
    // called each time the section appears.
    if (const auto& list = model_.inference().cloudModels()) list->refreshIfDue(std::chrono::system_clock::now());
}

void ModelPageModel::stopCloudList() {
    if (const auto& list = model_.inference().cloudModels()) list->cancel();
}

// ---- Legal lines

void ModelPageModel::openLink(const QString& link) {
    // The colon is part of the comparison, so a longer scheme that merely begins with the same
    // letters isn't taken for the licence one.
    const QString scheme = QString::fromLatin1(LegalWords::licenceScheme) + QLatin1Char(':');
    if (!link.startsWith(scheme)) {
        // Legal lines open web pages over https and mail; any other address does nothing.
        const QUrl url(link);
        const QString outside = url.scheme().toLower();
        if (outside == QLatin1String("https") || outside == QLatin1String("mailto")) Links::open(url);
        return;
    }
    // The host as written (QUrl would lower-case it): up to the first "/", "?" or "#".
    std::string host;
    const QString rest = link.mid(scheme.size());
    // After the scheme, "//Name/part?x" gives the host "Name", capitals kept. A link without "//"
    // leaves the host empty, and the handler is still called with that.
    if (rest.startsWith(QLatin1String("//"))) {
        for (QChar c : rest.mid(2)) {
            if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#')) break;
            host += QString(c).toStdString();
        }
    }
    // The handler is set from outside and may be missing; the link then does nothing.
    if (openLicences) openLicences(host);
}

// ---- Upkeep

bool ModelPageModel::automatic() const {
    ModelUpdates* keeper = updates();
    // Without an updater the switch reads as on, and `setAutomatic()` drops what is chosen.
    return keeper ? keeper->automatic() : true;
}

void ModelPageModel::setAutomatic(bool on) {
    if (ModelUpdates* keeper = updates()) keeper->setAutomatic(on);
}

QVariantList ModelPageModel::leftovers() const {
    QVariantList rows;
    for (const ModelCleanup::Leftover& leftover : model_.inference().builtInDownloads().leftovers()) {
        const std::string title = ModelUpdateWords::title(leftover);
        QVariantMap row;
        // The page gives this ID back to `ask()`, which looks it up in the same list.
        row["id"] = text(leftover.id());
        row["title"] = text(title);
        row["detail"] = text(ModelUpdateWords::detail(leftover));
        row["label"] = text("Remove " + title);
        rows.append(row);
    }
    return rows;
}

void ModelPageModel::findLeftovers() { model_.inference().builtInDownloads().findLeftovers(); }

QVariantMap ModelPageModel::asking() const {
    QVariantMap shown;
    // An empty map means that no dialog is open.
    if (!asking_) return shown;
    shown["title"] = text("Remove " + ModelUpdateWords::title(*asking_) + "?");
    shown["message"] = text(ModelUpdateWords::confirmation(*asking_));
    return shown;
}

void ModelPageModel::ask(const QString& id) {
    for (const ModelCleanup::Leftover& leftover : model_.inference().builtInDownloads().leftovers()) {
        // An ID that a rescan has dropped since the page drew its row matches nothing; no dialog
        // opens, and one already open stays as it is.
        if (text(leftover.id()) != id) continue;
        asking_ = leftover;
        emit askingChanged();
        return;
    }
}

void ModelPageModel::dismiss() {
    // The signal is sent only when a question was really open, so `removeAsked()` can call this at
    // its end in either case.
    if (!asking_) return;
    asking_.reset();
    emit askingChanged();
}

void ModelPageModel::removeAsked() {
    InferenceCenter& center = model_.inference();
    if (asking_) {
        // The file the dialog named, even when a rescan meanwhile no longer lists it; the rescan
        // and the look for updates follow whether the removal threw or not.
        try {
            ModelCleanup::remove(*asking_, center.hub());
        } catch (const std::exception& error) {
            // A failure is reported through the center when it has a handler; without one it is
            // swallowed here, and the steps below run all the same.
            if (center.onError) center.onError(error.what());
        }
        center.builtInDownloads().findLeftovers();
        // `check()` is called on the updater as the center holds it, so this works for other types
        // too, unlike the calls that go through `updates()`.
        if (center.updates()) center.updates()->check();
    }
    // Comes last because it clears `asking_`, which the removal above still reads. The dialog
    // closes after a failed removal too.
    dismiss();
}

}  // namespace moxel
