#pragma once
// The first-week tip that explains the grey guess once: whether it may show (the
// "+inFirstWeek" parameter and the tip's closed or done state, kept in the settings), its
// words, the speech-bubble outline and the floating card that points at the grey text.
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QVariantMap>

#include "Design/KeyCombo.h"
#include "Geometry/Geometry.h"
#include "Overlay/CardPlacement.h"
#include "Overlay/SuggestionPanel.h"
#include "Platform/Preferences.h"
#include "Screen/Screens.h"

namespace moxel {

// The cap name of a key: "tab", "esc", "return", "space", other names unchanged.
std::string keyCapDisplay(const std::string& key);

// A rounded speech bubble with an arrow on its top or bottom edge.
struct TipBubble {
    double radius = 14;
    double arrowX = 0;  // from the shape's left edge
    bool pointsUp = false;
    double arrow = 8;   // the arrow's half-width and height
    double inset = 0;

    struct Outline {
        QRectF body;
        double cornerRadius = 0;
        bool hasArrow = false;
        QPointF left, tip, right;  // the triangle
        bool operator==(const Outline&) const = default;
    };
    Outline outline(const QRectF& rect) const;
    QPainterPath path(const QRectF& rect) const;
    TipBubble insetBy(double amount) const {
        TipBubble copy = *this;
        copy.inset += amount;
        return copy;
    }
};

class GuessTip : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString wordKey READ wordKeyText NOTIFY keysChanged)
    Q_PROPERTY(QString allKey READ allKeyText NOTIFY keysChanged)
    Q_PROPERTY(QString wordCap READ wordCap NOTIFY keysChanged)
    Q_PROPERTY(QString allCap READ allCap NOTIFY keysChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString message READ messageText NOTIFY keysChanged)
    Q_PROPERTY(double arrowX READ arrowX NOTIFY placed)
    Q_PROPERTY(bool pointsUp READ pointsUp NOTIFY placed)
    Q_PROPERTY(bool shouldDisplay READ shouldDisplay NOTIFY statusChanged)
    Q_PROPERTY(bool showing READ isShowing NOTIFY showingChanged)
public:
    static constexpr double firstWeek = 604800;
    static constexpr double width = 364;
    static constexpr double margin = 24;  // room around the card for its shadow and arrow

    explicit GuessTip(std::shared_ptr<Preferences> preferences, QObject* parent = nullptr);
    ~GuessTip() override;

    static std::string message(const std::string& wordKey, const std::string& allKey);
    static QString title() { return QStringLiteral("That grey text is Moxel\u2019s guess"); }

    std::string wordKey;
    std::string allKey;
    void setKeys(std::string word, std::string all);

    // The tip parameter: true only during the user's first week.
    bool inFirstWeek() const;
    void setInFirstWeek(bool on);
    // At start-up: whether setup finished (seconds since the Unix epoch) less than a week ago.
    void startUp(std::optional<double> setupFinished, double now);
    // In the first week and neither closed nor done.
    bool shouldDisplay() const;
    // The user closed the tip.
    Q_INVOKABLE void close();
    // The first accepted suggestion of the process marks the tip done, once per process;
    // answers whether it did so now.
    bool accepted();
    static bool taken();
    static void resetTakenForTests();

    // Shows the card pointing at the grey text that starts at `guess` (top-left screen
    // coordinates); false, showing nothing, when the tip should not display or the caret is
    // missing.
    bool show(const Rect& guess, const Screens& screens);
    bool show(const Rect& guess) { return show(guess, *Screens::qt()); }
    void hide();
    bool isShowing() const { return showing_; }
    SuggestionPanel* panel() const { return panel_.get(); }

    double arrowX() const { return arrowX_; }
    bool pointsUp() const { return pointsUp_; }
    // The bubble for a card of that size, for the view to draw.
    Q_INVOKABLE QVariantMap bubble(double width, double height, double arrowX, bool pointsUp) const;

    QString wordKeyText() const { return QString::fromStdString(wordKey); }
    QString allKeyText() const { return QString::fromStdString(allKey); }
    // The keys as the tip's sentence names them: the legends of the keyboard ("Tab", "Ctrl+F").
    QString wordCap() const { return QString::fromStdString(KeyCombo::inWords(wordKey)); }
    QString allCap() const { return QString::fromStdString(KeyCombo::inWords(allKey)); }
    QString messageText() const { return QString::fromStdString(message(wordKey, allKey)); }

signals:
    void keysChanged();
    void placed();
    void statusChanged();
    void showingChanged();

private:
    void setStatus(const std::string& status);
    void ensurePanel();

    std::shared_ptr<Preferences> preferences_;
    std::unique_ptr<SuggestionPanel> panel_;
    CardPlacement placement_;
    double arrowX_ = 0;
    bool pointsUp_ = true;
    bool showing_ = false;
};

}  // namespace moxel
