#include "Accessibility/EditEvidence.h"

#include "Platform/Graphemes.h"

namespace moxel {

namespace {

int lettersAndNumbers(std::string_view text) {
    int count = 0;
    graphemes::forEach(text, [&](std::size_t start, std::size_t end) {
        std::string_view character = text.substr(start, end - start);
        if (graphemes::isLetter(character) || graphemes::isNumber(character)) ++count;
        return true;
    });
    return count;
}

bool sameField(const FieldSnapshot& a, pid_t pid, const ElementRef& element) {
    return a.pid == pid && sameElement(a.element, element);
}

}  // namespace

bool EditEvidence::admits(const FieldSnapshot& snapshot, std::string_view typed) {
    if (snapshot.editable) return true;
    if (proven && proven->pid == snapshot.pid && sameElement(proven->element, snapshot.element)) return true;

    auto prove = [&] {
        proven = Proven{snapshot.pid, snapshot.element};
        previous = snapshot;
        return true;
    };
    // Texts are compared as characters: the host may hand back in composed form what the keys
    // typed decomposed, and the other way round.
    if (lettersAndNumbers(typed) >= 3) {
        const std::string prefix = graphemes::nfc(snapshot.context.prefix);
        const std::string tail = graphemes::nfc(typed);
        if (prefix.size() >= tail.size() && std::string_view(prefix).substr(prefix.size() - tail.size()) == tail)
            return prove();
    }
    if (previous && sameField(*previous, snapshot.pid, snapshot.element)) {
        const auto& a = previous->context;
        const auto& b = snapshot.context;
        if (previous->documentLength != snapshot.documentLength || !graphemes::equivalent(a.prefix, b.prefix) ||
            !graphemes::equivalent(a.suffix, b.suffix) || !graphemes::equivalent(a.clipboard, b.clipboard) ||
            !graphemes::equivalent(a.nearby, b.nearby))
            return prove();
    }
    previous = snapshot;
    return false;
}

}  // namespace moxel
