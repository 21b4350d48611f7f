/*
 * Holds the wording and ordering rules of the Apps section, working on plain values only.
 * AppEntry::make turns facts into a status, a setup flag and notes; AppsList then filters, sorts
 * and groups the finished entries, while AppsPreview picks the tiles and words the summary.
 * Grouping relies on the setup and off flags that make has set.
 */
#include "SettingsTab/AppsPage.h"

#include <algorithm>
#include <unicode/unistr.h>

#include "Text/TemplateText.h"

namespace moxel {

AppEntry AppEntry::make(const Facts& f) {
    AppEntry e;
    e.id = f.id;
    e.name = f.name;
    e.off = f.off;
    e.needsEnabling = f.needsEnabling;
    e.ownSpelling = f.ownSpelling;
    e.moxelSpelling = f.moxelSpelling;
    // Without the permission, an application needs screen reading if it draws its own text or
    // hasn't worked yet. One that works and isn't a canvas doesn't need it; a working canvas still
    // does.
    e.needsScreen = !f.screenRecording && (f.canvas || !f.working);
    if (e.needsScreen) e.screenButton = f.screenNeedsReopen ? "Reopen Now" : "Allow screen reading";
    // Having worked outweighs having been unreadable.
    const bool stuck = f.unreadable && !f.working;
    const std::string& name = f.name;

    // The first match wins, so the order is a priority. An application that is off says only "Off"
    // and never sets setup, even if its editor mode or screen reading is missing; this keeps it
    // out of "Needs setup".
    if (f.off) {
        e.status = "Off";
    } else if (f.needsEnabling) {
        e.status = "Turn on accessibility mode";
        e.setup = true;
    } else if (f.editorConfigured && !f.working) {
        e.status = "Restart " + name + " to finish setup";
        e.setup = true;
    } else if (e.needsScreen) {
        e.status = f.screenNeedsReopen ? "Reopen Amber Moxel to read the screen" : "Allow screen reading";
        e.setup = true;
    } else {
        // A canvas gets here only with screen reading allowed. The same holds for a stuck
        // application, because without the permission needsScreen has already claimed it.
        if (f.working && f.canvas) e.status = "Works, read from the screen";
        else if (f.working) e.status = "Works";
        else if (stuck) e.status = "Can't read its text";
        else e.status = "No suggestions shown yet";
        if (f.ownSpelling)
            e.status += f.moxelSpelling ? " · checks its own spelling, and Moxel’s is on too" : " · checks its own spelling";
    }

    // Notes are chosen apart from the status, so one entry can collect several, and an application
    // that is off still gets those that apply.
    if (f.needsEnabling)
        e.notes.push_back(name + " shares its editor text with the desktop’s accessibility only in its accessibility "
                                 "mode. Enable turns that on in its settings.json and keeps a backup next to it.");
    else if (f.editorConfigured)
        e.notes.push_back("Accessibility mode is on. Restart " + name + " to apply it.");
    // The canvas note is given even once the permission is granted. The else keeps a canvas from
    // getting two notes about screen reading.
    if (f.canvas)
        e.notes.push_back(name + " draws its own text, so the cursor and font are read from the screen as you type. "
                                 "This needs screen reading.");
    else if (e.needsScreen)
        e.notes.push_back("Suggestions in " + name +
                          " are lined up with its text and font on screen, which needs screen reading.");
    if (stuck)
        e.notes.push_back(name + " doesn't share its text with the desktop’s accessibility, and no cursor showed on "
                                 "screen where you typed, so suggestions can't appear there. Click into a text area "
                                 "and type to try again.");
    if (f.ownSpelling) e.notes.push_back(spellingNote(name, f.moxelSpelling));
    if (f.richSignature)
        e.notes.push_back("Your signature is pasted in " + name +
                          " with its bold and links, and Moxel puts back what you’d copied. Choose the apps under "
                          "your signature in Your details.");
    return e;
}

std::string AppEntry::spellingNote(const std::string& name, bool moxel) {
    if (moxel) return name + " checks spelling and grammar itself. Moxel’s marks and typo fixes are on here too, as you asked.";
    return name + " checks spelling and grammar itself, so Moxel leaves them to it: no marks or typo fixes from Moxel here.";
}

namespace {

// Case folding works on Unicode text, not bytes, so "É" and "é" compare equal. Accents are kept:
// "e" doesn't find "é".
icu::UnicodeString folded(const std::string& text) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
    s.foldCase();
    return s;
}

// The sort is stable, so entries with equal names keep the order they came in.
void sortByName(std::vector<AppEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const AppEntry& a, const AppEntry& b) { return templatetext::standardLess(a.name, b.name); });
}

}  // namespace

namespace AppsList {

// The id is searched as well as the name, so an application can be found by either.
bool matches(const AppEntry& entry, const std::string& search) {
    if (search.empty()) return true;
    const icu::UnicodeString wanted = folded(search);
    return folded(entry.name).indexOf(wanted) >= 0 || folded(entry.id).indexOf(wanted) >= 0;
}

std::vector<Group> groups(std::vector<AppEntry> entries, const std::string& search) {
    std::erase_if(entries, [&](const AppEntry& e) { return !matches(e, search); });
    sortByName(entries);
    std::vector<Group> out{{"Needs setup", {}}, {"On", {}}, {"Off", {}}};
    // The indexes follow the order of the titles above: setup is tested first, then off, and the
    // rest are on. Entries arrive sorted, so each group is sorted too.
    for (auto& e : entries) out[e.setup ? 0 : e.off ? 2 : 1].entries.push_back(std::move(e));
    // Empty groups can go only now, since the step above relies on fixed positions.
    std::erase_if(out, [](const Group& g) { return g.entries.empty(); });
    return out;
}

}  // namespace AppsList

namespace AppsPreview {

std::vector<AppEntry> tiles(std::vector<AppEntry> entries) {
    sortByName(entries);
    // A stable partition puts the applications that are on first and keeps both halves in name
    // order. Cutting to six afterwards drops the off ones first: five on and four off give five on
    // and one off.
    std::stable_partition(entries.begin(), entries.end(), [](const AppEntry& e) { return !e.off; });
    if (entries.size() > 6) entries.resize(6);
    return entries;
}

// A single off application is named, more are counted: 1 on with one off gives "On in 1 app, off
// in" and its name; 3 on with two off gives "On in 3 apps, off in 2".
std::string sentence(int on, const std::vector<std::string>& offNames) {
    if (on == 0 && offNames.empty()) return "None met yet";
    std::string out = "On in " + std::to_string(on) + " app" + (on == 1 ? "" : "s");
    if (!offNames.empty())
        out += ", off in " + (offNames.size() == 1 ? offNames.front() : std::to_string(offNames.size()));
    return out;
}

}  // namespace AppsPreview

}  // namespace moxel
