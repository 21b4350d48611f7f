#pragma once
// The note under an installed extension's header when its package names a model of its own (a
// translation model, say): "<name> downloaded" once the model is on this computer, the running
// download's meter while it downloads, else an offer to download (or resume) it, disabled while
// any model downloads, with the model's terms line when it has one. Downloading is optional:
// until then the user's writing model does the extension's actions. Keeps no state: everything
// is read afresh from the inference center's downloads. Main thread.
#include <QObject>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <string>

#include "Models/BuiltInModel.h"

namespace moxel {

class AppModel;
class ModelDownloads;

class ModelNeed final : public QObject {
    Q_OBJECT
    // {shown, state ("installed", "downloading" or "offer"), name, title, enabled, progress,
    //  bytes, checking, terms (Markdown, or empty)}
    Q_PROPERTY(QVariantMap note READ note NOTIFY changed)

public:
    enum class State { installed, downloading, offer };
    static constexpr const char* help =
        "Optional. Until it is downloaded, your writing model does this extension\u2019s actions.";

    // Installed first; then this model's own download; else the offer.
    static State state(const std::string& id, bool installed, const std::optional<std::string>& downloading);
    // "Download <name> (<size of its own file>)", "Resume …" when part of it is on disk.
    static std::string title(const BuiltInModel& item, bool partial);

    explicit ModelNeed(AppModel& app, QObject* parent = nullptr);
    ~ModelNeed() override;

    // The model the shown installed extension names, as the inference center knows it.
    std::optional<BuiltInModel> item() const;
    QVariantMap note() const;
    // Starts the model's download (nothing while any model downloads).
    Q_INVOKABLE void download();

signals:
    void changed();

private:
    AppModel& app_;
    std::weak_ptr<ModelDownloads> downloads_;
    size_t observer_ = 0;
};

}  // namespace moxel
