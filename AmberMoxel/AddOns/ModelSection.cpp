/*
 * Turns the state of the inference center and its downloads into the rows the models section
 * shows. cardView gathers one model's facts, card picks the status, button and menu from those
 * alone, and cardView then adds the words. No row is cached: the constructor funnels the center's
 * signals and the downloads' observer into the one changed signal, after which the views read
 * again. The observer captures this object, so the destructor has to take it back.
 */
#include "AddOns/ModelSection.h"

#include <QLocale>

#include "AddOns/AddOnsTexts.h"
#include "App/AppModel.h"
#include "Inference/InferenceCenter.h"
#include "Models/LegalWords.h"
#include "Models/ModelDownloads.h"
#include "Models/ModelUpdateWords.h"

namespace moxel {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// Keeps the catalogue's order, which the cards inherit; the cards and the terms line both start
// from this list, so they speak of the same models.
std::vector<BuiltInModel> writingModels(const InferenceCenter& center) {
    std::vector<BuiltInModel> models;
    for (const BuiltInModel& m : center.catalogue())
        if (m.purpose == BuiltInModel::Purpose::writing) models.push_back(m);
    return models;
}

}  // namespace

// Works on its own copy of the facts, so the clearing below stays here. An installed model with a
// leftover kept of 0.4 and an old problem comes out as "sizes", "Use" and "Remove the Download".
ModelSection::Card ModelSection::card(Facts facts) {
    // What the downloads remember of an installed model is stale.
    if (facts.installed) {
        facts.running = false;
        facts.kept.reset();
        facts.problem.reset();
    }
    Card card;
    // The first match wins: a live download hides an older share or failure, and a kept share
    // outranks a failure, so a download that broke off at 0.4 reads "paused" and its problem goes
    // into the note.
    if (facts.running) card.status = facts.checking ? "checking" : "running";
    else if (facts.kept) card.status = "paused";
    else if (facts.problem) card.status = "problem";
    else card.status = "sizes";

    // Active is tested before installed, so the model in use offers no "Use": it has no button, or
    // "Loading" while the center loads.
    if (facts.running) card.action = "Cancel";
    else if (facts.active) card.action = facts.loading ? "Loading" : "";
    else if (facts.installed) card.action = "Use";
    else {
        card.action = facts.kept ? "Resume" : "Download";
        // While another model downloads, this button stays visible but disabled; the downloading
        // model itself took the Cancel branch and stays enabled.
        card.actionEnabled = !facts.anyRunning;
    }

    if (!facts.running && facts.installed) card.menu = "Remove the Download";
    else if (!facts.running && facts.kept) card.menu = "Discard the Unfinished Download";
    // Loading is the center's state, not this model's, so it takes both facts to lock the menu:
    // the other cards' menus stay usable while the active model loads.
    card.menuEnabled = !(facts.active && facts.loading);
    return card;
}

std::string ModelSection::tagline(const BuiltInModel& model) {
    if (model.id == BuiltInModel::defaultWritingID) return "Quick and small, and it never leaves this computer.";
    if (model.id == "quenta-pro-q4") return "Better at filling blanks and at longer replies.";
    return model.summary + ".";
}

std::string ModelSection::remoteDetail(bool ready, const std::optional<std::string>& recipient, const std::string& status) {
    // Readiness is asked first: until then the center's status text takes the place of where the
    // model runs.
    if (!ready) return status;
    if (!recipient) return "Runs in Ollama on this computer.";
    return "Runs on " + *recipient + "\u2019s servers.";
}

ModelSection::ModelSection(AppModel& app, QObject* parent) : QObject(parent), app_(app) {
    InferenceCenter& center = app_.inference();
    for (auto signal : {&InferenceCenter::sourceChanged, &InferenceCenter::builtInModelIDChanged,
                        &InferenceCenter::readyChanged, &InferenceCenter::loadingChanged,
                        &InferenceCenter::statusChanged, &InferenceCenter::catalogueChanged,
                        &InferenceCenter::standingInChanged, &InferenceCenter::answeringChanged})
        connect(&center, signal, this, &ModelSection::changed);
    if (auto downloads = center.downloads()) {
        downloads_ = downloads;
        observer_ = downloads->observe([this](ModelDownloads::Field) { emit changed(); });
    }
}

ModelSection::~ModelSection() {
    // The lock fails when there were no downloads at construction or they are gone already, so
    // observer_ is used only after observe has set it.
    if (auto downloads = downloads_.lock()) downloads->unobserve(observer_);
}

QVariantMap ModelSection::cardView(const BuiltInModel& m) const {
    const InferenceCenter& center = app_.inference();
    const auto downloads = center.downloads();
    Facts facts;
    facts.loading = center.loading();
    // "In use" only while the model answers or gets ready: a chosen model that isn't here is not.
    facts.active = center.source() == InferenceSource::builtIn && center.builtInModelID() == m.id && !center.standingIn() &&
                   app_.modelInUse().has_value();
    double progress = 0;
    if (downloads) {
        facts.installed = downloads->installed().count(m.id) > 0;
        facts.anyRunning = downloads->downloading().has_value();
        facts.running = downloads->downloading() == m.id;
        facts.checking = downloads->checking();
        if (auto p = downloads->partial().find(m.id); p != downloads->partial().end()) facts.kept = p->second;
        if (auto p = downloads->problems().find(m.id); p != downloads->problems().end()) facts.problem = p->second;
        progress = facts.running ? downloads->progress() : facts.kept.value_or(0);
    }
    const Card card = ModelSection::card(facts);
    const std::string size = ModelUpdateWords::fileSize(m.downloadBytes());
    QVariantMap view;
    view["id"] = text(m.id);
    view["name"] = text(m.name);
    view["tagline"] = text(tagline(m));
    view["active"] = facts.active;
    view["loading"] = facts.active && facts.loading;
    view["status"] = text(card.status);
    view["progress"] = progress;
    view["bytes"] = double(m.downloadBytes());
    // A paused meter's note, or the warning line.
    view["note"] = card.status == "paused" || card.status == "problem" ? text(facts.problem.value_or("")) : QString();
    view["sizes"] = text(AddOns::sizes(m, " \u00B7 "));
    view["action"] = text(card.action);
    view["actionEnabled"] = card.actionEnabled;
    QString label;
    QString help;
    // These strings are the ones card sets, so an action renamed or added there needs its branch
    // here, or its button gets no label.
    if (card.action == "Cancel") label = QStringLiteral("Cancel");
    else if (card.action == "Loading") label = text("Loading " + m.name);
    else if (card.action == "Use") label = text("Use " + m.name);
    else if (card.action == "Download") {
        label = text("Download " + m.name + ", " + size);
        help = text("Download " + size);
    } else if (card.action == "Resume") {
        label = text("Resume the download of " + m.name);
        help = QStringLiteral("Continue the download");
    }
    view["actionLabel"] = label;
    view["actionHelp"] = help;
    view["menu"] = text(card.menu);
    view["menuEnabled"] = card.menuEnabled;
    return view;
}

QVariantList ModelSection::cards() const {
    QVariantList out;
    for (const BuiltInModel& m : writingModels(app_.inference())) out.append(cardView(m));
    return out;
}

QVariantMap ModelSection::remote() const {
    const InferenceCenter& center = app_.inference();
    const bool shown = center.source() == InferenceSource::ollama || center.source() == InferenceSource::cloud;
    // No other key is present in this case, so a reader has to check shown before the other
    // fields.
    if (!shown) return {{"shown", false}};
    return {{"shown", true},
            {"name", text(center.activeName())},
            {"symbol", center.usesRemote() ? QStringLiteral("cloud") : QStringLiteral("cpu")},
            {"ready", center.ready()},
            {"loading", center.loading()},
            {"detail", text(remoteDetail(center.ready(), center.remoteRecipient(), center.status()))}};
}

QString ModelSection::legal() const { return legal(writingModels(app_.inference())); }

QString ModelSection::legal(const std::vector<BuiltInModel>& models) const {
    const auto downloads = app_.inference().downloads();
    return text(LegalWords::gemma(models, downloads ? downloads->installed() : std::set<std::string>{}).value_or(""));
}

}  // namespace moxel
