/*
 * Carries the words and the saving of the phone export. The store's templates go through
 * TextReplacements once, and the resulting Export is then read by the functions for the lead, the
 * notes, the button title, the example and the file. Sentences that name triggers are cut into
 * pieces, so that the view can draw a trigger differently from the words around it. Saving hands a
 * callback to the file chooser, which writes the property list once a path comes back.
 */
#include "Sharing/PhoneExport.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <system_error>

#include "Dialogs/FileChooser.h"
#include "Library/FileBytes.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/TemplatePack.h"

namespace moxel::PhoneExport {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Characters, not bytes, as the prefix is dropped from a trigger.
std::string withoutPrefix(const std::string& shortcut, const std::string& prefix) {
    // Both lengths are counted in QString's UTF-16 units, so a prefix outside ASCII is cut off
    // whole. The shortcut is taken to start with the prefix; this isn't tested here.
    const QString whole = q(shortcut);
    return whole.mid(q(prefix).size()).toStdString();
}

}  // namespace

TextReplacements::Export exportFor(const TemplateStore& store, const std::string& prefix,
                                   const std::map<std::string, std::string>& existing, const std::string& language,
                                   const std::optional<std::string>& region) {
    return TextReplacements::exported(store.mine().templates, prefix, store.me(), store.company(), existing,
                                      language.empty() ? "en" : language, region, store.mine().language);
}

std::string lead(const TextReplacements::Export& exported) {
    if (!exported.entries.empty())
        return "Apple\u2019s text replacements reach your iPhone and iPad through iCloud, by way of a Mac on the same "
               "Apple account. Your templates with nothing to fill can go with them.";
    // From here on there is nothing to export. The count of templates already in place tells "all
    // done" apart from "each one needs filling".
    const size_t already = exported.already.size();
    if (already == 0)
        return "Apple\u2019s text replacements reach your iPhone and iPad, but they can\u2019t fill anything in, and "
               "each of your templates needs something filled as it\u2019s typed.";
    const std::string middle = " in Text Replacements already, so your iPhone and iPad have ";
    if (already == 1) return "Your one template with nothing to fill is" + middle + "it through iCloud.";
    if (already == 2) return "Both your templates with nothing to fill are" + middle + "them through iCloud.";
    return "All " + std::to_string(already) + " of your templates with nothing to fill are" + middle +
           "them through iCloud.";
}

std::string exportTitle(size_t entries) {
    if (entries == 0) return "Nothing to export";
    if (entries == 1) return "Export 1 template\u2026";
    return "Export " + std::to_string(entries) + " templates\u2026";
}

std::vector<std::string> notes(const TextReplacements::Export& exported, const std::string& prefix) {
    if (!exported.entries.empty()) return TextReplacements::notes(exported, prefix);
    // Works on a copy with the `already` list emptied, because lead() has told of those templates
    // when there is nothing to export. The caller's export stays as it was.
    TextReplacements::Export quiet = exported;
    quiet.already.clear();
    return TextReplacements::notes(quiet, prefix);
}

std::vector<Piece> withTriggers(const std::string& sentence, const std::string& prefix) {
    const QString text = q(sentence);
    const QString lead = q(prefix);
    // The prefix is escaped because it may hold characters with a meaning in a pattern, such as
    // "." or "\". With the prefix ";;", "Type ;;sig here" becomes "Type ", the trigger "sig" and "
    // here".
    const QRegularExpression pattern(QRegularExpression::escape(lead) + "[a-z0-9][a-z0-9-]*");
    std::vector<Piece> pieces;
    qsizetype at = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        // The test avoids an empty piece when a trigger opens the sentence or directly follows
        // another.
        if (match.capturedStart() > at) pieces.push_back({text.mid(at, match.capturedStart() - at).toStdString(), false});
        pieces.push_back({match.captured().mid(lead.size()).toStdString(), true});
        at = match.capturedEnd();
    }
    if (at < text.size()) pieces.push_back({text.mid(at).toStdString(), false});
    return pieces;
}

std::vector<Piece> triggers(const std::vector<std::string>& names) {
    constexpr size_t shown = 8;
    const size_t count = std::min(names.size(), shown);
    // The final " and " joins the last name only when all of them fit. Eight names end in "g and
    // h"; ten give eight names with commas and then " and 2 more".
    const bool all = names.size() <= shown;
    std::vector<Piece> pieces;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) pieces.push_back({all && i + 1 == count ? " and " : ", ", false});
        pieces.push_back({names[i], true});
    }
    if (!all) pieces.push_back({" and " + std::to_string(names.size() - shown) + " more", false});
    return pieces;
}

std::string example(const TextReplacements::Export& exported, const std::string& prefix, const TemplatePack& mine,
                    const std::map<std::string, TemplateUsage>& usage) {
    // Use counts are keyed by template id, while an export entry has just its shortcut, so the
    // name is first looked up among the own templates. An unknown or unused one counts as 0.
    auto used = [&](const std::string& name) -> int64_t {
        for (const Template& t : mine.templates)
            if (t.trigger == name) {
                auto found = usage.find(t.id);
                return found == usage.end() ? 0 : found->second.count;
            }
        return 0;
    };
    std::optional<std::pair<std::string, int64_t>> best;
    for (const auto& entry : exported.entries) {
        const std::string name = withoutPrefix(entry.shortcut, prefix);
        const int64_t count = used(name);
        // Ties go to the lesser name, so the result doesn't depend on the order of the entries.
        // With "sig" and "addr" at 4 uses and "bye" at 2, "addr" wins.
        if (!best || count > best->second || (count == best->second && name < best->first)) best = {name, count};
    }
    return best ? best->first : "sig";
}

void save(const TextReplacements::Export& exported, FileChooser& chooser,
          std::function<void(const std::string& path)> saved, std::function<void(const std::string& message)> failed) {
    FileChoice choice;
    choice.mode = FileChoice::Mode::save;
    choice.title = QString::fromUtf8(saveTitle);
    choice.message = QString::fromUtf8(saveMessage);
    choice.nameFilters = {QStringLiteral("Property lists (*.plist)")};
    choice.suggestedName = QString::fromUtf8(TextReplacements::fileName);
    // The callback owns this copy, so it needs nothing from `exported`, a reference, if the
    // chooser answers after this function has returned.
    const std::vector<TextReplacements::Entry> entries = exported.entries;
    chooser.choose(choice, [entries, saved = std::move(saved), failed = std::move(failed)](std::optional<QString> path) {
        if (!path || path->isEmpty()) return;
        const std::string file = path->toStdString();
        // system_error derives from std::exception, so its handler must come first to give the
        // plain reason from the error code. Both handlers return, which keeps `saved` from running
        // after a failure. `saved` is called outside the try, so an exception it throws isn't
        // reported as a failed write.
        try {
            FileBytes::write(file, TextReplacements::propertyList(entries));
        } catch (const std::system_error& error) {
            if (failed)
                failed("Couldn\u2019t save " + QFileInfo(*path).fileName().toStdString() + ": " + error.code().message() + ".");
            return;
        } catch (const std::exception& error) {
            if (failed) failed("Couldn\u2019t save " + QFileInfo(*path).fileName().toStdString() + ": " + error.what());
            return;
        }
        if (saved) saved(file);
    });
}

}  // namespace moxel::PhoneExport
