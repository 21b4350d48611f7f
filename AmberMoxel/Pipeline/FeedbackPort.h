#pragma once
// The road's port to what the user is told: a notice (the reason no suggestion came), a mascot
// reaction, the one-line notice beside an own editor's caret, a confirmed acceptance, and the
// words of a suggestion typed into another application's field.
//
// Main thread only.
#include <string>

#include "MoxelReaction.h"

namespace moxel {

class FeedbackPort {
public:
    virtual ~FeedbackPort() = default;

    // A notice with a title and a message, shown now.
    virtual void notice(const std::string& title, const std::string& message) = 0;
    // A notice about the model in use, with a button that opens the Model page.
    virtual void modelNotice(const std::string& title, const std::string& message) = 0;
    virtual void react(MoxelReaction reaction) = 0;
    // A failure told beside the caret of one of the application's own editors.
    virtual void actionNotice(const std::string& text) = 0;
    // Words or a whole suggestion were accepted and confirmed.
    virtual void accepted() = 0;
    // Words of a suggestion were typed into another application's field and confirmed there
    // (not an expansion taken with the accept key): the time they saved the writer.
    virtual void suggestionTyped(const std::string& words) {}
};

}  // namespace moxel
