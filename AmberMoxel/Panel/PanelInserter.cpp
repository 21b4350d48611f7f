/*
 * Carries a template choice from the panel to the application that was in front. opening() notes
 * that application and starts an asynchronous field read; insert() waits for the read, then
 * carryOn() goes through activation, a fresh field read, the building of the text and typeInto(),
 * or turns to copy() when no field can be had. The callbacks hold a weak pointer to alive_ and
 * stop once the inserter is gone, in which case the caller's done is not called.
 */
#include "Panel/PanelInserter.h"

#include "Extensions/CommandResult.h"
#include "Notices/NoticeCenter.h"
#include "Platform/Log.h"
#include "Templates/MomentSource.h"
#include "Templates/Snippet.h"

namespace moxel {

PanelInserter::PanelInserter(Dependencies dependencies) : d_(std::move(dependencies)) {}

PanelInserter::~PanelInserter() { *alive_ = false; }

SnippetValues PanelInserter::values() const { return d_.values ? d_.values() : SnippetValues{}; }

// Blanks get their default words because no filled values are passed to render(); date and time
// fields take the moment of this call.
std::string PanelInserter::rendered(const std::string& text, const SnippetValues& values) {
    return Snippet::parse(text, values, MomentSource::now()).render({}, {}, {}).text;
}

// Must run before the panel takes the front, since the workspace is asked here which application
// is there.
void PanelInserter::opening() {
    auto workspace = d_.workspace ? d_.workspace() : nullptr;
    const uint64_t generation = ++generation_;
    std::optional<std::pair<pid_t, std::string>> front = workspace ? workspace->frontmost() : std::nullopt;
    if (!front) {
        target_.reset();
        reading_ = 0;
        // With no application to remember, choices still waiting on an earlier read are released
        // now and end in copy(). The list is moved out first, so work that queues more does not
        // change the vector being walked.
        auto waiting = std::move(waiting_);
        for (auto& work : waiting) work();
        if (onTargetChanged) onTargetChanged();
        return;
    }
    target_ = PanelTarget{front->first, front->second, std::nullopt};
    // Set before the read starts, because the callback may answer only while reading_ still equals
    // its own generation. If opening 3 begins while read 2 is out, read 2 is ignored and its
    // waiting work stays queued for read 3.
    reading_ = generation;
    if (onTargetChanged) onTargetChanged();
    std::weak_ptr<bool> alive = alive_;
    const pid_t pid = front->first;
    workspace->field(pid, [this, alive, generation, pid](std::optional<FieldSnapshot> field) {
        if (!alive.lock() || reading_ != generation) return;  // dropped by a newer opening
        if (target_ && target_->pid == pid) target_->field = std::move(field);
        // Cleared after the field is stored and before the waiting work runs: that work looks at
        // target_->field, and anything it passes to afterReading() then runs at once.
        reading_ = 0;
        auto waiting = std::move(waiting_);
        for (auto& work : waiting) work();
    });
}

void PanelInserter::afterReading(std::function<void()> work) {
    if (reading_) waiting_.push_back(std::move(work));
    else work();
}

// The template is looked up at once, so an unknown trigger is refused without waiting for the
// field read.
void PanelInserter::insert(const std::string& trigger, std::function<void(PanelInsertion)> done) {
    auto expansion = d_.expanding ? d_.expanding(trigger) : std::nullopt;
    if (!expansion) return done(PanelInsertion::refused);
    auto workspace = d_.workspace ? d_.workspace() : nullptr;
    if (!workspace) return done(PanelInsertion::refused);
    std::weak_ptr<bool> alive = alive_;
    afterReading([this, alive, expansion = *expansion, workspace, done = std::move(done)]() mutable {
        if (!alive.lock()) return;
        carryOn(expansion, std::move(workspace), std::move(done));
    });
}

void PanelInserter::carryOn(const TemplateStore::Expansion& expansion, std::shared_ptr<PanelWorkspace> workspace,
                            std::function<void(PanelInsertion)> done) {
    // The field read at opening only decides whether typing is worth trying; it is not the one
    // typed into.
    if (!target_ || !target_->field) return copy(expansion, *workspace, std::move(done));
    const pid_t pid = target_->pid;
    std::weak_ptr<bool> alive = alive_;
    workspace->activate(pid, [this, alive, expansion, workspace, pid, done = std::move(done)](bool front) mutable {
        if (!alive.lock()) return;
        if (!front) {
            Log::debug("PANEL", "copied: the application did not come to the front");
            return copy(expansion, *workspace, std::move(done));
        }
        // Focus may have moved since the panel opened, so the field is read anew now that the
        // application is in front.
        workspace->field(pid, [this, alive, expansion, workspace, done = std::move(done)](
                                  std::optional<FieldSnapshot> field) mutable {
            if (!alive.lock()) return;
            if (!field) {
                Log::debug("PANEL", "copied: no field to type into once in front");
                return copy(expansion, *workspace, std::move(done));
            }
            if (!d_.build)
                return typeInto(expansion, std::move(workspace), std::move(*field),
                                PanelText{rendered(expansion.template_.text, values()), std::nullopt}, std::move(done));
            // The callback keeps its own copy, as build may answer after this function has
            // returned.
            FieldSnapshot read = *field;
            d_.build(expansion, read,
                     [this, alive, expansion, workspace, read, done = std::move(done)](std::optional<PanelText> text) mutable {
                         if (!alive.lock()) return;
                         if (!text) return done(PanelInsertion::card);
                         typeInto(expansion, std::move(workspace), std::move(read), std::move(*text), std::move(done));
                     });
        });
    });
}

void PanelInserter::typeInto(const TemplateStore::Expansion& expansion, std::shared_ptr<PanelWorkspace> workspace,
                             FieldSnapshot field, PanelText text, std::function<void(PanelInsertion)> done) {
    std::weak_ptr<bool> alive = alive_;
    // A built template has had its use recorded already.
    const bool built = static_cast<bool>(d_.build);
    // Taken now because text is gone by the time the workspace answers. For styled text the
    // visible words are recorded.
    const std::string typedText = text.styled ? text.styled->text.visible() : text.text;
    workspace->type(text.text, text.styled, std::move(field),
                    [this, alive, expansion, typedText, built, done = std::move(done)](bool typed) {
                        if (!alive.lock()) return;
                        // Nothing is counted when typing failed. The use is recorded here only for
                        // plain text, otherwise a built template would count twice; the team count
                        // applies to both.
                        if (typed && d_.recordTyped) d_.recordTyped(typedText, expansion.template_.trigger);
                        if (typed && !built && d_.recordUse) d_.recordUse(expansion.template_);
                        if (typed && d_.countTeamUse) d_.countTeamUse(expansion.template_);
                        if (d_.notices) d_.notices->react(typed ? MoxelReaction::expanded : MoxelReaction::refused);
                        done(typed ? PanelInsertion::typed : PanelInsertion::refused);
                    });
}

void PanelInserter::copy(const TemplateStore::Expansion& expansion, PanelWorkspace& workspace,
                         std::function<void(PanelInsertion)> done) {
    // d_.copied records the use itself, so recordUse belongs to the other branch alone.
    if (d_.copied) {
        workspace.copy(d_.copied(expansion));
    } else {
        workspace.copy(rendered(expansion.template_.text, values()));
        if (d_.recordUse) d_.recordUse(expansion.template_);
    }
    if (d_.notices) {
        ExtensionNotice notice;
        // With the prefix ";" and the trigger "sig" the title reads "Copied ;sig".
        notice.title = "Copied " + (d_.prefix ? d_.prefix() : std::string()) + expansion.template_.trigger;
        notice.message = target_ ? target_->name + " had no text field to type it into. Paste it where it goes."
                                 : "Paste it where it goes.";
        notice.symbol = copiedSymbol;
        d_.notices->deliver({notice}, d_.notices->now(), true);
    }
    done(PanelInsertion::copied);
}

}  // namespace moxel
