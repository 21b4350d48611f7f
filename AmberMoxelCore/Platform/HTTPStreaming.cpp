/*
 * Finds and replaces headers without regard to letter case, and overwrites a request's header
 * values and body when it is destroyed.
 */
#include "Platform/HTTPStreaming.h"

#include <algorithm>
#include <cctype>

#include "Platform/LocalServerRoutes.h"

namespace moxel {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for a negative char, hence the unsigned char casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::optional<std::string> findHeader(const HTTPHeaders& headers, std::string_view name) {
    for (const auto& [key, value] : headers)
        if (equalsIgnoringCase(key, name)) return value;
    return std::nullopt;
}

HTTPRequest::~HTTPRequest() {
    for (auto& header : headers) LocalServerRoutes::wipe(header.second);
    LocalServerRoutes::wipe(body);
}

void HTTPRequest::setHeader(std::string name, std::string value) {
    // Must run before the moves below, because the predicate still reads name.
    std::erase_if(headers, [&](const auto& h) { return equalsIgnoringCase(h.first, name); });
    headers.emplace_back(std::move(name), std::move(value));
}

}  // namespace moxel
