#include "ModelPage/ModelPageModel.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "App/AppModel.h"
#include "Inference/InferenceCenter.h"
#include "Inference/ModelUpdates.h"
#include "Models/ModelCleanup.h"
#include "Models/ModelDownloads.h"
#include "Models/ModelUpdateWords.h"
#include "Models/SystemMemory.h"
#include "Onboarding/OnboardingModel.h"

namespace moxel {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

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
    return std::nullopt;
}

QString percent(double fraction) {
    return QLocale().toString(std::lround(fraction * 100)) + QLocale().percent();
}

}  // namespace

ModelPageModel::ModelPageModel(AppModel& model, QObject* parent) : QObject(parent), model_(model) {
    InferenceCenter& center = model_.inference();
    for (auto signal : {&InferenceCenter::sourceChanged, &InferenceCenter::builtInModelIDChanged,
                        &InferenceCenter::readyChanged, &InferenceCenter::loadingChanged,
                        &InferenceCenter::statusChanged, &InferenceCenter::catalogueChanged,
                        &InferenceCenter::standingInChanged, &InferenceCenter::answeringChanged,
                        &InferenceCenter::refusedBuildsChanged})
        connect(&center, signal, this, &ModelPageModel::rowsChanged);
    connect(&center, &InferenceCenter::browserSourceChanged, this, &ModelPageModel::browserSourceChanged);
    connect(&center.builtInDownloads(), &BuiltInDownloads::preparingChanged, this, &ModelPageModel::rowsChanged);
    connect(&center.builtInDownloads(), &BuiltInDownloads::leftoversChanged, this, &ModelPageModel::leftoversChanged);
    if (ModelUpdates* keeper = updates()) connect(keeper, &ModelUpdates::changed, this, &ModelPageModel::rowsChanged);
    if (auto downloads = center.downloads()) {
        downloads_ = downloads;
        observer_ = downloads->observe([this](ModelDownloads::Field) { emit rowsChanged(); });
    }
}

ModelPageModel::~ModelPageModel() {
    if (auto downloads = downloads_.lock()) downloads->unobserve(observer_);
}

ModelUpdates* ModelPageModel::updates() const {
    return dynamic_cast<ModelUpdates*>(model_.inference().updates().get());
}

QString ModelPageModel::source() const { return text(std::string(model_.inference().source().rawValue())); }

QString ModelPageModel::status() const { return text(model_.inference().status()); }

// ---- The card of the model in use

std::optional<BuiltInModel> ModelPageModel::activeBuiltIn() const {
    const InferenceCenter& center = model_.inference();
    if (!center.ready() || center.standingIn() || center.source() != InferenceSource::builtIn) return std::nullopt;
    for (const BuiltInModel& m : center.catalogue())
        if (m.id == center.builtInModelID()) return m;
    return std::nullopt;
}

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
    const ModelUpdateStatus& status = *saying->status;
    using Kind = ModelUpdateStatus::Kind;
    view["updated"] = false;
    view["text"] = text(ModelUpdateWords::shortText(status));
    view["sentence"] = text(ModelUpdateWords::line(status, model.name));
    const bool meter = status.kind == Kind::updating || status.kind == Kind::paused;
    view["meter"] = meter;
    if (meter) {
        double progress = downloads->progress();
        int phase = downloads->checking() ? 2 : 0;
        if (status.kind == Kind::paused) {
            const auto kept = downloads->partial().find(model.id);
            progress = kept != downloads->partial().end() ? kept->second : 0.0;
            phase = 1;
        }
        view["progress"] = progress;
        view["phase"] = phase;
        view["bytes"] = double(downloads->count(model).whole);
    }
    if (const auto action = actionFor(status, model.name)) {
        view["action"] = QString::fromUtf8(action->title);
        view["help"] = text(action->help);
        view["spoken"] = text(action->spoken);
    }
    return view;
}

QVariantMap ModelPageModel::inUse() const {
    const InferenceCenter& center = model_.inference();
    const bool ready = center.ready();
    const bool loading = center.loading();
    QVariantMap card;
    card["ready"] = ready;
    card["loading"] = loading;
    card["symbol"] = center.usesRemote() ? QStringLiteral("cloud") : QStringLiteral("cpu");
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
        update = updateView(*active);
        if (!update.isEmpty()) update["id"] = text(active->id);
    }
    card["update"] = update;
    // The update button shows only beside a ready model and not while one loads.
    card["scratchpad"] = ready && !loading;
    return card;
}

// ---- The source picker

QString ModelPageModel::browserSource() const {
    const InferenceSource browsing = model_.inference().browserSource();
    if (browsing == InferenceSource::system) return QStringLiteral("builtIn");
    return text(std::string(browsing.rawValue()));
}

void ModelPageModel::setBrowserSource(const QString& source) {
    if (const auto parsed = InferenceSource::fromRawValue(source.toStdString()))
        model_.inference().setBrowserSource(*parsed);
}

QString ModelPageModel::sourceNote() const {
    const QString browsing = browserSource();
    if (browsing == QLatin1String("ollama")) return QStringLiteral("Use models you\u2019ve installed with Ollama on this computer.");
    if (browsing == QLatin1String("cloud"))
        return QStringLiteral("Use a provider\u2019s model with your own API key. Text is sent to that provider.");
    // No system model on this platform.
    return QStringLiteral("Download a model once and it runs on this computer, offline.");
}

// ---- Built-in rows

QVariantList ModelPageModel::rows() const {
    InferenceCenter& center = model_.inference();
    const auto downloads = center.downloads();
    const auto& preparing = center.builtInDownloads().preparing();
    const bool anyRunning = preparing.has_value() || (downloads && downloads->downloading().has_value());
    const std::string recommended = BuiltInModel::recommendedWritingID(SystemMemory::physical());
    QVariantList out;
    for (const BuiltInModel& m : center.catalogue()) {
        if (m.purpose != BuiltInModel::Purpose::writing) continue;
        const bool installed = downloads && downloads->installed().count(m.id) > 0;
        const bool active =
            !installed && ((preparing && *preparing == m.id) || (downloads && downloads->downloading() == m.id));
        const bool selected = center.source() == InferenceSource::builtIn && center.builtInModelID() == m.id &&
                              !center.standingIn();
        double partial = -1;
        QString problem;
        if (downloads && !installed) {
            if (auto p = downloads->partial().find(m.id); p != downloads->partial().end()) partial = p->second;
            if (auto p = downloads->problems().find(m.id); p != downloads->problems().end()) problem = text(p->second);
        }
        const QString size = OnboardingModel::sizeText(m.downloadBytes());
        QVariantMap row;
        row["id"] = text(m.id);
        row["name"] = text(m.name);
        row["summary"] = text(m.summary);
        row["sizeText"] = size;
        row["memoryLine"] = OnboardingModel::memoryLine(m.memoryGB);
        row["recommended"] = m.id == recommended;
        row["inUse"] = selected && installed && center.ready();
        row["selected"] = selected;
        row["installed"] = installed;
        row["downloading"] = active;
        row["progress"] = active ? (preparing && *preparing == m.id ? std::max(0.0, partial) : downloads->progress()) : 0.0;
        row["checking"] = active && downloads && downloads->checking();
        row["bytes"] = double(m.downloadBytes());
        row["partial"] = partial;
        row["problem"] = problem;
        row["hubNote"] = !active && !problem.isEmpty() && OnboardingModel::unreachable(problem.toStdString())
                             ? QString::fromUtf8(OnboardingModel::hubUnreachable)
                             : QString();
        QString action;
        QString tip;
        QString label;
        bool enabled = true;
        if (active) action = QStringLiteral("Cancel");
        else if (installed) {
            if (selected && center.loading()) action = QStringLiteral("Loading");
            else if (selected && center.ready()) action = QString();
            else action = QStringLiteral("Use");
            label = action == QLatin1String("Use") ? QStringLiteral("Use this model") : QString();
        } else {
            action = partial >= 0 ? QStringLiteral("Resume") : QStringLiteral("Download");
            enabled = !anyRunning;
            if (partial >= 0) {
                tip = QStringLiteral("Continue the download: %1 of %2 is already here").arg(percent(partial), size);
                label = QStringLiteral("Resume the download of %1, %2 done").arg(text(m.name), percent(partial));
            } else {
                tip = QStringLiteral("Download ") + size;
                label = QStringLiteral("Download %1, %2").arg(text(m.name), size);
            }
        }
        row["action"] = action;
        row["actionTip"] = tip;
        row["actionLabel"] = label.isEmpty() ? action : label;
        row["actionEnabled"] = enabled;
        // The remove button: the files of an installed model, or an unfinished download.
        QString removeTip;
        QString removeLabel;
        if (!active && installed) {
            removeTip = QStringLiteral("Remove the downloaded ") + text(m.name);
            removeLabel = QStringLiteral("Remove the download of ") + text(m.name);
        } else if (!active && partial >= 0) {
            removeTip = removeLabel = QStringLiteral("Discard the unfinished download of ") + text(m.name);
        }
        row["removeTip"] = removeTip;
        row["removeLabel"] = removeLabel;
        row["removeEnabled"] = !(selected && center.loading());
        out.append(row);
    }
    return out;
}

void ModelPageModel::act(const QString& id, const QString& action) {
    InferenceCenter& center = model_.inference();
    if (action == QLatin1String("Cancel")) {
        center.builtInDownloads().cancelDownload();
        return;
    }
    for (const BuiltInModel& m : center.catalogue()) {
        if (text(m.id) != id || m.purpose != BuiltInModel::Purpose::writing) continue;
        if (action == QLatin1String("Use")) center.builtInDownloads().useBuiltIn(m);
        else if (action == QLatin1String("Download") || action == QLatin1String("Resume"))
            center.builtInDownloads().downloadFirst(m.id, 4);
        else if (action == QLatin1String("Remove")) center.builtInDownloads().remove(m);
        return;
    }
}

void ModelPageModel::updateAct(const QString& id) {
    InferenceCenter& center = model_.inference();
    ModelUpdates* keeper = updates();
    if (!keeper) return;
    for (const BuiltInModel& m : center.builtInDownloads().knownModels()) {
        if (text(m.id) != id) continue;
        const auto status = keeper->status(m);
        if (!status) return;
        if (status->kind == ModelUpdateStatus::Kind::updating) center.builtInDownloads().cancelDownload();
        else if (actionFor(*status, m.name)) keeper->update(m);
        return;
    }
}

void ModelPageModel::openScratchpad() { model_.show(Destination{MainTab::write, {}, {}, {}}); }

// ---- Upkeep

bool ModelPageModel::automatic() const {
    ModelUpdates* keeper = updates();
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
    if (!asking_) return shown;
    for (const ModelCleanup::Leftover& leftover : model_.inference().builtInDownloads().leftovers()) {
        if (leftover.id() != *asking_) continue;
        shown["title"] = text("Remove " + ModelUpdateWords::title(leftover) + "?");
        shown["message"] = text(ModelUpdateWords::confirmation(leftover));
    }
    return shown;
}

void ModelPageModel::ask(const QString& id) {
    asking_ = id.toStdString();
    emit askingChanged();
}

void ModelPageModel::dismiss() {
    if (!asking_) return;
    asking_.reset();
    emit askingChanged();
}

void ModelPageModel::removeAsked() {
    InferenceCenter& center = model_.inference();
    if (asking_) {
        BuiltInDownloads& flow = center.builtInDownloads();
        for (const ModelCleanup::Leftover& leftover : flow.leftovers()) {
            if (leftover.id() != *asking_) continue;
            const ModelCleanup::Leftover chosen = leftover;
            try {
                ModelCleanup::remove(chosen, center.hub());
            } catch (const std::exception& error) {
                if (center.onError) center.onError(error.what());
            }
            flow.findLeftovers();
            center.updates()->check();
            break;
        }
    }
    dismiss();
}

}  // namespace moxel
