/*
 * Searches an application's accessibility tree breadth first for a text field by title, starting
 * again from the application on every poll so that fields which appear late are still found.
 */
#include "DesktopHost.h"

#include <deque>

namespace moxel::testing {

ElementRef findField(TextFieldAccess& access, const ElementRef& app, const std::string& name) {
    ElementRef found;
    eventually([&] {
        std::deque<ElementRef> queue{app};
        // No set of visited elements is kept, so the cap of 600 visits is what ends a walk over a
        // tree that links back on itself.
        for (int visits = 0; !queue.empty() && visits < 600; ++visits) {
            ElementRef e = queue.front();
            queue.pop_front();
            auto title = access.value(e, AX::title);
            if (auto* t = valueAs<std::string>(title); t && *t == name && !sameElement(e, app)) {
                auto role = access.value(e, AX::role);
                auto* r = valueAs<std::string>(role);
                if (r && (*r == AX::textFieldRole || *r == AX::textAreaRole)) {
                    found = e;
                    return true;
                }
            }
            auto children = access.value(e, AX::children);
            if (auto* list = valueAs<std::vector<ElementRef>>(children))
                queue.insert(queue.end(), list->begin(), list->end());
        }
        return false;
    }, 40);
    return found;
}

}  // namespace moxel::testing
