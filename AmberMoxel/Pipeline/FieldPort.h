#pragma once
// The road's port to the field being written in another application: read it, type into it,
// give a swallowed key back, put the caret somewhere, type a template in place of a trigger, and
// what is known around it (the application in front, an input method, edit evidence, the text on
// screen nearby, the caret's line as the marks reader sees it).
//
// Called on the main thread; every answer comes back once, on the main thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "Accessibility/FieldSnapshot.h"
#include "Accessibility/MarkSource.h"
#include "Keys/AcceptKey.h"
#include "Pipeline/RoadTypes.h"

namespace moxel {

class FieldPort {
public:
    virtual ~FieldPort() = default;

    // Reads the focused field; the cancel stops a read under way.
    virtual RoadCancel read(std::function<void(FieldRead)> done) = 0;
    // Calls `changed` once, on the main thread, when the host tells that the caret of the
    // element `field` moved since the last read began (at once when it already did).
    // A host that tells nothing never calls it; the cancel drops the wait.
    virtual RoadCancel awaitChange(const ElementRef& field, std::function<void()> changed) {
        (void)field, (void)changed;
        return nullptr;
    }
    // Deletes `deleting` UTF-16 units before the caret and types `text`, only while the field
    // still is `expected`; `didPost` as the keys go out, then `done(posted)`.
    virtual void insert(const std::string& text, int64_t deleting, const FieldSnapshot& expected,
                        std::function<void()> didPost, std::function<void(bool posted)> done) = 0;
    // Posts an accept key the tap swallowed back to the host (process 0: the front one).
    virtual void giveBack(const AcceptKey& key, pid_t pid) = 0;
    // Puts the caret at UTF-16 `offset` of the mark's text; answers whether it moved.
    virtual RoadCancel select(int64_t offset, const MarkSource& mark, std::function<void(bool moved)> done) = 0;
    // Types a template in place of `deleting` units before the caret while the field still is
    // `expected`; answers whether it went in and whether its styles were kept.
    virtual void replace(const RoadTemplate& text, int64_t deleting, const FieldSnapshot& expected,
                         std::function<void(bool inserted, bool stylesKept)> done) = 0;

    // The process of the application in front, when known.
    virtual std::optional<pid_t> frontPID() = 0;
    // An input method is composing text now.
    virtual bool composing() = 0;
    // The field claims to be editable, or has shown the `typed` text (empty: only a claim counts),
    // or changed between two reads: suggestions may be offered in it.
    virtual bool admits(const FieldSnapshot& field, std::string_view typed) = 0;
    // Field reads come from a replacement source rather than accessibility.
    virtual bool replaced() = 0;
    // Reads the text on screen around a field.
    virtual RoadCancel readNearby(const FieldSnapshot& field, std::function<void(std::string)> done) = 0;
    // The caret's line as the marks reader sees it (nothing when it cannot).
    virtual RoadCancel readCaretLine(std::function<void(std::optional<MarkSource>)> done) = 0;
};

}  // namespace moxel
