#include "App/Ports/ReaderTypoField.h"

#include "Accessibility/AccessibilityReader.h"
#include "App/AppModel.h"
#include "App/FrontApplication.h"
#include "App/KeyClaimsRefresh.h"
#include "AppRecords/AppRecords.h"

namespace moxel {

void ReaderTypoField::read(std::function<void(FieldRead)> done) {
    AppModel& model = model_;
    s_.reader->read(std::nullopt, s_.apps->excluded(), nullptr, [&model, done = std::move(done)](FieldRead read) {
        model.notePasswordFocus(read);
        if (done) done(std::move(read));
    });
}

// The keys go out on the reader's thread; the fixer hears of them on the main thread, before the
// answer. Once a fix is in, Backspace is claimed to take it back.
void ReaderTypoField::insert(const std::string& text, int64_t deleting, const FieldSnapshot& expected,
                             std::function<bool()> proceed, std::function<void()> didPost,
                             std::function<void(bool)> done) {
    std::function<void()> posted;
    if (didPost) posted = [queue = s_.queue, didPost = std::move(didPost)] { queue->post(didPost); };
    s_.reader->insert(text, deleting, false, expected, s_.apps->excluded(), std::move(proceed), std::move(posted),
                      [claims = s_.claims, done = std::move(done)](bool posted) {
                          if (done) done(posted);
                          claims->soon();
                      });
}

std::optional<pid_t> ReaderTypoField::frontPID() { return s_.front->pid(); }

bool ReaderTypoField::inputMethodActive() { return s_.reader->inputMethodActive(); }

}  // namespace moxel
