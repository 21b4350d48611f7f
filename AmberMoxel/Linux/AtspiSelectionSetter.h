#pragma once
// Selection and text writes of other applications' elements over AT-SPI: the Text interface's
// caret and selection setters and the EditableText interface, called on the accessibility bus
// from the AT-SPI owner thread. Offsets arrive in UTF-16 units and are converted to the host's
// own units (Unicode scalars, or UTF-16 units for hosts that count those) from its text.
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include "Accessibility/SelectionMoves.h"
#include "Linux/AtspiThread.h"

namespace moxel {

// Whether `after`, a read of a field that held `before`, shows `inserted` at byte `at` with the
// text before it unchanged: an insert there that can be taken out again.
bool insertShown(std::string_view before, std::size_t at, std::string_view inserted, std::string_view after);

class AtspiSelectionSetter final : public SelectionSetter {
public:
    explicit AtspiSelectionSetter(std::shared_ptr<AtspiThread> thread = AtspiThread::shared());

    bool setSelection(const ElementRef& element, UTF16Range range) override;
    // True when the element offers the EditableText interface and is editable.
    bool selectedTextSettable(const ElementRef& element) override;
    // Inserts the new text after the range, then deletes the range once the field reads back
    // with the new text in place. When it never reads back so, or the deletion fails, the
    // inserted text is taken out again where a read shows it, and the answer is false.
    bool replaceText(const ElementRef& element, UTF16Range range, const std::string& text) override;
    void setTimeout(const ElementRef& element, double seconds) override;

private:
    double timeoutOf(const ElementRef& element);

    std::shared_ptr<AtspiThread> thread_;
    std::mutex mutex_;
    std::map<std::string, double> timeouts_;
};

}  // namespace moxel
