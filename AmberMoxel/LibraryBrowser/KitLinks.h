#pragma once
// Kits in both directions. The template packs that go with a phrasebook, for the views a
// phrasebook's card and page place (`qml/KitPackGroup.qml`, `qml/KitPackLink.qml`): each pack
// with its learn state, opening it (its page in Templates, or the library headed by the
// phrasebook), and teaching a library pack. The phrasebook that goes with a pack, for the views a
// pack's page and the install banner place (`qml/KitPhrasebookGroup.qml`, `qml/KitOffer.qml`):
// its texts, its switch, reading its words and opening its page. Read afresh on every call;
// `changed` when the learned packs, the phrasebooks, the library or an install moves. Main thread.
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

    // {id, name, inUse, busy, title, helps, wordsHelp, offer} of the pack's phrasebook; empty
    // when none is found.
    Q_INVOKABLE QVariantMap phrasebook(const QString& packID) const;
    // Switches the pack's phrasebook on or off, installing it from the library first when needed;
    // `announce` shows that install in a banner of its own.
    Q_INVOKABLE void setUse(const QString& packID, bool on, bool announce);
    // Asks the library for the phrasebook's words when they are not read yet.
    Q_INVOKABLE void readWords(const QString& packID);
    // The phrasebook's page in Add-ons, with every word.
    Q_INVOKABLE void seeWords(const QString& packID);

signals:
    void changed();

private:
    AppModel& model_;
    int observer_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel
