#pragma once
// Judges a focus notice that a host sends while keys the program posted into its field (the words
// an accept key takes) are on their way, or just after they landed. Hosts react to typed words
// with passing objects of their own (a list of word cells that comes up and is gone at once, a
// pane that takes the focus for a moment, the same field made anew): their focus notices come
// in bursts under the keys, and none of them is a move the writer made. A notice names a real
// move only when it names another text field that is there to be typed into, or anything in
// another window of the host.
#include "Accessibility/FocusRepeats.h"
#include "Accessibility/TextFieldAccess.h"

namespace moxel {

class FocusUnderOwnKeys {
public:
    // How long after the keys landed a notice still counts as theirs: the moment the focus churn
    // after a window's deactivation under the key tap's grab is given, and as long again for a
    // notice of a container the focus events held back for its moment before they told it.
    static constexpr double settle = FocusChurn::settle + FocusPassage::settle;

    enum class Landing {
        gone,           // the object no longer answers (or none is known)
        theField,       // the field the keys went into
        notAField,      // an object of the field's window that takes no text
        anotherWindow,  // an object of another window of the host
        anotherField,   // another text field of the window, still there
    };

    // What the notice named: `told` is the object it named, `field` the field the keys went
    // into, `caret` where its caret was last seen on screen (a text field where the caret stood,
    // once the field's own object is gone, is the same field: some hosts remake their editor's
    // object as it takes words). When the notice named no object known, the element `application` names focused
    // now is judged. Asks the host (on the reader's queue).
    static Landing judge(TextFieldAccess& access, ElementRef told, const ElementRef& field,
                         std::optional<Rect> caret = std::nullopt, const ElementRef& application = nullptr);
    // The notice leaves the field where it was.
    static bool keeps(Landing landing) {
        return landing == Landing::gone || landing == Landing::theField || landing == Landing::notAField;
    }
    static const char* name(Landing landing);
};

}  // namespace moxel
