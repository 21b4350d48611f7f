#pragma once
// The Extensions gallery's spotlight: which of the gallery's shown extensions stands in it (the
// one the pointer last reached, else the first), the card's fields for it, its demos from the
// library's uses file with the chosen example (back to the first whenever another extension
// comes into the spotlight) and the demo line that plays it, and the card's actions (teach,
// update, unlearn, choose an example, open its page). Owned by the gallery, which tells it when
// its items change. Main thread.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ExtensionStore/ExtensionShelf.h"

namespace moxel {

class AppModel;
class DemoLine;

class SpotlightStage final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    // {id, name, symbol, line, summary, learn ("canLearn", "learning" or "knows"), allowFirst,
    //  unlearn, fromLibrary, network, update, version, installing}; empty when none is shown.
    Q_PROPERTY(QVariantMap card READ card NOTIFY changed)
    Q_PROPERTY(int example READ example WRITE choose NOTIFY changed)
    // The example chips (the first three demos when there are at least two): {text, chosen}.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(QObject* demoLine READ demoLineObject CONSTANT)

public:
    using Items = std::function<std::vector<ExtensionShelf::Item>()>;
    SpotlightStage(AppModel& app, Items items, QObject* parent = nullptr);
    ~SpotlightStage() override;

    // The item with the spotlit id when there is one, else the first; none without items.
    static std::optional<ExtensionShelf::Item> lit(const std::vector<ExtensionShelf::Item>& items,
                                                   const std::optional<std::string>& spotlit);
    // The demo at the chosen index, the last one for an index past the end.
    static std::optional<ExtensionShelf::Demo> demo(const std::vector<ExtensionShelf::Demo>& demos, int example);

    const std::optional<ExtensionShelf::Item>& item() const { return item_; }
    const std::vector<ExtensionShelf::Demo>& demos() const { return demos_; }
    DemoLine& demoLine() const { return *line_; }
    QObject* demoLineObject() const;

    bool shown() const { return item_.has_value(); }
    QVariantMap card() const;
    int example() const { return example_; }
    QVariantList chips() const;

    // Reads the items, the spotlit id and the uses again (the gallery calls it on every change).
    void follow();

    Q_INVOKABLE void choose(int example);
    Q_INVOKABLE void teach();
    Q_INVOKABLE void update();
    Q_INVOKABLE void unlearn();
    Q_INVOKABLE void seeHow();

signals:
    void changed();

private:
    AppModel& app_;
    Items items_;
    std::optional<ExtensionShelf::Item> item_;
    std::vector<ExtensionShelf::Demo> demos_;
    int example_ = 0;
    bool appeared_ = false;
    DemoLine* line_;
};

}  // namespace moxel
