#pragma once
// The program's icon in the desktop's status area and what hangs from it: the icon shows the
// application's mark (greyed and struck while suggestions are off), an extension's status line or
// ringing symbol, or the symbol of a notice waiting; a click opens the main window (or stops a ring,
// or takes a waiting notice away), a right-click opens the panel with the template finder, a middle
// click turns suggestions off or on. The two presses of a double click are one click. Notices for
// the status area hang from the icon as cards. The icon is put up when a status area is there, and
// again whenever one comes (a tray started after the program). While the mascot's state asks for
// motion (a model loading, or a reaction playing) the resting mark breathes, a picture per frame
// at a modest rate; it stays still under Reduce Motion. An extension's acknowledgement plays its
// symbol's motion on the icon for a second (30 frames, or the still symbol under Reduce Motion),
// a newer one taking over; its pointer shape shows at the pointer for half a second. A card under the icon follows the icon when it moves. Main thread.
#include <QIcon>
#include <QObject>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "Notices/ExtensionCursorShow.h"
#include "Notices/NoticeCenter.h"
#include "StatusItem/StatusArea.h"
#include "StatusItem/StatusIcon.h"

class QQmlEngine;
class QQuickWindow;

namespace moxel {

class AppModel;
class MenuBarPanel;
class MenuNoticeWindow;
struct Destination;

class StatusItem final : public QObject {
    Q_OBJECT
public:
    enum class Click { primary, secondary, middle };

    // What the icon asks of the application around it, and the desktop it stands on.
    class Host {
    public:
        virtual ~Host() = default;
        virtual void openMainWindow() = 0;
        virtual void quit() = 0;
        // Whether the desktop has a status area (nothing: the area `watchArea` gives, watched for
        // an area that comes later).
        virtual std::optional<bool> trayAvailable() { return std::nullopt; }
        // The desktop's status area, watched, and a new icon for the area there is now: the
        // composition root's (StatusArea::watch, StatusIcon::make). Nothing: no area, no icon.
        virtual std::unique_ptr<StatusArea> watchArea() { return nullptr; }
        virtual std::unique_ptr<StatusIcon> makeIcon() { return nullptr; }
        // The pointer on screen (nothing: QCursor's).
        virtual std::optional<QPointF> pointer() { return std::nullopt; }
        // Seconds on a steady clock (nothing: the event loop's).
        virtual std::optional<double> now() { return std::nullopt; }
        // The screen an extension's pointer shape shows on: the composition root's
        // (makeCursorScreen). Nothing: pointer shapes are not shown.
        virtual std::shared_ptr<ExtensionCursorShow::Screen> cursorScreen() { return nullptr; }
    };

    static constexpr double reopenPause = 0.5;
    static constexpr double noticeDelay = 0.2;
    static constexpr double noticeSnap = 80;
    static constexpr const char* onTip =
        "Amber Moxel \xE2\x80\x94 click to open it; right-click for the menu; middle-click to turn suggestions off.";
    static constexpr const char* offTip =
        "Amber Moxel \xE2\x80\x94 suggestions are off. Click to open it; right-click for the menu; middle-click to "
        "turn them on.";
    // The resting icon's drawings, on and off (resources/tray/).
    static constexpr const char* markSymbol = "ambermoxel.mark";
    // The symbol name that draws the alarm clock (a timer's ring), whatever the symbol set has.
    static constexpr const char* alarmSymbol = "alarm";

    StatusItem(AppModel& model, std::shared_ptr<Host> host, QObject* parent = nullptr);
    ~StatusItem() override;

    // Puts the icon up (when the desktop has a status area, else once one comes) and hooks the
    // notice center's cards.
    void start();
    bool available() const { return tray_ != nullptr; }
    StatusIcon* tray() const { return tray_.get(); }
    // The engine of the panel and the notice cards, made when the first of them is.
    QQmlEngine& engine();

    // What the icon shows now.
    void updateStatusItem();
    QString toolTip() const { return toolTip_; }
    // The resting mark moves for the mascot's state now, and the frames it has shown.
    bool moving() const { return moxelTimer_.isActive(); }
    int movingFrames() const { return moxelFrame_; }
    static constexpr int moxelFramesPerSecond = 8;
    static constexpr int moxelCycle = 12;  // frames of one breath
    // One frame of the moving mark, `side` pixels square: the mark drawn smaller and lighter as
    // the breath goes out (frame 0 is the mark at rest).
    static QImage moxelImage(int side, int frame, std::optional<bool> dark);
    QString symbolShown() const { return symbol_; }
    bool greyed() const { return greyed_; }

    // An extension's acknowledgement: its symbol moved for a second on the icon.
    void animateAck(const ExtensionAck& ack);
    bool acking() const { return ack_.has_value(); }
    static constexpr int ackFrames = 30;
    // An extension's pointer shape, at the pointer for half a second (none without a screen).
    void showCursor(const std::string& name);
    ExtensionCursorShow* cursorShow() const { return cursorShow_.get(); }

    void clicked(Click click);
    void togglePanel();
    void closePanel();
    bool panelShown() const;
    QQuickWindow* panelWindow() const { return panelWindow_; }
    MenuBarPanel* panel() const { return panel_.get(); }

    // Notices under the icon.
    void showNotice();
    void placeNotice(bool force);
    MenuNoticeWindow* noticeWindow() const { return notice_.get(); }
    // The icon's point on the lower edge of a top bar (from the icon, or the remembered click).
    std::optional<QPointF> anchor() const;
    std::optional<QPointF> rememberedClick() const { return menuBarClick_; }
    // Reads "menuBarIcon" back against the screens there are now.
    std::optional<QPointF> savedClick() const;

    // The icon image for a symbol name (the mark, the drawn alarm clock, a shipped symbol, else
    // the bell), greyed when
    // asked. `dark`: the panel it sits on is dark (light ink) or light (dark ink); nothing: not
    // known, so dark ink with a light rim, which reads on either.
    static QIcon symbolIcon(const QString& name, bool greyed, std::optional<bool> dark);
    // The mark as the status area shows it, `side` pixels square: on, or off (hollow and struck).
    static QImage markImage(int side, bool off, std::optional<bool> dark);
    // Whether the panel the icon sits on is dark, as the desktop tells it: the same appearance
    // the windows follow (the settings portal, else the desktop's settings); nothing when neither
    // says.
    static std::optional<bool> panelDark();

signals:
    void panelOpened();
    void panelClosed();
    void iconChanged();

private:
    void putUp();
    void rememberClick();
    void placePanel();
    QRectF iconRect() const;
    // The spot a window hanging from the icon keeps clear: the icon when the tray tells where it
    // is, else the pointer at the last click on it.
    QRectF clearSpot() const;
    // The spot a notice card keeps clear: under the icon on a top bar, else the clear spot.
    QRectF noticeClear() const;
    void showPanel();
    void openAt(const Destination& destination);
    void ringFrame();
    void ackFrame();
    void paintAck(double t);
    void moxelFrame();
    // The mascot's state asks the resting mark to move (and Reduce Motion is off).
    bool moxelAsks() const;
    double now() const;
    QPointF pointer() const;
    void setIcon(const QString& symbol, bool greyed);
    // The tooltip to the icon: none while the panel shows.
    void showToolTip();

    AppModel& model_;
    std::shared_ptr<Host> host_;
    std::unique_ptr<StatusIcon> tray_;
    std::unique_ptr<StatusArea> area_;
    std::unique_ptr<QQmlEngine> engine_;
    QQuickWindow* panelWindow_ = nullptr;
    std::unique_ptr<MenuBarPanel> panel_;
    std::unique_ptr<MenuNoticeWindow> notice_;
    std::optional<double> panelClosedAt_;
    std::optional<std::pair<Click, double>> lastClick_;
    std::optional<QPointF> iconClick_;
    QRectF panelClear_;
    std::optional<double> noticeClosedByPressAt_;
    std::optional<QPointF> menuBarClick_;
    std::optional<QPointF> noticeShownAt_;
    uint64_t noticeGeneration_ = 0;
    std::optional<std::string> lastNoticeID_;
    QString toolTip_;
    QString symbol_;
    bool greyed_ = false;
    QTimer ringTimer_;
    int ringFrame_ = 0;
    QTimer moxelTimer_;
    int moxelFrame_ = 0;
    std::optional<ExtensionAck> ringing_;
    QTimer ackTimer_;
    int ackFrame_ = 0;
    int ackFramesNow_ = ackFrames;
    std::optional<ExtensionAck> ack_;
    std::unique_ptr<ExtensionCursorShow> cursorShow_;
    bool cursorScreenAsked_ = false;
    std::shared_ptr<NoticeCenter::Shell> innerShell_;
    std::shared_ptr<NoticeCenter::Shell> ownShell_;
    bool started_ = false;
    bool hadFocus_ = false;
};

}  // namespace moxel
