/*
 * Computes what the wizard shows from the app model, the inference center, the downloads and the
 * permissions, and turns the user's moves back into calls on them. The getters read those live
 * objects each time, so the constructor's main work is to relay their changes as this object's own
 * signals. Only the source choice and the download observer are kept here. choiceID() ties the
 * model step together: the cards, the terms line and the download all follow it. forward() asks
 * forwardEnabled() first, and on the model step it applies the chosen source before the stored
 * step moves.
 */
#include "Onboarding/OnboardingModel.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "App/AppModel.h"
#include "Design/KeyCombo.h"
#include "Inference/BuiltInDownloads.h"
#include "Inference/InferenceCenter.h"
#include "Inference/ModelWords.h"
#include "Kit/AppImages.h"
#include "Models/LegalWords.h"
#include "Models/ModelDownloads.h"
#include "Models/ModelFiles.h"
#include "Models/SystemMemory.h"
#include "Permissions/Permissions.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Settings/AppSettings.h"

namespace moxel {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// Indexed by step, like the headings below. The switches and comparisons further down use the same
// numbers (2 is Model, 3 is Access), so reordering the steps means changing those too.
const char* const stepTitles[OnboardingModel::stepCount] = {"Welcome", "Keys", "Model", "Access"};
const char* const stepHeadings[OnboardingModel::stepCount] = {
    "Write ahead of yourself", "Three keys and a semicolon", "Get your writing model", "Let it work in your apps"};

// The sources the model step sets up; the system model is chosen elsewhere.
constexpr InferenceSource wizardSources[] = {InferenceSource::builtIn, InferenceSource::ollama, InferenceSource::cloud};

// False for the system source's id: the constructor then keeps the default choice, and
// setSourceChoice() ignores it.
bool setUpByWizard(const QString& id) {
    return std::any_of(std::begin(wizardSources), std::end(wizardSources),
                       [&](InferenceSource source) { return id == text(std::string(source.id())); });
}

}  // namespace

// Holds `model` by reference, so the app model must outlive this object. The Qt connections name
// `this` as their context and end with it.
OnboardingModel::OnboardingModel(AppModel& model, QObject* parent) : QObject(parent), model_(model) {
    InferenceCenter& center = model_.inference();
    // The source already in use is preselected only when the wizard can set it up; otherwise the
    // choice stays "builtIn".
    if (setUpByWizard(center.sourceName())) sourceChoice_ = center.sourceName();
    // The forward control and Skip depend on the step but notify through controlsChanged, so a
    // step change has to emit both signals.
    connect(&model_, &AppModel::onboardingStepChanged, this, [this] {
        emit stepChanged();
        emit controlsChanged();
    });
    connect(&model_, &AppModel::keysChanged, this, &OnboardingModel::keysChanged);
    // The source in use decides whether the cloud choice may go on, so these changes refresh the
    // controls as well as the cards.
    auto models = [this] {
        emit modelsChanged();
        emit controlsChanged();
    };
    connect(&center, &InferenceCenter::sourceChanged, this, models);
    connect(&center, &InferenceCenter::readyChanged, this, models);
    connect(&center, &InferenceCenter::loadingChanged, this, models);
    connect(&center, &InferenceCenter::catalogueChanged, this, models);
    connect(&center.builtInDownloads(), &BuiltInDownloads::wizardModelIDChanged, this, models);
    connect(&center.builtInDownloads(), &BuiltInDownloads::preparingChanged, this, models);
    RemoteSources& remote = center.remoteSources();
    // The remote sources' state feeds the forward control and its hint, not the model cards, so
    // these emit controlsChanged alone.
    connect(&remote, &RemoteSources::ollamaConnectedChanged, this, &OnboardingModel::controlsChanged);
    connect(&remote, &RemoteSources::ollamaModelChanged, this, &OnboardingModel::controlsChanged);
    connect(&remote, &RemoteSources::ollamaModelsChanged, this, &OnboardingModel::controlsChanged);
    connect(&remote, &RemoteSources::cloudProviderChanged, this, &OnboardingModel::controlsChanged);
    // The observer is no Qt connection and captures `this`, so the destructor must remove it by
    // hand. The weak pointer keeps this object from prolonging the life of the downloads.
    if (auto downloads = center.downloads()) {
        downloads_ = downloads;
        // No controlsChanged here: forwardEnabled() reads no download state, as a built-in model
        // may still be downloading when the user goes on.
        downloadsObserver_ = downloads->observe([this](ModelDownloads::Field) { emit modelsChanged(); });
    }
    // On the last step the permissions decide between the forward control and Skip, so the
    // controls are refreshed too.
    connect(&model_.permissions(), &Permissions::changed, this, [this] {
        emit accessChanged();
        emit controlsChanged();
    });
}

OnboardingModel::~OnboardingModel() {
    // When the downloads are already gone, lock() gives null and there is nothing left to
    // unobserve.
    if (auto downloads = downloads_.lock()) downloads->unobserve(downloadsObserver_);
}

// A stored 7 reads as 3 and a stored -1 as 0. The array lookups by step rely on this clamp to stay
// in range.
int OnboardingModel::step() const { return std::clamp(model_.onboardingStep(), 0, stepCount - 1); }

QStringList OnboardingModel::titles() {
    QStringList out;
    for (const char* title : stepTitles) out << QString::fromUtf8(title);
    return out;
}

QString OnboardingModel::heading() const { return QString::fromUtf8(stepHeadings[step()]); }

QString OnboardingModel::eyebrow() const { return QStringLiteral("Step %1 of %2").arg(step() + 1).arg(stepCount); }

QString OnboardingModel::forwardTitle() const {
    switch (step()) {
    case 0: return QStringLiteral("Get started");
    case 3: return QStringLiteral("Open Scratchpad");
    // Reached for steps 1 and 2 only, so the index is at most 3; step 1 gives "Next: Model".
    default: return QStringLiteral("Next: ") + titles().at(step() + 1);
    }
}

// The last step waits for the access, the model step for a usable source, and the first two never
// wait.
bool OnboardingModel::forwardEnabled() const {
    if (step() == 3) return accessReady();
    if (step() != 2) return true;
    InferenceCenter& center = model_.inference();
    if (sourceChoice_ == QLatin1String("ollama")) {
        // A model the server listed is chosen.
        const RemoteSources& remote = center.remoteSources();
        const auto& listed = remote.ollamaModels();
        // A remembered model name is not enough: the server must be connected and still list it.
        // An empty list gives false.
        return remote.ollamaConnected() && std::any_of(listed.begin(), listed.end(), [&](const LocalModel& m) {
                   return m.name == remote.ollamaModel();
               });
    }
    // Choosing the cloud card does not suffice; the inference center must already use the cloud
    // source. forward() therefore has nothing left to apply for it.
    if (sourceChoice_ == QLatin1String("cloud")) return center.source() == InferenceSource::cloud;
    // A built-in model never holds the user back, because forward() starts its download and moves
    // on.
    return true;
}

QString OnboardingModel::forwardHint() const {
    // Past this line the model step is waiting, which happens only for the cloud and Ollama
    // choices.
    if (step() != 2 || forwardEnabled()) return {};
    if (sourceChoice_ == QLatin1String("cloud")) {
        const std::string provider(model_.inference().remoteSources().cloudProvider().title());
        return text("Choose Use Model and wait for " + provider + " to answer to go on.");
    }
    if (sourceChoice_ == QLatin1String("ollama")) return QStringLiteral("Choose a model Ollama lists to go on.");
    return {};
}

// On the last step this is the exact opposite of forwardEnabled(), so one of the two ways on is
// always open.
bool OnboardingModel::showsSkip() const { return step() == 3 && !accessReady(); }

QString OnboardingModel::wordKey() const { return text(model_.wordAccept().label); }
QString OnboardingModel::allKey() const { return text(model_.allAccept().label); }

QString OnboardingModel::keysExplanation() const {
    // The label goes into a sentence here, so it is put in words first; wordKey() hands out the
    // label as it is.
    const std::string name = KeyCombo::inWords(model_.wordAccept().label);
    return text("The copper cursor means Moxel has a guess. " + name + " takes it, and typing ignores it.");
}

// Changes the wizard's own selection and sets no inference source; for Ollama and the built-in
// models forward() does that. Choosing the same source again returns early, so it neither signals
// nor asks the Ollama server another time.
void OnboardingModel::setSourceChoice(const QString& choice) {
    if (!setUpByWizard(choice)) return;
    if (choice == sourceChoice_) return;
    sourceChoice_ = choice;
    emit controlsChanged();
    // Ollama's card asks the server at once: a refused connection answers without waiting.
    if (choice == QLatin1String("ollama")) {
        RemoteSources& remote = model_.inference().remoteSources();
        // Skipped when a connection stands or an attempt is under way, so that switching between
        // the cards does not pile up requests.
        if (!remote.ollamaConnected() && !remote.ollamaConnecting()) remote.startOllamaRefresh(false);
    }
}

// Returns copies in catalogue order, so the front one is the catalogue's first writing model.
std::vector<BuiltInModel> OnboardingModel::writingModelList() const {
    std::vector<BuiltInModel> out;
    for (const BuiltInModel& m : model_.inference().catalogue())
        if (m.purpose == BuiltInModel::Purpose::writing) out.push_back(m);
    return out;
}

// A wizard model that is not in the list falls back to the first without being overwritten: with
// "a" and "c" listed and "b" wanted, the result is "a". Empty only when the catalogue has no
// writing model.
QString OnboardingModel::choiceID() const {
    const auto models = writingModelList();
    const std::string& wanted = model_.inference().wizardModelID();
    for (const BuiltInModel& m : models)
        if (m.id == wanted) return text(m.id);
    return models.empty() ? QString() : text(models.front().id);
}

QVariantList OnboardingModel::writingModels() const {
    const auto models = writingModelList();
    const auto downloads = model_.inference().downloads();
    const QString chosen = choiceID();
    const std::string recommended = BuiltInModel::recommendedWritingID(SystemMemory::physical());
    QVariantList rows;
    for (const BuiltInModel& m : models) {
        QVariantMap row;
        row["id"] = text(m.id);
        row["name"] = text(m.name);
        row["summary"] = text(m.summary);
        row["sizeText"] = ModelWords::sizeText(m.downloadBytes());
        row["memoryLine"] = ModelWords::memoryLine(m.memoryGB);
        // The downloads may be null; then no model counts as installed.
        row["installed"] = downloads && downloads->installed().count(m.id) > 0;
        // A lone model gets no mark, as there is nothing to prefer it to.
        row["recommended"] = models.size() >= 2 && m.id == recommended;
        row["chosen"] = text(m.id) == chosen;
        rows.append(row);
    }
    return rows;
}

QString OnboardingModel::modelLead() const {
    return writingModelList().size() < 2 ? QStringLiteral("A small model writes the suggestions.")
                                         : QStringLiteral("A small model writes the suggestions. Pick one to download.");
}

// Reduces the state to a few flags and optionals, then picks the title and the controls from them.
// Without a writing model the map is empty, which modelNote() and forward() test for.
QVariantMap OnboardingModel::download() const {
    QVariantMap card;
    const auto models = writingModelList();
    const QString id = choiceID();
    auto it = std::find_if(models.begin(), models.end(), [&](const BuiltInModel& m) { return text(m.id) == id; });
    if (it == models.end()) return card;
    const BuiltInModel& m = *it;
    const QString name = text(m.name);
    const auto downloads = model_.inference().downloads();
    const auto& preparing = model_.inference().builtInDownloads().preparing();
    const bool installed = downloads && downloads->installed().count(m.id) > 0;
    // The model is being prepared; the downloads' own progress and checking state do not speak for
    // it yet.
    const bool waiting = preparing && *preparing == m.id;
    const bool active = waiting || (downloads && downloads->downloading() == m.id);
    std::optional<double> partial;
    std::optional<std::string> problem;
    // Partial data and problems are read only for a model that is not installed, so a leftover
    // failure cannot mark a ready one.
    if (downloads && !installed) {
        if (auto p = downloads->partial().find(m.id); p != downloads->partial().end()) partial = p->second;
        if (auto p = downloads->problems().find(m.id); p != downloads->problems().end()) problem = p->second;
    }
    // checking() names no model, so the uses below count it only when this model is not waiting.
    const bool checking = downloads && downloads->checking();
    const QString size = ModelWords::sizeText(m.downloadBytes());

    QString title;
    if (installed) title = name + QStringLiteral(" is ready");
    else if (active)
        title = (checking && !waiting ? QStringLiteral("Checking ") : !partial ? QStringLiteral("Downloading ") : QStringLiteral("Resuming ")) +
                name + QStringLiteral("\u2026");
    else if (problem)
        title = partial ? name + QStringLiteral(" didn\u2019t finish downloading") : QStringLiteral("Couldn\u2019t download ") + name;
    else if (!partial) title = QStringLiteral("Ready to download ") + name;
    else title = name + QStringLiteral(" is partly downloaded");

    QString detail, action, note;
    int meter = 0;
    double progress = 0;
    int phase = 0;
    bool warning = false;
    if (active) {
        meter = 1;
        // A waiting model shows what it already has: with 0.4 stored the meter starts at 0.4, not
        // at 0.
        progress = waiting ? partial.value_or(0) : (downloads ? downloads->progress() : 0);
        phase = !waiting && checking ? 2 : 0;
        action = QStringLiteral("Cancel");
        if (!waiting && downloads && downloads->retry()) note = text(downloads->retry()->sentence());
    } else if (installed) {
        detail = models.size() < 2 ? QStringLiteral("It runs on this computer, even offline.")
                                   : QStringLiteral("You can change models later in Models.");
    } else if (!partial) {
        // With nothing stored, the failure itself becomes the detail text and raises the warning.
        if (problem) {
            detail = text(*problem);
            warning = true;
            action = QStringLiteral("Try Again");
        } else {
            detail = QStringLiteral("A one-time ") + size + QStringLiteral(" download, in the background.");
            action = QStringLiteral("Download");
        }
    } else {
        // A paused download keeps its meter, and a failure goes into the note instead. With 0.4
        // stored and a problem, the card reads "didn't finish downloading", shows 0.4 and offers
        // Resume, without the warning.
        meter = 2;
        progress = *partial;
        phase = 1;
        if (problem) note = text(*problem);
        action = QStringLiteral("Resume");
    }
    card["id"] = id;
    card["name"] = name;
    card["title"] = title;
    card["detail"] = detail;
    card["action"] = action;
    card["installed"] = installed;
    card["meter"] = meter;
    card["progress"] = progress;
    // A double is QML's number type and holds whole byte counts exactly up to 2^53.
    card["bytes"] = double(m.downloadBytes());
    card["phase"] = phase;
    card["note"] = note;
    card["warning"] = warning;
    // Filled even while a new attempt runs, which is why modelNote() also looks at the meter.
    card["problem"] = problem ? text(*problem) : QString();
    // Added only to a failure at rest that ModelWords::unreachable recognises; a running attempt
    // hides it.
    card["hubNote"] = problem && !active && ModelWords::unreachable(*problem) ? QString::fromUtf8(ModelWords::hubUnreachable) : QString();
    return card;
}

QString OnboardingModel::modelNote() const {
    const QVariantMap card = download();
    if (card.isEmpty() || card.value("installed").toBool()) return {};
    // After a failure nothing downloads: the card's words say what to do.
    if (!card.value("problem").toString().isEmpty() && card.value("meter").toInt() != 1) return {};
    // An idle model that is not here yet gets this sentence too, since going on with the built-in
    // choice starts its download.
    return QStringLiteral("Suggestions start once ") + card.value("name").toString() +
           QStringLiteral(" is here. You can go on while it downloads.");
}

QString OnboardingModel::termsLine() const {
    const auto models = writingModelList();
    const QString id = choiceID();
    auto it = std::find_if(models.begin(), models.end(), [&](const BuiltInModel& m) { return text(m.id) == id; });
    if (it == models.end()) return {};
    const auto downloads = model_.inference().downloads();
    // Null downloads count as not installed, so the terms still show.
    if (downloads && downloads->installed().count(it->id) > 0) return {};
    return text(LegalWords::gemma(*it).value_or(""));
}

QString OnboardingModel::agreement() { return text(LegalWords::agreement()); }

// True for any model, not just the chosen one, and already during the preparation. choose() and
// forward() rely on this to leave a running download alone.
bool OnboardingModel::downloading() const {
    const auto downloads = model_.inference().downloads();
    return (downloads && downloads->downloading().has_value()) || model_.inference().builtInDownloads().preparing().has_value();
}

bool OnboardingModel::accessReady() const {
    return model_.permissions().accessibilityGranted() && model_.permissions().screenRecording();
}

bool OnboardingModel::hasSystemModel() const { return model_.inference().systemModel() != nullptr; }

bool OnboardingModel::accessibilityOn() const { return model_.permissions().accessibilityGranted(); }

QStringList OnboardingModel::clusterApps() {
    static const QStringList apps = [] {
        static const std::vector<std::vector<std::string>> kinds = {
            {"thunderbird", "org.gnome.Evolution", "org.kde.kmail2", "claws-mail", "geary"},
            {"org.gnome.gnote", "org.kde.knotes", "xpad", "org.gnome.Notes", "tomboy"},
            {"firefox-esr", "firefox", "chromium", "org.gnome.Epiphany", "org.kde.falkon"},
            {"org.gnome.Polari", "pidgin", "org.kde.konversation", "hexchat", "signal-desktop"},
            {"org.gnome.TextEditor", "org.gnome.gedit", "org.xfce.mousepad", "org.kde.kate", "featherpad"},
        };
        QStringList picked;
        for (const auto& kind : kinds) {
            // The order within a kind is the preference: with firefox and chromium installed but
            // not firefox-esr, the browser is firefox.
            const auto found = std::find_if(kind.begin(), kind.end(), AppImages::installed);
            picked << QString::fromStdString(found != kind.end() ? *found : kind.front());
        }
        return picked;
    }();
    return apps;
}

bool OnboardingModel::accessReopens() const {
    const Permissions& p = model_.permissions();
    return !accessReady() && p.accessibilityGranted() && !p.keyboardReady();
}

// The order of the tests carries meaning. Once access is not ready but Accessibility is granted,
// screen reading must be what is missing, so the third sentence can name it; the last two are for
// Accessibility not granted.
QString OnboardingModel::accessStatus() const {
    const Permissions& p = model_.permissions();
    if (accessReady()) return QStringLiteral("Accessibility and screen reading are on");
    if (accessReopens())
        return QStringLiteral("Accessibility is on. Amber Moxel reopens once when you continue, so it can see your keys.");
    if (p.accessibilityGranted()) return QStringLiteral("Waiting for screen reading, which needs an X11 session. The scratchpad works without it.");
    if (p.state() != AppAccessState::unavailable)
        return QStringLiteral("Waiting for Accessibility. The scratchpad works without it.");
    return QStringLiteral("The desktop isn\u2019t letting this copy in yet. The scratchpad works without Accessibility.");
}

// Goes backwards only. The current step and later ones are ignored, so the progress list cannot
// get round the checks in forward().
void OnboardingModel::goTo(int index) {
    if (index >= 0 && index < step()) model_.setOnboardingStep(index);
}

void OnboardingModel::back() {
    if (step() > 0) model_.setOnboardingStep(step() - 1);
}

void OnboardingModel::forward() {
    // Checked here as well, because QML can invoke this whatever the control shows.
    if (!forwardEnabled()) return;
    switch (step()) {
    // Applies the selection before leaving the step. The cloud choice has no branch, as
    // forwardEnabled() already required it to be the source in use.
    case 2: {
        InferenceCenter& center = model_.inference();
        if (sourceChoice_ == QLatin1String("ollama")) {
            RemoteSources& remote = center.remoteSources();
            // Left alone when Ollama is already the source and ready.
            if (center.source() != InferenceSource::ollama || !center.ready())
                remote.useOllamaNamed(QString::fromStdString(remote.ollamaModel()));
        } else if (sourceChoice_ == QLatin1String("builtIn")) {
            const QVariantMap card = download();
            // Starts a download only if none runs, for this model or another. An installed model
            // needs just a switch, and only when another source or model is in use: with "a"
            // chosen and "b" in use, useBuiltIn() gets "a". An empty card does neither.
            if (!card.isEmpty() && !card.value("installed").toBool() && !downloading()) startDownload();
            else if (card.value("installed").toBool() &&
                     (center.source() != InferenceSource::builtIn || center.builtInModelID() != choiceID().toStdString()))
                for (const BuiltInModel& m : writingModelList())
                    if (text(m.id) == choiceID()) center.builtInDownloads().useBuiltIn(m);
        }
        // The step moves on without waiting for the download.
        model_.setOnboardingStep(3);
        return;
    }
    case 3: finish(); return;
    default: model_.setOnboardingStep(step() + 1); return;
    }
}

// Also serves Skip, so it does not ask for the access. The completion call is left out when the
// wizard had already been finished.
void OnboardingModel::finish() {
    if (!model_.onboardingComplete()) model_.finishOnboarding();
    // "Open Scratchpad": what the writer types at once goes into it.
    if (model_.tab() == MainTab::write) model_.pipeline().focusScratchpad();
}

void OnboardingModel::choose(const QString& id) {
    // The card and its Cancel follow the chosen model, so the choice is fixed while something
    // downloads.
    if (downloading()) return;
    model_.inference().setWizardModelID(id.toStdString());
    model_.inference().setWizardSystemModel(false);
}

// Settles which model the app is to use before the download begins, so the views and the download
// agree.
void OnboardingModel::startDownload() {
    InferenceCenter& center = model_.inference();
    const std::string id = choiceID().toStdString();
    // Empty when the catalogue has no writing model.
    if (id.empty()) return;
    // Asking for a built-in model while the system model is the source also switches to the
    // built-in one.
    if (center.source() == InferenceSource::system)
        for (const BuiltInModel& m : writingModelList())
            if (m.id == id) center.builtInDownloads().useBuiltIn(m);
    // While no model answers and the chosen built-in model isn't here, the one the writer asks
    // for becomes the chosen one, so that every view names the model it waits for.
    if (center.source() == InferenceSource::builtIn && center.builtInModelID() != id && !model_.modelInUse()) {
        const auto downloads = center.downloads();
        // A current model that is installed is kept, even if it does not answer yet. Null
        // downloads count as not installed.
        if (!downloads || !downloads->installed().count(center.builtInModelID())) {
            // The center and the stored preference are changed together so that they name the same
            // model.
            center.setBuiltInModelID(id);
            AppSettings::setBuiltInModel(model_.preferences(), id);
        }
    }
    center.builtInDownloads().downloadFirst(id, 4);
}

void OnboardingModel::cancelDownload() { model_.inference().builtInDownloads().cancelDownload(); }

}  // namespace moxel
