#include "CaretMenu/ListMenus.h"

#include <algorithm>
#include <utility>

#include "Emoji/EmojiIndex.h"
#include "Emoji/EmojiMenu.h"
#include "Extensions/EditorCommands.h"
#include "Extensions/SlashText.h"
#include "Pipeline/FieldPort.h"
#include "Pipeline/PracticeEditor.h"
#include "Platform/Clock.h"
#include "Platform/Log.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

constexpr double recentChange = 0.3;
constexpr int keyRereads = 5;  // six re-reads in all: attempts 1 to 6
constexpr double finishedNameWait = 0.06;
// What the reader answers when the application did not answer in time.

bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The text before an editor's caret: empty when something is selected.
std::string prefixOf(PracticeEditor& editor) {
    const UTF16Range selection = editor.selection();
    const std::string text = editor.text();
    if (selection.length != 0 || selection.location > utf16Length(text)) return {};
    auto cut = textRange(text, UTF16Range{selection.location, 0});
    return text.substr(0, cut ? cut->start : text.size());
}

// Replaces `length` UTF-16 units before an empty selection with `text`; nothing when the
// selection is not empty or starts before them.
void replaceBefore(PracticeEditor& editor, int64_t length, const std::string& text) {
    const UTF16Range selection = editor.selection();
    if (selection.length != 0 || selection.location < length) return;
    editor.insert(text, UTF16Range{selection.location - length, length});
}

}  // namespace

ListMenus::ListMenus(Dependencies dependencies) : d_(std::move(dependencies)) {}

ListMenus::~ListMenus() = default;

double ListMenus::now() const { return d_.uptime ? seconds(d_.uptime->now()) : 0; }

// ---- The catalogue and the rows

ListMenus::Settings ListMenus::settings() const { return d_.source ? d_.source->settings() : Settings{}; }

std::vector<SlashEntry> ListMenus::catalog() const {
    return d_.source ? d_.source->catalog() : std::vector<SlashEntry>{};
}

const std::vector<SlashEntry>& ListMenus::rowsOfCatalog() {
    if (!catalogCache_) catalogCache_ = catalog();
    return *catalogCache_;
}

std::vector<SlashEntry> ListMenus::emojiRows(const std::string& query) const {
    const Settings s = settings();
    if (!s.emojiTrigger) return {};
    return EmojiMenu::rows(EmojiMenu::faces(), EmojiIndex::matches(query, s.emojiSkin, emojiLimit), query, emojiLimit);
}

bool ListMenus::exactFor(const std::optional<FieldSnapshot>& field) const {
    return field && SlashMenu::isCodeApp(field->bundleID);
}

ListMenus::Shown ListMenus::shownInList(const std::vector<SlashEntry>& rows, const std::string& query) const {
    if (!startsWith(query, "~")) return {rows, query, "/"};
    Shown shown{{}, query.substr(1), settings().templatePrefix};
    for (const auto& row : rows) {
        SlashEntry bare;
        bare.name = startsWith(row.name, "~") ? row.name.substr(1) : row.name;
        bare.title = row.title;
        bare.usage = row.usage;
        bare.insert = row.insert;
        bare.active = row.active;
        shown.rows.push_back(std::move(bare));
    }
    return shown;
}

ListLook ListMenus::listLook(const SlashEntry* chosen, const std::string& typed, const std::string& sigil) const {
    ListLook look;
    look.kind = startsWith(typed, "~") ? ListKind::templates : ListKind::commands;
    look.sigil = sigil;
    look.hint.key = settings().acceptKey;
    if (chosen) {
        switch (SlashMenu::accept(*chosen, typed).kind) {
        case SlashMenu::Accept::Kind::insert: look.hint.verb = "insert"; break;
        case SlashMenu::Accept::Kind::complete: look.hint.verb = "complete"; break;
        case SlashMenu::Accept::Kind::fill: look.hint.verb = "use"; break;
        case SlashMenu::Accept::Kind::close: look.hint.verb = "add text"; break;
        case SlashMenu::Accept::Kind::run: look.hint.verb = chosen->pick ? "use this one from now on" : "run"; break;
        }
    }
    return look;
}

// ---- Panels

void ListMenus::ensureCommandPanel() {
    if (commandPanel_ || !d_.makePanel) return;
    commandPanel_ = d_.makePanel();
    if (!commandPanel_) return;
    std::weak_ptr<ListMenus> self = weak_from_this();
    commandPanel_->onSelect = [self](int index) {
        auto menus = self.lock();
        if (!menus || !menus->command_ || index < 0 || index >= int(menus->command_->entries.size())) return;
        menus->command_->index = index;
        menus->commit();
    };
}

void ListMenus::ensureEmojiPanel() {
    if (emojiPanel_ || !d_.makePanel) return;
    emojiPanel_ = d_.makePanel();
    if (!emojiPanel_) return;
    std::weak_ptr<ListMenus> self = weak_from_this();
    emojiPanel_->onSelect = [self](int index) {
        auto menus = self.lock();
        if (!menus || !menus->emoji_ || index < 0 || index >= int(menus->emoji_->entries.size())) return;
        menus->emoji_->index = index;
        menus->commitEmoji();
    };
}

void ListMenus::warm() { ensureCommandPanel(); }

void ListMenus::keyTyped() {
    if (commandPanel_ || !d_.makePanel || !d_.after) return;
    lastKeyAt_ = now();
    if (preparing_) return;
    preparing_ = true;
    prepareAfter(preparePause);
}

// One wait at a time: when it ends before the pause has lasted long enough, it waits out the rest.
void ListMenus::prepareAfter(double seconds) {
    std::weak_ptr<ListMenus> self = weak_from_this();
    d_.after(seconds, [self] {
        auto menus = self.lock();
        if (!menus) return;
        const double quiet = menus->now() - menus->lastKeyAt_;
        if (quiet < preparePause) {
            menus->prepareAfter(preparePause - quiet);
            return;
        }
        menus->preparing_ = false;
        menus->ensureCommandPanel();
    });
}

bool ListMenus::changedRecently() const {
    const double t = now();
    auto recent = [&](const std::unique_ptr<ListPanel>& panel) {
        return panel && panel->changedAt() >= 0 && t - panel->changedAt() < recentChange;
    };
    return recent(commandPanel_) || recent(emojiPanel_);
}

void ListMenus::setCommand(std::optional<State> state) {
    const bool was = command_.has_value();
    command_ = std::move(state);
    if (was != command_.has_value() && onOpenChanged) onOpenChanged();
}

void ListMenus::setNameToRun(bool pending) {
    if (nameToRun_ == pending) return;
    nameToRun_ = pending;
    if (onOpenChanged) onOpenChanged();
}

void ListMenus::setEmoji(std::optional<State> state) {
    const bool was = emoji_.has_value();
    emoji_ = std::move(state);
    if (was != emoji_.has_value() && onOpenChanged) onOpenChanged();
}

std::optional<Rect> ListMenus::caretFor(const std::shared_ptr<PracticeEditor>& editor,
                                        const std::optional<FieldSnapshot>& field, int64_t back) const {
    if (editor) {
        // In an own editor the menu stands at its typed mark, not at the caret after the word.
        if (auto* caret = dynamic_cast<EditorCaret*>(editor.get())) return caret->caretRect(std::max<int64_t>(back, 0));
        return std::nullopt;
    }
    if (field) return field->caret;
    return std::nullopt;
}

// ---- Opening

void ListMenus::presentSlash(const std::string& prefix, const std::shared_ptr<PracticeEditor>& editor,
                             const std::optional<FieldSnapshot>& field) {
    closeEmoji();
    const std::optional<std::string> word = SlashCommand::typing(prefix, settings().templatePrefix);
    if (!word) {
        suppressed_.reset();
        close();
        return;
    }
    if (suppressed_) {
        if (*suppressed_ == *word) {
            close();
            return;
        }
        suppressed_.reset();
    }
    std::vector<SlashEntry> rows = SlashMenu::filter(rowsOfCatalog(), *word, exactFor(field));
    if (rows.empty()) {
        if (editor) {
            close();
        } else if (commandPanel_ && commandPanel_->visible()) {
            close();
            closed_ = Closed{*word, field};
        } else {
            const bool kept = closed_.has_value();
            close();
            if (kept) closed_ = Closed{*word, field};
        }
        return;
    }
    closed_.reset();
    editor_ = editor;
    field_ = field;
    int index = 0;
    if (command_ && command_->query == *word) index = std::min(command_->index, int(rows.size()) - 1);
    const std::vector<SlashEntry> all = rowsOfCatalog();
    setCommand(State{*word, index, std::move(rows)});
    watchField();
    ensureCommandPanel();
    if (!commandPanel_) return;
    const Shown shown = shownInList(command_->entries, *word);
    const ListLook look = listLook(&command_->entries[std::size_t(index)], *word, shown.sigil);
    if (commandPanel_->visible()) {
        commandPanel_->update(shown.rows, index, look);
        return;
    }
    const std::optional<Rect> caret = caretFor(editor, field, written(*word, *word).length);
    if (!caret || !(caret->height > 0 || caret->x > 1)) return;
    // Measured over every row of the word's name space, so the card keeps its width while it narrows.
    const bool templates = startsWith(*word, "~");
    std::vector<SlashEntry> space;
    for (const auto& row : all)
        if (startsWith(row.name, "~") == templates) space.push_back(row);
    std::vector<SlashEntry> measured = shownInList(space, *word).rows;
    measured.insert(measured.end(), shown.rows.begin(), shown.rows.end());
    if (commandPanel_->open(shown.rows, index, look, *caret, measured)) placedAt_ = *caret;
}

void ListMenus::presentEmoji(const std::string& prefix, const std::shared_ptr<PracticeEditor>& editor,
                             const std::optional<FieldSnapshot>& field) {
    const Settings s = settings();
    std::optional<std::string> query = s.emojiTrigger ? EmojiMenu::typing(prefix, *s.emojiTrigger) : std::nullopt;
    if (!query) {
        closeEmoji();
        return;
    }
    close();
    std::vector<SlashEntry> rows = emojiRows(*query);
    if (rows.empty()) {
        closeEmoji();
        if (!editor) emojiClosed_ = Closed{*query, field};
        return;
    }
    emojiClosed_.reset();
    editor_ = editor;
    field_ = field;
    int index = 0;
    if (emoji_ && emoji_->query == *query) index = std::min(emoji_->index, int(rows.size()) - 1);
    setEmoji(State{*query, index, rows});
    watchField();
    ensureEmojiPanel();
    if (!emojiPanel_) return;
    ListLook look{ListKind::emoji, *s.emojiTrigger, ListHint{s.acceptKey, "insert"}};
    if (emojiPanel_->visible()) {
        emojiPanel_->update(rows, index, look);
        return;
    }
    const std::optional<Rect> caret =
        caretFor(editor, field, utf16Length(*query) + utf16Length(*s.emojiTrigger));
    if (!caret || !(caret->height > 0 || caret->x > 1)) return;
    if (emojiPanel_->open(rows, index, look, *caret, rows)) placedAt_ = *caret;
}

// ---- Keys

void ListMenus::narrow(const std::string& key, double started) {
    if (emoji_ || emojiClosed_) {
        const std::string query = emoji_ ? emoji_->query : emojiClosed_->query;
        if (key == "\b" || EmojiMenu::query(query, key)) {
            narrowEmoji(key, started);
            return;
        }
        closeEmoji();
    }
    narrowCommand(key, started);
}

// Whole milliseconds from a key's time (uptime seconds) to now.
std::string ListMenus::sinceKey(double started) const {
    return std::to_string(std::max<long long>(0, static_cast<long long>((now() - started) * 1000))) + " ms after the key";
}

void ListMenus::narrowCommand(const std::string& key, double started) {
    if (!command_ && !closed_) return;
    const std::string query = command_ ? command_->query : closed_->query;
    const std::optional<FieldSnapshot> field = command_ ? field_ : closed_->field;
    const std::optional<std::string> next = SlashMenu::query(query, key);
    if (!next) {
        close();
        return;
    }
    std::vector<SlashEntry> rows = SlashMenu::filter(rowsOfCatalog(), *next, exactFor(field));
    if (rows.empty()) {
        close();
        closed_ = Closed{*next, field};
        return;
    }
    ensureCommandPanel();
    setCommand(State{*next, 0, std::move(rows)});
    field_ = field;
    closed_.reset();
    if (!commandPanel_) return;
    const Shown shown = shownInList(command_->entries, *next);
    commandPanel_->update(shown.rows, 0, listLook(&command_->entries.front(), *next, shown.sigil));
    if (!commandPanel_->visible()) commandPanel_->orderFront();
    watchField();
    Log::debug("SLASH", "narrowed to /" + *next + " " + sinceKey(started));
}

void ListMenus::narrowEmoji(const std::string& key, double started) {
    const std::string query = emoji_ ? emoji_->query : emojiClosed_->query;
    const std::optional<FieldSnapshot> field = emoji_ ? field_ : emojiClosed_->field;
    const std::optional<std::string> next = EmojiMenu::query(query, key);
    if (!next) {
        closeEmoji();
        return;
    }
    std::vector<SlashEntry> rows = emojiRows(*next);
    if (rows.empty()) {
        closeEmoji();
        emojiClosed_ = Closed{*next, field};
        return;
    }
    ensureEmojiPanel();
    setEmoji(State{*next, 0, rows});
    field_ = field;
    emojiClosed_.reset();
    if (!emojiPanel_) return;
    const Settings s = settings();
    emojiPanel_->update(rows, 0,
                        ListLook{ListKind::emoji, s.emojiTrigger.value_or(EmojiMenu::defaultTrigger),
                                 ListHint{s.acceptKey, "insert"}});
    if (!emojiPanel_->visible()) emojiPanel_->orderFront();
    watchField();
    Log::debug("EMOJI", "narrowed to :" + *next + " " + sinceKey(started));
}

bool ListMenus::keeps(const std::string& characters) const {
    if (emoji_ && EmojiMenu::query(emoji_->query, characters)) return true;
    return command_ && SlashMenu::query(command_->query, characters).has_value();
}

bool ListMenus::move(bool down) {
    if (emoji_) return moveEmoji(down);
    if (!command_ || command_->entries.empty()) return false;
    const int count = int(command_->entries.size());
    command_->index = (command_->index + (down ? 1 : count - 1)) % count;
    if (commandPanel_) {
        const Shown shown = shownInList(command_->entries, command_->query);
        commandPanel_->update(shown.rows, command_->index,
                              listLook(&command_->entries[std::size_t(command_->index)], command_->query, shown.sigil));
    }
    return true;
}

bool ListMenus::moveEmoji(bool down) {
    if (emoji_->entries.empty()) return false;
    const int count = int(emoji_->entries.size());
    emoji_->index = (emoji_->index + (down ? 1 : count - 1)) % count;
    if (emojiPanel_) {
        const Settings s = settings();
        emojiPanel_->update(emoji_->entries, emoji_->index,
                            ListLook{ListKind::emoji, s.emojiTrigger.value_or(EmojiMenu::defaultTrigger),
                                     ListHint{s.acceptKey, "insert"}});
    }
    return true;
}

void ListMenus::close() {
    const bool open = command_.has_value();
    if (open) ++closes_;
    catalogCache_.reset();
    setCommand(std::nullopt);
    closed_.reset();
    editor_.reset();
    field_.reset();
    if (commandPanel_ && commandPanel_->visible()) commandPanel_->close();
    if (open) watchField();
}

void ListMenus::closeEmoji() {
    const bool open = emoji_.has_value();
    setEmoji(std::nullopt);
    emojiClosed_.reset();
    if (!command_) {
        editor_.reset();
        field_.reset();
    }
    if (emojiPanel_ && emojiPanel_->visible()) emojiPanel_->close();
    if (open) watchField();
}

// ---- Following the field's window

void ListMenus::watchField() {
    if (!(command_ || emoji_) || !field_ || field_->pid <= 0 || !d_.watchWindow) {
        windowMoves_.reset();
        watched_ = 0;
        return;
    }
    if (watched_ == field_->pid) return;
    std::weak_ptr<ListMenus> self = weak_from_this();
    const pid_t pid = field_->pid;
    windowMoves_ = d_.watchWindow(pid, [self, pid] {
        auto menus = self.lock();
        if (!menus) return;
        Log::debug("SLASH", "the window of process " + std::to_string(pid) + " moved: the list is placed again");
        menus->fieldMoved();
    });
    watched_ = field_->pid;
}

void ListMenus::fieldMoved() {
    if (!(command_ || emoji_) || !field_ || !d_.field) return;
    if (placing_) {
        placeAgain_ = true;
        return;
    }
    placing_ = true;
    std::weak_ptr<ListMenus> self = weak_from_this();
    d_.field->read([self](FieldRead read) {
        auto menus = self.lock();
        if (!menus) return;
        menus->placing_ = false;
        if (const FieldSnapshot* snapshot = read.snapshot()) menus->standAt(*snapshot);
        if (std::exchange(menus->placeAgain_, false)) menus->fieldMoved();
    });
}

// The open menu's panel goes with a fresh read of its own field: as far as the caret moved on
// screen when the caret is where the last read found it (the panel keeps its place beside the
// mark it opened at), else to the caret. A read of another field, or one without a caret to place
// against, leaves it where it is.
void ListMenus::standAt(const FieldSnapshot& snapshot) {
    if (!field_ || snapshot.pid != field_->pid || !sameElement(snapshot.element, field_->element)) return;
    if (!(snapshot.caret.height > 0 || snapshot.caret.x > 1)) return;
    ListPanel* panel = emoji_ ? emojiPanel_.get() : command_ ? commandPanel_.get() : nullptr;
    if (!panel || !panel->visible()) return;
    Rect at = snapshot.caret;
    if (placedAt_ && snapshot.selection == field_->selection && snapshot.context.prefix == field_->context.prefix)
        at = Rect{placedAt_->x + snapshot.caret.x - field_->caret.x, placedAt_->y + snapshot.caret.y - field_->caret.y,
                  placedAt_->width, placedAt_->height};
    field_->caret = snapshot.caret;
    field_->frame = snapshot.frame;
    if (panel->move(at)) placedAt_ = at;
}

// ---- Keys typed while a menu opens

void ListMenus::followSlash(const std::string& key) {
    if (command_) slashKeys_.reset();
    const std::string prefix = settings().templatePrefix;
    if (key == "/" && !slashKeys_) {
        slashKeys_ = "/";
        slashAttempts_ = 0;
        return;
    }
    if (slashKeys_ && slashKeys_->size() < prefix.size() && startsWith(prefix, *slashKeys_)) {
        const std::string longer = *slashKeys_ + key;
        if (startsWith(prefix, longer))
            slashKeys_ = longer;
        else
            slashKeys_.reset();
        return;
    }
    if (slashKeys_) {
        const std::optional<std::string> f = SlashMenu::query("", key);
        if (f && templatetext::count(*slashKeys_) <= 41)
            slashKeys_ = *slashKeys_ + *f;
        else
            slashKeys_.reset();
        return;
    }
    if (!key.empty() && startsWith(prefix, key)) {
        slashKeys_ = key;
        slashAttempts_ = 0;
    }
}

void ListMenus::followEmoji(const std::string& key) {
    if (emoji_) emojiKeys_.reset();
    const std::optional<std::string> trigger = settings().emojiTrigger;
    if (!trigger || trigger->empty()) {
        emojiKeys_.reset();
        return;
    }
    const auto triggerCharacters = templatetext::characters(*trigger);
    if (!emojiKeys_) {
        if (key == triggerCharacters.front()) {
            emojiKeys_ = key;
            emojiAttempts_ = 0;
        }
        return;
    }
    if (emojiKeys_->size() < trigger->size()) {
        const std::string longer = *emojiKeys_ + key;
        if (startsWith(*trigger, longer))
            emojiKeys_ = longer;
        else
            emojiKeys_.reset();
        return;
    }
    const std::optional<std::string> q = EmojiMenu::query(emojiKeys_->substr(trigger->size()), key);
    if (q && templatetext::count(*emojiKeys_) <= 41)
        emojiKeys_ = *trigger + *q;
    else
        emojiKeys_.reset();
}

std::optional<double> ListMenus::reread(const std::string& prefix) {
    const Settings s = settings();
    const std::string lowered = templatetext::lowercased(prefix);
    const bool slashPending =
        slashKeys_ && !(*slashKeys_ != "/" && startsWith(s.templatePrefix, *slashKeys_));
    if (slashPending) {
        if (endsWith(lowered, *slashKeys_) && SlashCommand::typing(prefix, s.templatePrefix)) {
            slashKeys_.reset();
        } else if (slashAttempts_ <= keyRereads) {
            ++slashAttempts_;
            return (slashAttempts_ * 15 + 15) / 1000.0;
        } else {
            slashKeys_.reset();
        }
        return std::nullopt;
    }
    if (emojiKeys_) {
        if (s.emojiTrigger && endsWith(lowered, *emojiKeys_) && EmojiMenu::typing(prefix, *s.emojiTrigger)) {
            emojiKeys_.reset();
        } else if (emojiAttempts_ <= keyRereads) {
            ++emojiAttempts_;
            return (emojiAttempts_ * 15 + 15) / 1000.0;
        } else {
            emojiKeys_.reset();
        }
    }
    return std::nullopt;
}

void ListMenus::forgetKeys(bool slash, bool emoji) {
    if (slash) slashKeys_.reset();
    if (emoji) emojiKeys_.reset();
}

// ---- Commit

ListMenus::Written ListMenus::written(const std::string& name, const std::string& typed) const {
    const std::string prefix = settings().templatePrefix;
    if (startsWith(name, "~") && startsWith(typed, "~"))
        return {prefix + name.substr(1), utf16Length(prefix) + utf16Length(typed) - 1};
    return {"/" + name, utf16Length(typed) + 1};
}

std::optional<ListMenus::Pick> ListMenus::pick(const std::string& query, int index, const std::string& prefix,
                                               const std::optional<std::string>& bundleID) {
    const std::optional<std::string> word = SlashCommand::typing(prefix, settings().templatePrefix);
    if (!word) return std::nullopt;
    std::vector<SlashEntry> rows = SlashMenu::filter(rowsOfCatalog(), *word, SlashMenu::isCodeApp(bundleID));
    if (rows.empty()) return std::nullopt;
    const SlashEntry& row = *word == query && index >= 0 && index < int(rows.size()) ? rows[std::size_t(index)] : rows.front();
    SlashMenu::Accept accept = SlashMenu::accept(row, *word);
    if ((accept.kind == SlashMenu::Accept::Kind::run || accept.kind == SlashMenu::Accept::Kind::fill) && row.pick &&
        onPick)
        onPick(*row.pick, row.name.empty() ? row.name : row.name.substr(templatetext::characters(row.name).front().size()));
    return Pick{*word, std::move(accept)};
}

bool ListMenus::commit() {
    if (emoji_) return commitEmoji();
    if (!command_ || command_->entries.empty()) return false;
    const std::string query = command_->query;
    const int index = command_->index;
    // An own editor still alive that has the keyboard (or no window) commits in place.
    auto editor = editor_.lock();
    if (editor && (!editor->hasWindow() || editor->focused())) return commitInEditor(editor, query, index);
    commitExternal(query, index);
    return true;
}

bool ListMenus::commitInEditor(const std::shared_ptr<PracticeEditor>& editor, const std::string& query, int index) {
    std::optional<Pick> result = pick(query, index, prefixOf(*editor), std::nullopt);
    if (!result) return false;
    switch (result->accept.kind) {
    case SlashMenu::Accept::Kind::complete:
    case SlashMenu::Accept::Kind::fill: {
        const bool fill = result->accept.kind == SlashMenu::Accept::Kind::fill;
        suppressed_ = result->accept.text;
        close();
        const Written w = written(result->accept.text, result->typed);
        replaceBefore(*editor, w.length, w.text);
        if (fill && onRun) onRun(editor);
        return true;
    }
    case SlashMenu::Accept::Kind::insert: {
        close();
        replaceBefore(*editor, written(result->typed, result->typed).length, result->accept.text);
        return true;
    }
    case SlashMenu::Accept::Kind::run:
        close();
        return onRun ? onRun(editor) : false;
    case SlashMenu::Accept::Kind::close:
        suppressed_ = result->typed;
        close();
        return true;
    }
    return true;
}

std::optional<FieldSnapshot> ListMenus::snapshotOf(const FieldRead& read) const {
    if (const FieldSnapshot* snapshot = read.snapshot()) return *snapshot;
    if (!read.canvasHost() || !field_ || !field_->editable) return std::nullopt;
    // Read from the screen: the stored text is as of the read that last showed the menu; the
    // keys that narrowed the open slash menu since are in the field too.
    FieldSnapshot stored = *field_;
    if (command_) {
        std::string& prefix = stored.context.prefix;
        const std::optional<std::string> word = SlashCommand::typing(prefix, settings().templatePrefix);
        const std::string& query = command_->query;
        if (word && *word != query && word->size() <= prefix.size() &&
            (startsWith(query, *word) || startsWith(*word, query)))
            prefix = prefix.substr(0, prefix.size() - word->size()) + query;
    }
    return stored;
}

// The field read a commit writes against. A read that found the application too busy to answer
// is tried again a little later, while the menu that
// took the key is still open; then whatever the read answered.
void ListMenus::readForCommit(bool emoji, std::function<void(FieldRead)> done, int attempt) {
    std::weak_ptr<ListMenus> self = weak_from_this();
    d_.field->read([self, emoji, done = std::move(done), attempt](FieldRead read) mutable {
        auto menus = self.lock();
        if (!menus) return;
        if (read.isBusy() && attempt < commitReadRetries && menus->d_.after) {
            menus->d_.after(commitRetryWait, [self, emoji, done = std::move(done), attempt]() mutable {
                auto menus = self.lock();
                if (!menus || !(emoji ? menus->emoji_.has_value() : menus->command_.has_value())) return;
                menus->readForCommit(emoji, std::move(done), attempt + 1);
            });
            return;
        }
        done(std::move(read));
    });
}

void ListMenus::commitExternal(const std::string& query, int index) {
    if (!d_.field) return;
    std::weak_ptr<ListMenus> self = weak_from_this();
    readForCommit(false, [self, query, index](FieldRead read) {
        auto menus = self.lock();
        if (!menus) return;
        if (auto snapshot = menus->snapshotOf(read)) menus->actExternal(*snapshot, query, index);
    });
}

void ListMenus::actExternal(const FieldSnapshot& snapshot, const std::string& query, int index) {
    std::optional<Pick> result = pick(query, index, snapshot.context.prefix, snapshot.bundleID);
    if (!result) return;
    std::weak_ptr<ListMenus> self = weak_from_this();
    switch (result->accept.kind) {
    case SlashMenu::Accept::Kind::complete:
    case SlashMenu::Accept::Kind::fill: {
        const bool fill = result->accept.kind == SlashMenu::Accept::Kind::fill;
        suppressed_ = result->accept.text;
        // Set ahead of the closing: what the name opens takes the keys typed from here on.
        if (fill) setNameToRun(true);
        close();
        const Written w = written(result->accept.text, result->typed);
        d_.field->insert(w.text, w.length, snapshot, nullptr, [self, fill](bool posted) {
            auto menus = self.lock();
            if (!menus) return;
            if (!posted) {
                menus->suppressed_.reset();
                menus->setNameToRun(false);
                return;
            }
            if (fill)
                menus->runFinishedName();
            else if (menus->onCompleted)
                menus->onCompleted();
        });
        return;
    }
    case SlashMenu::Accept::Kind::insert:
        close();
        // The typed mark and word: "/" and a command, or the templates prefix and a name.
        d_.field->insert(result->accept.text, written(result->typed, result->typed).length, snapshot, nullptr, nullptr);
        return;
    case SlashMenu::Accept::Kind::close:
        suppressed_ = result->typed;
        close();
        return;
    case SlashMenu::Accept::Kind::run:
        // The runner closes the menu when it runs the line; a read of the line taken before its
        // text is written must not open it again over the command's word.
        if (onRunExternal && onRunExternal(snapshot)) suppressed_ = result->typed;
        return;
    }
}

void ListMenus::runFinishedName() {
    std::weak_ptr<ListMenus> self = weak_from_this();
    auto readAndRun = [self] {
        auto menus = self.lock();
        if (!menus) return;
        if (!menus->d_.field) return menus->setNameToRun(false);
        menus->d_.field->read([self](FieldRead read) {
            auto menus = self.lock();
            if (!menus) return;
            const FieldSnapshot* snapshot = read.snapshot();
            // The runner that takes the name holds the keys from here on.
            const bool ran = snapshot && menus->onRunExternal && menus->onRunExternal(*snapshot);
            menus->setNameToRun(false);
            if (ran) return;
            if (menus->onCompleted) menus->onCompleted();
        });
    };
    if (d_.after)
        d_.after(finishedNameWait, readAndRun);
    else
        readAndRun();
}

std::optional<ListMenus::EmojiPick> ListMenus::emojiPick(const std::string& query, int index,
                                                         const std::string& prefix) const {
    const Settings s = settings();
    if (!s.emojiTrigger) return std::nullopt;
    const std::optional<std::string> typed = EmojiMenu::typing(prefix, *s.emojiTrigger);
    if (!typed) return std::nullopt;
    const std::vector<SlashEntry> rows = emojiRows(*typed);
    if (rows.empty()) return std::nullopt;
    const SlashEntry& row = *typed == query && index >= 0 && index < int(rows.size()) ? rows[std::size_t(index)] : rows.front();
    if (!row.insert) return std::nullopt;
    return EmojiPick{*typed, *row.insert};
}

bool ListMenus::commitEmoji() {
    const Settings s = settings();
    if (!emoji_ || emoji_->entries.empty() || !s.emojiTrigger) return false;
    const std::string query = emoji_->query;
    const int index = emoji_->index;
    // The trigger's length in the units the field counts: a trigger of one character outside the
    // basic plane (an emoji) is two of them, all of which go.
    const int64_t trigger = utf16Length(*s.emojiTrigger);
    if (auto editor = editor_.lock(); editor && (!editor->hasWindow() || editor->focused())) {
        std::optional<EmojiPick> result = emojiPick(query, index, prefixOf(*editor));
        if (!result) return false;
        closeEmoji();
        replaceBefore(*editor, utf16Length(result->typed) + trigger, result->symbol);
        return true;
    }
    if (!d_.field) return true;
    std::weak_ptr<ListMenus> self = weak_from_this();
    readForCommit(true, [self, query, index, trigger](FieldRead read) {
        auto menus = self.lock();
        if (!menus) return;
        std::optional<FieldSnapshot> snapshot = menus->snapshotOf(read);
        if (!snapshot) return;
        std::optional<EmojiPick> result = menus->emojiPick(query, index, snapshot->context.prefix);
        if (!result) return;
        menus->closeEmoji();
        menus->d_.field->insert(result->symbol, utf16Length(result->typed) + trigger, *snapshot, nullptr, nullptr);
    });
    return true;
}

}  // namespace moxel
