#pragma once
// Turning a built-in model the user chose into a model on disk and into the active writing
// model: choosing, downloading (on first run after the model-build feed is read), resuming an
// unfinished download after a restart, cancelling, removing, and listing model files that no
// model uses any more. The transfer itself belongs to ModelDownloads; this class decides what
// to download, remembers an unfinished download under "modelDownloading" and acts when one ends.
//
// Lives on the main thread. The wait for the feed runs on a worker thread and comes back
// through the main queue.
#include <QObject>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Inference/InferenceEngines.h"
#include "Models/BuiltInModel.h"
#include "Library/ModelBuildFeed.h"
#include "Models/ModelCleanup.h"
#include "Models/ModelDownloads.h"
#include "Platform/MainQueue.h"
#include "Platform/Preferences.h"

namespace moxel {

class BuiltInDownloads : public QObject {
    Q_OBJECT
    // Id of the model whose first download waits for the feed; empty otherwise.
    Q_PROPERTY(QString preparing READ preparingText NOTIFY preparingChanged)
    // Rows {id, name, kind ("retired", "earlierBuild", "unrecognised"), folder, blob, bytes, shared}.
    Q_PROPERTY(QVariantList leftovers READ leftoverRows NOTIFY leftoversChanged)
    Q_PROPERTY(QString wizardModelID READ wizardModelIDText WRITE setWizardModelIDText NOTIFY wizardModelIDChanged)
    Q_PROPERTY(bool wizardSystemModel READ wizardSystemModel WRITE setWizardSystemModel NOTIFY wizardSystemModelChanged)

public:

    struct Setup {
        std::shared_ptr<ModelDownloads> downloads;
        // The signed model-build feed; none keeps the compiled catalogue.
        std::shared_ptr<ModelBuildFeed> feed;
        std::shared_ptr<Preferences> preferences;
        std::shared_ptr<MainQueue> queue;
        // Physical memory in bytes for the wizard's model; SystemMemory::physical() when 0.
        uint64_t memory = 0;
    };

    // `engines` must outlive this object. wizardModelID starts as the recommended writing model
    // for the memory, wizardSystemModel as false. Starts nothing.
    BuiltInDownloads(InferenceCenterLink& center, InferenceEngines& engines, Setup setup, QObject* parent = nullptr);
    // Cancels the wait for the feed and joins it; a running download is the ModelDownloads' own.
    ~BuiltInDownloads() override;

    // The center's catalogue followed by the models extensions supply.
    std::vector<BuiltInModel> knownModels() const;

    // Makes a writing model the chosen model and the active source, then loads it; other
    // models are ignored.
    void useBuiltIn(const BuiltInModel& model);
    // Starts downloading a model (nothing while another download runs).
    void download(const BuiltInModel& model);
    // Downloads the catalogue model with this id once the feed was read in this launch,
    // waiting for the feed at most `waiting` seconds. One preparation at a time.
    void downloadFirst(const std::string& id, double waiting);
    // At start: continues the download remembered under "modelDownloading".
    void resumeDownload();
    // Stops the wait for the feed and the running download (its fetched part stays).
    void cancelDownload();
    // Deletes a model's files after stopping whatever runs it; a deletion error goes to onError.
    void remove(const BuiltInModel& model);
    // Fills `leftovers`.
    void findLeftovers();

    // The active source is built-in and the running download, or the download waiting for the
    // feed, is the chosen writing model.
    bool downloadingChosen() const;

    const std::optional<std::string>& preparing() const { return preparing_; }
    QString preparingText() const { return QString::fromStdString(preparing_.value_or("")); }
    const std::vector<ModelCleanup::Leftover>& leftovers() const { return leftovers_; }
    QVariantList leftoverRows() const;
    const std::string& wizardModelID() const { return wizardModelID_; }
    QString wizardModelIDText() const { return QString::fromStdString(wizardModelID_); }
    void setWizardModelID(const std::string& id);
    void setWizardModelIDText(const QString& id) { setWizardModelID(id.toStdString()); }
    bool wizardSystemModel() const { return wizardSystemModel_; }
    void setWizardSystemModel(bool value);

signals:
    void preparingChanged();
    void leftoversChanged();
    void wizardModelIDChanged();
    void wizardSystemModelChanged();

private:
    struct Preparation;

    void forgetDownload(const BuiltInModel& model);
    void downloaded(const BuiltInModel& model, bool update);
    void setPreparing(std::optional<std::string> id);
    std::optional<BuiltInModel> find(const std::string& id, const std::vector<BuiltInModel>& among) const;
    void endPreparation();

    InferenceCenterLink& center_;
    InferenceEngines& engines_;
    Setup setup_;
    std::optional<std::string> preparing_;
    std::unique_ptr<Preparation> preparation_;
    std::vector<std::unique_ptr<Preparation>> finished_;
    std::vector<ModelCleanup::Leftover> leftovers_;
    std::string wizardModelID_;
    bool wizardSystemModel_ = false;
    std::shared_ptr<int> alive_;
};

}  // namespace moxel
