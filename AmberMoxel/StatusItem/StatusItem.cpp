#include "StatusItem/StatusItem.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QStyleHints>
#include <QSvgRenderer>
#include <cmath>
#include <functional>
#include <numbers>

#include "App/AppDesktop.h"
#include "App/AppModel.h"
#include "AppIcon/AppIconImage.h"
#include "Kit/KitAppearance.h"
#include "Kit/SymbolIcon.h"
#include "Mascot/AppMoxelState.h"
#include "Mascot/MoxelPictures.h"
#include "Notices/MenuBarAnchor.h"
#include "Notices/MenuNoticeWindow.h"
#include "Notices/TrayPopupPlacement.h"
#include "Panel/MenuBarPanel.h"
#include "Platform/Platform.h"
#include "Platform/StandardFolders.h"
#include "Settings/AppSettings.h"
#include "StatusItem/StatusArea.h"
#include "StatusItem/StatusIcon.h"

namespace moxel {

namespace {

constexpr int iconSide = 22;
// Half the side of the square kept clear around a click on an icon whose place the tray keeps.
constexpr double iconReach = 16;

// The screens as bars: each with the lower edge of its top panel. A screen with no strip reserved
// at its top has no top bar: a click there, at any height, is no click on a menu bar.
std::vector<MenuBarAnchor::Bar> screenBars(bool topBarsOnly = true) {
    std::vector<MenuBarAnchor::Bar> out;
    for (auto* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const int top = screen->availableGeometry().top();
        if (topBarsOnly && top <= g.top()) continue;
        out.push_back({{double(g.x()), double(g.y()), double(g.width()), double(g.height())}, double(top)});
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

QColor inkFor(bool dark) { return dark ? QColor(0xF4, 0xEF, 0xE7) : QColor(0x2A, 0x25, 0x21); }

// The mark's drawing, on or off, from the shipped resources.
std::optional<QByteArray> markSvg(bool off) {
    auto resources = standard_folders::resources();
    if (!resources) return std::nullopt;
    QFile file(QString::fromStdString((*resources / "tray" / (off ? "mark-off.svg" : "mark.svg")).string()));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

// Draws `draw` in `ink`; with no panel colour known, first a rim of the light ink around it (the
// drawing moved a little each way), so that the dark ink reads on a dark panel too.
void inked(QImage& image, std::optional<bool> dark, const std::function<void(QPainter&, const QColor&)>& draw) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (!dark) {
        const double step = std::max(1.0, image.width() / 22.0);
        QImage rim(image.size(), QImage::Format_ARGB32_Premultiplied);
        rim.fill(Qt::transparent);
        {
            QPainter r(&rim);
            r.setRenderHint(QPainter::Antialiasing);
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    if (dx == 0 && dy == 0) continue;
                    r.save();
                    r.translate(dx * step, dy * step);
                    draw(r, inkFor(true));
                    r.restore();
                }
        }
        p.drawImage(0, 0, rim);
    }
    draw(p, inkFor(dark.value_or(false)));
}

// The alarm clock a timer rings with, drawn on an 18-point square with y upward: two bells, a
// handle, a hollow body on two feet and two hands.
void drawAlarmClock(QPainter& p, const QRectF& into, const QColor& ink) {
    p.save();
    p.translate(into.left(), into.bottom());
    p.scale(into.width() / 18.0, -into.height() / 18.0);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QRectF(0.5, 10.4, 6.4, 6.4));
    p.drawEllipse(QRectF(11.1, 10.4, 6.4, 6.4));
    p.drawRoundedRect(QRectF(8.1, 14.3, 1.8, 3), 0.8, 0.8);
    QPainterPath body;
    body.setFillRule(Qt::OddEvenFill);
    body.addEllipse(QRectF(2, 1.6, 14, 14));
    body.addEllipse(QRectF(4.35, 3.95, 9.3, 9.3));
    p.drawPath(body);
    p.drawRoundedRect(QRectF(4.2, 0.2, 2.4, 2.6), 0.8, 0.8);
    p.drawRoundedRect(QRectF(11.4, 0.2, 2.4, 2.6), 0.8, 0.8);
    QPen hands(ink, 1.35, Qt::SolidLine, Qt::RoundCap);
    p.setPen(hands);
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(9, 8.6), QPointF(6.4, 11.2));
    p.drawLine(QPointF(9, 8.6), QPointF(12.4, 10.7));
    p.restore();
}

QImage symbolImage(const QString& name, bool greyed, std::optional<bool> dark) {
    if (name == QLatin1String(StatusItem::markSymbol)) return StatusItem::markImage(iconSide * 2, greyed, dark);
    QImage image(iconSide * 2, iconSide * 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (name == QLatin1String(StatusItem::alarmSymbol)) {
        inked(image, dark, [&](QPainter& p, QColor ink) {
            if (greyed) ink.setAlphaF(0.45f);
            drawAlarmClock(p, QRectF(6, 6, image.width() - 12, image.height() - 12), ink);
        });
        return image;
    }
    auto svg = SymbolIcon::svg(name);
    if (!svg) svg = SymbolIcon::svg(QStringLiteral("bell"));
    if (!svg) return image;
    inked(image, dark, [&](QPainter& p, QColor ink) {
        if (greyed) ink.setAlphaF(0.45f);
        QSvgRenderer renderer(SymbolIcon::tinted(*svg, ink, 500));
        renderer.render(&p, QRectF(6, 6, image.width() - 12, image.height() - 12));
    });
    return image;
}

// The notice center's receivers, with the acknowledgements also played on the icon.
class AckPlayingShell final : public NoticeCenter::Shell {
public:
    AckPlayingShell(std::shared_ptr<NoticeCenter::Shell> inner, StatusItem* item) : inner_(std::move(inner)), item_(item) {}
    void menuNotice(const NoticeCenter::MenuNotice& notice) override {
        if (inner_) inner_->menuNotice(notice);
    }
    void systemNotice(const std::string& title, const std::string& body, std::optional<NoticeCenter::Action> action) override {
        if (inner_) inner_->systemNotice(title, body, action);
    }
    void withdraw(NoticeCenter::Action action) override {
        if (inner_) inner_->withdraw(action);
    }
    void reaction(MoxelReaction kind) override {
        if (inner_) inner_->reaction(kind);
    }
    void ack(const ExtensionAck& ack) override {
        if (inner_) inner_->ack(ack);
        if (item_) item_->animateAck(ack);
    }
    void cursor(const std::string& name) override {
        if (inner_) inner_->cursor(name);
        if (item_) item_->showCursor(name);
    }

private:
    std::shared_ptr<NoticeCenter::Shell> inner_;
    QPointer<StatusItem> item_;
};

}  // namespace

StatusItem::StatusItem(AppModel& model, std::shared_ptr<Host> host, QObject* parent)
    : QObject(parent), model_(model), host_(std::move(host)) {
    ringTimer_.setInterval(1000 / 30);
    connect(&ringTimer_, &QTimer::timeout, this, &StatusItem::ringFrame);
    moxelTimer_.setInterval(1000 / moxelFramesPerSecond);
    connect(&moxelTimer_, &QTimer::timeout, this, &StatusItem::moxelFrame);
    connect(&ackTimer_, &QTimer::timeout, this, &StatusItem::ackFrame);
}

StatusItem::~StatusItem() {
    // The notice center keeps its own receivers again.
    if (ownShell_ && model_.notices().shell() == ownShell_) model_.notices().setShell(innerShell_);
    cursorShow_.reset();  // the pointer shows again
    ackTimer_.stop();
    ringTimer_.stop();
    moxelTimer_.stop();
    panel_.reset();
    delete panelWindow_;
    notice_.reset();
    engine_.reset();
    tray_.reset();
}

double StatusItem::now() const {
    if (auto seconds = host_->now()) return *seconds;
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.nsecsElapsed() / 1e9;
}

QPointF StatusItem::pointer() const { return host_->pointer().value_or(QPointF(QCursor::pos())); }

QIcon StatusItem::symbolIcon(const QString& name, bool greyed, std::optional<bool> dark) {
    if (name == QLatin1String(markSymbol)) {
        // Drawn for each size the status area asks for, so that 16 and 22 pixels stay sharp.
        QIcon icon;
        for (int side : {16, 22, 24, 32, 44, 64}) icon.addPixmap(QPixmap::fromImage(markImage(side, greyed, dark)));
        return icon;
    }
    return QIcon(QPixmap::fromImage(symbolImage(name, greyed, dark)));
}

QImage StatusItem::markImage(int side, bool off, std::optional<bool> dark) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const auto svg = markSvg(off);
    const auto symbol = svg ? std::nullopt : SymbolIcon::svg(QStringLiteral("text.cursor"));
    inked(image, dark, [&](QPainter& p, QColor ink) {
        // Off: hollow and struck, and greyed as well.
        if (off) ink.setAlphaF(0.6f);
        if (svg) {
            QByteArray text = *svg;
            text.replace("currentColor", ink.name(QColor::HexRgb).toLatin1());
            QSvgRenderer renderer(text);
            p.setOpacity(ink.alphaF());
            renderer.render(&p, QRectF(0, 0, side, side));
            p.setOpacity(1);
        } else if (symbol) {
            QSvgRenderer renderer(SymbolIcon::tinted(*symbol, ink, 500));
            renderer.render(&p, QRectF(0, 0, side, side));
        }
    });
    return image;
}

QQmlEngine& StatusItem::engine() {
    if (!engine_) engine_ = std::make_unique<QQmlEngine>();
    return *engine_;
}

std::optional<bool> StatusItem::panelDark() { return KitAppearance::shared().desktop().dark; }

void StatusItem::start() {
    if (started_) return;
    started_ = true;
    Mascot::registerTypes();  // the panel's head shows the mascot
    notice_ = std::make_unique<MenuNoticeWindow>([this]() -> QQmlEngine& { return engine(); });
    notice_->onDismiss = [this] { model_.notices().dismiss(); };
    notice_->onAction = [this](NoticeCenter::Action action) { model_.notices().perform(action); };
    menuBarClick_ = savedClick();

    notice_->onPressedElsewhere = [this] { noticeClosedByPressAt_ = now(); };
    // Acknowledgements play on the icon, besides what the notice center's receivers do.
    innerShell_ = model_.notices().shell();
    // A quit while a pointer shape shows does not wait for its end to give the pointer back.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (cursorShow_) cursorShow_->stop();
        });
    ownShell_ = std::make_shared<AckPlayingShell>(innerShell_, this);
    model_.notices().setShell(ownShell_);
    bool tray = false;
    if (auto available = host_->trayAvailable()) {
        tray = *available;
    } else {
        area_ = host_->watchArea();
        tray = area_ && area_->present();
        // A status area that comes later (or anew) gets the icon then.
        if (area_) connect(area_.get(), &StatusArea::appeared, this, &StatusItem::putUp);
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
    // The panel turns dark or light with the desktop: the icon is drawn again in the ink that reads.
    connect(&KitAppearance::shared(), &KitAppearance::changed, this, [this] {
        if (!ringing_) setIcon(symbol_, greyed_);
    });
    connect(&model_, &AppModel::appIconApplied, this, &StatusItem::updateStatusItem);
    connect(&KitAppearance::shared(), &KitAppearance::changed, this, &StatusItem::updateStatusItem);
    connect(&model_.appMoxel(), &AppMoxelState::moodChanged, this, &StatusItem::updateStatusItem);
    connect(&model_.appMoxel(), &AppMoxelState::reactionChanged, this, &StatusItem::updateStatusItem);
    if (tray) putUp();
    else updateStatusItem();
}

void StatusItem::putUp() {
    // Made anew: the icon registers with the area there is now (the last one goes first, so that
    // the two never stand side by side).
    tray_.reset();
    tray_ = host_->makeIcon();
    if (tray_) {
        connect(tray_.get(), &StatusIcon::pressed, this, [this](StatusIcon::Press press) {
            switch (press) {
            case StatusIcon::Press::primary: clicked(Click::primary); break;
            case StatusIcon::Press::secondary: clicked(Click::secondary); break;
            case StatusIcon::Press::middle: clicked(Click::middle); break;
            }
        });
        // A card under the icon follows it.
        connect(tray_.get(), &StatusIcon::moved, this, [this] {
            if (notice_ && notice_->isShown() && model_.notices().shown()) placeNotice(false);
        });
    }
    updateStatusItem();
    if (ringing_ && !ringTimer_.isActive()) ringFrame();
    else if (ack_ && !ringing_) paintAck(ackFramesNow_ > 1 ? double(ackFrame_) / ackFramesNow_ : 0);
}

void StatusItem::setIcon(const QString& symbol, bool greyed) {
    symbol_ = symbol;
    greyed_ = greyed;
    if (tray_) {
        // At rest the tray wears the icon the user picked, when one is set.
        const auto& picked = AppIconImage::image();
        if (symbol == QLatin1String(markSymbol) && !greyed && picked) tray_->setIcon(QIcon(QPixmap::fromImage(*picked)));
        else tray_->setIcon(symbolIcon(symbol, greyed, panelDark()));
    }
    emit iconChanged();
}

void StatusItem::updateStatusItem() {
    auto& notices = model_.notices();
    if (notices.ring()) {
        moxelTimer_.stop();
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
        showToolTip();
        return;
    }
    if (ringing_) {
        ringing_.reset();
        ringTimer_.stop();
    }
    const bool resting = !notices.menuLine() && !notices.shown() && !model_.paused() && !ack_;
    if (!resting || !moxelAsks()) moxelTimer_.stop();
    if (auto& line = notices.menuLine()) {
        // An acknowledgement playing keeps the icon until its last frame.
        if (!ack_) setIcon(QString::fromStdString(line->symbol), false);
        toolTip_ = QString::fromStdString(line->tip.empty() ? line->title : line->tip);
    } else if (ack_) {
        return;
    } else if (auto& shown = notices.shown()) {
        setIcon(QString::fromStdString(shown->symbol), false);
        toolTip_ = QString::fromStdString(shown->message.empty() ? shown->title
                                                                 : shown->title + " \xE2\x80\x94 " + shown->message);
    } else if (resting && moxelAsks()) {
        if (!moxelTimer_.isActive()) {
            moxelFrame_ = 0;
            symbol_ = QString::fromLatin1(markSymbol);
            greyed_ = false;
            moxelFrame();
            moxelTimer_.start();
            emit iconChanged();
        }
        toolTip_ = QString::fromUtf8(onTip);
    } else {
        setIcon(QString::fromLatin1(markSymbol), model_.paused());
        toolTip_ = QString::fromUtf8(model_.paused() ? offTip : onTip);
    }
    showToolTip();
}

bool StatusItem::moxelAsks() const {
    if (KitAppearance::shared().reduceMotion()) return false;
    const auto& moxel = model_.appMoxel();
    return moxel.mood() == MoxelMood::working || !moxel.reactionKind().isEmpty();
}

QImage StatusItem::moxelImage(int side, int frame, std::optional<bool> dark) {
    const QImage mark = markImage(side, false, dark);
    // 0 at rest, 1 with the breath all out, and back.
    const double out = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(frame % moxelCycle) / moxelCycle);
    if (out == 0) return mark;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(1 - 0.35 * out);
    const double scale = 1 - 0.14 * out;
    p.translate(side / 2.0, side / 2.0);
    p.scale(scale, scale);
    p.translate(-side / 2.0, -side / 2.0);
    p.drawImage(0, 0, mark);
    return image;
}

// A picture per frame, drawn for the two sizes a status area shows.
void StatusItem::moxelFrame() {
    if (!moxelAsks()) return updateStatusItem();
    QIcon icon;
    for (int side : {16, iconSide}) icon.addPixmap(QPixmap::fromImage(moxelImage(side, moxelFrame_, panelDark())));
    ++moxelFrame_;
    if (tray_) tray_->setIcon(icon);
}

void StatusItem::ringFrame() {
    if (!ringing_) return ringTimer_.stop();
    const bool still = KitAppearance::shared().reduceMotion();
    const double t = still ? 0 : double(ringFrame_ % 30) / 30;
    ++ringFrame_;
    QImage image = symbolImage(QString::fromStdString(ringing_->symbol), false, panelDark());
    if (t != 0) image = moved(image, ringing_->motion, t);
    symbol_ = QString::fromStdString(ringing_->symbol);
    greyed_ = false;
    if (tray_) tray_->setIcon(QIcon(QPixmap::fromImage(image)));
}

// ---- Acknowledgements

void StatusItem::animateAck(const ExtensionAck& ack) {
    // A newer acknowledgement takes over from one playing, which ends without restoring the icon.
    ack_ = ack;
    ackFrame_ = 0;
    ackFramesNow_ = KitAppearance::shared().reduceMotion() ? 1 : ackFrames;
    moxelTimer_.stop();
    paintAck(0);
    ackTimer_.start(1000 / ackFramesNow_);
}

void StatusItem::ackFrame() {
    if (!ack_) return ackTimer_.stop();
    if (++ackFrame_ < ackFramesNow_) return paintAck(double(ackFrame_) / ackFramesNow_);
    // Played out: the icon shows what it stands for again.
    ackTimer_.stop();
    ack_.reset();
    updateStatusItem();
}

void StatusItem::paintAck(double t) {
    // A ring plays over it.
    if (!ack_ || ringing_) return;
    QImage image = symbolImage(QString::fromStdString(ack_->symbol), false, panelDark());
    if (t != 0) image = moved(image, ack_->motion, t);
    symbol_ = QString::fromStdString(ack_->symbol);
    greyed_ = false;
    if (tray_) tray_->setIcon(QIcon(QPixmap::fromImage(image)));
    emit iconChanged();
}

// ---- Pointer shapes

void StatusItem::showCursor(const std::string& name) {
    // The desktop's screen for them (its connection and watch) comes with the first shape.
    if (!cursorShow_ && !cursorScreenAsked_) {
        cursorScreenAsked_ = true;
        if (auto screen = host_->cursorScreen())
            cursorShow_ = std::make_unique<ExtensionCursorShow>(ExtensionCursorShow::Dependencies{
                std::move(screen), Platform::cursors(), [] { return KitAppearance::shared().reduceMotion(); }, {}});
    }
    if (cursorShow_) cursorShow_->showCursor(name);
}

// ---- Clicks

void StatusItem::rememberClick() {
    iconClick_ = pointer();
    auto bars = screenBars();
    auto point = MenuBarAnchor::resolve(boxOf(iconRect()), pointOf(*iconClick_), bars);
    if (!point) return;
    menuBarClick_ = qtPoint(*point);
    for (auto& bar : bars)
        if (bar.frame.left() <= point->x && point->x < bar.frame.right()) {
            PreferenceList stored{PreferenceValue(point->x), PreferenceValue(bar.frame.right())};
            AppSettings::setStatusIconClick(model_.preferences(), stored);
            break;
        }
}

QRectF StatusItem::iconRect() const { return tray_ ? QRectF(tray_->geometry()) : QRectF(); }

QRectF StatusItem::clearSpot() const {
    const QRectF icon = iconRect();
    const QPointF at = iconClick_ ? *iconClick_ : pointer();
    if (icon.isValid() && !icon.isEmpty()) return icon.contains(at) ? icon : icon.united(QRectF(at, QSizeF(1, 1)));
    // The icon somewhere around the click: a status area's icons are at most this size.
    return QRectF(at.x() - iconReach, at.y() - iconReach, 2 * iconReach, 2 * iconReach);
}

std::optional<QPointF> StatusItem::savedClick() const {
    auto array = AppSettings::statusIconClick(model_.preferences());
    if (!array || array->size() != 2) return std::nullopt;
    auto number = [](const PreferenceValue& v) -> std::optional<double> {
        if (auto* r = v.real()) return *r;
        if (auto* i = v.integer()) return double(*i);
        return std::nullopt;
    };
    auto x = number((*array)[0]), right = number((*array)[1]);
    if (!x || !right) return std::nullopt;
    auto bars = screenBars(false);
    if (bars.empty()) return std::nullopt;
    const MenuBarAnchor::Bar* nearest = nullptr;
    for (auto& bar : bars)
        if (!nearest || std::abs(bar.frame.right() - *right) < std::abs(nearest->frame.right() - *right)) nearest = &bar;
    return QPointF(nearest->frame.right() - (*right - *x), nearest->bottom);
}

void StatusItem::clicked(Click click) {
    const double at = now();
    // A double click is one action: its second press does nothing more.
    const double doubleClick = (qGuiApp ? QGuiApplication::styleHints()->mouseDoubleClickInterval() : 400) / 1000.0;
    if (lastClick_ && lastClick_->first == click && at >= lastClick_->second && at - lastClick_->second < doubleClick)
        return;
    lastClick_ = {click, at};
    rememberClick();
    if (click == Click::middle) {
        if (notice_) notice_->close(false);
        closePanel();
        model_.setPaused(!model_.paused());
        return;
    }
    if (click == Click::secondary) return togglePanel();
    // The plain click: the main window, unless a ring or a notice waits.
    if (!model_.notices().shown()) {
        // The press on the icon already took the card away, as a click outside it.
        if (noticeClosedByPressAt_ && at >= *noticeClosedByPressAt_ && at - *noticeClosedByPressAt_ < reopenPause) {
            noticeClosedByPressAt_.reset();
            return;
        }
        if (model_.notices().ring()) model_.notices().stopRing();
        else host_->openMainWindow();
        return;
    }
    const QPointF spot = noticeClear().center();
    const bool near = !noticeShownAt_ || std::abs(spot.x() - noticeShownAt_->x()) <= noticeSnap;
    if (notice_ && notice_->isShown() && near) notice_->close(true);
    else showNotice();
}

bool StatusItem::panelShown() const { return panelWindow_ && panelWindow_->isVisible(); }

// The icon's tooltip would stand over the panel that opens beside it: none while it shows.
void StatusItem::showToolTip() {
    if (tray_) tray_->setToolTip(panelShown() ? QString() : toolTip_);
}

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
    host_->openMainWindow();
}

void StatusItem::showPanel() {
    model_.panelOpening();
    if (!started_) start();
    MenuBarPanel::Actions actions;
    actions.open = [this](const Destination& destination) { openAt(destination); };
    actions.dismiss = [this] { closePanel(); };
    actions.quit = [this] {
        closePanel();
        host_->quit();
    };
    if (!panelWindow_) {
        QQmlComponent component(&engine(), QUrl(QStringLiteral("qrc:/ambermoxel/Panel/qml/MenuBarPanel.qml")));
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
        // Grown while open (it never shrinks then), it stays clear of the spot.
        connect(panelWindow_, &QWindow::heightChanged, this, [this] {
            if (panelShown()) placePanel();
        });
        connect(panelWindow_, &QWindow::visibleChanged, this, [this](bool visible) {
            showToolTip();
            if (visible) return;
            hadFocus_ = false;
            panelClosedAt_ = now();
            emit panelClosed();
        });
    }
    // Content afresh at every opening.
    panelWindow_->setProperty("panel", QVariant::fromValue<QObject*>(nullptr));
    panel_ = std::make_unique<MenuBarPanel>(panelHostOf(model_), std::move(actions));
    panelWindow_->setProperty("panel", QVariant::fromValue<QObject*>(panel_.get()));

    // Next to the icon when the tray says where it is, else next to the pointer, never under it.
    panelClear_ = clearSpot();
    placePanel();
    if (tray_) tray_->setToolTip(QString());
    panelWindow_->show();
    panelWindow_->raise();
    panelWindow_->requestActivate();
    QMetaObject::invokeMethod(panelWindow_, "focusFinder");
    emit panelOpened();
}

void StatusItem::placePanel() {
    QRect area;
    if (auto* screen = QGuiApplication::screenAt(panelClear_.center().toPoint())) area = screen->availableGeometry();
    panelWindow_->setPosition(TrayPopupPlacement::place(panelWindow_->size(), panelClear_, area));
}

// ---- Notices under the icon

std::optional<QPointF> StatusItem::anchor() const {
    auto bars = screenBars();
    if (auto box = boxOf(iconRect()))
        if (auto point = MenuBarAnchor::resolve(box, std::nullopt, bars)) return qtPoint(*point);
    std::optional<MenuBarAnchor::Point> click;
    if (menuBarClick_) click = pointOf(*menuBarClick_);
    if (auto point = MenuBarAnchor::hidden(click, {}, bars)) return qtPoint(*point);
    return std::nullopt;
}

QRectF StatusItem::noticeClear() const {
    // Under the icon on a top bar; else where the panel would open, clear of the icon or of the
    // pointer at the last click on it.
    if (auto at = anchor()) return QRectF(*at, QSizeF(0, 0));
    return clearSpot();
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
    const QRectF clear = noticeClear();
    const QPointF at = clear.center();
    if (!force && noticeShownAt_ && notice_->isShown() && std::abs(noticeShownAt_->x() - at.x()) < 0.5 &&
        std::abs(noticeShownAt_->y() - at.y()) < 0.5)
        return;
    noticeShownAt_ = at;
    notice_->show(shown->symbol, shown->title, shown->message, shown->action, clear);
}

}  // namespace moxel
