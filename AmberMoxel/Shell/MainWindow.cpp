/*
 * Runs the single QML window: builds it on first open, sizes it for the wizard or the main view,
 * and gives QML the state and actions it binds to as "shell". Most state lives in the app model,
 * whose signals are relayed as this object's own; actions from QML go back into the model, which
 * then signals the change. The route table supplies tabs, sections and page models. applied_
 * records which of the two frames the window has and viewTab_ the tab last shown, and both guard
 * against repeated work. prewarm needs the view that open loads.
 */
#include "Shell/MainWindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QWindow>

#include "About/AboutWindow.h"
#include "App/AppModel.h"
#include "CompanyPage/CompanyMembershipSource.h"
#include "CompanyPage/CompanyMembershipWatch.h"
#include "Linux/ManagedPreferences.h"
#include "CompanyPage/TeamCountsModel.h"
#include "Inference/InferenceCenter.h"
#include "Kit/WindowPlacement.h"
#include "Platform/Perf.h"
#include "Linux/X11InputIdle.h"
#include "ModelPage/ModelPageModel.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Onboarding/OnboardingModel.h"
#include "Platform/Log.h"
#include "Settings/AppSettings.h"
#include "Shell/MainWindowRoutes.h"
#include "Shell/ShellConfiguration.h"
#include "Updater/UpdateCycle.h"

namespace moxel {

namespace {

// The X server's idle time.
class DesktopInputIdle final : public InputIdle {
public:
    double inputAge() override { return x11InputAge(); }
};

}  // namespace

MainWindow::MainWindow(AppModel& model, QObject* parent)
    : MainWindow(model, std::make_shared<DesktopInputIdle>(), DelayedWork::qt(), parent) {}

MainWindow::MainWindow(AppModel& model, std::shared_ptr<InputIdle> idle, std::shared_ptr<DelayedWork> timers,
                       QObject* parent)
    : QObject(parent),
      model_(model),
      info_(ShellConfiguration::builtInInfo()),
      prewarmer_(std::move(idle), std::move(timers), [this](MainTab tab) { prewarm(tab); }) {
    // The table is filled first because keepKnownSection, called at the end and on each route
    // change, looks sections up in it.
    registerMainWindowRoutes(routes_);
    connect(&model_, &AppModel::readinessChanged, this, &MainWindow::readinessChanged);
    connect(&model_, &AppModel::readinessChanged, this, &MainWindow::switchChanged);
    connect(&model_, &AppModel::pausedChanged, this, &MainWindow::switchChanged);
    connect(&model_, &AppModel::menuBarChanged, this, &MainWindow::noticeChanged);
    // Slots run in the order they were connected, so the old suggestion is dropped before
    // tabChanged makes the views read the tab again.
    connect(&model_, &AppModel::tabChanged, this, &MainWindow::dropOnTabChange);
    connect(&model_, &AppModel::tabChanged, this, &MainWindow::tabChanged);
    connect(&model_, &AppModel::errorMessageChanged, this, &MainWindow::errorChanged);
    // Before anything that follows the route reads it (the view, the pages' models).
    connect(&model_, &AppModel::routeChanged, this, &MainWindow::keepKnownSection);
    connect(&model_, &AppModel::routeChanged, this, &MainWindow::dropOnTabChange);
    connect(&model_, &AppModel::routeChanged, this, &MainWindow::tabChanged);
    connect(&model_.inference(), &InferenceCenter::readyChanged, this, &MainWindow::switchChanged);
    connect(&model_.inference(), &InferenceCenter::loadingChanged, this, &MainWindow::switchChanged);
    connect(&model_, &AppModel::onboardingCompleteChanged, this, [this] {
        emit onboardingChanged();
        // The window adapts on the next turn, after the view has switched.
        QTimer::singleShot(0, this, [this] { applyState(false); });
    });
    // The company chip follows the administrator's file while the program runs.
    if (dynamic_cast<ManagedPreferences*>(&model_.preferences()))
        membershipWatch_ = std::make_unique<CompanyMembershipWatch>(model_.preferences(), ManagedPreferences::defaultManagedFile);
    connect(&CompanyMembershipChanges::shared(), &CompanyMembershipChanges::changed, this,
            [this](const Preferences* store) { if (store == &model_.preferences()) emit companyChanged(); });
    keepKnownSection();
}

MainWindow::~MainWindow() {
    blockSignals(true);  // the window closing as it goes is no news to anyone
    // Needs the window, which belongs to the engine and goes with engine_.reset() below.
    saveFrame();
    // The views go before the objects they are bound to.
    routes_.dropWindows();
    engine_.reset();
    routes_.dropModels();
}

OnboardingModel* MainWindow::onboardingModel() const { return routes_.model<OnboardingModel>("onboarding"); }

ModelPageModel* MainWindow::modelPageModel() const { return routes_.model<ModelPageModel>("modelPage"); }

AboutWindow* MainWindow::aboutWindow() const { return routes_.window<AboutWindow>("about"); }

QString MainWindow::readiness() const { return model_.readinessText(); }

bool MainWindow::noModel() const { return model_.moxelStatus() == MoxelStatus::noModel; }

QString MainWindow::notice() const { return model_.noticeLineText(); }

void MainWindow::setAppearance(int appearance) {
    bool dark = forcedDark_ || appearance == 2;
    if (dark == dark_) return;
    dark_ = dark;
    emit darkChanged();
}

void MainWindow::forceDark() {
    forcedDark_ = true;
    setAppearance(2);
}

bool MainWindow::onboarding() const { return !model_.onboardingComplete(); }

int MainWindow::tab() const { return routes_.tabIndex(model_.tab()); }

void MainWindow::setTab(int index) {
    const std::optional<MainTab> tab = routes_.tabAt(index);
    if (!tab) return;
    model_.setTab(*tab);
}

// Connected to both tabChanged and routeChanged. Comparing with viewTab_ lets a move that raises
// both signals invalidate only once, and a change of section within the same tab not at all.
void MainWindow::dropOnTabChange() {
    if (!viewTab_) return;
    const MainTab shown = model_.tab();
    if (shown == *viewTab_) return;
    viewTab_ = shown;
    model_.invalidate(false);
}

QString MainWindow::tabName() const { return QString::fromUtf8(rawValue(model_.tab())); }

bool MainWindow::showTab(const QString& name) {
    const std::optional<MainTab> tab = routes_.tabNamed(name.toStdString());
    if (!tab) return false;
    setTab(routes_.tabIndex(*tab));
    return true;
}

QString MainWindow::addOnsSection() const {
    return model_.addOnsSection ? QString::fromStdString(model_.addOnsSection->name) : QString();
}

void MainWindow::keepKnownSection() {
    if (!model_.addOnsSection) return;
    const std::string& name = model_.addOnsSection->name;
    // An empty name falls through to the reset without a warning; an unknown one, say "modle", is
    // logged with the known names first. Either way the section ends up unset, which
    // addOnsSection() reports as an empty string.
    if (!name.empty() && routes_.hasSection(MainTab::addOns, name)) return;
    if (!name.empty()) {
        std::string known;
        for (const std::string& section : routes_.sections(MainTab::addOns))
            if (!section.empty()) known += (known.empty() ? "" : ", ") + section;
        Log::warning("SHELL", "The Add-ons tab has no section \"" + name + "\" (its sections: " + known +
                                  "); it shows its overview instead.");
    }
    model_.addOnsSection.reset();
}

bool MainWindow::switchEnabled() const {
    // Loading counts as well as ready, so the switch stays usable while a model is being loaded. A
    // non-empty fixed note locks it in either case.
    return (model_.inference().ready() || model_.inference().loading()) && model_.pauseFixedNote().isEmpty();
}

QString MainWindow::switchHelp() const {
    // The fixed note is tested first: it also makes switchEnabled false, and the text about
    // choosing a model would then give the wrong reason.
    if (const QString fixed = model_.pauseFixedNote(); !fixed.isEmpty()) return fixed;
    if (!switchEnabled()) return QStringLiteral("Choose a model to turn suggestions on");
    return model_.paused() ? QStringLiteral("Turn suggestions back on everywhere")
                           : QStringLiteral("Turn suggestions off everywhere");
}

QString MainWindow::errorMessage() const {
    return model_.errorMessage() ? QString::fromStdString(*model_.errorMessage()) : QString();
}

void MainWindow::dismissError() { model_.setErrorMessage(std::nullopt); }

void MainWindow::pageArrives() { Perf::event("Arrives.start"); }

void MainWindow::chooseModel() {
    // The Model page: the Add-ons tab's model section.
    model_.show(Destination{MainTab::addOns, {}, AddOnsSection::model, {}});
}

QString MainWindow::companyName() const {
    const auto company = CompanyMembershipSource::company(model_.preferences());
    return company ? QString::fromStdString(company->org.value_or("")) : QString();
}

void MainWindow::openCompany() { model_.show(Destination{MainTab::settings, SettingsSection::company, {}, {}}); }

void MainWindow::checkForUpdates() {
    model_.show(Destination{MainTab::settings, SettingsSection::about, {}, {}});
    emit model_.updateWanted();
}

bool MainWindow::isOpen() const { return window_ && window_->isVisible(); }

QRect MainWindow::switched(const QRect& from, int width, int height) {
    // Half the width difference moves the left edge. From x 530 and width 860 to width 1200: 530 +
    // (860 - 1200) / 2 = 360, and the centre stays at 960.
    const int x = from.x() + (from.width() - width) / 2;
    return QRect(x, from.y(), width, height);
}

// All or nothing: a list that is not four integers, or a size outside 200 to 4000 by 200 to 3000,
// counts as no saved frame.
std::optional<QRect> MainWindow::savedFrame() const {
    auto list = AppSettings::mainWindowFrame(model_.preferences());
    if (!list || list->size() != 4) return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        auto n = (*list)[i].integer();
        if (!n) return std::nullopt;
        v[i] = int(*n);
    }
    if (v[2] < 200 || v[3] < 200 || v[2] > 4000 || v[3] > 3000) return std::nullopt;
    return QRect(v[0], v[1], v[2], v[3]);
}

void MainWindow::saveFrame() {
    // applied_ is true in the wizard and empty before the first applyState. In both cases nothing
    // is written, so the wizard's 860 × 600 never replaces the remembered frame.
    if (!window_ || !applied_ || *applied_) return;
    const QRect r = window_->geometry();
    AppSettings::setMainWindowFrame(model_.preferences(),
                                    PreferenceList{PreferenceValue(int64_t(r.x())), PreferenceValue(int64_t(r.y())),
                                                   PreferenceValue(int64_t(r.width())),
                                                   PreferenceValue(int64_t(r.height()))});
}

void MainWindow::applyState(bool first) {
    if (!window_) return;
    const bool wizard = onboarding();
    const std::optional<bool> previous = applied_;
    // Makes repeated calls harmless: without it, a later call in the same state would set the
    // frame again and undo the user's moves.
    if (previous && *previous == wizard) return;
    applied_ = wizard;
    if (wizard) {
        // On first use open has already centred the window at the wizard's size, so its corner is
        // kept; later the frame is worked out from the present one.
        QRect target = first ? QRect(window_->geometry().topLeft(), QSize(wizardWidth, wizardHeight))
                             : switched(window_->geometry(), wizardWidth, wizardHeight);
        window_->setMinimumSize(target.size());
        window_->setMaximumSize(target.size());
        window_->setGeometry(target);
        return;
    }
    // Lifts the fixed size the wizard set through equal limits, before a larger frame is asked
    // for.
    window_->setMinimumSize(QSize(960, 640));
    window_->setMaximumSize(QSize(4000, 3000));
    if (previous.value_or(false)) {
        // The wizard has just ended: the main size around the same top edge and centre.
        window_->setGeometry(switched(window_->geometry(), mainWidth, mainHeight));
        saveFrame();
    } else if (auto saved = savedFrame()) {
        // Reached only when the window starts in the main state. With no valid saved frame, the
        // centred 1200 × 780 from open stays.
        window_->setGeometry(*saved);
    }
}

namespace {

// A popup of the window is open: its overlay shows a child.
bool popupOpen(QQuickWindow* window) {
    if (!window || !window->contentItem()) return false;
    for (QQuickItem* child : window->contentItem()->childItems()) {
        // Found by class name through the meta-object. The overlay can exist with no popup
        // showing, so its children's visibility decides.
        if (!child->inherits("QQuickOverlay")) continue;
        for (QQuickItem* popup : child->childItems())
            if (popup->isVisible()) return true;
    }
    return false;
}

// The focused item claims the key for itself (a field that clears on Escape while it holds text).
bool focusTakes(QQuickWindow* window, const QKeyEvent& key) {
    QQuickItem* focus = window ? window->activeFocusItem() : nullptr;
    if (!focus) return false;
    QKeyEvent probe(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.text());
    // Starts as ignored so that only the item's own acceptance counts. ShortcutOverride asks
    // whether the item wants the key without performing its action; on a yes, the real press is
    // passed on to it.
    probe.ignore();
    QCoreApplication::sendEvent(focus, &probe);
    return probe.isAccepted();
}

}  // namespace

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // With its task-bar entry kept, closing the window leaves it minimised in the task bar;
    // otherwise it goes and the tray icon stays.
    if (watched == window_ && event->type() == QEvent::Close && !model_.hideDockIcon() && window_->isVisible() &&
        !(window_->windowStates() & Qt::WindowMinimized)) {
        // A minimised window still counts as visible in Qt, so the visibleChanged handler in open
        // does not run: no frame is saved and closed is not emitted. A close request while already
        // minimised skips this branch and goes through.
        event->ignore();
        window_->showMinimized();
        return true;
    }
    if (watched != window_ || event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const auto modifiers = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key->key() != Qt::Key_Escape || modifiers != Qt::NoModifier || !window_->isVisible() ||
        popupOpen(qobject_cast<QQuickWindow*>(window_)) || focusTakes(qobject_cast<QQuickWindow*>(window_), *key))
        return QObject::eventFilter(watched, event);
    // This raises a Close event that comes back through this filter, so Escape minimises or hides
    // by the same rule as the window's own close button.
    window_->close();
    return true;
}

void MainWindow::open() {
    if (!engine_) {
        engine_ = std::make_unique<QQmlApplicationEngine>();
        QQmlContext* context = engine_->rootContext();
        // The views bind to these names while loading, so they are all set before engine_->load.
        context->setContextProperty("shell", this);
        context->setContextProperty("app", &model_);
        context->setContextProperty("inference", &model_.inference());
        if (!companyName().isEmpty())
            teamCounts_ = std::make_unique<TeamCountsModel>(model_.teamCounts(), &model_.templates(), companyName());
        context->setContextProperty("teamCounts", teamCounts_.get());
        // Each page's models, under the names its views read.
        routes_.install(*context, services_);
        // Pages built ahead of time off screen see true (see `prewarm`).
        context->setContextProperty("prewarming", false);
        engine_->load(QUrl(QStringLiteral("qrc:/ambermoxel/Shell/qml/MainWindow.qml")));
        viewTab_ = model_.tab();
        const auto roots = engine_->rootObjects();
        window_ = roots.isEmpty() ? nullptr : qobject_cast<QWindow*>(roots.first());
        if (window_) {
            // Created at the state's size, centred on its screen.
            placeCentred(window_, onboarding() ? QSize(wizardWidth, wizardHeight) : QSize(mainWidth, mainHeight));
            applyState(true);
            window_->installEventFilter(this);
            connect(window_, &QWindow::visibleChanged, this, [this](bool visible) {
                if (visible) return;
                saveFrame();
                // The suggestion shown and its pending work go with the window.
                model_.invalidate(false);
                emit closed();
            });
        }
    }
    // Null when the QML gave no root object or its root is not a window.
    if (!window_) return;
    window_->show();
    window_->raise();
    window_->requestActivate();
    // An update window on screen stays above the main window (it keeps no keys of it).
    if (QWindow* update = model_.updates().window(); update && update->isVisible()) update->raise();
    // The scratchpad takes the keys when it is on the page (and types a shortcut waiting for it).
    model_.pipeline().focusScratchpad();
    // No pages are warmed from here during the wizard. The lambda reads the tab whenever it is
    // asked, not just the one shown at opening.
    if (model_.onboardingComplete())
        prewarmer_.start([this] { return model_.tab(); }, TabPrewarmer::quiet, TabPrewarmer::step, TabPrewarmer::patience);
}

void MainWindow::openAbout() { routes_.open("about", {}, services_); }

void MainWindow::openLicences(const std::string& document) { routes_.open("licences", document, services_); }

namespace {

// Searches depth first, the item itself included, and the first match wins. It walks visual
// children, which can differ from the object parents that QObject::findChild follows.
QQuickItem* findNamed(QQuickItem* from, const QString& name) {
    if (!from) return nullptr;
    if (from->objectName() == name) return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = findNamed(child, name)) return found;
    return nullptr;
}

}  // namespace

// Asks the loaded main view for the page component by place and section, builds it in a window
// that is never shown, draws it once and discards it. True means it was built; a failed drawing
// only changes the log line.
bool MainWindow::prewarm(MainTab tab) {
    // The main view picks pages by the tab's place in the route table's order.
    const int place = routes_.tabIndex(tab);
    if (place < 0) return false;
    auto* shown = qobject_cast<QQuickWindow*>(window_);
    QQuickItem* view = shown ? findNamed(shown->contentItem(), QStringLiteral("main-view")) : nullptr;
    if (!view) return false;
    QVariant chosen;
    if (!QMetaObject::invokeMethod(view, "pageFor", Q_RETURN_ARG(QVariant, chosen), Q_ARG(QVariant, place),
                                   Q_ARG(QVariant, addOnsSection())))
        return false;
    auto* component = qobject_cast<QQmlComponent*>(chosen.value<QObject*>());
    if (!component) return false;
    // A child of the page's usual context, so other names resolve as they normally do and only
    // "prewarming" is overridden for this build.
    QQmlContext context(component->creationContext() ? component->creationContext() : engine_->rootContext());
    context.setContextProperty("prewarming", true);
    // Never shown: the window is drawn once into an image, off every screen.
    QQuickWindow offscreen;
    offscreen.setFlags(Qt::FramelessWindowHint | Qt::Tool);
    offscreen.setGeometry(-20000, -20000, 1200, 720);
    // Creation is split so that parent and size are in place before the completion handlers run.
    // The page is declared after the context and the window, so on an early return it is destroyed
    // before them.
    std::unique_ptr<QObject> page(component->beginCreate(&context));
    if (!page) return false;
    auto* item = qobject_cast<QQuickItem*>(page.get());
    if (item) {
        item->setParentItem(offscreen.contentItem());
        item->setSize(QSizeF(1200, 720));
    }
    // Called for a non-visual object too, because each successful beginCreate must be paired with
    // completeCreate.
    component->completeCreate();
    if (!item) return false;
    const bool drawn = !offscreen.grabWindow().isNull();
    // Released before the log line and the signal, so receivers of pageWarmed run with the
    // temporary page already gone.
    page.reset();
    Log::debug("SHELL", std::string("page built ahead of time: ") + tabTitles()[place].toStdString() +
                            (drawn ? "" : " (not drawn)"));
    emit pageWarmed(QString::fromUtf8(rawValue(tab)));
    return true;
}

}  // namespace moxel
