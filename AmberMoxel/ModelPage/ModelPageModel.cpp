#include "ModelPage/ModelPageModel.h"

#include <QVariantMap>
#include <algorithm>

#include "App/AppModel.h"
#include "Inference/InferenceCenter.h"
#include "Models/ModelDownloads.h"
#include "Onboarding/OnboardingModel.h"

namespace moxel {

namespace {
QString text(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

ModelPageModel::ModelPageModel(AppModel& model, QObject* parent) : QObject(parent), model_(model) {
    InferenceCenter& center = model_.inference();
    for (auto signal : {&InferenceCenter::sourceChanged, &InferenceCenter::builtInModelIDChanged,
                        &InferenceCenter::readyChanged, &InferenceCenter::loadingChanged,
                        &InferenceCenter::statusChanged, &InferenceCenter::catalogueChanged})
        connect(&center, signal, this, &ModelPageModel::rowsChanged);
    connect(&center.builtInDownloads(), &BuiltInDownloads::preparingChanged, this, &ModelPageModel::rowsChanged);
    if (auto downloads = center.downloads()) {
        downloads_ = downloads;
        observer_ = downloads->observe([this](ModelDownloads::Field) { emit rowsChanged(); });
    }
}

ModelPageModel::~ModelPageModel() {
    if (auto downloads = downloads_.lock()) downloads->unobserve(observer_);
}

QString ModelPageModel::source() const { return text(std::string(model_.inference().source().rawValue())); }

QString ModelPageModel::status() const { return text(model_.inference().status()); }

QVariantList ModelPageModel::rows() const {
    InferenceCenter& center = model_.inference();
    const auto downloads = center.downloads();
    const auto& preparing = center.builtInDownloads().preparing();
    QVariantList out;
    for (const BuiltInModel& m : center.catalogue()) {
        if (m.purpose != BuiltInModel::Purpose::writing) continue;
        const bool installed = downloads && downloads->installed().count(m.id) > 0;
        const bool active = (preparing && *preparing == m.id) || (downloads && downloads->downloading() == m.id);
        const bool inUse = center.source() == InferenceSource::builtIn && center.builtInModelID() == m.id;
        double partial = -1;
        QString problem;
        if (downloads && !installed) {
            if (auto p = downloads->partial().find(m.id); p != downloads->partial().end()) partial = p->second;
            if (auto p = downloads->problems().find(m.id); p != downloads->problems().end()) problem = text(p->second);
        }
        QVariantMap row;
        row["id"] = text(m.id);
        row["name"] = text(m.name);
        row["summary"] = text(m.summary);
        row["sizeText"] = OnboardingModel::sizeText(m.downloadBytes());
        row["memoryLine"] = OnboardingModel::memoryLine(m.memoryGB);
        row["inUse"] = inUse && installed;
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
        if (active) action = QStringLiteral("Cancel");
        else if (installed) action = inUse ? QString() : QStringLiteral("Use");
        else action = partial >= 0 ? QStringLiteral("Resume") : QStringLiteral("Download");
        row["action"] = action;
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
        return;
    }
}

}  // namespace moxel
