#pragma once
// What an extension's page and its options editor share: an option's help text as styled text in
// which only secure web links stay links, the warnings under the field that names a command's
// slash names, and the signature of a package's option values (the key its samples and choice
// previews are run again under). Main thread (the help text uses Qt's text document).
#include <QString>
#include <map>
#include <string>
#include <vector>

#include "Extensions/ExtensionPackage.h"
#include "Extensions/SettingValue.h"

class QTextDocument;

namespace moxel {

class ExtensionStore;

struct ExtensionOptions {
    ExtensionOptions() = delete;

    // The help text read as Markdown (failing that, as plain text) with every link that is not
    // "https:" taken out (its words stay); as rich text for a view.
    static QString linked(const QString& help);
    // The same as a document, and the links it still holds, in order.
    static void link(QTextDocument& document, const QString& help);
    static std::vector<std::string> links(const QTextDocument& document);

    static std::vector<std::string> nameNotes(const ExtensionStore& store, const ExtensionPackage& package,
                                              const std::string& entered, const std::string& fallback);

    // Compact JSON of the values with sorted keys, "#", the generation.
    static std::string signature(const std::map<std::string, SettingValue>& values, long long generation);
};

}  // namespace moxel
