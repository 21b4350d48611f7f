#include "StatusItem/StatusItem.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSvgRenderer>
#include <QSystemTrayIcon>
#include <cmath>

#include "App/AppModel.h"
#include "Kit/KitAppearance.h"
#include "Kit/SymbolIcon.h"
#include "Notices/MenuBarAnchor.h"
#include "Notices/MenuNoticeWindow.h"
#include "Panel/MenuBarPanel.h"

namespace moxel {

namespace {

constexpr int iconSide = 22;

// The screens as bars: each with the lower edge of its top panel.
std::vector<MenuBarAnchor::Bar> screenBars() {
    std::vector<MenuBarAnchor::Bar> out;
    for (auto* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        out.push_back({{double(g.x()), double(g.y()), double(g.width()), double(g.height())},
                       double(screen->availableGeometry().top())});
    }
    return out;
}

std::optional<MenuBarAnchor::Box> boxOf(const QRectF& r) {
    if (!r.isValid() || r.isEmpty()) return std::nullopt;
    return MenuBarAnchor::Box{r.x(), r.y(), r.width(), r.height()};
}

MenuBarAnchor::Point pointOf(const QPointF& p) { return {p.x(), p.y()}; }
QPointF qtPoint(const MenuBarAnchor::Point& p) { return QPointF(p.x, p.y); }

// A symbol drawn at `t` of its motion: "shake" swings about a foot, "scale" breathes, "bounce"
// hops, anything else turns twice a cycle.
QImage moved(const QImage& image, const std::string& motion, double t) {
    const double a = t * M_PI;
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double w = image.width(), h = image.height();
    if (motion == "shake") {
        const double s = std::sin(6 * a);
        const double o = (s >= 0 ? 1 : -1) * std::pow(std::abs(s), 0.6);
        const double px = o >= 0 ? w * 0.25 : w * 0.75;
        p.translate(px, h);
        p.rotate(o * 32);
        p.translate(-px, -h);
        p.scale(0.8, 0.8);
        p.translate(w * 0.1, h * 0.1);
    } else {
        p.translate(w / 2, h / 2);
        if (motion == "scale") {
            const double k = std::abs(std::sin(4 * a)) * 0.35 + 0.65;
            p.scale(k, k);
        } else if (motion == "bounce") {
            p.translate(0, -2 * std::sin(4 * a));
        } else {
            p.rotate(t * 720);
        }
        p.translate(-w / 2, -h / 2);
    }
    p.drawImage(0, 0, image);
    return out;
}

QImage symbolImage(const QString& name, bool greyed, bool dark) {
    QImage image(iconSide * 2, iconSide * 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QColor ink = dark ? QColor(0xF4, 0xEF, 0xE7) : QColor(0x2A, 0x25, 0x21);
    if (greyed) ink.setAlphaF(0.45f);
    auto svg = SymbolIcon::svg(name);
    if (!svg) svg = SymbolIcon::svg(QStringLiteral("bell"));
    QPainter p(&image);
    if (svg) {
        QSvgRenderer renderer(SymbolIcon::tinted(*svg, ink, 500));
        renderer.render(&p, QRectF(6, 6, image.width() - 12, image.height() - 12));
    }
    return image;
}

}  // namespace

StatusItem::StatusItem(AppModel& model, Hooks hooks, QObject* parent)
    : QObject(parent), model_(model), hooks_(std::move(hooks)) {
    ringTimer_.setInterval(1000 / 30);
    connect(&ringTimer_, &QTimer::timeout, this, &StatusItem::ringFrame);
}

StatusItem::~StatusItem() {
    ringTimer_.stop();
    panel_.reset();
    delete panelWindow_;
    notice_.reset();
    engine_.reset();
    delete tray_;
}

double StatusItem::now() const {
    if (hooks_.now) return hooks_.now();
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.nsecsElapsed() / 1e9;
}

QPointF StatusItem::pointer() const { return hooks_.pointer ? hooks_.pointer() : QPointF(QCursor::pos()); }

QIcon StatusItem::symbolIcon(const QString& name, bool greyed, bool dark) {
    return QIcon(QPixmap::fromImage(symbolImage(name, greyed, dark)));
}

void StatusItem::start() {
    if (started_) return;
    started_ = true;
    engine_ = std::make_unique<QQmlEngine>();
    notice_ = std::make_unique<MenuNoticeWindow>(*engine_);
    notice_->onDismiss = [this] { model_.notices().dismiss(); };
    notice_->onAction = [this](NoticeCenter::Action action) { model_.notices().perform(action); };
    menuBarClick_ = savedClick();

    const bool tray = hooks_.trayAvailable ? hooks_.trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
    if (tray) {
        tray_ = new QSystemTrayIcon(this);
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            switch (reason) {
            case QSystemTrayIcon::Trigger:
            case QSystemTrayIcon::DoubleClick: clicked(Click::primary); break;
            case QSystemTrayIcon::Context: clicked(Click::secondary); break;
            case QSystemTrayIcon::MiddleClick: clicked(Click::middle); break;
            default: break;
            }
        });
    }
    connect(&model_, &AppModel::menuBarChanged, this, [this] {
        updateStatusItem();
        // A new card for the status area hangs under the icon; a card taken away goes.
        const auto& shown = model_.notices().shown();
        std::optional<std::string> id = shown ? std::optional<std::string>(shown->id) : std::nullopt;
        if (id != lastNoticeID_) {
            lastNoticeID_ = id;
            if (id) showNotice();
            else if (notice_) notice_->close(false);
        }
    });
    connect(&model_, &AppModel::pausedChanged, this, &StatusItem::updateStatusItem);
    connect(&KitAppearance::shared(), &KitAppearance::changed, this, &StatusItem::updateStatusItem);
    updateStatusItem();
    if (tray_) tray_->show();
}

void StatusItem::setIcon(const QString& symbol, bool greyed) {
    symbol_ = symbol;
    greyed_ = greyed;
    if (tray_) tray_->setIcon(symbolIcon(symbol, greyed, model_.desktop().systemIsDark()));
    emit iconChanged();
}

void StatusItem::updateStatusItem() {
    auto& notices = model_.notices();
    if (notices.ring()) {
        if (!ringing_ || !(*ringing_ == *notices.ring())) {
            ringing_ = notices.ring();
            ringFrame_ = 0;
            ringFrame();
            if (!KitAppearance::shared().reduceMotion()) ringTimer_.start();
            else ringTimer_.stop();
        }
        if (auto& line = notices.menuLine()) toolTip_ = QString::fromStdString(line->tip.empty() ? line->title : line->tip);
        else if (auto& shown = notices.shown())
            toolTip_ = QString::fromStdString(shown->message.empty() ? shown->title : shown->title + " \xE2\x80\x94 " + shown->message);
        if (tray_) tray_->setToolTip(toolTip_);
        return;
    }
    if (ringing_) {
        ringing_.reset();
        ringTimer_.stop();
    }
    if (auto& line = notices.menuLine()) {
        setIcon(QString::fromStdString(line->symbol), false);
        if (line->tip.empty()) toolTip_ = QString::fromStdString(line->title);
        else toolTip_ = QString::fromStdString(line->title + " \xE2\x80\x94 " + line->tip);
    } else if (auto& shown = notices.shown()) {
        setIcon(QString::fromStdString(shown->symbol), false);
        toolTip_ = QString::fromStdString(shown->message.empty() ? shown->title
                                                                 : shown->title + " \xE2\x80\x94 " + shown->message);
    } else {
        setIcon(QStringLiteral("text.cursor"), model_.paused());
        toolTip_ = QString::fromUtf8(model_.paused() ? offTip : onTip);
    }
    if (tray_) tray_->setToolTip(toolTip_);
}

void StatusItem::ringFrame() {
    if (!ringing_) return ringTimer_.stop();
    const bool still = KitAppearance::shared().reduceMotion();
    const double t = still ? 0 : double(ringFrame_ % 30) / 30;
    ++ringFrame_;
    QImage image = symbolImage(QString::fromStdString(ringing_->symbol), false, model_.desktop().systemIsDark());
    if (t != 0) image = moved(image, ringing_->motion, t);
    symbol_ = QString::fromStdString(ringing_->symbol);
    greyed_ = false;
    if (tray_) tray_->setIcon(QIcon(QPixmap::fromImage(image)));
}

// ---- Clicks

void StatusItem::rememberClick() {
    QRectF button;
    if (tray_) button = tray_->geometry();
    auto bars = screenBars();
    auto point = MenuBarAnchor::resolve(boxOf(button), pointOf(pointer()), bars);
    if (!point) return;
    menuBarClick_ = qtPoint(*point);
    for (auto& bar : bars)
        if (bar.frame.left() <= point->x && point->x < bar.frame.right()) {
            PreferenceList stored{PreferenceValue(point->x), PreferenceValue(bar.frame.right())};
            model_.preferences().set(PreferenceValue(stored), clickKey);
            break;
        }
}

std::optional<QPointF> StatusItem::savedClick() const {
    auto value = model_.preferences().object(clickKey);
    if (!value) return std::nullopt;
    auto* array = value->list();
    if (!array || array->size() != 2) return std::nullopt;
    auto number = [](const PreferenceValue& v) -> std::optional<double> {
        if (auto* r = v.real()) return *r;
        if (auto* i = v.integer()) return double(*i);
        return std::nullopt;
    };
    auto x = number((*array)[0]), right = number((*array)[1]);
    if (!x || !right) return std::nullopt;
    auto bars = screenBars();
    if (bars.empty()) return std::nullopt;
    const MenuBarAnchor::Bar* nearest = nullptr;
    for (auto& bar : bars)
        if (!nearest || std::abs(bar.frame.right() - *right) < std::abs(nearest->frame.right() - *right)) nearest = &bar;
    return QPointF(nearest->frame.right() - (*right - *x), nearest->bottom);
}

void StatusItem::clicked(Click click) {
    rememberClick();
    if (click == Click::middle) {
        if (notice_) notice_->close(false);
        closePanel();
        model_.setPaused(!model_.paused());
        return;
    }
    if (click == Click::primary) return togglePanel();
    // The secondary click: the main window, unless a ring or a notice waits.
    if (!model_.notices().shown()) {
        if (model_.notices().ring()) model_.notices().stopRing();
        else if (hooks_.openMainWindow) hooks_.openMainWindow();
        return;
    }
    auto at = anchor();
    const bool near = at && (!noticeShownAt_ || std::abs(at->x() - noticeShownAt_->x()) <= noticeSnap);
    if (notice_ && notice_->isShown() && near) notice_->close(true);
    else showNotice();
}

bool StatusItem::panelShown() const { return panelWindow_ && panelWindow_->isVisible(); }

void StatusItem::closePanel() {
    if (!panelShown()) return;
    panelWindow_->hide();
}

void StatusItem::togglePanel() {
    if (notice_ && notice_->isShown()) notice_->close(true);
    if (panelShown()) return closePanel();
    const double clickAt = now();
    if (panelClosedAt_ && clickAt >= *panelClosedAt_ && clickAt - *panelClosedAt_ < reopenPause) return;
    showPanel();
}

void StatusItem::openAt(const Destination& destination) {
    closePanel();
    model_.show(destination);
    if (hooks_.openMainWindow) hooks_.openMainWindow();
}

void StatusItem::showPanel() {
    model_.panelOpening();
    if (!engine_) start();
    MenuBarPanel::Actions actions;
    actions.open = [this](const Destination& destination) { openAt(destination); };
    actions.dismiss = [this] { closePanel(); };
    actions.quit = [this] {
        closePanel();
        if (hooks_.quit) hooks_.quit();
    };
    if (!panelWindow_) {
        QQmlComponent component(engine_.get(), QUrl(QStringLiteral("qrc:/ambermoxel/Panel/qml/MenuBarPanel.qml")));
        panelWindow_ = qobject_cast<QQuickWindow*>(component.create());
        if (!panelWindow_) {
            qWarning("%s", qPrintable(component.errorString()));
            return;
        }
        // Transient: it closes when another window takes the focus.
        connect(panelWindow_, &QWindow::activeChanged, this, [this] {
            if (panelWindow_ && !panelWindow_->isActive() && panelWindow_->isVisible() && hadFocus_) closePanel();
            if (panelWindow_ && panelWindow_->isActive()) hadFocus_ = true;
        });
        connect(panelWindow_, &QWindow::visibleChanged, this, [this](bool visible) {
            if (visible) return;
            hadFocus_ = false;
            panelClosedAt_ = now();
            emit panelClosed();
        });
    }
    // Content afresh at every opening.
    panelWindow_->setProperty("panel", QVariant::fromValue<QObject*>(nullptr));
    panel_ = std::make_unique<MenuBarPanel>(model_, std::move(actions));
    panelWindow_->setProperty("panel", QVariant::fromValue<QObject*>(panel_.get()));

    // Under the icon when the tray says where it is, else at the pointer, kept on its screen.
    QPointF at = pointer();
    QRectF icon = tray_ ? QRectF(tray_->geometry()) : QRectF();
    if (icon.isValid() && !icon.isEmpty()) at = QPointF(icon.center().x(), icon.bottom());
    QRect area;
    if (auto* screen = QGuiApplication::screenAt(at.toPoint())) area = screen->availableGeometry();
    int x = int(at.x() - panelWindow_->width() / 2.0);
    int y = int(at.y()) + 2;
    if (area.isValid()) {
        if (y + panelWindow_->height() > area.bottom()) y = int(at.y()) - panelWindow_->height() - 2;
        x = std::clamp(x, area.left(), std::max(area.left(), area.right() - panelWindow_->width()));
        y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() - panelWindow_->height()));
    }
    panelWindow_->setPosition(x, y);
    panelWindow_->show();
    panelWindow_->raise();
    panelWindow_->requestActivate();
    QMetaObject::invokeMethod(panelWindow_, "focusFinder");
    emit panelOpened();
}

// ---- Notices under the icon

std::optional<QPointF> StatusItem::anchor() const {
    auto bars = screenBars();
    QRectF icon = tray_ ? QRectF(tray_->geometry()) : QRectF();
    if (auto box = boxOf(icon))
        if (auto point = MenuBarAnchor::resolve(box, std::nullopt, bars)) return qtPoint(*point);
    std::optional<MenuBarAnchor::Point> click;
    if (menuBarClick_) click = pointOf(*menuBarClick_);
    if (auto point = MenuBarAnchor::hidden(click, {}, bars)) return qtPoint(*point);
    return menuBarClick_;
}

void StatusItem::showNotice() {
    closePanel();
    const uint64_t generation = ++noticeGeneration_;
    QTimer::singleShot(int(noticeDelay * 1000), this, [this, generation] {
        if (generation == noticeGeneration_) placeNotice(true);
    });
}

void StatusItem::placeNotice(bool force) {
    const auto& shown = model_.notices().shown();
    if (!shown || !notice_) return;
    auto at = anchor();
    if (!at) at = pointer();
    if (!force && noticeShownAt_ && notice_->isShown() && std::abs(noticeShownAt_->x() - at->x()) < 0.5 &&
        std::abs(noticeShownAt_->y() - at->y()) < 0.5)
        return;
    noticeShownAt_ = at;
    notice_->show(shown->symbol, shown->title, shown->message, shown->action, *at);
}

}  // namespace moxel
