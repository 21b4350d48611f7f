// The apps that get the signature styled: the summary names the chosen ones as Babel lists them,
// the form offers every candidate but this program by name, and the row reads as plain text
// with none chosen.
#include <gtest/gtest.h>

#include <QProcess>
#include <QQuickItem>

#include "AppRecords/AppRecords.h"
#include "Platform/MemoryPreferences.h"
#include "YourDetails/SignatureAppsModel.h"
#include "kit/KitScene.h"

namespace moxel {
namespace {

TEST(SignatureApps, SummaryListsTheChosenByNameAndTheFormOffersEveryCandidateButThisProgram) {
    AppRecords records(std::make_shared<MemoryPreferences>(), nullptr, std::string("ambermoxel"));
    EXPECT_EQ(SignatureApps::names({}, records, "en"), std::nullopt);
    records.met("org.mail", "Mail");
    records.met("org.writer", "writer");
    records.met("ambermoxel", "Amber Moxel");
    records.setRichSignature("org.old", true);  // an earlier launch's choice, not met since
    records.setRichSignature("org.writer", true);
    EXPECT_EQ(SignatureApps::names({"org.writer"}, records, "en"), "writer");
    records.setRichSignature("org.mail", true);
    // Sorted as files are, then joined as Babel's English list pattern does.
    QProcess python;
    python.start("/usr/bin/python3", {"-c", "from babel.lists import format_list; "
                                            "print(format_list(['Mail', 'org.old', 'writer'], locale='en'))"});
    if (python.waitForFinished(30000) && python.exitCode() == 0)
        EXPECT_EQ(SignatureApps::names(records.richSignature(), records, "en"),
                  QString::fromUtf8(python.readAllStandardOutput()).trimmed().toStdString());
    EXPECT_EQ(SignatureApps::names(records.richSignature(), records, "en"), "Mail, org.old, and writer");
    std::vector<std::string> ids;
    for (const auto& [id, name] : SignatureApps::apps(records)) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::string>{"org.mail", "org.old", "org.writer"}));
    // Off again, the earlier launch's app is no candidate any more.
    records.setRichSignature("org.old", false);
    EXPECT_EQ(SignatureApps::apps(records).size(), 2u);
}

TEST(SignatureApps, RowWithoutChosenAppsSaysItIsTypedAsPlainText) {
    kittest::Messages messages;
    kittest::Scene scene(QByteArray(R"(
import "qrc:/ambermoxel/SettingsTab/qml"
SignatureAppsRow { width: 360 }
)"));
    ASSERT_TRUE(scene.item()) << scene.errors.toStdString();
    EXPECT_EQ(scene.find("signature-apps-summary")->property("text").toString(),
              QString::fromUtf8("No apps yet, so it’s typed as plain text"));
    EXPECT_EQ(scene.item()->property("summary").toString(), "");
    // The form opens with its note that apps come once used.
    QObject* form = nullptr;
    for (QObject* o : scene.item()->findChildren<QObject*>())
        if (o->objectName() == "signature-apps-form") form = o;
    ASSERT_TRUE(form);
    QMetaObject::invokeMethod(form, "open");
    kittest::settle();
    EXPECT_TRUE(form->property("visible").toBool());
    QStringList views;
    for (const QString& m : messages.all())
        if (!m.startsWith("This plugin does not support") && !m.startsWith("QStandardPaths:")) views << m;
    EXPECT_TRUE(views.isEmpty()) << views.join("\n").toStdString();
}

}  // namespace
}  // namespace moxel
