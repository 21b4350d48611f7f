#pragma once
// The overview's models section: a card for each built-in writing model of the catalogue with
// its state (the size line, a download's meter, a paused download or the last problem), its one
// button and its one menu item, and a card for the Ollama or cloud model when one of those is the
// source. Holds no model state: every value is read afresh from the inference center and its
// downloads; the cards' buttons call the Model page's own actions. Main thread only.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace moxel {

class AppModel;
class ModelDownloads;
struct BuiltInModel;

class ModelSection final : public QObject {
    Q_OBJECT
    // One card per writing model, in catalogue order: {id, name, tagline, active, loading, status
    // ("sizes", "running", "checking", "paused", "problem"), progress, bytes, note, sizes, action
    // ("Cancel", "Loading", "Use", "Download", "Resume" or "" for none), actionLabel, actionHelp,
    // actionEnabled, menu ("" for none), menuEnabled}.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    // The Ollama or cloud model in use: {shown, name, symbol, ready, loading, detail}.
    Q_PROPERTY(QVariantMap remote READ remote NOTIFY changed)
    // The terms line under the cards (Markdown), or empty.
    Q_PROPERTY(QString legal READ legal NOTIFY changed)

public:
    // What one card derives from the center and its downloads.
    struct Facts {
        bool installed = false;
        bool running = false;      // this model downloads (never when installed)
        bool checking = false;     // its download is being verified
        std::optional<double> kept;           // share of an unfinished download on disk
        std::optional<std::string> problem;   // the last attempt's failure
        bool active = false;       // the chosen built-in model, which answers itself
        bool loading = false;      // the center loads a model
        bool anyRunning = false;   // some download runs
    };
    // The rows a card picks from its facts.
    struct Card {
        std::string status;  // "sizes", "running", "checking", "paused", "problem"
        std::string action;  // "Cancel", "Loading", "Use", "Download", "Resume" or ""
        bool actionEnabled = true;
        std::string menu;    // "Remove the Download", "Discard the Unfinished Download" or ""
        bool menuEnabled = true;
        bool operator==(const Card&) const = default;
    };
    static Card card(Facts facts);
    // The card's second line.
    static std::string tagline(const BuiltInModel& model);
    // The remote card's second line.
    static std::string remoteDetail(bool ready, const std::optional<std::string>& recipient, const std::string& status);

    explicit ModelSection(AppModel& app, QObject* parent = nullptr);
    ~ModelSection() override;

    QVariantList cards() const;
    QVariantMap remote() const;
    QString legal() const;
    // The terms line for these models (the search's matches), or empty.
    QString legal(const std::vector<BuiltInModel>& models) const;
    // One card's row, as in `cards` (the search results show the same cards).
    QVariantMap cardView(const BuiltInModel& model) const;

signals:
    void changed();

private:

    AppModel& app_;
    std::weak_ptr<ModelDownloads> downloads_;
    size_t observer_ = 0;
};

}  // namespace moxel
