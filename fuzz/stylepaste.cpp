// HTML pasted into the signature (hostile: any page the writer copied from): the markup is
// written again in its plain form, which must read the same way a second time, nest no deeper
// than allowed and load nothing when a document reads it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QGuiApplication>
#include <QTextBlock>

#include "YourDetails/PastedHtml.h"

namespace {

// Deepest nesting of elements in the plain form, where every tag is well formed.
int plainNesting(const QString& html) {
    int depth = 0, deepest = 0;
    for (qsizetype i = 0; i + 1 < html.size(); ++i) {
        if (html[i] != u'<') continue;
        if (html[i + 1] == u'/') {
            --depth;
        } else if (!QStringView(html).mid(i).startsWith(u"<br>") && !QStringView(html).mid(i).startsWith(u"<hr>")) {
            deepest = std::max(deepest, ++depth);
        }
    }
    if (depth != 0) __builtin_trap();  // every element is closed
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QString> plain = moxel::PastedHtml::sanitized(html);
    if (!plain) return 0;
    if (plainNesting(*plain) > moxel::PastedHtml::nestingLimit) __builtin_trap();
    if (moxel::PastedHtml::sanitized(*plain) != plain) __builtin_trap();  // the plain form is stable
    moxel::PasteScratchDocument document;
    document.setHtml(*plain);
    qsizetype characters = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) characters += block.length();
    if (characters < 1) __builtin_trap();
    return 0;
}
