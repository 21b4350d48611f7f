// A detail of several lines (the address) is written in the guessing area: every line 19.6
// points high, the rest of the card's value guessed 0.6 s after the last key, Tab taking it and
// then going on to the next detail, Escape putting a guess away and then ending the editing.
// Over a real app model and the main window, offscreen.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <gtest/gtest.h>

#include "Ghost/GhostFieldModels.h"
#include "Ghost/GhostTimer.h"
#include "Shell/MainWindow.h"
#include "TemplateStore/CardFillWords.h"
#include "YourDetails/YourDetailsModel.h"
#include "templateswindow/TemplatesRig.h"

namespace moxel {
namespace {

bool areaUntil(const std::function<bool()>& check) {
    QElapsedTimer clock;
    clock.start();
    while (!check()) {
        if (clock.elapsed() > 5000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

void areaPress(QQuickWindow* window, int key, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window, &down);
    QCoreApplication::sendEvent(window, &up);
    kittest::settle();
}

void areaType(QQuickWindow* window, const QString& text) {
    for (QChar c : text) areaPress(window, 0, QString(c));
}

struct AreaDetailsTab : tabtest::TabRig {
    ManualGhostTimers timers;  // the area's pause is fired by hand
    std::unique_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;
    AreaDetailsTab() {
        view.reset();
        model->setOnboardingComplete(true);
        window = std::make_unique<MainWindow>(*model);
        window->open();
        quick = qobject_cast<QQuickWindow*>(window->window());
        go(TemplateScope{TemplateScope::Kind::me, ""});
        kittest::settle(20);
    }
    ~AreaDetailsTab() { window.reset(); }
    QQuickItem* find(const QString& name) { return quick ? kittest::Scene::find(quick->contentItem(), name) : nullptr; }
};

TEST(DetailArea, TheAddressIsWrittenInTheGuessingArea) {
    kittest::Messages messages;
    AreaDetailsTab tab;
    auto* details = tab.window->routes()->model<YourDetailsModel>("yourDetails");
    ASSERT_NE(details, nullptr);
    const auto card = tab.folder.path() / "me.vcf";
    test::writeText(card, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nADR:;;1 High Street;Leeds;;LS1 1AA;UK\r\nEND:VCARD\r\n");
    tab.model->preferences().set(PreferenceValue(card.string()), cardfill::cardFileKey);
    details->readCard();
    const QString whole = details->guessFor("address", "");
    ASSERT_TRUE(whole.contains('\n')) << whole.toStdString();

    QQuickItem* row = tab.find("detail-row-address");
    ASSERT_NE(row, nullptr);
    QQuickItem* input = kittest::Scene::find(row, "input");
    ASSERT_NE(input, nullptr);
    QQuickItem* area = input->parentItem();
    auto* areaModel = area ? area->property("areaModel").value<GhostTextAreaModel*>() : nullptr;
    auto* ghost = area ? area->property("textView").value<GhostTextView*>() : nullptr;
    ASSERT_TRUE(areaModel && ghost) << "the address is not written in the guessing area";
    EXPECT_DOUBLE_EQ(areaModel->lineHeight(), 19.6);
    EXPECT_TRUE(areaModel->allowsLineBreaks);
    EXPECT_EQ(areaModel->title, "Address");
    EXPECT_EQ(areaModel->placeholder, "Add your address");

    input->forceActiveFocus();
    kittest::settle();
    ASSERT_TRUE(row->property("editing").toBool());
    areaType(tab.quick, "1 Hi");
    auto* pause = dynamic_cast<ManualGhostTimer*>(areaModel->restTimer());
    ASSERT_TRUE(pause && pause->active());
    EXPECT_DOUBLE_EQ(pause->interval(), 0.6);
    EXPECT_FALSE(ghost->guess()) << "nothing before the pause";
    ASSERT_TRUE(pause->fire());
    ASSERT_TRUE(areaUntil([&] { return ghost->guess().has_value(); }));
    EXPECT_EQ(*ghost->guess(), whole.mid(4));
    EXPECT_EQ(tab.store().me().value("address"), "1 Hi");  // every key is kept

    // Escape puts the guess away and keeps the editing; Tab without a guess goes on.
    areaPress(tab.quick, Qt::Key_Escape);
    EXPECT_FALSE(ghost->guess());
    EXPECT_TRUE(input->hasActiveFocus());
    areaType(tab.quick, "g");
    ASSERT_TRUE(pause->fire());
    ASSERT_TRUE(areaUntil([&] { return ghost->guess().has_value(); }));
    areaPress(tab.quick, Qt::Key_Tab, "\t");
    EXPECT_EQ(input->property("text").toString(), whole);
    EXPECT_EQ(tab.store().me().value("address"), whole.toStdString());
    // The lines of the value stand 19.6 points apart.
    const int second = whole.indexOf('\n') + 1;
    auto first = ghost->insertionPoint(0), next = ghost->insertionPoint(second);
    ASSERT_TRUE(first && next);
    EXPECT_NEAR(next->baseline - first->baseline, 19.6, 0.01);
    EXPECT_TRUE(input->hasActiveFocus()) << "the Tab that takes the guess stays";
    areaPress(tab.quick, Qt::Key_Tab, "\t");
    EXPECT_FALSE(input->hasActiveFocus());
    QQuickItem* signature = kittest::Scene::find(tab.find("detail-row-signature"), "signature-text");
    ASSERT_NE(signature, nullptr);
    EXPECT_TRUE(signature->hasActiveFocus());
    EXPECT_EQ(tab.store().me().value("address")->find('\t'), std::string::npos);

    // Escape without a guess ends the editing; what was written stays.
    input->forceActiveFocus();
    kittest::settle();
    areaPress(tab.quick, Qt::Key_Escape);
    EXPECT_FALSE(input->hasActiveFocus());
    EXPECT_FALSE(row->property("editing").toBool());
    EXPECT_EQ(tab.store().me().value("address"), whole.toStdString());
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

}  // namespace
}  // namespace moxel
