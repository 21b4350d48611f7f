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
    const std::string& prefix = snapshot.context.prefix;
    if (lettersAndNumbers(typed) >= 3 && prefix.size() >= typed.size() &&
        std::string_view(prefix).substr(prefix.size() - typed.size()) == typed)
        return prove();
    if (previous && sameField(*previous, snapshot.pid, snapshot.element)) {
        const auto& a = previous->context;
        const auto& b = snapshot.context;
        if (previous->documentLength != snapshot.documentLength || a.prefix != b.prefix || a.suffix != b.suffix ||
            a.clipboard != b.clipboard || a.nearby != b.nearby)
            return prove();
    }
    previous = snapshot;
    return false;
}

}  // namespace moxel
