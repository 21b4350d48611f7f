#include "Accessibility/MarksSupport.h"

#include "Accessibility/MarkText.h"
#include "Accessibility/TextBoxes.h"
#include "Platform/Graphemes.h"

namespace moxel {

bool MarksSupport::refuses(const std::string& bundleID, const std::string& ownBundleID,
                           const std::set<std::string>& excluded) {
    return bundleID.empty() || bundleID == ownBundleID || excluded.count(bundleID) || isProtectedApplication(bundleID);
}

std::optional<MarkSource> MarksSupport::markSource(const std::optional<RunningApplication>& app, const std::set<std::string>& excluded,
                                                   bool inputMethod, bool secureInput, const std::string& ownBundleID,
                                                   TextFieldAccess& access, Searches& searches) {
    if (secureInput || inputMethod || !app) return std::nullopt;
    if (refuses(app->bundleID, ownBundleID, excluded)) return std::nullopt;
    ElementRef application = searches.application(*app);
    if (!application) return std::nullopt;
    ElementRef focused = searches.focusedElement(application);
    if (!focused) return std::nullopt;
    access.setTimeout(focused, elementTimeout);
    if (auto source = MarkText::markSource(focused, app->pid, app->bundleID, access)) return source;

    auto roleValue = access.value(focused, AX::role);
    auto* role = valueAs<std::string>(roleValue);
    ElementRef candidate;
    if (role && *role == AX::webAreaRole)
        candidate = searches.editableFromSelection(focused);
    if (!candidate) candidate = searches.textElement(focused);
    if (!candidate || sameElement(candidate, focused)) return std::nullopt;
    access.setTimeout(candidate, elementTimeout);
    return MarkText::markSource(candidate, app->pid, app->bundleID, access);
}

std::pair<std::string, int64_t> MarksSupport::caretLine(const FieldSnapshot& snapshot) {
    const std::string& prefix = snapshot.context.prefix;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < prefix.size()) {
        std::size_t before = i;
        char32_t c = graphemes::decode(prefix, i);
        if (graphemes::isLineBreakScalar(c)) start = i;
        if (i == before) break;
    }
    std::string line = prefix.substr(start);
    return {line, snapshot.selection.location - graphemes::utf16Units(line)};
}

std::vector<std::optional<Rect>> MarksSupport::boundsOfLine(const std::vector<UTF16Range>& ranges,
                                                            const FieldSnapshot& snapshot, TextFieldAccess& access) {
    auto [line, lineStart] = caretLine(snapshot);
    return TextBoxes::boxes(ranges, line, lineStart, snapshot.element, access);
}

std::optional<std::string> MarksSupport::textBefore(const ElementRef& element, int64_t location, bool viaClipboard,
                                                    int64_t limit, TextFieldAccess& access) {
    if (viaClipboard) return std::nullopt;
    int64_t start = std::max<int64_t>(0, location - limit);
    if (location - start <= 0) return std::string();
    auto value = access.value(element, AX::stringForRange, UTF16Range{start, location - start});
    if (auto* s = valueAs<std::string>(value)) return *s;
    return std::nullopt;
}

}  // namespace moxel
