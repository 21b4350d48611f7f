/*
 * Turns library links into addresses or launch arguments and back, and picks the page of the main
 * window a link opens. Text from outside passes through one chain: the arguments yield an address,
 * the address is checked piece by piece, and what is left goes through the same function that
 * makes links in code. Both kinds of link therefore hold their template list in the same form. A
 * piece that does not fit makes the whole link nothing, while template items are merely thinned
 * out.
 */
#include "Shell/LibraryLinkReading.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

#include "Shell/CommandLine.h"

namespace moxel::LibraryLinkReading {

namespace {

std::string trimmedLower(const std::string& text) {
    auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    auto last = text.find_last_not_of(" \t");
    std::string kept = text.substr(first, last - first + 1);
    return QString::fromStdString(kept).toLower().toStdString();
}

std::optional<LibraryLink::Shelf> shelfNamed(const QString& lowered) {
    if (lowered == "extensions") return LibraryLink::Shelf::extensions;
    if (lowered == "template-packs") return LibraryLink::Shelf::templatePacks;
    if (lowered == "phrasebooks") return LibraryLink::Shelf::phrasebooks;
    return std::nullopt;
}

std::string rawValue(LibraryLink::Shelf shelf) {
    switch (shelf) {
    case LibraryLink::Shelf::extensions: return "extensions";
    case LibraryLink::Shelf::templatePacks: return "template-packs";
    case LibraryLink::Shelf::phrasebooks: return "phrasebooks";
    }
    return "extensions";
}

std::string encoded(const std::string& text) {
    return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

}  // namespace

LibraryLink make(LibraryLink::Shelf shelf, std::string id, const std::vector<std::string>& templates) {
    LibraryLink link;
    link.shelf = shelf;
    link.id = std::move(id);
    // A template list given for another shelf is dropped here.
    if (shelf != LibraryLink::Shelf::templatePacks) return link;
    std::vector<std::string> kept;
    for (const auto& text : templates) {
        std::string item = trimmedLower(text);
        // The limit counts kept items only, so blanks and repeats use none of it: " Letter",
        // "letter" and "" leave the single item "letter".
        if (item.empty() || kept.size() >= maximumTemplates) continue;
        if (std::find(kept.begin(), kept.end(), item) != kept.end()) continue;
        kept.push_back(std::move(item));
    }
    // An empty list leaves the field unset, and the address then gets no query.
    if (!kept.empty()) link.templates = std::move(kept);
    return link;
}

std::optional<LibraryLink> fromURL(const std::string& address) {
    QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.scheme().toLower() != "ambermoxel") return std::nullopt;
    if (url.host().isEmpty() || url.host().toLower() != "library") return std::nullopt;
    // Empty parts are skipped, so a trailing slash does no harm: "/extensions/abc/" still gives
    // two pieces. Decoding comes before the split, so an encoded slash separates pieces too.
    QStringList pieces = url.path(QUrl::FullyDecoded).split('/', Qt::SkipEmptyParts);
    if (pieces.size() != 2) return std::nullopt;
    auto shelf = shelfNamed(pieces[0].toLower());
    if (!shelf) return std::nullopt;
    // The first character must be a letter or digit, which refuses ids such as ".." or "-x".
    // Unlike the shelf's name, the id keeps its case.
    static const QRegularExpression idPattern("^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$");
    if (!idPattern.match(pieces[1]).hasMatch()) return std::nullopt;
    std::vector<std::string> templates;
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto& [name, value] : items) {
        if (name != "templates") continue;
        for (const auto& piece : value.split(',', Qt::SkipEmptyParts)) templates.push_back(piece.toStdString());
        // Only the first item of this name counts; later ones are ignored.
        break;
    }
    return make(*shelf, pieces[1].toStdString(), templates);
}

std::optional<LibraryLink> fromArguments(const std::vector<std::string>& arguments) {
    auto flag = std::find(arguments.begin(), arguments.end(), CommandLine::libraryLink);
    // The flag as the last argument has no address after it and gives nothing.
    if (flag == arguments.end() || flag + 1 == arguments.end()) return std::nullopt;
    return fromURL(*(flag + 1));
}

std::string url(const LibraryLink& link) {
    std::string address = "ambermoxel://library/" + rawValue(link.shelf) + "/" + encoded(link.id);
    if (link.templates) {
        std::string joined;
        // Items are encoded one by one and the commas added afterwards, so the separators stay
        // plain: "my note" and "memo" give my%20note,memo.
        for (const std::string& item : *link.templates) joined += (joined.empty() ? "" : ",") + encoded(item);
        address += "?templates=" + joined;
    }
    return address;
}

std::vector<std::string> arguments(const LibraryLink& link) { return {CommandLine::libraryLink, url(link)}; }

// Only the shelf decides the page; the id and the templates are not carried into the destination.
Destination destination(const LibraryLink& link) {
    switch (link.shelf) {
    case LibraryLink::Shelf::extensions: return Destination{MainTab::addOns, {}, AddOnsSection::extensions, {}};
    case LibraryLink::Shelf::phrasebooks: return Destination{MainTab::addOns, {}, AddOnsSection::phrasebooks, {}};
    case LibraryLink::Shelf::templatePacks: {
        TemplatesRoute route;
        route.scope.kind = TemplateScope::Kind::library;
        return Destination{MainTab::templates, {}, {}, route};
    }
    }
    return Destination{};
}

}  // namespace moxel::LibraryLinkReading
