// The gallery photographed per appearance and compared with the reviewed references; the
// appearance following the desktop through its source; the brand serif; and the settings
// summary read from a real app model.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>
#include <cstdlib>

#include "App/AppModel.h"
#include "Design/Motion.h"
#include "KitScene.h"
#include "Kit/AppImages.h"
#include "Kit/SettingsSummary.h"
#include "Permissions/Permissions.h"
#include "Platform/MemoryPreferences.h"
#include "Settings/AppSettings.h"
#include "Shell/Composition/DesktopServices.h"
#include "support/ImageDifference.h"
#include "support/SourceTree.h"
#include "App/AppModelOptions.h"

namespace moxel {
namespace {

using kittest::Scene;

using testing::differing;

// Photographs the gallery in one look. The model gets in-memory preferences, so nobody's stored
// settings reach the picture, and it is declared before the scene: locals go in reverse order, so
// the QML that holds a plain pointer to the model is destroyed first.
QImage photograph(int look) {
    kittest::useLook(look, true);  // still: no motion caught half-way
    AppModelOptions options;
    options.preferences = std::make_shared<MemoryPreferences>();
    addDesktopServices(options);
    AppModel model(std::move(options));
    Scene scene(QUrl("qrc:/ambermoxel/Kit/qml/KitGallery.qml"), {1240, 1560});
    // An ASSERT cannot stand in a function that returns a value, so a gallery that fails to load
    // is recorded here, the model is not set, and the run still reaches the grab.
    EXPECT_TRUE(scene.root) << scene.errors.toStdString();
    if (scene.root) scene.root->setProperty("model", QVariant::fromValue<QObject*>(&model));
    kittest::settle(20);
    // The reference is converted to the same format before the comparison, so both sides have the
    // same pixel layout.
    QImage image = scene.window->grabWindow().convertToFormat(QImage::Format_RGB32);
    // The look is shared by the whole process, so it goes back to 0 with motion on before the next
    // photograph or test.
    kittest::useLook(0, false);
    return image;
}

// Compares one photograph per look with its stored picture, or writes the stored pictures when the
// environment asks for it. A missing reference stops the test instead of passing as a match.
TEST(KitGallery, LooksAsReviewedInEveryAppearance) {
    kittest::kitApp();
    struct Case {
        int look;
        const char* file;
    } cases[] = {{0, "gallery-light.png"}, {1, "gallery-dark.png"}, {2, "gallery-contrast.png"}};
    // An unset variable or one that is no number reads as 0, so just the value 1 overwrites the
    // references.
    bool update = qEnvironmentVariableIntValue("MOXEL_UPDATE_REFERENCES") == 1;
    for (const Case& c : cases) {
        QImage shot = photograph(c.look);
        ASSERT_FALSE(shot.isNull());
        QString path = QString(MOXEL_KIT_REFERENCES) + "/" + c.file;
        if (update) {
            ASSERT_TRUE(shot.save(path)) << path.toStdString();
            // A run that writes the references compares nothing, so its success says nothing about
            // the look.
            continue;
        }
        QImage reference(path);
        ASSERT_FALSE(reference.isNull()) << "no reference image " << path.toStdString();
        double share = differing(shot, reference.convertToFormat(QImage::Format_RGB32), 24);
        // The limit matches the expectation below, so the picture is there whenever the failure
        // message points to it. A share of 0.005 is half a percent: 9,672 of the 1,934,400 pixels
        // of a 1240 by 1560 picture.
        if (share > 0.005) shot.save(QString(::testing::TempDir().c_str()) + "/" + c.file);
        EXPECT_LE(share, 0.005) << c.file << ": " << share * 100 << "% of the pixels differ; this run's picture is in "
                                << ::testing::TempDir();
    }
}

// Shows that the look really reaches the gallery. If it did not, the three photographs would be
// alike, the shares would be near 0 and the first two expectations would fail. The last one keeps
// the contrast look close to the light one: it may change edges but not the large surfaces.
TEST(KitGallery, AppearancesDiffer) {
    kittest::kitApp();
    QImage light = photograph(0), dark = photograph(1), contrast = photograph(2);
    EXPECT_GT(differing(light, dark, 24), 0.5);       // the desk and the paper turn dark
    EXPECT_GT(differing(light, contrast, 4), 0.001);  // edges, dots and faint inks change
    EXPECT_LT(differing(light, contrast, 4), 0.5);
}

// A desktop source driven by hand. A test sets the look for the first read and later calls the
// kept callback with a new look, as a real source would when the desktop changes. After stop the
// callback is empty, and calling it would throw.
class FakeAppearance final : public AppearanceSource {
public:
    DesktopLook look;
    std::function<void(const DesktopLook&)> changed;
    bool stopped = false;
    DesktopLook read() override { return look; }
    void watch(std::function<void(const DesktopLook&)> c) override { changed = std::move(c); }
    void stop() override {
        stopped = true;
        changed = nullptr;
    }
};

// Takes the shared appearance through its inputs in turn: the desktop's look, the application's
// choice, the stored transparency setting and a desktop without a compositor. The steps build on
// each other, so their order matters.
TEST(KitAppearance, FollowsTheDesktopAndTheApplicationsChoice) {
    kittest::kitApp();
    KitAppearance& appearance = KitAppearance::shared();
    auto owned = std::make_unique<FakeAppearance>();
    // The source is moved into the appearance, but the test goes on driving it through this
    // pointer and reads its stopped flag at the end. The pointer therefore relies on the
    // appearance keeping the source alive, even past its stop.
    FakeAppearance* fake = owned.get();
    // Set before the source is handed over: the test expects dark without calling the callback, so
    // following must take the present look by itself.
    fake->look.dark = true;
    appearance.follow(std::move(owned));
    // The colours are bound, not read once, so the same scene shows whether a later change of look
    // reaches QML.
    Scene scene("Item { property color paper: Colours.paper; property color edge: Colours.edgeAt(0.08, Colours.look) }");
    EXPECT_TRUE(appearance.dark());
    EXPECT_EQ(scene.item()->property("paper").value<QColor>(), QColor(0x24, 0x21, 0x26));
    DesktopLook light;
    light.dark = false;
    light.highContrast = true;
    light.reduceMotion = true;
    // No events are processed before the checks, so the change has to arrive within this call. The
    // edge asked for at 0.08 then comes out at 0.36, because this look has high contrast.
    fake->changed(light);
    EXPECT_FALSE(appearance.dark());
    EXPECT_EQ(scene.item()->property("paper").value<QColor>(), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_NEAR(scene.item()->property("edge").value<QColor>().alphaF(), 0.36, 0.003);  // high contrast
    EXPECT_TRUE(Motion::reduceMotion());
    appearance.setChoice(2);  // the application's own choice wins
    EXPECT_TRUE(appearance.dark());
    // Choice 0 gives the decision back to the desktop, which is still light.
    appearance.setChoice(0);
    EXPECT_FALSE(appearance.dark());
    // The desktop is light with high contrast at this point. Asking for the dark look gives the
    // dark contrast one, so contrast comes from the desktop while darkness comes from the
    // argument.
    EXPECT_TRUE(appearance.systemLook(true) == Palette::Look::contrastDark);
    // Reduced transparency is the application's own setting, kept in its preferences.
    auto store = std::make_shared<MemoryPreferences>();
    // Stored before the appearance is given the preferences, so the next check shows that the
    // value is read from them. The setter must then write its change back to the same store.
    store->set(PreferenceValue(true), AppSettings::reduceTransparencyKey);
    appearance.usePreferences(store);
    EXPECT_TRUE(appearance.opaque());
    appearance.setReduceTransparency(false);
    EXPECT_FALSE(store->boolValue(AppSettings::reduceTransparencyKey));
    DesktopLook noCompositor;
    noCompositor.compositing = false;
    // The setting was turned off just above, so the missing compositor alone accounts for the
    // opaque result.
    fake->changed(noCompositor);
    EXPECT_TRUE(appearance.opaque());  // nothing blends: the opaque forms
    appearance.stop();
    EXPECT_TRUE(fake->stopped);
    appearance.setMotionPace(0);  // refused: it would stop every motion
    EXPECT_DOUBLE_EQ(appearance.motionPace(), 1);
    kittest::useLook(0);
}

// Either cause alone makes the frost solid: no compositor, or the user's setting. With neither,
// the fill keeps its tint at an alpha of 0.62. The dark desktop, for example, goes from a
// see-through 2C2830 to a solid 252128 when the setting is turned on.
TEST(KitAppearance, TheFrostIsOpaqueUnderReducedTransparencyOrWithoutACompositor) {
    kittest::kitApp();
    KitAppearance& appearance = KitAppearance::shared();
    Scene scene("FrostedSidebar { width: 200; height: 300 }");
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    QQuickItem* frost = scene.find("frost");
    struct Case {
        bool compositing, reduceTransparency, dark;
        QColor fill;
    } cases[] = {
        {true, false, false, QColor::fromRgbF(1, 0xFD / 255.0, 0xF9 / 255.0, 0.62)},  // the tint the desk shows through
        {true, false, true, QColor::fromRgbF(0x2C / 255.0, 0x28 / 255.0, 0x30 / 255.0, 0.62)},
        {false, false, false, QColor(0xFC, 0xF9, 0xF3)},  // nothing blends
        {true, true, false, QColor(0xFC, 0xF9, 0xF3)},    // the user's setting
        {true, true, true, QColor(0x25, 0x21, 0x28)},
    };
    // Each row sets both inputs, so none depends on what the row before left behind. The scene
    // stays the same throughout, so the fill has to follow through its bindings.
    for (const Case& c : cases) {
        DesktopLook look;
        look.dark = c.dark;
        look.compositing = c.compositing;
        appearance.setDesktop(look);
        appearance.setReduceTransparency(c.reduceTransparency);
        kittest::settle();
        QColor fill = frost->property("fill").value<QColor>();
        // The rgb value of a colour leaves its alpha out, so the alpha is checked separately
        // below. Its tolerance of 0.003 is less than one step of an 8-bit channel, which is about
        // 0.0039.
        EXPECT_EQ(fill.rgb(), c.fill.rgb()) << c.compositing << c.reduceTransparency << c.dark;
        EXPECT_NEAR(fill.alphaF(), c.fill.alphaF(), 0.003) << c.compositing << c.reduceTransparency << c.dark;
    }
    // The last row leaves the setting on, and the appearance outlives this test.
    appearance.setReduceTransparency(false);
    kittest::useLook(0);
}

// A font is asked for before and after registration at the same size. The second must be the brand
// serif, so a substitute cached by the first request may not survive the registration.
TEST(KitFonts, TheBrandSerifIsRegisteredAndCached) {
    testing::qtApp();
    QFont before = BrandFonts::font(28);
    // Fonts are registered for the whole process, so an earlier test may have done it already. The
    // substitute is checked only if that has not happened.
    if (!BrandFonts::newsreader()) {  // not yet registered: the serif of fontconfig
        EXPECT_NE(QFontInfo(before).family(), "Newsreader");
    }
    BrandFonts::registerFonts();
    ASSERT_TRUE(BrandFonts::newsreader());
    QFont after = BrandFonts::font(28);
    // The font info gives the family that was really matched, while the font itself would just
    // repeat the family requested.
    EXPECT_EQ(QFontInfo(after).family(), "Newsreader");
    EXPECT_EQ(BrandFonts::font(28), after);
    QFont italic = BrandFonts::font(20, QFont::DemiBold, true);
    EXPECT_TRUE(QFontInfo(italic).italic());
    EXPECT_EQ(QFontInfo(italic).family(), "Newsreader");
    BrandFonts::registerFonts();  // again: nothing changes
    EXPECT_TRUE(BrandFonts::newsreader());
    // A folder that does not exist gives an empty list, not a failure.
    EXPECT_TRUE(ApplicationFonts::registerFonts({"/nonexistent-folder"}).isEmpty());
}

// The summaries read the typed settings and the facts passed in, with no app model.
TEST(KitSettings, TopicSummariesReadTheSettingsAndFacts) {
    // The stored prefix is what the general topic must show as its chip.
    auto store = std::make_shared<MemoryPreferences>(PreferenceTable{{"templatePrefix", ",,"}});
    AppSettings settings(store);
    // The facts are accessibility, screen reading and start at login, in that order. For example,
    // false, true, false gives "Accessibility off" and "Not at login".
    struct Case {
        SummaryFacts facts;
        const char* status;
        const char* general;
    } cases[] = {
        {{true, true, true}, "Both permissions allowed", "Starts at login \u00B7 "},
        {{false, true, false}, "Accessibility off", "Not at login \u00B7 "},
        {{true, false, false}, "Screen reading off", "Not at login \u00B7 "},
        {{false, false, true}, "Both permissions off", "Starts at login \u00B7 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Whole lines are compared, so a chip or closing text that does not belong on this topic
        // fails too.
        EXPECT_EQ(SettingsSummary::line(SettingsSection::status, settings, c.facts), (SummaryLine{c.status, {}, ""}));
        // Security & Privacy reads the same permissions.
        EXPECT_EQ(SettingsSummary::line(SettingsSection::privacy, settings, c.facts), (SummaryLine{c.status, {}, ""}));
        // The line has three parts: the text before the chip, the chip, and the text after it.
        // Here they read as the login state, the prefix ",," and "for templates".
        EXPECT_EQ(SettingsSummary::line(SettingsSection::general, settings, c.facts),
                  (SummaryLine{c.general, ",,", "for templates"}));
    }
    // The arrow label is written out as the word Return. The second half of the line stays the
    // same in both steps, because only the key for a word is changed.
    settings.setWordAccept(AcceptKey(36, 0, "\u21A9"));
    EXPECT_EQ(SettingsSummary::line(SettingsSection::keyboard, settings, {}).before,
              "Return for a word, Ctrl+F for all");
    settings.setWordAccept(AcceptKey(48, KeyFlag::control | KeyFlag::shift, "\u2303\u21E7\u21E5"));
    EXPECT_EQ(SettingsSummary::line(SettingsSection::keyboard, settings, {}).before,
              "Ctrl+Shift+Tab for a word, Ctrl+F for all");
    EXPECT_EQ(SettingsSummary::line(SettingsSection::apps, settings, {}), SummaryLine{});
    settings.setPhrase(SuggestionPhrase::paragraph);
    // The tone is stored with a capital and stands in lower case inside the line.
    settings.setTone("Direct");
    EXPECT_EQ(SettingsSummary::line(SettingsSection::suggestions, settings, {}),
              (SummaryLine{"A paragraph ahead \u00B7 direct tone", {}, ""}));
}

// The same summaries, with the facts taken from a model on empty preferences, and then drawn in a
// card. The chip is compared with the model's own prefix, so the test does not fix what the
// default is.
TEST(KitSettings, TopicSummariesReadTheAppModel) {
    kittest::kitApp();
    AppModelOptions options;
    options.preferences = std::make_shared<MemoryPreferences>();
    addDesktopServices(options);
    AppModel model(std::move(options));
    SummaryFacts facts{model.permissions().accessibilityGranted(), model.permissions().screenRecording(),
                       model.loginEnabled()};
    EXPECT_EQ(SettingsSummary::line(SettingsSection::status, model.settings(), facts).before, "Both permissions off");
    SummaryLine general = SettingsSummary::line(SettingsSection::general, model.settings(), facts);
    EXPECT_EQ(general.before, "Not at login \u00B7 ");
    EXPECT_EQ(general.chip, model.templatePrefix());
    EXPECT_EQ(general.after, "for templates");
    EXPECT_EQ(SettingsSummary::line(SettingsSection::keyboard, model.settings(), facts).before,
              "Tab for a word, Ctrl+F for all");

    Scene card("TopicCard { width: 560; section: 9 }");
    ASSERT_TRUE(card.item()) << card.errors.toStdString();
    // The model arrives after the card is built, so the summary has to fill itself in when the
    // property changes.
    card.item()->setProperty("model", QVariant::fromValue<QObject*>(&model));
    kittest::settle();
    auto* summary = card.find("summary");
    EXPECT_EQ(summary->property("before").toString(), QString::fromUtf8("Not at login \u00B7 "));
    EXPECT_TRUE(summary->property("hasChip").toBool());
    model.setTemplatePrefix(",,");
    kittest::settle();
    EXPECT_EQ(summary->property("chip").toString(), ",,");  // follows the model
    // Too long for its header: cut to the header's width, the header still 64 points tall.
    card.item()->setWidth(380);
    kittest::settle();
    // The summary lies deeper in the card, so its box is mapped to the card's coordinates before
    // it is compared with the card's edge and title.
    QRectF shown = summary->mapRectToItem(card.item(), QRectF(0, 0, summary->width(), summary->height()));
    EXPECT_LT(summary->width(), summary->property("natural").toDouble());
    bool ellipsis = false;  // cut with an ellipsis, not mid-letter
    // The summary is drawn in several pieces and any of them may be the one cut. A hidden piece
    // does not count, since its ellipsis would not be seen.
    for (QQuickItem* piece : summary->childItems()) ellipsis |= piece->isVisible() && piece->property("truncated").toBool();
    EXPECT_TRUE(ellipsis);
    // The card is 380 wide, so the summary must end at 360 or before, leaving 20 free at the edge.
    EXPECT_LE(shown.right(), 380 - 20);
    EXPECT_GT(shown.left(), card.find("title")->mapRectToItem(card.item(), card.find("title")->boundingRect()).right());
    EXPECT_EQ(card.find("header")->height(), 64);
    // With an accessory in the header the summary gives way and is hidden.
    Scene accessory("TopicCard { width: 560; section: 6; accessory: Component { Text { text: \"search\" } } }");
    accessory.item()->setProperty("model", QVariant::fromValue<QObject*>(&model));
    kittest::settle();
    EXPECT_FALSE(accessory.find("summary")->isVisible());
}

// The clock and the look-up are replaced, so ages are stepped by hand and each real look-up is
// counted. An image fetched at 1000 is still used at 1059 and fetched again at 1060.
TEST(KitAppImages, KeptForAMinuteAndEmptiedPastFourHundred) {
    testing::qtApp();
    AppImages& images = AppImages::shared();
    double clock = 1000;
    int lookUps = 0;
    images.now = [&] { return clock; };
    images.lookUp = [&](const std::string& id, int side) {
        ++lookUps;
        return AppImages::fromDesktop(id, side);
    };
    QImage unknown = images.image("org.example.NotInstalled", 32);
    ASSERT_FALSE(unknown.isNull());  // the window symbol
    EXPECT_EQ(unknown.size(), QSize(32, 32));
    // Equal cache keys mean the same image data was handed back, not a second picture that looks
    // alike.
    EXPECT_EQ(images.image("org.example.NotInstalled", 32).cacheKey(), unknown.cacheKey());
    clock += 59;
    images.image("org.example.NotInstalled", 32);
    EXPECT_EQ(lookUps, 1);
    clock += 1;
    images.image("org.example.NotInstalled", 32);
    EXPECT_EQ(lookUps, 2);  // a minute old: looked up again
    // The repeated look-up above replaced its entry, so 400 new ids bring the total to 401. The
    // limit is tested before storing: the last id still finds 400 and is added, while the next
    // finds 401, empties the store and is left alone in it.
    for (int i = 0; i < 400; ++i) images.image("id" + std::to_string(i), 8);
    EXPECT_EQ(images.kept(), 401u);
    images.image("one-more", 8);
    EXPECT_EQ(images.kept(), 1u);  // emptied whole before the store
}

// An application not yet reached is drawn without colour: each pixel its own lightness, its
// transparency kept (a premultiplied pixel read back straight).
TEST(KitAppImages, AGreyedIconKeepsLightnessAndTransparency) {
    // The expected grey is Qt's weighted one, not a plain average: pure red gives 87 and pure blue
    // 39. Fully transparent black must stay as it is.
    struct Case {
        QRgb in;
        QRgb out;
    } cases[] = {
        {qRgba(255, 0, 0, 255), qRgba(qGray(255, 0, 0), qGray(255, 0, 0), qGray(255, 0, 0), 255)},
        {qRgba(0, 0, 255, 255), qRgba(qGray(0, 0, 255), qGray(0, 0, 255), qGray(0, 0, 255), 255)},
        {qRgba(200, 200, 200, 255), qRgba(200, 200, 200, 255)},
        {qRgba(0, 160, 0, 128), qRgba(qGray(0, 160, 0), qGray(0, 160, 0), qGray(0, 160, 0), 128)},
        {qRgba(0, 0, 0, 0), qRgba(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setPixel(0, 0, c.in);
        const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Each pixel goes in both straight and premultiplied. Green 160 at alpha 128 is stored
        // premultiplied as about 80; greying that value directly would give 40 in place of the 80
        // expected.
        for (const QImage& source : {image, premultiplied}) {
            const QRgb got = AppIcon::withoutColour(source).pixel(0, 0);
            EXPECT_EQ(qAlpha(got), qAlpha(c.out)) << std::hex << c.in;
            // Premultiplying rounds, so a half-transparent value can come back slightly off; hence
            // the tolerance of 2. The three channels must still equal each other exactly.
            EXPECT_NEAR(qRed(got), qRed(c.out), 2) << std::hex << c.in;
            EXPECT_EQ(qRed(got), qGreen(got));
            EXPECT_EQ(qGreen(got), qBlue(got));
        }
    }
}

}  // namespace
}  // namespace moxel
