// The scratchpad as a writer comes to it: the buttons that open it leave the caret in it, and a
// suggestion counts as shown only once the editor has drawn it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ModelPage/ModelPageModel.h"
#include "Onboarding/OnboardingModel.h"
#include "Suggestion/SuggestionDraft.h"
#include "support/ReplyStart.h"
#include "write/WriteRig.h"

namespace moxel {
namespace {

using writetest::eventually;
using writetest::WriteRig;

// Shows `tab`; the page it replaced is gone (each tab's page is made anew when shown).
void arrivalShows(WriteRig& rig, MainTab tab) {
    rig.model->setTab(tab);
    kittest::settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    kittest::settle();
}

TEST(ScratchpadArrival, TheButtonsThatOpenTheScratchpadLeaveTheCaretInIt) {
    struct Case {
        const char* name;
        std::function<void(WriteRig&)> open;
    };
    const Case cases[] = {
        {"Try in Scratchpad",
         [](WriteRig& rig) {
             ModelPageModel page(*rig.model);
             page.openScratchpad();
         }},
        {"Open Scratchpad",
         [](WriteRig& rig) {
             // The wizard's last step in the window, then its forward button's work.
             rig.model->setOnboardingComplete(false);
             rig.model->setOnboardingStep(3);
             kittest::settle();
             OnboardingModel wizard(*rig.model);
             wizard.finish();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRig rig;
        arrivalShows(rig, MainTab::settings);
        ASSERT_EQ(rig.view(), nullptr);
        c.open(rig);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(eventually([&] { return rig.editor() && rig.editor()->hasActiveFocus(); }, std::chrono::seconds(5)))
            << "the scratchpad has no keyboard";
        // What is typed at once lands in it.
        rig.type("Hi");
        EXPECT_EQ(rig.text(), "Hi");
    }
}

// Counted once drawn, however the reply comes: whole, or its first words handed to the editor and
// the rest of it arriving before the editor could draw them.
TEST(ScratchpadArrival, ASuggestionCountsAsShownOnlyOnceDrawn) {
    const std::vector<std::string> pieces = {" lovely", " spring", " flowers."};
    for (const bool heldAfterFirstWords : {false, true}) {
        SCOPED_TRACE(heldAfterFirstWords ? "the rest of the reply comes while the first words wait to be drawn"
                                         : "the reply as it streams");
        WriteRig rig(pieces);
        if (heldAfterFirstWords) {
            // The reply's last piece waits until let go.
            rig.ollama->on(test::OllamaStandIn::chat, [pieces](const test::OllamaStandIn::Request& request) {
                std::vector<std::string> all = pieces;
                const std::string start = test::requiredReplyStart(request.body);
                if (!start.empty()) all.insert(all.begin(), start);
                return test::OllamaStandIn::chatReply(all, {.stallAfter = all.size() - 1})(request);
            });
        }
        ASSERT_TRUE(eventually([&] { return rig.model->inference().ready(); })) << "the stand-in model never got ready";
        // An editor with no room to draw in: the guess is given to it but never drawn.
        const double width = rig.editor()->width();
        rig.editor()->setWidth(0);
        rig.type("What a");
        ASSERT_TRUE(eventually([&] { return rig.view()->hasGuess(); })) << "no suggestion reached the editor";
        if (heldAfterFirstWords) {
            const QString firstWords = rig.view()->guessText();
            ASSERT_TRUE(rig.ollama->waitForStalls()) << "the reply was not held";
            rig.ollama->release();
            // The whole reply extends the first words, still undrawn.
            ASSERT_TRUE(eventually([&] { return rig.view()->guessText() != firstWords; }))
                << "the rest of the reply did not reach the editor";
        }
        int frames = 0;
        QObject::connect(rig.quick, &QQuickWindow::frameSwapped, rig.view(), [&] { ++frames; });
        rig.quick->update();
        ASSERT_TRUE(eventually([&] { return frames >= 2; })) << "the window draws no frames";
        EXPECT_EQ(rig.model->stats().displayed, 0);
        EXPECT_FALSE(rig.view()->paintedGuess());
        // Room again: the guess is drawn, and then it counts, once.
        rig.editor()->setWidth(width);
        ASSERT_TRUE(eventually([&] { return rig.model->stats().displayed == 1; }))
            << "the drawn suggestion was not counted";
        EXPECT_TRUE(eventually([&] { return rig.view()->paintedGuess() == rig.view()->guessText(); }))
            << "the guess on screen is not the editor's guess";
        EXPECT_EQ(rig.model->stats().displayed, 1);
    }
}

}  // namespace
}  // namespace moxel
