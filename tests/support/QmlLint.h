#pragma once
// qmllint over the program's views, with the checks that types registered from C++ defeat (they
// have no type descriptions for the linter) switched off. Header only: the caller links Qt.
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <string>

#include "support/SourceTree.h"

namespace moxel::test {

inline const QString qmlLintProgram = QStringLiteral("/usr/lib/qt6/bin/qmllint");

inline bool qmlLintInstalled() { return QFile::exists(qmlLintProgram); }

// Paths below AmberMoxel/ of the source tree, made whole.
inline QStringList programViews(std::initializer_list<const char*> files) {
    QStringList paths;
    for (const char* file : files) paths << QString::fromStdString(sourceDir()) + "/AmberMoxel/" + file;
    return paths;
}

// What the linter reported: empty when it ran and found nothing.
inline std::string qmlLintFindings(const QStringList& files, int timeoutMs = 60000) {
    QStringList args{"--import", "disable", "--type", "disable", "--unqualified", "disable",
                     "--property", "disable", "--compiler", "disable"};
    QProcess process;
    process.start(qmlLintProgram, args + files);
    if (!process.waitForFinished(timeoutMs)) return "qmllint did not finish";
    if (process.exitCode() == 0) return {};
    return (process.readAllStandardOutput() + process.readAllStandardError()).toStdString();
}

}  // namespace moxel::test
