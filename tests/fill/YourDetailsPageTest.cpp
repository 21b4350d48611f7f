// The Your details page over a real app model and template folder: rows save the user's details
// at once, a save that fails says so and keeps what was typed, details of the user's own are
// named and checked, the fill from the contact card asks for the card file when none is chosen,
// the photo is decoded on a worker within a bound on its pixels; the page opens from the Templates tab's "Your details" place without a warning and passes
// qmllint.
#include <QAccessible>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QImage>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickTextDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <string_view>
#include <vector>

#include "Design/Palette.h"
#include "Kit/KitAppearance.h"
#include "Linux/VCardContactCards.h"
#include "YourDetails/SignatureDocument.h"
#include "Shell/MainWindow.h"
#include "YourDetails/YourDetailsModel.h"
#include "support/QmlLint.h"
#include "support/SettledPicture.h"
#include "templateswindow/TemplatesRig.h"

using namespace moxel;
using namespace moxel::tabtest;

namespace {

QString rowText(const YourDetailsModel& page, const QString& key) {
    for (const auto& column : {page.firstColumn(), page.secondColumn()})
        for (const auto& group : column)
            for (const auto& row : group.toMap()["rows"].toList())
                if (row.toMap()["key"].toString() == key) return row.toMap()["text"].toString();
    return QStringLiteral("<no row>");
}

}  // namespace

TEST(YourDetailsPage, SmallRulesOfTheDetails) {
    EXPECT_EQ(YourDetailsModel::initials(std::string("Jo Taylor")), "JT");
    EXPECT_EQ(YourDetailsModel::initials(std::string("Jo")), "J");
    EXPECT_EQ(YourDetailsModel::initials(std::string("ann van der Berg")), "AB");
    EXPECT_EQ(YourDetailsModel::initials(std::string("  ")), std::nullopt);
    EXPECT_EQ(YourDetailsModel::subtitle(std::string("Editor"), std::string("Acme")), "Editor \u00b7 Acme");
    EXPECT_EQ(YourDetailsModel::subtitle(std::nullopt, std::string("Acme")), "Acme");
    EXPECT_EQ(YourDetailsModel::subtitle(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(YourDetailsModel::detailKey("  Desk   Phone "), "desk-phone");
    struct Name {
        std::string typed;
        std::optional<std::string> problem;
    };
    const std::vector<Name> names = {
        {"Shoe size", std::nullopt},
        {"", std::nullopt},
        {"2nd phone", "Start with a letter, then use letters, numbers and spaces."},
        {"Shoe size!", "Start with a letter, then use letters, numbers and spaces."},
        {std::string(32, 'a'), "Keep it to 31 characters or fewer."},
    };
    for (const auto& n : names) EXPECT_EQ(YourDetailsModel::nameProblem(n.typed), n.problem) << n.typed;
    EXPECT_EQ(YourDetailsModel::prompt("phone", "Phone"), "Add your phone number");
    EXPECT_EQ(YourDetailsModel::prompt("shoe-size", "Shoe size"), "Add your shoe size");
}

// What the card guesses while a row is typed: the rest of its value after a beginning typed in
// any case or accents, nothing once the whole or more is typed, nothing for a middle.
TEST(YourDetailsPage, GuessesTheRestOfTheCardsValue) {
    struct Case {
        std::optional<std::string> value;
        std::string typed;
        std::optional<std::string> guess;
    };
    const Case cases[] = {
        {"Jo Taylor", "jo", " Taylor"},
        {"Jo Taylor", "", "Jo Taylor"},
        {"  Jo Taylor\n", "JO T", "aylor"},
        {"Jos\u00e9 Ruiz", "jose", " Ruiz"},
        {"Jo Taylor", "Jo Taylor", std::nullopt},
        {"Jo Taylor", "Jo Taylors", std::nullopt},
        {"Jo Taylor", "Taylor", std::nullopt},
        {std::nullopt, "jo", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(YourDetailsModel::guess(c.value, c.typed), c.guess) << c.value.value_or("<none>") << " / " << c.typed;
}

// Image bytes become the avatar's round picture; anything else is no photo.
TEST(YourDetailsPage, ThePhotoIsARoundPictureOrNothing) {
    kittest::kitApp();
    QImage wide(300, 100, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    for (int x = 100; x < 200; ++x)
        for (int y = 0; y < 100; ++y) wide.setPixel(x, y, qRgb(255, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(wide.save(&buffer, "PNG"));
    const QString address = YourDetailsModel::photoAddress(png.toStdString(), 40);
    ASSERT_TRUE(address.startsWith("data:image/png;base64,"));
    const QImage round = QImage::fromData(QByteArray::fromBase64(address.mid(22).toLatin1()));
    ASSERT_EQ(round.size(), QSize(40, 40));
    EXPECT_EQ(QColor(round.pixel(20, 20)), QColor(Qt::red));  // the middle of a wide picture
    EXPECT_EQ(qAlpha(round.pixel(1, 1)), 0);                  // round
    for (const std::optional<std::string>& bytes : {std::optional<std::string>(), std::optional<std::string>(""),
                                                    std::optional<std::string>("not an image"),
                                                    std::optional<std::string>(png.left(40).toStdString()),
                                                    std::optional<std::string>(
                                                        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                                                        "<rect width=\"10\" height=\"10\" fill=\"red\"/></svg>")})
        EXPECT_EQ(YourDetailsModel::photoAddress(bytes), "");
}

TEST(YourDetailsPage, RowsSaveAtOnceAndOwnDetailsAreAdded) {
    TabRig rig;
    YourDetailsModel page(*rig.model);
    EXPECT_EQ(page.countText(), "0 of 10 given");
    page.setValue("email", "ann@example.com");
    page.setValue("name", "Ann Lee");
    EXPECT_EQ(rig.store().me().value("email"), "ann@example.com");
    EXPECT_NE(test::fileText(rig.folder.path() / "Me.json").find("ann@example.com"), std::string::npos);
    EXPECT_EQ(page.initials(), "AL");
    EXPECT_EQ(page.countText(), "3 of 10 given");  // the first name comes from the name
    EXPECT_FALSE(page.addDetail("2nd phone"));
    EXPECT_EQ(page.nameProblemText(), "Start with a letter, then use letters, numbers and spaces.");
    EXPECT_TRUE(page.addDetail("Shoe size"));
    EXPECT_EQ(page.nameProblemText(), "");
    EXPECT_EQ(YourDetailsModel::own(rig.store().me()), std::vector<std::string>{"shoe-size"});
    EXPECT_EQ(page.countText(), "3 of 11 given");
    page.setValue("shoe-size", "7");
    EXPECT_EQ(rig.store().me().value("shoe-size"), "7");
    page.setValue("email", "");  // an emptied built-in detail is gone
    EXPECT_EQ(rig.store().me().values.count("email"), 0u);
}

TEST(YourDetailsPage, AFailedSaveSaysSoAndKeepsWhatWasTyped) {
    TabRig rig;
    YourDetailsModel page(*rig.model);
    page.setValue("role", "Editor");
    ASSERT_EQ(rig.store().me().value("role"), "Editor");
    // The details file cannot be replaced: a folder stands in its place.
    std::filesystem::remove(rig.folder.path() / "Me.json");
    std::filesystem::create_directory(rig.folder.path() / "Me.json");
    page.setValue("role", "Chief editor");
    EXPECT_EQ(page.problem(), "Your details could not be saved.");
    EXPECT_EQ(rig.announcer->said().back(), "Your details could not be saved.");
    EXPECT_EQ(rowText(page, "role"), "Chief editor");  // the page keeps what was typed
    EXPECT_EQ(page.subtitle().toStdString(), "Chief editor");
    // Once the file can be written again, the next change saves both.
    std::filesystem::remove(rig.folder.path() / "Me.json");
    page.setValue("company", "Acme");
    EXPECT_EQ(page.problem(), "");
    EXPECT_NE(test::fileText(rig.folder.path() / "Me.json").find("Chief editor"), std::string::npos);
    EXPECT_EQ(rig.store().me().value("role"), "Chief editor");
    EXPECT_EQ(rig.store().me().value("company"), "Acme");
}

TEST(YourDetailsPage, TheCardFileIsChosenWhenNoneIsAndTheCardFills) {
    TabRig rig;
    const auto card = rig.folder.path() / "me.vcf";
    test::writeText(card, "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nFN:Ann Lee\r\nEMAIL:ann@example.com\r\n"
                          "TITLE:Editor\r\nEND:VCARD\r\n");
    YourDetailsModel page(*rig.model);
    page.setValue("role", "Writer");
    page.fillFromCard();
    // No file chosen yet: the button says it chooses one, and does.
    EXPECT_EQ(page.fillActionTitle(), "Choose Your vCard\u2026");
    EXPECT_FALSE(page.fillGood());
    // A file that holds no card: the same way on, never a dead end.
    const auto empty = rig.folder.path() / "empty.vcf";
    test::writeText(empty, "");
    rig.chooser->willAnswer(QString::fromStdString(empty.string()));
    page.performFillAction();
    EXPECT_FALSE(page.fillGood());
    EXPECT_EQ(page.fillActionTitle(), "Choose Your vCard\u2026");
    rig.chooser->willAnswer(QString::fromStdString(card.string()));
    page.performFillAction();
    EXPECT_EQ(rig.store().me().value("email"), "ann@example.com");
    EXPECT_EQ(rig.store().me().value("role"), "Writer");  // a differing value is the user's to replace
    EXPECT_EQ(page.fillActionTitle(), "Use the card\u2019s role");
    page.performFillAction();
    EXPECT_EQ(rig.store().me().value("role"), "Editor");
    EXPECT_EQ(page.fillMessage(), "Now using your card\u2019s role.");
    EXPECT_TRUE(page.fillGood());
}

namespace {

void press(QQuickWindow* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(window, &down);
    QCoreApplication::sendEvent(window, &up);
    kittest::settle();
}

void type(QQuickWindow* window, const QString& text) {
    for (QChar c : text) press(window, 0, Qt::NoModifier, QString(c));
}

// A click of the left button at a point of the window's scene.
void clickAt(QQuickWindow* window, QPointF at) {
    const QPoint point = at.toPoint();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, point, window->mapToGlobal(point), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &click);
    }
    kittest::settle();
}

// A click in the middle of an item.
void click(QQuickWindow* window, QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    clickAt(window, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
}

// The pointer moved to a point of the window's scene, no button held.
void pointTo(QQuickWindow* window, QPointF at) {
    const QPoint point = at.toPoint();
    QMouseEvent move(QEvent::MouseMove, point, window->mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    kittest::settle();
}

// Runs the event loop until `check` holds, for five seconds at most.
bool until(const std::function<bool()>& check) {
    QElapsedTimer clock;
    clock.start();
    while (!check()) {
        if (clock.elapsed() > 5000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

struct DetailsTab : TabRig {
    std::unique_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;
    DetailsTab() {
        view.reset();
        model->setOnboardingComplete(true);
        window = std::make_unique<MainWindow>(*model);
        window->open();
        quick = qobject_cast<QQuickWindow*>(window->window());
        go(TemplateScope{TemplateScope::Kind::me, ""});
        kittest::settle(20);
    }
    ~DetailsTab() { window.reset(); }
    QQuickItem* find(const QString& name) { return quick ? kittest::Scene::find(quick->contentItem(), name) : nullptr; }
    // Scrolls the page, as the user would, until `item` is in view whole.
    QQuickItem* shown(QQuickItem* item) {
        QQuickItem* scroller = find("details-scroller");
        if (!item || !scroller) return item;
        // A row being brought into view has come to rest first.
        if (QObject* reveal = find("your-details-page")->findChild<QObject*>("reveal-scroll"))
            EXPECT_TRUE(until([&] { return !reveal->property("running").toBool(); }));
        const double top = item->mapToItem(scroller, QPointF(0, 0)).y();
        const double bottom = top + item->height();
        const double y = scroller->property("contentY").toDouble();
        if (top < 0) scroller->setProperty("contentY", y + top - 12);
        else if (bottom > scroller->height()) scroller->setProperty("contentY", y + bottom - scroller->height() + 12);
        kittest::settle();
        return item;
    }
};

}  // namespace

namespace {

// $HOME for the life of a test: the desktop's contact cards find the account's picture there.
struct DetailsHome {
    test::TemporaryFolder folder{"moxel-home"};
    std::optional<std::string> before;
    DetailsHome() {
        if (const char* home = std::getenv("HOME")) before = home;
        setenv("HOME", folder.path().c_str(), 1);
    }
    ~DetailsHome() {
        if (before) setenv("HOME", before->c_str(), 1);
        else unsetenv("HOME");
    }
};

void writeDetailsPicture(const std::filesystem::path& file, QColor colour) {
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG"));
}

}  // namespace

// The desktop's own contact cards, as the program builds them: the account's picture (~/.face)
// shows in the header's avatar when the page shows, and the photo of a card file chosen later
// takes its place after the fill.
TEST(YourDetailsPage, TheCardsPhotoShowsInTheHeader) {
    kittest::Messages messages;
    DetailsHome home;
    writeDetailsPicture(home.folder.path() / ".face", QColor(0, 160, 0));
    DetailsTab tab;
    auto* details = tab.window->routes()->model<YourDetailsModel>("yourDetails");
    ASSERT_NE(details, nullptr);
    auto avatarColour = [&] {
        QQuickItem* photo = tab.find("details-photo");
        if (!photo || !photo->isVisible()) return QColor();
        const QImage shot = moxel::testing::settledPicture(tab.quick);
        const QPointF middle = photo->mapToScene(QPointF(photo->width() / 2, photo->height() / 2));
        return QColor(shot.pixel(middle.toPoint() * shot.devicePixelRatio()));
    };
    // The photo is made on a worker and shows once made.
    ASSERT_TRUE(until([&] { return !details->photo().isEmpty(); }));
    EXPECT_EQ(avatarColour(), QColor(0, 160, 0));

    const auto card = tab.folder.path() / "me.vcf";
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(QColor(200, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(red.save(&buffer, "PNG"));
    test::writeText(card, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nPHOTO;ENCODING=b;TYPE=PNG:" +
                              png.toBase64().toStdString() + "\r\nEND:VCARD\r\n");
    tab.chooser->willAnswer(QString::fromStdString(card.string()));
    tab.chooser->setHolding(true);
    details->fillFromCard();
    details->performFillAction();  // "Choose Your vCard…"
    kittest::settle(5);
    // While the file is being chosen the page says it is asking, and asks no second time.
    EXPECT_TRUE(tab.find("fill-asking")->isVisible());
    EXPECT_FALSE(tab.find("fill-from-card")->isEnabled());
    EXPECT_FALSE(tab.find("fill-action")->isVisible());
    ASSERT_TRUE(tab.chooser->answer());
    kittest::settle(5);
    EXPECT_FALSE(tab.find("fill-asking")->isVisible());
    EXPECT_EQ(tab.find("details-name")->property("text").toString(), "Ann Lee");
    EXPECT_TRUE(until([&] { return avatarColour() == QColor(200, 0, 0); }));
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The account's name fills a card without one, and the card's values are guessed as a row is
// typed: through the real app model and page, with the account given.
TEST(YourDetailsPage, TheAccountsNameFillsAndTheCardGuesses) {
    DetailsHome home;
    auto preferences = std::make_shared<MemoryPreferences>();
    const auto card = home.folder.path() / "me.vcf";
    test::writeText(card, "BEGIN:VCARD\r\nVERSION:4.0\r\nEMAIL:ann@example.com\r\nEND:VCARD\r\n");
    TabRig rig({}, std::nullopt, nullptr, [&](AppModelOptions& options) {
        options.preferences = preferences;
        options.seams.contactCards = std::make_shared<VCardContactCards>(
            preferences, nullptr, [&] { return LoginAccount{std::string("Ann Lee"), home.folder.path()}; });
    });
    YourDetailsModel page(*rig.model);
    page.readCard();
    EXPECT_EQ(page.guessFor("name", "an"), "");  // no card chosen: no guesses
    preferences->set(PreferenceValue(card.string()), cardfill::cardFileKey);
    page.readCard();
    EXPECT_EQ(page.guessFor("name", "an"), "n Lee");
    EXPECT_EQ(page.guessFor("email", "ANN@"), "example.com");
    EXPECT_EQ(page.guessFor("phone", ""), "");
    page.fillFromCard();
    EXPECT_EQ(page.fillMessage(), "Added 2 details from your card: Name and Email.");
    EXPECT_EQ(rig.store().me().value("name"), "Ann Lee");
    EXPECT_EQ(page.name(), "Ann Lee");
}

namespace {

// A JPEG whose header claims `width` by `height` pixels, cut short just after its scan begins:
// a few hundred bytes whose decoding makes the whole picture (the decoder fills in what is
// missing, and warns that the file ended early).
QByteArray claimedJpeg(int width, int height) {
    QImage tiny(16, 16, QImage::Format_RGB32);
    tiny.fill(QColor(90, 90, 200));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!tiny.save(&buffer, "JPEG")) return {};
    const qsizetype frame = jpeg.indexOf("\xFF\xC0");
    const qsizetype scan = jpeg.indexOf("\xFF\xDA");
    if (frame < 0 || scan < 0) return {};
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height & 0xFF);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width & 0xFF);
    const int scanHeader = (uchar(jpeg[scan + 2]) << 8) | uchar(jpeg[scan + 3]);
    return jpeg.left(scan + 2 + scanHeader + 4);
}

// The threads on which the JPEG decoder warned while one is alive: it warns only as it decodes.
class JpegDecodes {
public:
    JpegDecodes() {
        std::lock_guard<std::mutex> hold(lock());
        current() = this;
        previous_ = qInstallMessageHandler(&JpegDecodes::handle);
    }
    ~JpegDecodes() {
        qInstallMessageHandler(previous_);
        std::lock_guard<std::mutex> hold(lock());
        current() = nullptr;
    }
    std::vector<QThread*> threads() const {
        std::lock_guard<std::mutex> hold(lock());
        return threads_;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString&) {
        if (!context.category || std::string_view(context.category) != "qt.gui.imageio.jpeg") return;
        std::lock_guard<std::mutex> hold(lock());
        if (current()) current()->threads_.push_back(QThread::currentThread());
    }
    static std::mutex& lock() {
        static std::mutex m;
        return m;
    }
    static JpegDecodes*& current() {
        static JpegDecodes* d = nullptr;
        return d;
    }
    QtMessageHandler previous_ = nullptr;
    std::vector<QThread*> threads_;
};

}  // namespace

// A picture's header is read before any of it is decoded: past the bound on its pixels it is no
// photo, however few its bytes; up to it, even a picture cut short shows.
TEST(YourDetailsPage, APhotoPastThePixelBoundIsRefusedByItsHeader) {
    kittest::kitApp();
    struct Case {
        const char* name;
        int width, height;
        bool shown;
    };
    const Case cases[] = {
        {"a few pixels", 16, 16, true},
        {"at the bound", 10'000, 5'000, true},
        {"a row past it", 10'000, 5'001, false},
        {"40,000 by 40,000", 40'000, 40'000, false},
    };
    static_assert(int64_t(10'000) * 5'000 == YourDetailsModel::mostPhotoPixels);
    for (const auto& c : cases) {
        const QByteArray jpeg = claimedJpeg(c.width, c.height);
        ASSERT_FALSE(jpeg.isEmpty());
        ASSERT_LT(jpeg.size(), 1000) << c.name;
        JpegDecodes decodes;
        const QString address = YourDetailsModel::photoAddress(jpeg.toStdString());
        EXPECT_EQ(!address.isEmpty(), c.shown) << c.name;
        // Refused, it was never decoded.
        if (!c.shown) EXPECT_TRUE(decodes.threads().empty()) << c.name;
    }
}

// The photo, the account's picture (~/.face) or the card's, is decoded on a worker: the page
// reads it and goes on, and the picture shows once made. The same photo read again is not
// decoded again; a card's photo past the bound is refused without being decoded.
TEST(YourDetailsPage, ThePhotoIsDecodedOnAWorker) {
    DetailsHome home;
    {
        std::ofstream face(home.folder.path() / ".face", std::ios::binary);
        face << claimedJpeg(2'000, 2'000).toStdString();
    }
    auto preferences = std::make_shared<MemoryPreferences>();
    TabRig rig({}, std::nullopt, nullptr, [&](AppModelOptions& options) {
        options.preferences = preferences;
        options.seams.contactCards = std::make_shared<VCardContactCards>(
            preferences, nullptr, [&] { return LoginAccount{std::string("Ann Lee"), home.folder.path()}; });
    });
    YourDetailsModel page(*rig.model);
    JpegDecodes decodes;
    page.readCard();
    EXPECT_TRUE(page.photo().isEmpty()) << "made before the reading returned";
    ASSERT_TRUE(until([&] { return !page.photo().isEmpty(); }));
    const auto threads = decodes.threads();
    ASSERT_FALSE(threads.empty()) << "the cut-short picture was decoded without a warning";
    for (QThread* thread : threads) EXPECT_NE(thread, QCoreApplication::instance()->thread());
    const QString shown = page.photo();

    // Shown again: the same bytes are not decoded again.
    page.readCard();
    kittest::settle(20);
    EXPECT_EQ(decodes.threads().size(), threads.size());
    EXPECT_EQ(page.photo(), shown);

    // A card whose photo claims 40,000 by 40,000 pixels: no photo, and nothing decoded.
    const auto card = home.folder.path() / "me.vcf";
    test::writeText(card, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nPHOTO;ENCODING=b;TYPE=JPEG:" +
                              claimedJpeg(40'000, 40'000).toBase64().toStdString() + "\r\nEND:VCARD\r\n");
    preferences->set(PreferenceValue(card.string()), cardfill::cardFileKey);
    page.readCard();
    EXPECT_TRUE(until([&] { return page.photo().isEmpty(); }));
    kittest::settle(20);
    EXPECT_EQ(decodes.threads().size(), threads.size());
}

TEST(YourDetailsPage, OpensFromTheTemplatesTabWithoutAWarning) {
    kittest::Messages messages;
    DetailsHome home;  // with no picture of the account
    DetailsTab tab;
    QQuickItem* page = tab.find("your-details-page");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    // Without a name or a photo the avatar shows a person.
    EXPECT_TRUE(tab.find("details-person")->isVisible());
    EXPECT_FALSE(tab.find("details-initials")->isVisible());
    EXPECT_EQ(tab.find("details-empty"), nullptr);
    ASSERT_NE(tab.find("detail-row-email"), nullptr);
    ASSERT_NE(tab.find("add-detail-row"), nullptr);
    // The page's model is the route table's, over the real store.
    auto* details = tab.window->routes()->model<YourDetailsModel>("yourDetails");
    ASSERT_NE(details, nullptr);
    details->setValue("name", "Ann Lee");
    kittest::settle(5);
    EXPECT_EQ(tab.find("details-name")->property("text").toString(), "Ann Lee");
    EXPECT_EQ(tab.find("details-initials")->property("text").toString(), "AL");
    EXPECT_TRUE(tab.find("details-initials")->isVisible());
    EXPECT_FALSE(tab.find("details-person")->isVisible());
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// Another page opens this one on a detail through the Templates route: a known detail's row
// takes the focus, an unknown one becomes a detail of the user's own and opens, one that cannot
// name a detail is dropped; the route forgets the detail once taken.
TEST(YourDetailsPage, TheRouteOpensOneDetail) {
    kittest::Messages messages;
    DetailsTab tab;
    auto input = [&](const char* key) {
        QQuickItem* row = tab.find(QString("detail-row-") + key);
        return row ? kittest::Scene::find(row, "input") : nullptr;
    };
    auto open = [&](const std::string& key) {
        TemplatesRoute route = tab.route();
        route.detail = key;
        tab.model->setTemplatesRoute(route);
        kittest::settle(5);
    };
    open("booking-link");
    EXPECT_EQ(tab.route().detail, std::nullopt);
    ASSERT_NE(input("booking-link"), nullptr);
    EXPECT_TRUE(input("booking-link")->hasActiveFocus());

    open("Shoe size");
    EXPECT_EQ(tab.store().me().values.at("shoe-size"), "");
    ASSERT_NE(input("shoe-size"), nullptr);
    EXPECT_TRUE(input("shoe-size")->hasActiveFocus());

    open("signature");
    QQuickItem* signature = kittest::Scene::find(tab.find("detail-row-signature"), "signature-text");
    ASSERT_NE(signature, nullptr);
    EXPECT_TRUE(signature->hasActiveFocus());

    open("2nd phone");
    EXPECT_EQ(tab.route().detail, std::nullopt);
    EXPECT_EQ(tab.store().me().values.count("2nd-phone"), 0u);

    // A detail named in the new-detail row with Return opens the same way.
    click(tab.quick, tab.shown(tab.find("add-detail-row")));
    QQuickItem* naming = kittest::Scene::find(tab.find("new-detail-name"), "input");
    ASSERT_NE(naming, nullptr);
    ASSERT_TRUE(until([&] { return naming->hasActiveFocus(); }));
    type(tab.quick, "Desk phone");
    press(tab.quick, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(tab.store().me().values.at("desk-phone"), "");
    ASSERT_NE(input("desk-phone"), nullptr);
    EXPECT_TRUE(input("desk-phone")->hasActiveFocus());
    EXPECT_FALSE(tab.find("new-detail")->isVisible());

    // Escape drops a name being typed, and leaves the window open.
    click(tab.quick, tab.shown(tab.find("add-detail-row")));
    ASSERT_TRUE(until([&] { return naming->hasActiveFocus(); }));
    type(tab.quick, "Pager");
    press(tab.quick, Qt::Key_Escape);
    EXPECT_TRUE(tab.quick->isVisible());
    EXPECT_FALSE(tab.find("new-detail")->isVisible());
    EXPECT_TRUE(tab.find("add-detail-row")->isVisible());
    EXPECT_FALSE(naming->hasActiveFocus());
    EXPECT_EQ(tab.store().me().values.count("pager"), 0u);
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}


// The signature row is the styled editor: bold typed with Ctrl+B is stored as Markdown in the
// details file, and a signature stored elsewhere shows in the editor with its bold and link.
TEST(YourDetailsPage, TheSignatureIsEditedWithBoldAndStoredAsMarkdown) {
    kittest::Messages messages;
    DetailsTab tab;
    auto* details = tab.window->routes()->model<YourDetailsModel>("yourDetails");
    ASSERT_NE(details, nullptr);
    QQuickItem* row = tab.find("detail-row-signature");
    ASSERT_NE(row, nullptr);
    QQuickItem* editor = kittest::Scene::find(row, "signature-editor");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    QQuickItem* text = kittest::Scene::find(editor, "signature-text");
    ASSERT_NE(text, nullptr);
    EXPECT_NE(kittest::Scene::find(editor, "signature-apps-summary"), nullptr);
    QQuickItem* email = tab.find("detail-row-email");
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(kittest::Scene::find(email, "signature-editor")->isVisible(), false);

    text->forceActiveFocus();
    press(tab.quick, Qt::Key_B, Qt::ControlModifier);
    type(tab.quick, "Ann");
    press(tab.quick, Qt::Key_B, Qt::ControlModifier);
    type(tab.quick, " Lee");
    EXPECT_EQ(tab.store().me().values.at("signature"), "**Ann** Lee");
    EXPECT_NE(test::fileText(tab.folder.path() / "Me.json").find("**Ann** Lee"), std::string::npos);
    EXPECT_EQ(tab.store().me().value("signature"), "Ann Lee");  // templates fill in the plain words
    // The Bold button reads as selected while the caret is in bold words.
    QAccessibleInterface* bold = QAccessible::queryAccessibleInterface(kittest::Scene::find(editor, "signature-bold"));
    ASSERT_NE(bold, nullptr);
    EXPECT_FALSE(bold->state().selected);
    // Its bold symbol turns copper then; the link button shows the link symbol.
    QQuickItem* boldButton = kittest::Scene::find(editor, "signature-bold");
    EXPECT_EQ(boldButton->property("symbol").toString(), "bold");
    EXPECT_EQ(kittest::Scene::find(editor, "signature-link")->property("symbol").toString(), "link");
    const QColor plainSymbol = boldButton->property("symbolColor").value<QColor>();
    text->setProperty("cursorPosition", 2);
    kittest::settle();
    EXPECT_TRUE(bold->state().selected);
    EXPECT_NE(boldButton->property("symbolColor").value<QColor>(), plainSymbol);

    // Stored from elsewhere: the editor reads it back, styles and all.
    MeProfile changed = tab.store().me();
    changed.values["signature"] = "**Ned** at [Fernhill](https://fernhill.example)";
    ASSERT_TRUE(tab.store().saveMe(changed));
    kittest::settle(5);
    EXPECT_EQ(details->signatureDocument()->markdown(), "**Ned** at [Fernhill](https://fernhill.example)");
    text = kittest::Scene::find(kittest::Scene::find(tab.find("detail-row-signature"), "signature-editor"), "signature-text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->property("length").toInt(), 15);
    EXPECT_EQ(tab.store().me().values.at("signature"), "**Ned** at [Fernhill](https://fernhill.example)");
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// Under the signature, the row of apps that get it pasted styled shows, after a rule, only while
// the signature has a bold word or a link; the editor draws linked words in the copper text.
TEST(YourDetailsPage, TheAppsRowShowsOnlyWhileTheSignatureIsStyled) {
    kittest::Messages messages;
    DetailsTab tab;
    auto* details = tab.window->routes()->model<YourDetailsModel>("yourDetails");
    ASSERT_NE(details, nullptr);
    const struct {
        const char* signature;
        bool apps;
    } rows[] = {
        {"", false},
        {"Ned Quill", false},
        {"**Ned** Quill", true},
        {"Ned at [Fernhill](https://fernhill.example)", true},
        {"Ned Quill\nFernhill", false},
    };
    for (const auto& row : rows) {
        MeProfile changed = tab.store().me();
        changed.values["signature"] = row.signature;
        ASSERT_TRUE(tab.store().saveMe(changed));
        kittest::settle(5);
        QQuickItem* editor = kittest::Scene::find(tab.find("detail-row-signature"), "signature-editor");
        ASSERT_NE(editor, nullptr);
        QQuickItem* rule = kittest::Scene::find(editor, "signature-apps-rule");
        QQuickItem* summary = kittest::Scene::find(editor, "signature-apps-summary");
        ASSERT_NE(rule, nullptr);
        ASSERT_NE(summary, nullptr);
        EXPECT_EQ(rule->isVisible(), row.apps) << row.signature;
        EXPECT_EQ(summary->isVisible(), row.apps) << row.signature;
    }
    // Bold typed into a plain signature brings the row.
    MeProfile plain = tab.store().me();
    plain.values["signature"] = "Ned";
    ASSERT_TRUE(tab.store().saveMe(plain));
    kittest::settle(5);
    QQuickItem* editor = kittest::Scene::find(tab.find("detail-row-signature"), "signature-editor");
    QQuickItem* text = kittest::Scene::find(editor, "signature-text");
    ASSERT_NE(text, nullptr);
    text->forceActiveFocus();
    text->setProperty("cursorPosition", 3);
    press(tab.quick, Qt::Key_B, Qt::ControlModifier);
    type(tab.quick, " Q");
    kittest::settle();
    EXPECT_TRUE(kittest::Scene::find(editor, "signature-apps-summary")->isVisible());

    const QColor link = details->signatureDocument()->linkColour();
    const Palette::Colour& copper = Palette::colour(Palette::Name::copperText);
    EXPECT_TRUE(link == copper.resolve(Palette::Look::light) || link == copper.resolve(Palette::Look::dark))
        << link.name().toStdString();
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// An undo in the signature right after it was loaded has nothing to take back: the stored
// signature stays whole, and typing goes on from there.
TEST(YourDetailsPage, AnUndoRightAfterTheSignatureLoadsKeepsIt) {
    kittest::Messages messages;
    DetailsTab tab;
    MeProfile stored = tab.store().me();
    stored.values["signature"] = "**Ned** at [Fernhill](https://fernhill.example)";
    ASSERT_TRUE(tab.store().saveMe(stored));
    kittest::settle(5);
    QQuickItem* text = kittest::Scene::find(kittest::Scene::find(tab.find("detail-row-signature"), "signature-editor"), "signature-text");
    ASSERT_NE(text, nullptr);
    text->forceActiveFocus();
    text->setProperty("cursorPosition", 3);
    press(tab.quick, Qt::Key_Z, Qt::ControlModifier);
    kittest::settle();
    EXPECT_EQ(tab.store().me().values.at("signature"), "**Ned** at [Fernhill](https://fernhill.example)");
    EXPECT_EQ(text->property("length").toInt(), 15);
    type(tab.quick, "!");
    EXPECT_EQ(tab.store().me().values.at("signature"), "**Ned!** at [Fernhill](https://fernhill.example)");
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// In the signature, Tab goes on to another field instead of typing a tab, and Escape leaves the
// editor with what was typed kept (it does not close the window, as Escape elsewhere does).
TEST(YourDetailsPage, TabAndEscapeInTheSignatureLeaveItWithoutTypingThem) {
    kittest::Messages messages;
    DetailsTab tab;
    auto signatureText = [&] {
        return kittest::Scene::find(kittest::Scene::find(tab.find("detail-row-signature"), "signature-editor"),
                                    "signature-text");
    };
    QQuickItem* text = signatureText();
    ASSERT_NE(text, nullptr);
    struct Case {
        const char* name;
        int key;
    };
    const Case cases[] = {{"Tab", Qt::Key_Tab}, {"Escape", Qt::Key_Escape}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        text = signatureText();
        text->forceActiveFocus();
        kittest::settle();
        ASSERT_TRUE(text->hasActiveFocus());
        const int before = text->property("length").toInt();
        type(tab.quick, "Ann");
        press(tab.quick, c.key);
        EXPECT_TRUE(tab.quick->isVisible()) << "the key closed the window";
        EXPECT_FALSE(text->hasActiveFocus());
        EXPECT_EQ(text->property("length").toInt(), before + 3) << "the key was typed into the signature";
        EXPECT_EQ(tab.store().me().values.at("signature").find('\t'), std::string::npos);
    }
    EXPECT_EQ(tab.store().me().values.at("signature"), "AnnAnn");
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// When the editor's text field goes (the page closed, its rows made again), the signature keeps
// a document of its own and still follows the store.
TEST(YourDetailsPage, TheSignatureOutlivesItsEditor) {
    TabRig rig;
    YourDetailsModel page(*rig.model);
    QTextDocument* shown = nullptr;
    {
        kittest::Scene scene(QByteArray(R"(
import "qrc:/ambermoxel/SettingsTab/qml"
SignatureArea { width: 320 }
)"));
        ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
        scene.item()->setProperty("signature", QVariant::fromValue<QObject*>(page.signature()));
        auto* edit = scene.find("signature-text");
        ASSERT_NE(edit, nullptr);
        auto* quick = edit->property("textDocument").value<QQuickTextDocument*>();
        ASSERT_NE(quick, nullptr);
        page.keepSignature(quick);
        shown = quick->textDocument();
        ASSERT_EQ(page.signatureDocument()->document(), shown);
        page.signatureDocument()->setMarkdown("**Ann**");
        EXPECT_EQ(rig.store().me().values.at("signature"), "**Ann**");
    }
    EXPECT_NE(page.signatureDocument()->document(), shown);
    EXPECT_EQ(page.signatureDocument()->markdown(), "**Ann**");
    MeProfile changed = rig.store().me();
    changed.values["signature"] = "Ned";
    ASSERT_TRUE(rig.store().saveMe(changed));
    EXPECT_EQ(page.signatureDocument()->markdown(), "Ned");
}

// Typing in a row: the card's rest shows greyed after the caret; Tab takes it, and with no guess
// goes on to the next detail in page order (from the address to the signature, past the last
// out of the rows); Escape puts a guess away, then ends the editing. Nothing is typed as a tab.
TEST(YourDetailsPage, TabTakesTheGuessThenWalksTheRows) {
    kittest::Messages messages;
    DetailsTab tab;
    auto* details = tab.window->routes()->model<YourDetailsModel>("yourDetails");
    ASSERT_NE(details, nullptr);
    const auto card = tab.folder.path() / "me.vcf";
    test::writeText(card, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nEND:VCARD\r\n");
    tab.model->preferences().set(PreferenceValue(card.string()), cardfill::cardFileKey);
    details->readCard();
    auto input = [&](const char* key) { return kittest::Scene::find(tab.find(QString("detail-row-") + key), "input"); };
    auto guessShown = [&] {
        QQuickItem* guess = kittest::Scene::find(tab.find("detail-row-name"), "row-guess");
        return guess && guess->isVisible() ? guess->property("text").toString() : QString();
    };
    QQuickItem* name = input("name");
    ASSERT_NE(name, nullptr);
    // A row reads as what it asks for until it is clicked; then its editor has the keys.
    QQuickItem* reading = kittest::Scene::find(tab.find("detail-row-name"), "row-value");
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->property("text").toString(), "Add your name");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(reading)->text(QAccessible::Description), "Not given. Edit it here");
    const QPoint middle = reading->mapToScene(QPointF(reading->width() / 2, reading->height() / 2)).toPoint();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, middle, tab.quick->mapToGlobal(middle), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tab.quick, &click);
    }
    kittest::settle();
    EXPECT_TRUE(name->hasActiveFocus());
    EXPECT_FALSE(reading->isVisible());
    // The row being written shows its template field; the others keep it out of the way.
    auto token = [&](const char* key) {
        return kittest::Scene::find(tab.find(QString("detail-row-") + key), "row-token")->opacity();
    };
    EXPECT_TRUE(until([&] { return token("name") > 0.99; }));
    EXPECT_EQ(token("email"), 0);
    type(tab.quick, "an");
    EXPECT_EQ(guessShown(), "n Lee");
    // The key that takes it stands after it.
    QQuickItem* key = kittest::Scene::find(tab.find("detail-row-name"), "row-guess-key");
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->isVisible());
    // Only the row being written stands in its capsule.
    EXPECT_TRUE(kittest::Scene::find(tab.find("detail-row-name"), "edit-capsule")->isVisible());
    EXPECT_FALSE(kittest::Scene::find(tab.find("detail-row-email"), "edit-capsule")->isVisible());
    press(tab.quick, Qt::Key_Escape);
    EXPECT_EQ(guessShown(), "");
    EXPECT_TRUE(name->hasActiveFocus());
    press(tab.quick, Qt::Key_Escape);
    EXPECT_FALSE(name->hasActiveFocus());
    EXPECT_FALSE(kittest::Scene::find(tab.find("detail-row-name"), "edit-capsule")->isVisible());
    EXPECT_TRUE(reading->isVisible());
    EXPECT_EQ(reading->property("text").toString(), "an");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(reading)->text(QAccessible::Description), "an. Edit it here");
    EXPECT_TRUE(tab.quick->isVisible());

    name->forceActiveFocus();
    kittest::settle();
    EXPECT_EQ(guessShown(), "n Lee");
    press(tab.quick, Qt::Key_Tab);
    EXPECT_EQ(tab.store().me().value("name"), "ann Lee");
    EXPECT_TRUE(name->hasActiveFocus());
    press(tab.quick, Qt::Key_Tab);
    EXPECT_TRUE(input("first")->hasActiveFocus());
    // The first name is the name's first word while none is written, and reads so.
    press(tab.quick, Qt::Key_Escape);
    QQuickItem* first = kittest::Scene::find(tab.find("detail-row-first"), "row-value");
    EXPECT_EQ(first->property("text").toString(), "ann");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(first)->text(QAccessible::Description), "ann. Edit it here");
    EXPECT_EQ(tab.store().me().values.count("first"), 0u);

    input("address")->forceActiveFocus();
    kittest::settle();
    press(tab.quick, Qt::Key_Tab);
    QQuickItem* signature = kittest::Scene::find(tab.find("detail-row-signature"), "signature-text");
    ASSERT_NE(signature, nullptr);
    EXPECT_TRUE(signature->hasActiveFocus());
    press(tab.quick, Qt::Key_Tab);
    EXPECT_FALSE(signature->hasActiveFocus());
    EXPECT_EQ(tab.store().me().values.count("address"), 0u);
    EXPECT_EQ(tab.store().me().value("name")->find('\t'), std::string::npos);
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// Naming a new detail of the user's own, on the page's model: what each way out of the naming
// row does with the name typed so far.
TEST(YourDetailsPage, ANameTypedIsAddedKeptOrDropped) {
    enum class Way { submit, leave, cancel, otherRow, fill };
    struct Case {
        const char* name;
        Way way;
        const char* stored;   // the key stored after, "" for none
        bool stillNaming;     // the naming row stays (showing the problem)
        const char* editing;  // the row written after
    };
    const Case cases[] = {
        {"Shoe size", Way::submit, "shoe-size", false, "shoe-size"},
        {"2nd phone", Way::submit, "", true, ""},
        {"  \t ", Way::submit, "", false, ""},
        {"Email", Way::submit, "", false, "email"},  // a detail already there opens
        {"Shoe size", Way::leave, "shoe-size", false, ""},
        {"2nd phone", Way::leave, "", false, ""},
        {"Shoe size", Way::cancel, "", false, ""},
        {"Shoe size", Way::otherRow, "shoe-size", false, "phone"},
        {"Shoe size", Way::fill, "shoe-size", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + std::to_string(int(c.way)));
        TabRig rig;
        YourDetailsModel page(*rig.model);
        page.begin("name");
        page.startNaming();
        EXPECT_TRUE(page.naming());
        EXPECT_EQ(page.editing(), "");  // naming ends the writing of a row
        EXPECT_EQ(page.revealed(), "new-detail");
        page.setNamingText(c.name);
        switch (c.way) {
            case Way::submit: page.submitName(); break;
            case Way::leave: page.leaveName(); break;
            case Way::cancel: page.cancelName(); break;
            case Way::otherRow: page.begin("phone"); break;
            case Way::fill: page.fillFromCard(); break;
        }
        const auto own = YourDetailsModel::own(rig.store().me());
        if (*c.stored) EXPECT_EQ(own, std::vector<std::string>{c.stored});
        else EXPECT_TRUE(own.empty());
        EXPECT_EQ(page.naming(), c.stillNaming);
        EXPECT_EQ(page.editing(), c.editing);
        // A new detail opened is brought into view; a built-in row is not.
        EXPECT_EQ(page.revealed(), c.stillNaming ? "new-detail" : std::string(c.editing) == "shoe-size" ? "shoe-size" : "");
    }
}

// Emptying the value of a detail of the user's own removes the detail from the page and the file:
// at once outside its row; written in its row, once the row is left still empty (the row does not
// vanish under the keys). A detail added and left before it has a value stays.
TEST(YourDetailsPage, AnOwnDetailEmptiedGoes) {
    enum class Step { begin, end, typeEmpty, typeSeven, emptyOutside };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::optional<std::string> stored;  // shoe-size's stored value after, none: gone
    };
    const Case cases[] = {
        {"emptied outside its row", {Step::emptyOutside}, std::nullopt},
        {"emptied in its row, then left", {Step::begin, Step::typeEmpty, Step::end}, std::nullopt},
        {"emptied in its row, still written", {Step::begin, Step::typeEmpty}, ""},
        {"emptied, then written again", {Step::begin, Step::typeEmpty, Step::typeSeven, Step::end}, "7"},
        {"given, its row left as it was", {Step::begin, Step::end}, "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TabRig rig;
        YourDetailsModel page(*rig.model);
        ASSERT_TRUE(page.addDetail("Shoe size"));
        page.end("shoe-size");
        page.typed("shoe-size", "8");
        for (Step step : c.steps) {
            switch (step) {
                case Step::begin: page.begin("shoe-size"); break;
                case Step::end: page.end("shoe-size"); break;
                case Step::typeEmpty: page.typed("shoe-size", ""); break;
                case Step::typeSeven: page.typed("shoe-size", "7"); break;
                case Step::emptyOutside: page.setValue("shoe-size", ""); break;
            }
        }
        QCoreApplication::processEvents();
        const auto& values = rig.store().me().values;
        auto stored = values.find("shoe-size");
        EXPECT_EQ(stored == values.end() ? std::nullopt : std::optional<std::string>(stored->second), c.stored);
        EXPECT_EQ(rowText(page, "shoe-size"), c.stored ? QString::fromStdString(*c.stored) : QString("<no row>"));
        const bool inFile = test::fileText(rig.folder.path() / "Me.json").find("shoe-size") != std::string::npos;
        EXPECT_EQ(inFile, c.stored.has_value());
    }
    // A detail added and left before it has a value stays on the page.
    TabRig rig;
    YourDetailsModel page(*rig.model);
    ASSERT_TRUE(page.addDetail("Desk phone"));
    page.end("desk-phone");
    QCoreApplication::processEvents();
    EXPECT_EQ(YourDetailsModel::own(rig.store().me()), std::vector<std::string>{"desk-phone"});
}

namespace {

QColor colourOf(QQuickItem* item, const char* property = "color") { return item->property(property).value<QColor>(); }

QColor palette(Palette::Name name) { return Palette::colour(name).resolve(KitAppearance::shared().look()); }

QColor inkTint(double opacity) { return Palette::inkTint(opacity).resolve(KitAppearance::shared().look()); }

// Reduce Motion on the desktop for the life of a case.
struct StillDesktop {
    DesktopLook before = KitAppearance::shared().desktop();
    explicit StillDesktop(bool still) {
        DesktopLook look = before;
        look.reduceMotion = still;
        KitAppearance::shared().setDesktop(look);
    }
    ~StillDesktop() { KitAppearance::shared().setDesktop(before); }
};

}  // namespace

// "Add a detail" opens the row that names a new detail, with the keys in its field; the problem
// of a name shows under it once something is typed; Tab or Return adds the detail and opens its
// row, Escape drops the name and brings "Add a detail" back.
TEST(YourDetailsPage, AddADetailInTwoSteps) {
    kittest::Messages messages;
    DetailsTab tab;
    QQuickItem* add = tab.find("add-detail-row");
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->isVisible());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(add)->text(QAccessible::Name), "Add a detail");
    QQuickItem* naming = tab.find("new-detail");
    EXPECT_TRUE(naming == nullptr || !naming->isVisible());
    auto field = [&] { return kittest::Scene::find(tab.find("new-detail-name"), "input"); };
    auto problem = [&] {
        QQuickItem* line = tab.find("name-problem");
        return line && line->isVisible() && line->opacity() > 0.99 ? kittest::Scene::find(line, "name-problem-text")->property("text").toString()
                                                                  : QString();
    };
    auto startNaming = [&] {
        click(tab.quick, tab.shown(tab.find("add-detail-row")));
        return until([&] { return field() && field()->hasActiveFocus(); });
    };

    ASSERT_TRUE(startNaming());
    EXPECT_TRUE(tab.find("new-detail")->isVisible());
    EXPECT_FALSE(tab.find("add-detail-row")->isVisible());
    type(tab.quick, "2nd");
    EXPECT_TRUE(until([&] { return problem() == "Start with a letter, then use letters, numbers and spaces."; }));
    // A name of spaces has nothing wrong to show.
    for (int i = 0; i < 3; ++i) press(tab.quick, Qt::Key_Backspace);
    type(tab.quick, "  ");
    EXPECT_TRUE(until([&] { QQuickItem* line = tab.find("name-problem"); return !line->isVisible(); }));
    press(tab.quick, Qt::Key_Escape);
    EXPECT_TRUE(tab.quick->isVisible());
    EXPECT_FALSE(tab.find("new-detail")->isVisible());
    EXPECT_TRUE(tab.find("add-detail-row")->isVisible());
    EXPECT_TRUE(YourDetailsModel::own(tab.store().me()).empty());

    // Return on a name with a problem keeps the row, showing the problem.
    ASSERT_TRUE(startNaming());
    EXPECT_EQ(field()->property("text").toString(), "");  // a name dropped is not typed again
    type(tab.quick, "2nd phone");
    press(tab.quick, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_TRUE(tab.find("new-detail")->isVisible());
    EXPECT_TRUE(field()->hasActiveFocus());
    EXPECT_TRUE(YourDetailsModel::own(tab.store().me()).empty());
    press(tab.quick, Qt::Key_Escape);

    struct Key {
        const char* name;
        int key;
        const char* text;
    };
    for (const Key& k : {Key{"Tab", Qt::Key_Tab, ""}, Key{"Return", Qt::Key_Return, "\r"}}) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(startNaming());
        const QString name = QString("Shoe size ") + k.name;
        const std::string key = "shoe-size-" + QString(k.name).toLower().toStdString();
        type(tab.quick, name);
        press(tab.quick, k.key, Qt::NoModifier, k.text);
        ASSERT_EQ(tab.store().me().values.count(key), 1u);
        EXPECT_EQ(tab.store().me().values.at(key), "");
        QQuickItem* row = tab.find(QString::fromStdString("detail-row-" + key));
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(until([&] { return kittest::Scene::find(row, "input")->hasActiveFocus(); }));
        EXPECT_FALSE(tab.find("new-detail")->isVisible());
        EXPECT_TRUE(tab.find("add-detail-row")->isVisible());
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// On the page: a value typed and rubbed out again is not kept (a built-in detail is then not
// given); a detail of the user's own whose value is rubbed out keeps its row while it is
// written, and goes once the row is let go.
TEST(YourDetailsPage, AnOwnDetailRubbedOutGoesWhenItsRowIsLeft) {
    kittest::Messages messages;
    DetailsTab tab;
    QQuickItem* phone = kittest::Scene::find(tab.find("detail-row-phone"), "input");
    ASSERT_NE(phone, nullptr);
    phone->forceActiveFocus();
    kittest::settle();
    type(tab.quick, "5");
    EXPECT_EQ(tab.store().me().value("phone"), "5");
    press(tab.quick, Qt::Key_Backspace);
    kittest::settle();
    EXPECT_EQ(tab.store().me().values.count("phone"), 0u);
    press(tab.quick, Qt::Key_Escape);

    auto field = [&] { return kittest::Scene::find(tab.find("new-detail-name"), "input"); };
    click(tab.quick, tab.shown(tab.find("add-detail-row")));
    ASSERT_TRUE(until([&] { return field() && field()->hasActiveFocus(); }));
    type(tab.quick, "Shoe size");
    press(tab.quick, Qt::Key_Return, Qt::NoModifier, "\r");
    auto input = [&] { return kittest::Scene::find(tab.find("detail-row-shoe-size"), "input"); };
    ASSERT_TRUE(until([&] { return input() && input()->hasActiveFocus(); }));
    type(tab.quick, "7");
    EXPECT_EQ(tab.store().me().value("shoe-size"), "7");
    press(tab.quick, Qt::Key_Backspace);
    kittest::settle();
    EXPECT_EQ(tab.store().me().value("shoe-size"), std::nullopt);  // the value rubbed out is not kept
    ASSERT_NE(input(), nullptr);
    EXPECT_TRUE(input()->hasActiveFocus());  // still written: the row stays under the keys
    press(tab.quick, Qt::Key_Escape);
    EXPECT_TRUE(until([&] { QQuickItem* row = tab.find("detail-row-shoe-size"); return !row || !row->isVisible(); }));
    EXPECT_EQ(tab.store().me().values.count("shoe-size"), 0u);
    EXPECT_TRUE(tab.find("add-detail-row")->isVisible());
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The header's meter: the share given as a copper bar beside its count; the fill line: a
// checkmark before what a fill did, a warning before what kept it from filling.
TEST(YourDetailsPage, TheMeterCountsAndTheFillLineShowsHowItWent) {
    kittest::Messages messages;
    DetailsTab tab;
    auto* details = tab.window->routes()->model<YourDetailsModel>("yourDetails");
    ASSERT_NE(details, nullptr);
    QQuickItem* count = tab.find("meter-count");
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(count->isVisible());
    EXPECT_EQ(count->property("text").toString(), "0 of 10 given");
    details->setValue("email", "ann@example.com");
    EXPECT_EQ(count->property("text").toString(), "1 of 10 given");
    QQuickItem* given = tab.find("meter-given");
    ASSERT_NE(given, nullptr);
    EXPECT_TRUE(until([&] { return std::abs(given->width() - 7.2) < 0.01; })) << given->width();

    struct Case {
        const char* name;
        std::string card;  // the card file's text
        const char* symbol;
        QColor colour;
    } cases[] = {
        {"a file without a card", "", "exclamationmark.triangle", palette(Palette::Name::warning)},
        {"a card that fills", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nEND:VCARD\r\n", "checkmark",
         palette(Palette::Name::successText)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = tab.folder.path() / (std::string(c.symbol) + ".vcf");
        test::writeText(file, c.card);
        tab.model->preferences().set(PreferenceValue(file.string()), cardfill::cardFileKey);
        details->fillFromCard();
        kittest::settle();
        QQuickItem* icon = tab.find("fill-icon");
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(icon->isVisible());
        EXPECT_EQ(icon->property("name").toString(), c.symbol);
        EXPECT_EQ(icon->property("color").value<QColor>().name(), c.colour.name());
        EXPECT_FALSE(tab.find("fill-line")->property("text").toString().isEmpty());
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The note ends the first column: under "How to reach you", beside the column with "Your own",
// when the page has room for two columns; after "Your own", last of all, in one column. The
// header's name is not squeezed out by the fill button and the meter (they go under it where
// the header is too narrow for the three).
TEST(YourDetailsPage, TheNoteEndsTheFirstColumn) {
    struct Case {
        const char* name;
        int width;
        bool twoColumns;
        const char* above;  // the group the note stands under
    } cases[] = {
        {"two columns", 1200, true, "detail-group-How to reach you"},
        {"two columns, just", 1000, true, "detail-group-How to reach you"},
        {"one column", 800, false, "detail-group-Your own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kittest::Messages messages;
        DetailsTab tab;
        tab.quick->resize(c.width, tab.quick->height());
        kittest::settle(5);
        QQuickItem* page = tab.find("your-details-page");
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->property("twoColumns").toBool(), c.twoColumns);
        QQuickItem* note = tab.find("details-note");
        QQuickItem* above = tab.find(c.above);
        QQuickItem* first = tab.find("detail-group-You");
        ASSERT_TRUE(note && above && first);
        const QPointF at = note->mapToItem(page, QPointF(0, 0));
        const QPointF below = above->mapToItem(page, QPointF(0, above->height()));
        EXPECT_GT(at.y(), below.y());
        EXPECT_LT(at.y(), below.y() + 40);  // right under it
        EXPECT_NEAR(at.x(), first->mapToItem(page, QPointF(0, 0)).x() + 14, 1);  // in the first column
        EXPECT_LE(note->width(), first->width());
        // The header keeps room for the name (the fill button takes only its own width).
        QQuickItem* name = tab.find("details-name");
        ASSERT_NE(name, nullptr);
        EXPECT_FALSE(name->property("truncated").toBool());
        EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
    }
}

// A name typed and left (a click on another row, or on the page) is kept as a new detail when it
// can name one, and dropped when it cannot; the row clicked keeps the keys.
TEST(YourDetailsPage, ANameLeftIsKeptWhenItCanNameADetail) {
    kittest::Messages messages;
    DetailsTab tab;
    auto field = [&] { return kittest::Scene::find(tab.find("new-detail-name"), "input"); };
    auto startNaming = [&](const QString& name) {
        click(tab.quick, tab.shown(tab.find("add-detail-row")));
        if (!until([&] { return field() && field()->hasActiveFocus(); })) return false;
        type(tab.quick, name);
        return true;
    };
    auto input = [&](const char* key) { return kittest::Scene::find(tab.find(QString("detail-row-") + key), "input"); };

    // The name field's whole capsule is the field: a click on its padding keeps the name going.
    auto inPadding = [&](QQuickItem* capsule) { return capsule->mapToScene(QPointF(3, capsule->height() / 2)); };
    ASSERT_TRUE(startNaming("Desk"));
    clickAt(tab.quick, inPadding(tab.find("new-detail-name")));
    EXPECT_TRUE(field()->hasActiveFocus());
    EXPECT_TRUE(tab.find("new-detail")->isVisible());
    type(tab.quick, " phone");
    click(tab.quick, tab.shown(kittest::Scene::find(tab.find("detail-row-email"), "row-value")));
    EXPECT_EQ(YourDetailsModel::own(tab.store().me()), std::vector<std::string>{"desk-phone"});
    EXPECT_TRUE(until([&] { return input("email")->hasActiveFocus(); }));
    EXPECT_FALSE(tab.find("new-detail")->isVisible());
    ASSERT_NE(input("desk-phone"), nullptr);
    EXPECT_FALSE(input("desk-phone")->hasActiveFocus());
    type(tab.quick, "ann@example.com");
    EXPECT_EQ(tab.store().me().value("email"), "ann@example.com");
    clickAt(tab.quick, inPadding(kittest::Scene::find(tab.find("detail-row-email"), "edit-capsule")));
    EXPECT_TRUE(input("email")->hasActiveFocus());

    // On the page, outside any row: kept, not opened, and no row is written.
    QQuickItem* background = tab.find("details-background");
    ASSERT_NE(background, nullptr);
    // The page's own margin at the right of the view, outside any row.
    auto away = [&] {
        QQuickItem* view = tab.find("details-scroller");
        return view->mapToScene(QPointF(view->width() - 6, view->height() / 2));
    };
    ASSERT_TRUE(startNaming("Pager"));
    clickAt(tab.quick, away());
    EXPECT_EQ(YourDetailsModel::own(tab.store().me()), (std::vector<std::string>{"desk-phone", "pager"}));
    EXPECT_FALSE(tab.find("new-detail")->isVisible());
    EXPECT_FALSE(input("pager")->hasActiveFocus());

    ASSERT_TRUE(startNaming("2nd phone"));
    clickAt(tab.quick, away());
    EXPECT_EQ(YourDetailsModel::own(tab.store().me()), (std::vector<std::string>{"desk-phone", "pager"}));
    EXPECT_FALSE(tab.find("new-detail")->isVisible());
    EXPECT_TRUE(tab.find("add-detail-row")->isVisible());

    // A click away from a row being written ends its writing.
    click(tab.quick, tab.shown(kittest::Scene::find(tab.find("detail-row-phone"), "row-value")));
    ASSERT_TRUE(until([&] { return input("phone")->hasActiveFocus(); }));
    clickAt(tab.quick, away());
    EXPECT_FALSE(input("phone")->hasActiveFocus());
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// A row that comes to be written at the end of the page is scrolled up to stand at the bottom of
// the view: a detail added from the route, and the row naming one; with the scroll motion, or at
// once under Reduce Motion.
TEST(YourDetailsPage, ANewRowIsScrolledIntoView) {
    kittest::Messages messages;
    DetailsTab tab;
    tab.quick->resize(tab.quick->width(), 460);
    MeProfile many = tab.store().me();
    for (const char* key : {"alpha", "bravo", "charlie", "delta"}) many.values[key] = "x";
    ASSERT_TRUE(tab.store().saveMe(many));
    kittest::settle(10);
    QQuickItem* scroller = tab.find("details-scroller");
    ASSERT_NE(scroller, nullptr);
    QObject* animation = tab.find("your-details-page")->findChild<QObject*>("reveal-scroll");
    ASSERT_NE(animation, nullptr);
    // The bottom of a row's place in its panel, in the view.
    auto bottomInView = [&](QQuickItem* row) { return row->mapToItem(scroller, QPointF(0, row->height())).y() + 10; };
    for (bool still : {false, true}) {
        SCOPED_TRACE(still ? "Reduce Motion" : "with motion");
        StillDesktop desktop(still);
        scroller->setProperty("contentY", 0);
        kittest::settle();
        QSignalSpy ran(animation, SIGNAL(runningChanged(bool)));
        const std::string name = still ? "Locker" : "Pager";
        TemplatesRoute route = tab.route();
        route.detail = name;
        tab.model->setTemplatesRoute(route);
        kittest::settle();
        QQuickItem* row = tab.find(QString::fromStdString("detail-row-" + QString::fromStdString(name).toLower().toStdString()));
        ASSERT_NE(row, nullptr);
        // The row arrives: at once under Reduce Motion, else fading in from above its place.
        if (still) EXPECT_EQ(row->opacity(), 1);
        EXPECT_TRUE(until([&] { return row->opacity() == 1 && row->property("drop").toDouble() == 0; }));
        EXPECT_TRUE(until([&] { return std::abs(bottomInView(row) - scroller->height()) < 1; }))
            << bottomInView(row) << " in a view " << scroller->height() << " high";
        EXPECT_EQ(ran.count() > 0, !still);
        ASSERT_TRUE(until([&] { return !animation->property("running").toBool(); }));

        // The naming row, from "Add a detail" near the top of the view.
        press(tab.quick, Qt::Key_Escape);
        QQuickItem* add = tab.find("add-detail-row");
        const double top = add->mapToItem(scroller->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
        scroller->setProperty("contentY", top - 30);
        kittest::settle();
        ran.clear();
        click(tab.quick, add);
        QQuickItem* naming = tab.find("new-detail");
        EXPECT_TRUE(until([&] { return naming->isVisible() && std::abs(bottomInView(naming) - scroller->height()) < 1; }))
            << bottomInView(naming) << " in a view " << scroller->height() << " high";
        EXPECT_EQ(ran.count() > 0, !still);
        ASSERT_TRUE(until([&] { return !animation->property("running").toBool(); }));
        press(tab.quick, Qt::Key_Escape);
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The pointer over a row tints it, lifts its prompt from the third ink to the second and shows
// its template field; over "Add a detail" it tints that row. Away, all goes back. Under Reduce
// Motion the change is there at once.
TEST(YourDetailsPage, ThePointerTintsTheRowItIsOver) {
    kittest::Messages messages;
    DetailsTab tab;
    QQuickItem* email = tab.find("detail-row-email");
    QQuickItem* add = tab.find("add-detail-row");
    ASSERT_NE(email, nullptr);
    ASSERT_NE(add, nullptr);
    QQuickItem* prompt = kittest::Scene::find(email, "row-value");
    QQuickItem* token = kittest::Scene::find(email, "row-token");
    QQuickItem* emailTint = kittest::Scene::find(email, "row-tint");
    QQuickItem* addTint = kittest::Scene::find(add, "row-tint");
    ASSERT_NE(emailTint, nullptr);
    ASSERT_NE(addTint, nullptr);
    // The page's own margin at the right of the view, outside any row.
    auto away = [&] {
        QQuickItem* view = tab.find("details-scroller");
        return view->mapToScene(QPointF(view->width() - 6, view->height() / 2));
    };
    const QPointF overEmail = email->mapToScene(QPointF(email->width() - 4, -6));  // in its padding, right of the value
    for (bool still : {false, true}) {
        SCOPED_TRACE(still ? "Reduce Motion" : "with motion");
        StillDesktop desktop(still);
        pointTo(tab.quick, away());
        ASSERT_TRUE(until([&] { return colourOf(emailTint) == inkTint(0) && colourOf(prompt) == palette(Palette::Name::ink3); }));
        pointTo(tab.quick, overEmail);
        auto over = [&] {
            return colourOf(emailTint) == inkTint(0.035) && colourOf(prompt) == palette(Palette::Name::ink2) && token->opacity() > 0.99;
        };
        if (still) EXPECT_TRUE(over()) << "the change waited under Reduce Motion";
        EXPECT_TRUE(until(over)) << colourOf(emailTint).name(QColor::HexArgb).toStdString() << " "
                                 << colourOf(prompt).name(QColor::HexArgb).toStdString() << " " << token->opacity() << " "
                                 << email->opacity();
        EXPECT_EQ(colourOf(addTint), inkTint(0));
        pointTo(tab.quick, add->mapToScene(QPointF(add->width() / 2, add->height() / 2)));
        EXPECT_TRUE(until([&] { return colourOf(addTint) == inkTint(0.035) && colourOf(emailTint) == inkTint(0); }));
        pointTo(tab.quick, away());
        EXPECT_TRUE(until([&] { return colourOf(addTint) == inkTint(0) && token->opacity() == 0; }));
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

TEST(YourDetailsPage, ViewsPassQmlLint) {
    if (!test::qmlLintInstalled()) GTEST_SKIP() << "qmllint is not installed";
    QStringList files;
    for (const QFileInfo& file : QDir(QString::fromStdString(test::sourceDir()) + "/AmberMoxel/YourDetails/qml")
                                     .entryInfoList({"*.qml"}, QDir::Files))
        files << file.absoluteFilePath();
    ASSERT_FALSE(files.isEmpty());
    EXPECT_EQ(test::qmlLintFindings(files), "");
}
