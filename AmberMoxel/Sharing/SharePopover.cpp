#include "Sharing/SharePopover.h"

#include <QString>
#include <QStringList>

#include "Fill/FillDate.h"
#include "Team/SentTemplate.h"
#include "Templates/TemplateReading.h"

namespace moxel::SharePopover {

namespace {

// A blank's starting text on one line: the pieces between line breaks, empty ones dropped,
// joined by single spaces.
std::string oneLine(const std::string& text) {
    // Each of these characters ends a piece, and empty pieces are dropped, so "a\r\n\nb" becomes
    // "a b" with a single space. Spaces inside a piece are kept.
    const QString breaks = QStringLiteral("\n\x0B\x0C\r\u0085\u2028\u2029");
    QStringList kept;
    QString piece;
    for (const QChar c : QString::fromStdString(text)) {
        if (breaks.contains(c)) {
            if (!piece.isEmpty()) kept << piece;
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.isEmpty()) kept << piece;
    return kept.join(QLatin1Char(' ')).toStdString();
}

// Lets a label that starts with a capital stand in the middle of a sentence; the letters after the
// first keep their case.
std::string firstLowered(const std::string& text) {
    QString s = QString::fromStdString(text);
    if (!s.isEmpty()) s.replace(0, 1, s.at(0).toLower());
    return s.toStdString();
}

}  // namespace

std::string who(const std::vector<std::string>& admins) {
    switch (admins.size()) {
    case 0: return "";
    case 1: return admins[0] + " can.";
    case 2: return admins[0] + " and " + admins[1] + " can.";
    case 3: return admins[0] + ", " + admins[1] + " and " + admins[2] + " can.";
    // Reached with four admins or more, so the number is at least 2 and the plural "others" fits:
    // five admins give "A, B and 3 others can."
    default: return admins[0] + ", " + admins[1] + " and " + std::to_string(admins.size() - 2) + " others can.";
    }
}

std::string reach(const std::string& company, const std::vector<std::string>& admins) {
    std::string sentence = "An admin adds it to a team pack, and it reaches every computer at " + company + ".";
    if (!admins.empty()) sentence += " " + who(admins);
    return sentence;
}

Said said(const Sending& sending, const std::optional<std::string>& from) {
    switch (sending.kind) {
    case Sending::Kind::ready:
    case Sending::Kind::sending:
        if (from) return {"They\u2019ll see it\u2019s from " + *from + ", on this computer.", false};
        return {"They\u2019ll see which computer it came from.", false};
    case Sending::Kind::sent: return {"They hear of it by email, and it waits for them on the admin page.", false};
    case Sending::Kind::failed: return {sending.sentence, true};
    }
    // Every kind returns above; this covers a value outside the enum, for which the compiler still
    // expects a result.
    return {};
}

std::optional<std::size_t> tooLong(const Template& t) {
    try {
        // Measures the JSON in bytes, as it is sent, rather than the visible text. A size equal to
        // the limit still fits. A template that can't be written as JSON also gives nothing, so an
        // empty result doesn't prove that it can be sent.
        const std::size_t bytes = SentTemplate::json(t).size();
        if (bytes > SentTemplate::limit) return bytes;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::string text(const Template& t, const MeProfile& me, const std::optional<CompanyDetails>& company,
                 const Snippet::Moment& now) {
    const SnippetValues values = me.snippetValues(company);
    std::string out;
    for (const auto& part : Snippet::typedParts(t.text)) {
        switch (part.kind) {
        case Snippet::Part::Kind::text: out += part.text; break;
        case Snippet::Part::Kind::stop: {
            const int64_t number = part.token.id;
            std::string starts = oneLine(part.token.fallback);
            // A blank without starting text still has to show in the copy, so blank 2 becomes
            // "blank 2".
            if (starts.empty()) starts = "blank " + std::to_string(number);
            Snippet::Hole hole;
            hole.id = number;
            hole.fallback = part.token.fallback;
            hole.options = part.token.options;
            // The blank's kind is asked of the template, with a hole rebuilt from the token. For a
            // date the raw fallback is written out in the blank's own format, if it has one; when
            // that yields nothing, the one-line text from above stays.
            if (t.type(hole) == Template::Blank::Kind::date) {
                const auto blank = t.blank(number);
                const auto format = blank ? blank->format : std::nullopt;
                if (auto date = FillDate::written(part.token.fallback, format, now.now, now.calendar, now.locale))
                    starts = *date;
            }
            out += starts;
            break;
        }
        case Snippet::Part::Kind::value:
            // The order matters: a real value wins, then the field's day in lower case, and the
            // reading label comes last, so a field without a value still leaves words in the copy.
            if (auto value = part.field.value(values, now)) out += *value;
            else if (auto day = part.field.day()) out += firstLowered(*day);
            else out += TemplateReading::label(part.field.name);
            break;
        case Snippet::Part::Kind::mark: break;
        }
    }
    return out;
}

bool syncAllowed(const std::optional<CompanyMembership>& membership) {
    return CompanyMembership::inForce(membership).iCloudSync;
}

bool syncSwitchable(bool inFolder, bool allowed) {
    // Being in the folder is enough, so that sync can still be turned off after a policy has
    // stopped allowing it.
    return inFolder || allowed;
}

bool insideStorage(const std::filesystem::path& folder, const std::filesystem::path& storage) {
    std::error_code error;
    // Both paths are resolved before comparing, so a link that leads into the storage folder is
    // noticed. The weak form accepts a folder that doesn't exist yet. If either path can't be
    // resolved, the answer is false.
    const auto chosen = std::filesystem::weakly_canonical(folder, error);
    if (error) return false;
    const auto own = std::filesystem::weakly_canonical(storage, error);
    if (error) return false;
    const auto relative = chosen.lexically_relative(own);
    // The comparison goes by path components, not by text. Against /data/app, the folder itself
    // gives "." and /data/app/sub gives "sub", both inside, while /data/apple gives "../apple" and
    // is outside. An empty result means that no relative path exists.
    return !relative.empty() && *relative.begin() != "..";
}

std::string syncLine(bool inFolder, bool allowed, bool folderAvailable, const std::optional<std::string>& org) {
    // The actual state comes before the policy: templates already in the folder are reported as
    // synced even when sync is no longer allowed. The organisation is named only when sync is
    // disallowed and its name isn't empty.
    if (inFolder) return "Synced through your folder";
    if (allowed)
        return folderAvailable ? "Only on this computer" : "Only on this computer. Choose a synced folder to sync them.";
    if (org && !org->empty()) return *org + " keeps templates on each computer";
    return "Only on this computer";
}

std::string unsentMessage(const std::string& prefix, const std::string& trigger, const std::string& company,
                          const std::string& sentence) {
    return prefix + trigger + " wasn\u2019t sent to " + company + "\u2019s admins. " + sentence;
}

}  // namespace moxel::SharePopover
