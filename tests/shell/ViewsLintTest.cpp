// Every view of the program passes qmllint, a new folder's as well: the areas lint their own views
// with their own checks; this one walks the whole tree so that no view goes unlinted.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QStringList>

#include "support/QmlLint.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

TEST(ProgramViews, EveryViewInTheTreePassesQmlLint) {
    if (!test::qmlLintInstalled()) GTEST_SKIP() << "qmllint is not installed";
    QStringList files;
    QDirIterator it(QString::fromStdString(test::sourceDir()) + "/AmberMoxel", {"*.qml"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    ASSERT_GE(files.size(), 300) << "the views were not found";
    // The linter's findings without its notes (an unused import is told as "Info").
    std::string findings;
    for (const QString& line : QString::fromStdString(test::qmlLintFindings(files, 180000)).split('\n'))
        if (line.contains(".qml:") && !line.startsWith("Info:")) findings += line.toStdString() + "\n";
    EXPECT_EQ(findings, "");
}

}  // namespace
}  // namespace moxel
