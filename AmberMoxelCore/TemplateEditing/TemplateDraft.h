#pragma once
// The template editor's draft: every control of the page writes into a copy of the template,
// which is checked, tidied and stored in the user's own pack half a second after the last
// change (on an injectable clock) and whenever the page goes away. It keeps the copy last
// known to be stored, keeps one earlier version per visit, folds in changes made to the same
// template elsewhere, and says what the save-state indicator shows. Main thread only.
//
// A draft that cannot be stored when the page goes away is not thrown away: `leave` answers
// why, and the owner keeps it on a `KeptDrafts` shelf to offer again when the template opens.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Clock.h"
#include "Templates/Template.h"

namespace moxel {

class TemplateStore;

class TemplateDraft {
public:
    // The pause after the last change before the draft is stored.
    static constexpr double saveDelay = 0.5;

    enum class State { problem, notSavedYet, saved, waiting };

    TemplateDraft(Template t, bool isNew, TemplateStore& store, std::shared_ptr<Clock> clock,
                  std::function<void(const Template&)> created = {});

    const Template& draft() const { return draft_; }
    const std::optional<Template>& saved() const { return saved_; }
    bool isNew() const { return isNew_; }
    bool shortcutWritten() const { return shortcutWritten_; }

    // ---- What the page's controls write; each schedules a save
    // The title field; while the shortcut was never written, the shortcut follows the title.
    void setTitle(const std::string& title);
    // The shortcut form.
    void setTrigger(const std::string& trigger);
    void setText(const std::string& text);
    void setCategory(const std::optional<std::string>& category);
    void setWhen(const std::string& when);
    // The described kind of a blank the editor has just made.
    void setKind(Template::Blank::Kind kind, int64_t number);
    // A blank's hint, from the page's foot, cut to 80 characters; nothing or empty removes it,
    // and a description left with nothing set goes from the table.
    void setHint(int64_t number, const std::optional<std::string>& hint);
    // Replaces the draft as a whole (a kept draft offered again); schedules a save.
    void restore(const Template& draft);

    // ---- Saving
    // Restarts the wait: the draft is stored `saveDelay` seconds after the last change.
    void changed();
    // When the pending save is due on the clock; nothing when none is pending.
    std::optional<Clock::Instant> due() const { return due_; }
    // Stores the draft when its save has come due.
    void fireDue();
    // Stores now when the draft differs from the stored copy and has no problem.
    void save();
    // The page goes away: stores now; when the draft has changes it cannot store, answers the
    // sentence that says why (the caller keeps the draft).
    std::optional<std::string> leave();
    // Folds the stored copy, changed elsewhere, into the draft: fields the user has not
    // changed here take the new values.
    void merge(const Template& stored);

    std::optional<std::string> problem() const;
    State state() const;

    static std::optional<std::string> problem(const Template& draft, const std::optional<Template>& saved,
                                              const TemplateStore& store);
    // The title trimmed of spaces and tabs and cut to 60 characters (none when empty); "When
    // to use it" without line breaks, trimmed and cut to 160 characters (none when empty).
    static Template cleaned(const Template& t);
    // Whether storing the draft would change nothing the page edits.
    static bool same(const Template& draft, const std::optional<Template>& saved);

private:
    std::optional<Template> stored(const std::string& id) const;

    Template draft_;
    std::optional<Template> saved_;
    bool isNew_;
    TemplateStore& store_;
    std::shared_ptr<Clock> clock_;
    std::function<void(const Template&)> created_;
    std::optional<Clock::Instant> due_;
    bool keptVersion_ = false;
    bool shortcutWritten_ = true;
};

// Drafts that could not be stored when their page went away, by template id (a new template's
// draft under its fresh id too), until the template is opened again.
class KeptDrafts {
public:
    void keep(const Template& draft, std::string why);
    struct Kept {
        Template draft;
        std::string why;
    };
    // The kept draft of a template, taken off the shelf.
    std::optional<Kept> take(const std::string& id);
    bool has(const std::string& id) const { return kept_.count(id) > 0; }

private:
    std::map<std::string, Kept> kept_;
};

}  // namespace moxel
