#pragma once
// Library links handed to the program: an address of its own scheme
// (ambermoxel://library/<shelf>/<id>[?templates=a,b]) or "--library-link" <address> among the
// launch arguments.
#include <optional>
#include <string>
#include <vector>

#include "App/LibraryLink.h"
#include "AppState/Destination.h"

namespace moxel::LibraryLinkReading {

inline constexpr std::size_t maximumTemplates = 300;

// A link with its template list normalised (trimmed of spaces and tabs, lower-cased, without
// empties or repeats, at most 300, kept only for a template pack).
LibraryLink make(LibraryLink::Shelf shelf, std::string id, const std::vector<std::string>& templates);

// Nothing when the address is not a library link.
std::optional<LibraryLink> fromURL(const std::string& address);
// The first "--library-link" and the address after it; nothing when absent or unreadable.
std::optional<LibraryLink> fromArguments(const std::vector<std::string>& arguments);

// The link as an address: ambermoxel://library/<shelf>/<id>, with "?templates=a,b" only when
// templates are picked out; the id and each template are percent-encoded.
std::string url(const LibraryLink& link);
// The launch arguments that carry the link: "--library-link" and its address.
std::vector<std::string> arguments(const LibraryLink& link);

// Where the main window goes for a link's shelf.
Destination destination(const LibraryLink& link);

}  // namespace moxel::LibraryLinkReading
