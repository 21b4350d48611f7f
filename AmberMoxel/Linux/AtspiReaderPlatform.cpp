#include "Linux/AtspiReaderPlatform.h"

// Before the X11 headers, whose macros (KeyPress, Status) would clash with these names.
#include "Linux/AtspiSelectionSetter.h"
#include "Accessibility/MarkText.h"
#include "Accessibility/SelectedText.h"
#include "Platform/Log.h"
#include "Linux/X11Keys.h"
#include "Linux/X11WindowOrigin.h"
#include "Linux/XTestKeyboard.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <atspi/atspi.h>

namespace moxel {

// ---------------------------------------------------------------------------------------------
// Focus events

namespace {

// Short calls while it lives (the focus notices' own look-ups); the owner thread's usual limit after.
struct ShortCalls {
    ShortCalls() { atspi_set_timeout(250, 0); }
    ~ShortCalls() { atspi_set_timeout(800, 0); }
    ShortCalls(const ShortCalls&) = delete;
    ShortCalls& operator=(const ShortCalls&) = delete;
};

// The identity an element handle of the object would carry: its bus name and object path.
std::string identityOf(AtspiAccessible* object) {
    auto* base = ATSPI_OBJECT(object);
    if (!base || !base->path) return {};
    return std::string(base->app && base->app->bus_name ? base->app->bus_name : "") + "|" + base->path;
}

// Roles of objects that hold fields rather than take text: a browser's page or panel, a window.
bool isContainer(AtspiRole role) {
    switch (role) {
    case ATSPI_ROLE_DOCUMENT_WEB:
    case ATSPI_ROLE_DOCUMENT_FRAME:
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_INTERNAL_FRAME:
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_FILLER:
    case ATSPI_ROLE_SCROLL_PANE:
    case ATSPI_ROLE_ROOT_PANE:
    case ATSPI_ROLE_LAYERED_PANE:
        return true;
    default:
        return false;
    }
}

void onEvent(AtspiEvent* event, void* data) {
    auto* self = static_cast<AtspiFocusEvents*>(data);
    if (!event || !event->source || !event->type) {
        if (event) g_boxed_free(atspi_event_get_type(), event);
        return;
    }
    std::string type = event->type;
    std::optional<FocusObserver::Event::Kind> kind;
    if (type.rfind("object:text-caret-moved", 0) == 0) {
        // The caret's notice, not the text's: a browser tells its text change while its caret
        // still answers the old offset, and a read then finds the caret before the new text.
        self->movedCaret(identityOf(event->source));
    } else if (type.rfind("object:property-change:accessible-name", 0) == 0 || type.rfind("object:attributes-changed", 0) == 0) {
        forgetNamesOf(event->source);
    } else if (type.rfind("object:state-changed:focused", 0) == 0) {
        if (event->detail1 == 1) kind = FocusObserver::Event::Kind::focused;
    } else if (type.rfind("window:deactivate", 0) == 0) {
        noteWindowActivation(identityOf(event->source), false);
        GError* error = nullptr;
        guint pid = atspi_accessible_get_process_id(event->source, &error);
        if (error) {
            g_clear_error(&error);
        } else if (pid > 0) {
            AtspiFocusEvents::Incoming incoming;
            incoming.deactivation = true;
            incoming.pid = pid_t(pid);
            incoming.identity = identityOf(event->source);
            self->arrived(std::move(incoming));
        }
    } else if (type.rfind("window:activate", 0) == 0) {
        noteWindowActivation(identityOf(event->source), true);
        kind = FocusObserver::Event::Kind::windowActivated;
    } else if (type.rfind("window:move", 0) == 0) {
        kind = FocusObserver::Event::Kind::windowMoved;
    } else if (type.rfind("window:resize", 0) == 0) {
        kind = FocusObserver::Event::Kind::windowResized;
    } else if (type.rfind("object:bounds-changed", 0) == 0) {
        AtspiRole role = atspi_accessible_get_role(event->source, nullptr);
        if (role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG) {
            // Only a window whose bounds changed has moved; an event without its bounds counts
            // as a move. (The bounds come with the event: a call back to the application from
            // inside the event would let further events in before this one is done.)
            bool moved = true;
            if (G_VALUE_HOLDS(&event->any_data, ATSPI_TYPE_RECT)) {
                if (auto* r = static_cast<const AtspiRect*>(g_value_get_boxed(&event->any_data)))
                    moved = self->boundsChanged(identityOf(event->source), r->x, r->y, r->width, r->height);
            }
            if (moved) kind = FocusObserver::Event::Kind::windowMoved;
        }
    }
    if (kind) {
        GError* error = nullptr;
        guint pid = atspi_accessible_get_process_id(event->source, &error);
        if (error) {
            g_clear_error(&error);
        } else if (pid > 0) {
            AtspiFocusEvents::Incoming incoming;
            incoming.kind = *kind;
            incoming.pid = pid_t(pid);
            incoming.identity = identityOf(event->source);
            if (*kind == FocusObserver::Event::Kind::focused) {
                incoming.element = self->wrapSource(event->source);
                AtspiRole role = atspi_accessible_get_role(event->source, nullptr);
                incoming.container = isContainer(role);
                incoming.source = g_object_ref(event->source);
            }
            self->arrived(std::move(incoming));
        }
    }
    g_boxed_free(atspi_event_get_type(), event);
}

const char* const kEventTypes[] = {"object:state-changed:focused",
                                   "window:activate",
                                   "window:deactivate",
                                   "window:move",
                                   "window:resize",
                                   "object:bounds-changed",
                                   "object:property-change:accessible-name",
                                   "object:attributes-changed",
                                   "object:text-caret-moved"};

}  // namespace

AtspiFocusEvents::AtspiFocusEvents(std::shared_ptr<AtspiThread> thread, std::chrono::milliseconds listenLimit)
    : thread_(std::move(thread)) {
    // Listen from the start, so that the front application is known before anyone subscribes.
    const bool listening = thread_->run<bool>(
                                      [this] {
                                          listen();
                                          return true;
                                      },
                                      listenLimit)
                               .has_value();
    // A thread held past the limit (a slow bus at start on a busy machine) skips that work: the
    // program would never hear a focus notice. It listens once the thread is free.
    if (!listening)
        thread_->post([this, alive = alive_] {
            if (*alive) listen();
        });
}

AtspiFocusEvents::~AtspiFocusEvents() {
    alive_->store(false);
    if (void* last = lastFocus_.object)
        thread_->run<bool>(
            [last] {
                g_object_unref(static_cast<AtspiAccessible*>(last));
                return true;
            },
            std::chrono::seconds(5));
    // The listener is read on the thread, after a late start of listening that may still run
    // (and the work, once started, is waited for: it uses this object).
    thread_->runIfStarted<bool>(
        [this] {
            auto* l = static_cast<AtspiEventListener*>(listener_);
            if (!l) return true;
            for (const char* type : kEventTypes) atspi_event_listener_deregister(l, type, nullptr);
            g_object_unref(l);
            listener_ = nullptr;
            return true;
        },
        std::chrono::seconds(5));
}

void AtspiFocusEvents::listen() {
    if (listener_ || !thread_->available()) return;
    AtspiEventListener* listener = atspi_event_listener_new(onEvent, this, nullptr);
    for (const char* type : kEventTypes) atspi_event_listener_register(listener, type, nullptr);
    listener_ = listener;
}

void AtspiFocusEvents::arrived(Incoming incoming) {
    static const pid_t ownPID = getpid();
    incoming_.push_back(std::move(incoming));
    // Events that come in while one is handled wait for it (the bus delivers them during its
    // calls back to the host).
    if (draining_) return;
    draining_ = true;
    while (!incoming_.empty()) {
        Incoming next = std::move(incoming_.front());
        incoming_.pop_front();
        if (next.deactivation) {
            deactivated(next.pid, next.identity);
            continue;
        }
        // Only a move inside the application already in focus is judged: a first event of an
        // application coming to the front always tells where focus is. Before any event came
        // (started over an application in front) every one is judged: a transient object of
        // the application in front would otherwise count as another application.
        std::optional<std::string> why;
        bool remade = false;
        std::string parent;
        // Our own windows are never a field to read, and asking our own process over the bus
        // from this thread would wait on the main thread (for seconds while it quits): their
        // focus moves are passed on as they came.
        if (next.source && next.pid != ownPID) {
            auto* object = static_cast<AtspiAccessible*>(next.source);
            const pid_t known = lastPID_.load();
            if (known <= 0 || next.pid == known) why = unreal(next.source);
            if (!why && next.kind == FocusObserver::Event::Kind::focused) {
                parent = parentIdentity(object);
                remade = remakes(next.pid, object, parent);
                noteAncestry(next.pid, next.identity, object, parent);
                placeWindows(object);
            }
        }
        if (why) {
            Log::debug("FOCUS", "focus event of process " + std::to_string(next.pid) + " kept the field: " + *why);
            g_object_unref(next.source);
            continue;
        }
        if (next.kind == FocusObserver::Event::Kind::focused && next.source) {
            if (lastFocus_.object) g_object_unref(static_cast<AtspiAccessible*>(lastFocus_.object));
            lastFocus_ = {next.pid, parent, g_object_ref(next.source)};
        }
        if (remade) {
            // The host made the field anew in its place (a sheet's cell editor does as its
            // text grows): the same field, now this object; nothing moved.
            Log::debug("FOCUS", "focus event of process " + std::to_string(next.pid) +
                                    " kept the field: the field was made anew in its place");
            g_object_unref(next.source);
            std::lock_guard lock(mutex_);
            if (focusedPID_ == next.pid) focusedElement_ = next.element;
            continue;
        }
        if (next.source) g_object_unref(next.source);
        route(next.kind, next.pid, next.identity, std::move(next.element), next.container);
    }
    draining_ = false;
}

namespace {

bool stateOf(AtspiAccessible* object, AtspiStateType state, bool& known) {
    AtspiStateSet* set = atspi_accessible_get_state_set(object);
    known = set != nullptr;
    if (!set) return false;
    bool has = atspi_state_set_contains(set, state);
    g_object_unref(set);
    return has;
}

}  // namespace

// The way up is kept to the application: a sheet's cell editor is a paragraph in a panel of the
// cell, beside the sheet under the sheet's parent; a window's root pane lies above its fields; a
// document's paragraph lies several levels below the panel that holds the document. (The bus
// library keeps each parent once asked: the notice's own check asked them up to the window.)
void AtspiFocusEvents::noteAncestry(pid_t pid, const std::string& identity, AtspiAccessible* object,
                                    const std::string& parent) {
    Ancestry entry;
    entry.pid = pid;
    entry.identity = identity;
    bool known = false;
    entry.ancestry.sheet = stateOf(object, ATSPI_STATE_MANAGES_DESCENDANTS, known);
    entry.ancestry.pane = atspi_accessible_get_role(object, nullptr) == ATSPI_ROLE_ROOT_PANE;
    if (!parent.empty()) {
        ShortCalls limit;
        entry.ancestry.ancestors.push_back(parent);
        GError* error = nullptr;
        AtspiAccessible* at = atspi_accessible_get_parent(object, &error);
        while (at && entry.ancestry.ancestors.size() < keptLevels && !error &&
               atspi_accessible_get_role(at, nullptr) != ATSPI_ROLE_APPLICATION) {
            AtspiAccessible* up = atspi_accessible_get_parent(at, &error);
            g_object_unref(at);
            at = up;
            if (at) entry.ancestry.ancestors.push_back(identityOf(at));
        }
        if (at) g_object_unref(at);
        if (error) g_clear_error(&error);
    }
    std::lock_guard lock(mutex_);
    std::erase_if(ancestries_, [&](const Ancestry& a) { return a.pid == pid && a.identity == identity; });
    ancestries_.push_back(std::move(entry));
    while (ancestries_.size() > keptAncestries) ancestries_.pop_front();
}

std::optional<ReaderPlatform::FocusedAncestry> AtspiFocusEvents::focusedAncestry(pid_t pid,
                                                                                  const std::string& identity) const {
    std::lock_guard lock(mutex_);
    for (auto it = ancestries_.rbegin(); it != ancestries_.rend(); ++it)
        if (it->pid == pid && it->identity == identity) return it->ancestry;
    return std::nullopt;
}

// The windows are the children of the object's application (the object itself may not be
// placed in the tree yet, as a sheet's cell editor when its host first tells of it). The place of
// each one not known yet is asked once, in the three forms a toolkit may report a window's bounds
// in (see FocusRepeats::placed).
void AtspiFocusEvents::placeWindows(AtspiAccessible* object) {
    ShortCalls limit;
    GError* error = nullptr;
    AtspiAccessible* application = atspi_accessible_get_application(object, &error);
    if (error) g_clear_error(&error);
    if (!application) return;
    gint count = atspi_accessible_get_child_count(application, &error);
    if (error) {
        g_clear_error(&error);
        count = 0;
    }
    for (gint i = 0; i < count && i < 16; ++i) {
        AtspiAccessible* window = atspi_accessible_get_child_at_index(application, i, &error);
        if (error) {
            g_clear_error(&error);
            if (window) g_object_unref(window);
            break;
        }
        if (!window) continue;
        const std::string identity = identityOf(window);
        bool known = identity.empty();
        if (!known) {
            std::lock_guard lock(mutex_);
            known = repeats_.knowsPlace(identity);
        }
        std::vector<std::array<int, 4>> places;
        if (!known) {
            if (AtspiComponent* component = atspi_accessible_get_component_iface(window)) {
                for (AtspiCoordType type : {ATSPI_COORD_TYPE_SCREEN, ATSPI_COORD_TYPE_WINDOW, ATSPI_COORD_TYPE_PARENT}) {
                    AtspiRect* r = atspi_component_get_extents(component, type, &error);
                    if (error) g_clear_error(&error);
                    else if (r) places.push_back({r->x, r->y, r->width, r->height});
                    if (r) g_free(r);
                }
                g_object_unref(component);
            }
        }
        g_object_unref(window);
        if (places.empty()) continue;
        std::lock_guard lock(mutex_);
        repeats_.placed(identity, places);
    }
    g_object_unref(application);
}

std::string AtspiFocusEvents::parentIdentity(AtspiAccessible* object) {
    GError* error = nullptr;
    AtspiAccessible* parent = atspi_accessible_get_parent(object, &error);
    if (error) g_clear_error(&error);
    if (!parent) return {};
    std::string identity = identityOf(parent);
    g_object_unref(parent);
    return identity;
}

bool AtspiFocusEvents::remakes(pid_t pid, AtspiAccessible* object, const std::string& parent) {
    auto* old = static_cast<AtspiAccessible*>(lastFocus_.object);
    if (!old || old == object || parent.empty() || lastFocus_.pid != pid || lastFocus_.parent != parent) return false;
    // The object focused before is gone (another field beside it would still be there), and
    // the new one has text.
    AtspiStateSet* set = atspi_accessible_get_state_set(old);
    bool gone = !set || atspi_state_set_contains(set, ATSPI_STATE_DEFUNCT);
    if (set) g_object_unref(set);
    if (!gone) return false;
    AtspiText* text = atspi_accessible_get_text_iface(object);
    if (!text) return false;
    g_object_unref(text);
    return true;
}

std::optional<std::string> AtspiFocusEvents::unreal(void* source) {
    auto* object = static_cast<AtspiAccessible*>(source);
    ShortCalls limit;
    GError* error = nullptr;
    if (AtspiComponent* component = atspi_accessible_get_component_iface(object)) {
        AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
        g_object_unref(component);
        bool empty = !error && r && (r->width <= 0 || r->height <= 0);
        if (error) g_clear_error(&error);  // not told (a host that answers in window coordinates only)
        if (r) g_free(r);
        // A field may be laid out (and marked editable) only after its focus event (a sheet's
        // cell editor, made at the first key typed into the cell): an object with text is judged
        // by where it lies.
        if (empty) {
            if (AtspiText* text = atspi_accessible_get_text_iface(object)) {
                g_object_unref(text);
            } else {
                gchar* role = atspi_accessible_get_role_name(object, nullptr);
                std::string named = role ? role : "?";
                g_free(role);
                return "the focused object (" + named + ") has no extent on screen";
            }
        }
    }
    // Up to the window: a container that is not showing hides what it holds.
    AtspiAccessible* window = nullptr;
    AtspiAccessible* application = nullptr;
    AtspiAccessible* node = static_cast<AtspiAccessible*>(g_object_ref(object));
    std::optional<std::string> why;
    for (int depth = 0; node && depth < 48; ++depth) {
        AtspiAccessible* parent = atspi_accessible_get_parent(node, &error);
        if (error) {
            g_clear_error(&error);
            if (parent) g_object_unref(parent);
            break;
        }
        if (!parent) break;
        AtspiRole role = atspi_accessible_get_role(parent, &error);
        if (error) {
            g_clear_error(&error);
            g_object_unref(parent);
            break;
        }
        if (role == ATSPI_ROLE_APPLICATION) {
            window = node;
            application = parent;
            node = nullptr;
            break;
        }
        bool known = false;
        if (!stateOf(parent, ATSPI_STATE_SHOWING, known) && known) {
            auto name = atspi_accessible_get_role_name(parent, nullptr);
            why = std::string("it lies inside a container that is not showing (") + (name ? name : "?") + ")";
            g_free(name);
            g_object_unref(parent);
            break;
        }
        g_object_unref(node);
        node = parent;
    }
    if (node) g_object_unref(node);
    if (!why && window && application) {
        bool known = false;
        if (!stateOf(window, ATSPI_STATE_ACTIVE, known) && known) {
            // Another window of the application is the active one; with none marked active
            // there is nothing to tell by.
            gint count = atspi_accessible_get_child_count(application, &error);
            if (error) {
                g_clear_error(&error);
                count = 0;
            }
            for (gint i = 0; i < count && i < 64 && !why; ++i) {
                AtspiAccessible* other = atspi_accessible_get_child_at_index(application, i, &error);
                if (error) {
                    g_clear_error(&error);
                    if (other) g_object_unref(other);
                    break;
                }
                if (!other) continue;
                bool otherKnown = false;
                if (other != window && stateOf(other, ATSPI_STATE_ACTIVE, otherKnown))
                    why = "it lies outside the application's active window";
                g_object_unref(other);
            }
        }
    }
    if (window) g_object_unref(window);
    if (application) g_object_unref(application);
    return why;
}

ElementRef AtspiFocusEvents::wrapSource(void* source) {
    return atspiElementFor(source, thread_);
}

ElementRef AtspiFocusEvents::lastFocusedElement(pid_t pid) const {
    std::lock_guard lock(mutex_);
    return pid == focusedPID_ ? focusedElement_ : nullptr;
}

void AtspiFocusEvents::received(const FocusObserver::Event& event, ElementRef element) {
    if (event.kind == FocusObserver::Event::Kind::focused || event.kind == FocusObserver::Event::Kind::windowActivated) {
        // A search of the application the focus left is of no use any more. A move inside one
        // application interrupts nothing: the reads it starts would be cut short themselves. Nor
        // does the first notice heard, which leaves no application: a program started over one in
        // front hears first of it (when its window comes back after another client's keyboard
        // grab, say) while it reads that one, and a read cut short there keeps nothing of the
        // field it found.
        const pid_t before = lastPID_.exchange(event.pid);
        if (before > 0 && before != event.pid) thread_->interrupt();
    }
    if (element) {
        std::lock_guard lock(mutex_);
        focusedPID_ = event.pid;
        focusedElement_ = std::move(element);
    }
    std::function<void(FocusObserver::Event)> deliver;
    {
        std::lock_guard lock(mutex_);
        deliver = deliver_;
    }
    if (deliver) deliver(event);
}

void AtspiFocusEvents::subscribe(std::function<void(FocusObserver::Event)> deliver) {
    std::lock_guard lock(mutex_);
    deliver_ = std::move(deliver);
    repeats_ = FocusRepeats{};
}

bool AtspiFocusEvents::repeats(FocusObserver::Event::Kind kind, pid_t pid, const std::string& identity) {
    std::lock_guard lock(mutex_);
    return repeats_.repeats(kind, pid, identity);
}

bool AtspiFocusEvents::boundsChanged(const std::string& identity, int x, int y, int width, int height) {
    std::lock_guard lock(mutex_);
    return repeats_.boundsChanged(identity, x, y, width, height);
}

void AtspiFocusEvents::movedCaret(const std::string& identity) {
    std::vector<std::function<void()>> told;
    {
        std::lock_guard lock(changesMutex_);
        uint64_t count = ++changes_;
        recentChanges_.emplace_back(count, identity);
        if (recentChanges_.size() > keptChanges) recentChanges_.pop_front();
        for (auto it = changeWaits_.begin(); it != changeWaits_.end();) {
            if (it->second.identity == identity) {
                told.push_back(std::move(it->second.changed));
                it = changeWaits_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& changed : told)
        if (changed) changed();
}

std::function<void()> AtspiFocusEvents::awaitChange(const std::string& identity, uint64_t since,
                                                    std::function<void()> changed) {
    if (identity.empty() || !changed) return nullptr;
    uint64_t id = 0;
    {
        std::lock_guard lock(changesMutex_);
        bool came = std::any_of(recentChanges_.begin(), recentChanges_.end(),
                                [&](const auto& change) { return change.first > since && change.second == identity; });
        if (!came) {
            id = ++nextWait_;
            changeWaits_.emplace(id, ChangeWait{identity, std::move(changed)});
        }
    }
    if (id == 0) {
        changed();
        return nullptr;
    }
    std::weak_ptr<AtspiFocusEvents> weak = weak_from_this();
    return [weak, id] {
        auto self = weak.lock();
        if (!self) return;
        std::lock_guard lock(self->changesMutex_);
        self->changeWaits_.erase(id);
    };
}

namespace {
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void AtspiFocusEvents::deactivated(pid_t pid, const std::string& identity) {
    std::string field;
    {
        std::lock_guard lock(mutex_);
        repeats_.deactivated(pid, identity);
        if (focusedPID_ == pid && focusedElement_) field = focusedElement_->identity();
    }
    // A hold for another process ends here: what it held goes out first.
    if (churn_.holding() && churn_.heldProcess() != pid) {
        churn_ = FocusChurn{};
        release();
    }
    bool was = churn_.holding();
    churn_.deactivated(pid, field, steadySeconds());
    if (!was && churn_.holding()) {
        std::weak_ptr<AtspiFocusEvents> weak = weak_from_this();
        auto delay = std::chrono::milliseconds(int(FocusChurn::settle * 1000) + 20);
        thread_->postAfter(delay, [weak] {
            if (auto self = weak.lock()) self->settled();
        });
    }
}

void AtspiFocusEvents::route(FocusObserver::Event::Kind kind, pid_t pid, const std::string& identity,
                             ElementRef element, bool container) {
    auto judgement = churn_.judge(kind, pid, identity, steadySeconds());
    if (judgement.releaseHeld) release();
    switch (judgement.verdict) {
    case FocusChurn::Verdict::hold:
        held_.push_back({kind, pid, identity, std::move(element), container});
        return;
    case FocusChurn::Verdict::drop: {
        // Focus is back where it was before the window lost it: nothing moved.
        held_.clear();
        std::lock_guard lock(mutex_);
        repeats_.repeats(kind, pid, identity);
        return;
    }
    case FocusChurn::Verdict::pass:
        pass(kind, pid, identity, std::move(element), container);
        return;
    }
}

void AtspiFocusEvents::pass(FocusObserver::Event::Kind kind, pid_t pid, const std::string& identity,
                            ElementRef element, bool container) {
    auto judgement = passage_.judge(kind, pid, container, steadySeconds());
    if (judgement.releaseHeld || judgement.dropHeld) {
        auto held = std::move(passageHeld_);
        passageHeld_.reset();
        if (held && judgement.releaseHeld) tell(held->kind, held->pid, held->identity, std::move(held->element));
    }
    if (judgement.hold) {
        passageHeld_ = Held{kind, pid, identity, std::move(element), container};
        std::weak_ptr<AtspiFocusEvents> weak = weak_from_this();
        auto delay = std::chrono::milliseconds(int(FocusPassage::settle * 1000) + 20);
        thread_->postAfter(delay, [weak] {
            if (auto self = weak.lock()) self->passageSettled();
        });
        return;
    }
    tell(kind, pid, identity, std::move(element));
}

void AtspiFocusEvents::tell(FocusObserver::Event::Kind kind, pid_t pid, const std::string& identity,
                            ElementRef element) {
    // The same element or window again: focus only came back from a keyboard grab.
    if (repeats(kind, pid, identity)) return;
    if (kind == FocusObserver::Event::Kind::focused)
        Log::debug("FOCUS", "focus event of process " + std::to_string(pid) + " told: " + identity);
    received({kind, pid}, std::move(element));
}

void AtspiFocusEvents::passageSettled() {
    if (!passage_.expired(steadySeconds()) || !passageHeld_) return;
    auto held = std::move(*passageHeld_);
    passageHeld_.reset();
    tell(held.kind, held.pid, held.identity, std::move(held.element));
}

void AtspiFocusEvents::release() {
    auto held = std::move(held_);
    held_.clear();
    for (auto& h : held) pass(h.kind, h.pid, h.identity, std::move(h.element), h.container);
}

void AtspiFocusEvents::settled() {
    if (churn_.expired(steadySeconds())) release();
}

void AtspiFocusEvents::unsubscribe() {
    std::lock_guard lock(mutex_);
    deliver_ = nullptr;
}

std::optional<pid_t> AtspiFocusEvents::lastFocusedPID() const {
    pid_t pid = lastPID_;
    if (pid <= 0) return std::nullopt;
    return pid;
}

std::optional<pid_t> AtspiFocusEvents::frontPID() {
    return lastFocusedPID();
}

// ---------------------------------------------------------------------------------------------
// Platform

namespace {

std::optional<pid_t> windowPID(Display* d, Window w) { return windowProcess(d, w); }

// Errors of requests about windows that just went away are expected and not fatal. The
// handler is the process's; it is ours only while our requests run, and the one before it
// comes back once their errors have arrived.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

class QuietErrors {
public:
    explicit QuietErrors(Display* d) : display_(d) { previous_ = d ? XSetErrorHandler(ignoreErrors) : nullptr; }
    ~QuietErrors() {
        if (!display_) return;
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }

private:
    Display* display_;
    XErrorHandler previous_ = nullptr;
};

}  // namespace

AtspiReaderPlatform::AtspiReaderPlatform(std::shared_ptr<AtspiFieldAccess> access,
                                         std::shared_ptr<AtspiFocusEvents> events,
                                         std::shared_ptr<TypefaceMetrics> metrics)
    : access_(std::move(access)), events_(std::move(events)), metrics_(std::move(metrics)) {}

AtspiReaderPlatform::~AtspiReaderPlatform() {
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

void* AtspiReaderPlatform::display() {
    if (!displayTried_) {
        displayTried_ = true;
        display_ = XOpenDisplay(nullptr);
    }
    return display_;
}

std::optional<RunningApplication> AtspiReaderPlatform::describe(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    char path[PATH_MAX];
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    RunningApplication app;
    app.pid = pid;
    if (n > 0) {
        std::string file(path, std::size_t(n));
        if (file.size() > 10 && file.compare(file.size() - 10, 10, " (deleted)") == 0) file.resize(file.size() - 10);
        app.bundleID = file.substr(file.find_last_of('/') + 1);
    }
    return app;
}

std::optional<pid_t> AtspiReaderPlatform::focusedWindowPID() {
    std::lock_guard lock(mutex_);
    auto* d = static_cast<Display*>(display());
    if (!d) return std::nullopt;
    QuietErrors quiet(d);
    return x11FrontPID(d);
}

std::optional<RunningApplication> AtspiReaderPlatform::frontApplication() {
    std::optional<pid_t> pid = focusedWindowPID();
    if (!pid && events_) pid = events_->lastFocusedPID();
    if (!pid) return std::nullopt;
    return describe(*pid);
}

bool AtspiReaderPlatform::secureInput() {
    // X11 cannot be asked whether another client holds the keyboard: the only test is to try a
    // grab of our own, and every key pressed during that grab would be taken from the user's
    // field. So the grab is not probed; a password field in focus is what makes input secure
    // here (the reader checks the focused element before it reads anything).
    return false;
}

ElementRef AtspiReaderPlatform::applicationElement(const RunningApplication& app) {
    {
        std::lock_guard lock(applicationsMutex_);
        auto it = applications_.find(app.pid);
        if (it != applications_.end()) {
            // Asked again (a round trip) at most once a second: a process keeps its connection,
            // and one that ended fails the reads of that second by itself.
            auto now = std::chrono::steady_clock::now();
            if (now - it->second.checked < std::chrono::seconds(1)) return it->second.element;
            auto id = access_->value(it->second.element, AX::processIdentifier);
            if (auto* n = valueAs<int64_t>(id); n && *n == app.pid) {
                it->second.checked = now;
                return it->second.element;
            }
            applications_.erase(it);
        }
    }
    ElementRef element = access_->application(app.pid);
    if (element) {
        std::lock_guard lock(applicationsMutex_);
        applications_[app.pid] = {element, std::chrono::steady_clock::now()};
    }
    return element;
}

bool AtspiReaderPlatform::windowContains(pid_t pid, Point point) {
    std::lock_guard lock(mutex_);
    auto* d = static_cast<Display*>(display());
    if (!d) return true;  // nothing to tell by: trust the host
    QuietErrors quiet(d);
    Window root = DefaultRootWindow(d), rootReturn, parent;
    Window* tops = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, root, &rootReturn, &parent, &tops, &count)) return false;
    bool found = false;
    // Top-level windows from the top of the stack down; a window manager's frame holds the
    // client window one level below.
    for (unsigned int i = count; i-- > 0 && !found;) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(d, tops[i], &attributes) || attributes.map_state != IsViewable) continue;
        bool owned = windowPID(d, tops[i]) == std::optional<pid_t>(pid);
        if (!owned) {
            Window* inner = nullptr;
            unsigned int innerCount = 0;
            if (XQueryTree(d, tops[i], &rootReturn, &parent, &inner, &innerCount)) {
                for (unsigned int k = 0; k < innerCount && !owned; ++k)
                    owned = windowPID(d, inner[k]) == std::optional<pid_t>(pid);
                if (inner) XFree(inner);
            }
        }
        if (!owned || attributes.width <= 40 || attributes.height <= 30) continue;
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(d, tops[i], root, 0, 0, &x, &y, &child);
        found = point.x >= x && point.x <= x + attributes.width && point.y >= y && point.y <= y + attributes.height;
    }
    if (tops) XFree(tops);
    return found;
}

std::set<std::string> AtspiReaderPlatform::installedFamilies() {
    return metrics_ ? metrics_->installedFamilies() : std::set<std::string>{};
}

void AtspiReaderPlatform::focus(const ElementRef& element) {
    access_->grabFocus(element);
}

std::optional<Point> AtspiReaderPlatform::pointer() {
    std::lock_guard lock(mutex_);
    auto* d = static_cast<Display*>(display());
    if (!d) return std::nullopt;
    QuietErrors quiet(d);
    Window rootReturn, child;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(d, DefaultRootWindow(d), &rootReturn, &child, &x, &y, &wx, &wy, &mask)) return std::nullopt;
    return Point{double(x), double(y)};
}

ElementRef AtspiReaderPlatform::lastFocused(pid_t pid) {
    return events_ ? events_->lastFocusedElement(pid) : nullptr;
}

std::optional<ReaderPlatform::FocusedAncestry> AtspiReaderPlatform::focusedAncestry(pid_t pid,
                                                                                     const std::string& identity) {
    return events_ ? events_->focusedAncestry(pid, identity) : std::nullopt;
}

uint64_t AtspiReaderPlatform::fieldChanges() { return events_ ? events_->changeCount() : 0; }

std::function<void()> AtspiReaderPlatform::awaitFieldChange(const std::string& identity, uint64_t since,
                                                            std::function<void()> changed) {
    return events_ ? events_->awaitChange(identity, since, std::move(changed)) : nullptr;
}

void AtspiReaderPlatform::interruptSearches() {
    access_->thread()->interrupt();
}

bool AtspiReaderPlatform::perform(const std::function<void()>& work) {
    // The whole batch runs on the AT-SPI thread, where each raw read is a direct call. Every
    // call inside carries its own time limit, so a batch under way ends and is waited for (it
    // uses the caller's state); one that cannot start in time behind the thread's other work
    // is skipped, and the caller hears that the application is busy.
    auto done = access_->thread()->runIfStarted<bool>(
        [this, &work] {
            AtspiFieldAccess::Batch batch(*access_);
            work();
            return true;
        },
        performStartLimit);
    return done.value_or(false);
}

std::shared_ptr<AccessibilityReader> makeDesktopAccessibilityReader(std::shared_ptr<MainQueue> mainQueue,
                                                                    std::function<bool()> inputMethodActive,
                                                                    std::shared_ptr<AtspiFocusEvents> events) {
    auto watch = std::make_shared<AXWatch>();
    auto access = std::make_shared<AtspiFieldAccess>(watch);
    auto metrics = makeQtTypefaceMetrics();
    if (!events) events = std::make_shared<AtspiFocusEvents>(access->thread());
    AccessibilityReader::Dependencies d;
    d.access = access;
    d.watch = watch;
    auto platform = std::make_shared<AtspiReaderPlatform>(access, events, metrics);
    d.platform = platform;
    d.mainQueue = std::move(mainQueue);
    d.inputMethodActive = std::move(inputMethodActive);
    d.metrics = metrics;
    auto reader = std::make_shared<AccessibilityReader>(std::move(d));
    // The writers that need only the keyboard and the accessibility bus; the selected-text and
    // styled-paste writers need the clipboard desk and are added by the application.
    auto keyboard = std::make_shared<XTestKeyboard>();
    if (keyboard->available()) {
        AccessibilityReader::Writers writers;
        writers.typing = std::make_shared<FieldTyping>(keyboard, Clock::uptime());
        writers.moves = std::make_shared<SelectionMoves>(keyboard, Clock::uptime());
        writers.replacing = std::make_shared<InPlaceReplace>(keyboard, Clock::uptime());
        writers.setter = std::make_shared<AtspiSelectionSetter>(access->thread());
        // The selected text of the focused field, read and replaced over the accessibility bus
        // (no copying: the selection is left alone where the field exposes no text).
        // Its desk knows the application in front and posts no keys.
        class FrontOnly final : public PasteDesk::Desktop {
        public:
            explicit FrontOnly(std::weak_ptr<AtspiReaderPlatform> platform) : platform_(std::move(platform)) {}
            std::optional<pid_t> frontPID() override {
                auto p = platform_.lock();
                auto app = p ? p->frontApplication() : std::nullopt;
                return app ? std::optional<pid_t>(app->pid) : std::nullopt;
            }
            bool post(pid_t, const KeyChord&, int) override { return false; }

        private:
            std::weak_ptr<AtspiReaderPlatform> platform_;
        };
        SelectionDesk selection;
        selection.desk.desktop = std::make_shared<FrontOnly>(platform);
        selection.access = SelectionAccess::writing(access, writers.setter);
        selection.fields = SelectionFields::ofReader(reader, access, writers.typing, keyboard);
        selection.ownBundleID = "ambermoxel";  // the program file's name, as processes are described
        writers.selected = std::make_shared<SelectedText>(std::move(selection));
        reader->setWriters(std::move(writers));
    }
    return reader;
}

}  // namespace moxel
