#pragma once
// The template packs that go with a phrasebook, for the views a phrasebook's card and page place
// (`qml/KitPackGroup.qml`, `qml/KitPackLink.qml`): each pack with its learn state, opening it
// (its page in Templates, or the library headed by the phrasebook), and teaching a library pack.
// Read afresh on every call; `changed` when the learned packs or a teaching moves. Main thread.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>

namespace moxel {

class AppModel;

class KitLinks final : public QObject {
    Q_OBJECT
public:
    explicit KitLinks(AppModel& model, QObject* parent = nullptr);
    ~KitLinks() override;

    // {id, name, summary, known, state, title, help, detail} per pack, in the kit's order.
    Q_INVOKABLE QVariantList packs(const QString& phrasebookID) const;
    Q_INVOKABLE void open(const QString& packID, const QString& phrasebookID, const QString& phrasebook);
    // Nothing for a pack the library does not list.
    Q_INVOKABLE void teach(const QString& packID, const QString& phrasebookID);
    Q_INVOKABLE QString helps(const QString& domain) const;

signals:
    void changed();

private:
    AppModel& model_;
    int observer_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel
