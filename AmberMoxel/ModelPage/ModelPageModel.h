#pragma once
// What the Model page shows of the built-in models and does with them: one row per writing model
// of the catalogue with its state (in use, downloaded, downloading with its progress, partly
// downloaded, failed) and its action (Use, Download, Resume, Cancel). The Ollama and cloud
// sections bind to the inference center's remote sources directly. Main thread only.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>

namespace moxel {

class AppModel;
class ModelDownloads;

class ModelPageModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(QString source READ source NOTIFY rowsChanged)
    Q_PROPERTY(QString status READ status NOTIFY rowsChanged)

public:
    explicit ModelPageModel(AppModel& model, QObject* parent = nullptr);
    ~ModelPageModel() override;

    // Rows {id, name, summary, sizeText, memoryLine, inUse, installed, downloading, progress,
    // bytes, partial, problem, action}.
    QVariantList rows() const;
    // The active source's id ("builtIn", "ollama", "cloud", "system").
    QString source() const;
    // The inference center's status line.
    QString status() const;

    // The row's action: "Use" makes it the active model, "Download" and "Resume" fetch it,
    // "Cancel" stops its download.
    Q_INVOKABLE void act(const QString& id, const QString& action);

signals:
    void rowsChanged();

private:
    AppModel& model_;
    std::weak_ptr<ModelDownloads> downloads_;
    size_t observer_ = 0;
};

}  // namespace moxel
