#pragma once
// The status panel's model: one line on whether suggestions work with its coloured dot, the
// suggestions switch, at most two rows on what stands in the way (a model to choose, a
// permission, an update waiting), the template list and the foot (Scratchpad, Settings, Quit).
// Made afresh at every opening; main thread.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

namespace moxel {

class PanelHost;
class PanelTemplateList;
struct Destination;

class MenuBarPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString tone READ tone NOTIFY changed)
    Q_PROPERTY(bool suggestionsOn READ suggestionsOn NOTIFY changed)
    Q_PROPERTY(bool switchEnabled READ switchEnabled NOTIFY changed)
    Q_PROPERTY(QString switchTip READ switchTip NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QObject* templates READ templates CONSTANT)
    Q_PROPERTY(bool settlesIn READ settlesIn CONSTANT)
    Q_PROPERTY(QObject* moxel READ moxel CONSTANT)
public:
    struct Actions {
        std::function<void(const Destination&)> open;  // closes the panel, shows the main window there
        std::function<void()> dismiss;
        std::function<void()> quit;
    };
    MenuBarPanel(std::shared_ptr<PanelHost> host, Actions actions, bool settlesIn = true, QObject* parent = nullptr);
    ~MenuBarPanel() override;

    QString statusText() const;
    // "ready", "working", "idle" or "warning".
    QString tone() const;
    bool suggestionsOn() const;
    bool switchEnabled() const;
    QString switchTip() const;
    // {title, trailing, attention, action} of the attention rows, in order.
    QVariantList rows() const;
    QObject* templates() const;
    PanelTemplateList& templateList() const { return *templates_; }
    bool settlesIn() const { return settlesIn_; }
    QObject* moxel() const;

    Q_INVOKABLE void setSuggestions(bool on);
    Q_INVOKABLE void activateRow(const QString& action);
    Q_INVOKABLE void openScratchpad();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void quit();
    Q_INVOKABLE void dismiss();

signals:
    void changed();

private:
    std::shared_ptr<PanelHost> host_;
    Actions actions_;
    bool settlesIn_ = true;
    std::unique_ptr<PanelTemplateList> templates_;
};

}  // namespace moxel
