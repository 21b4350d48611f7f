#include "Linux/AtspiFieldAccess.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include <atspi/atspi.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Accessibility/ReadToken.h"
#include "Platform/Graphemes.h"
#include "Platform/Log.h"
#include "Linux/X11WindowOrigin.h"

namespace moxel {

// What one element answered within a batch (one field read): its role, states, place and
// attributes do not change while it is read, and each asked again is another round trip to
// the host. Calls that failed are not kept.
struct ElementAnswers {
    std::optional<AtspiRole> role;
    std::optional<uint64_t> states;  // a bit per AtspiStateType
    std::optional<std::optional<Rect>> extents;
    std::map<std::pair<int, int>, Rect> rangeExtents;  // by the host's offsets
    std::optional<std::map<std::string, std::string>> attributes;
};

namespace {

// An AT-SPI object held by an element handle. The reference is dropped on the owner thread.
class AtspiElement final : public AccessElement {
public:
    AtspiElement(AtspiAccessible* object, std::string identity, std::weak_ptr<AtspiThread> thread)
        : AccessElement(std::move(identity)), object_(object), thread_(std::move(thread)) {}
    ~AtspiElement() override {
        AtspiAccessible* object = object_;
        if (auto thread = thread_.lock()) thread->post([object] { g_object_unref(object); });
    }
    AtspiAccessible* object() const { return object_; }
    double timeout() const { return timeout_.load(); }
    void setTimeout(double seconds) const { timeout_.store(seconds); }

private:
    AtspiAccessible* object_;
    std::weak_ptr<AtspiThread> thread_;
    mutable std::atomic<double> timeout_{AtspiFieldAccess::defaultTimeout};
};

const AtspiElement* atspiElement(const ElementRef& element) {
    return dynamic_cast<const AtspiElement*>(element.get());
}

double timeoutOf(const ElementRef& element) {
    auto* e = atspiElement(element);
    return e ? e->timeout() : AtspiFieldAccess::defaultTimeout;
}

// One call's bookkeeping: the time limit applied to libatspi, and whether a failure was a
// host that did not answer.
class Call {
public:
    Call(double timeoutSeconds, AXWatch* watch) : timeout_(timeoutSeconds), watch_(watch) {
        int ms = static_cast<int>(std::lround(std::max(0.001, timeoutSeconds) * 1000));
        atspi_set_timeout(ms, 0);
    }
    // Consumes `error`; answers true when there was one.
    bool failed(GError*& error) {
        if (!error) return false;
        std::string message = error->message ? error->message : "";
        g_clear_error(&error);
        auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        bool noAnswer = message.find("imeout") != std::string::npos || message.find("timed out") != std::string::npos ||
                        message.find("NoReply") != std::string::npos ||
                        message.find("did not receive a reply") != std::string::npos ||
                        elapsed >= timeout_ * 0.9;
        if (noAnswer) timedOut = true;
        return true;
    }
    // For a call that reports no error: one that took its whole limit was not answered.
    void noteSilence(std::chrono::steady_clock::time_point since) {
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count() >= timeout_ * 0.9)
            timedOut = true;
    }
    ~Call() {
        if (timedOut && watch_) watch_->timedOut = true;
    }
    bool timedOut = false;

private:
    double timeout_;
    AXWatch* watch_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// A walk of the tree inside one call. Every element visited is a round trip to the host: the
// walk ends after `steps` of them, after `seconds`, once the thread was interrupted after
// `since` (its count then), or once the read it works for is not wanted any more.
class Walk {
public:
    Walk(const AtspiThread& thread, uint64_t since, int steps, double seconds)
        : thread_(thread), since_(since), steps_(steps), seconds_(seconds) {}
    // True while the walk may take one more step (and counts it).
    bool step() {
        if (++taken_ > steps_ || thread_.interruptions() != since_ || ReadToken::stopping()) return false;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count() < seconds_;
    }
    int taken() const { return taken_; }

private:
    const AtspiThread& thread_;
    uint64_t since_;
    int steps_;
    double seconds_;
    int taken_ = 0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// A size in CSS pixels (96 to the inch) as points, the unit the readers expect.
std::string pointsOfPixels(const std::string& pixels) {
    char* end = nullptr;
    double value = std::strtod(pixels.c_str(), &end);
    if (end == pixels.c_str() || !std::isfinite(value)) return pixels;
    char text[32];
    std::snprintf(text, sizeof text, "%g", value * 0.75);
    return text;
}

std::string takeString(gchar* text) {
    if (!text) return {};
    std::string s(text);
    g_free(text);
    return s;
}

// An object's name and placeholder as kept on libatspi's object (which goes with the host's).
const char* const keptName = "moxel-name";
const char* const keptPlaceholder = "moxel-placeholder";

// What an element or application keeps for its life: its identifier and its toolkit's name.
// Owner thread only; bounded.
std::map<std::string, std::string>& lastingAnswers() {
    static std::map<std::string, std::string> answers;
    if (answers.size() > 512) answers.clear();
    return answers;
}

// Windows whose activation the focus events told (by identity: true while active, until a
// deactivation or another window of the same host is activated). Owner thread only; bounded.
std::map<std::string, bool>& windowsActiveByEvents() {
    static std::map<std::string, bool> windows;
    if (windows.size() > 256) windows.clear();
    return windows;
}

// Each application's window found active last (by the application's identity). Owner thread
// only; bounded.
std::map<std::string, ElementRef>& lastActiveWindows() {
    static std::map<std::string, ElementRef> windows;
    if (windows.size() > 64) windows.clear();
    return windows;
}

// An object's states as a bit per AtspiStateType (GetState, a round trip), or nothing.
std::optional<uint64_t> askStates(AtspiAccessible* object) {
    AtspiStateSet* set = atspi_accessible_get_state_set(object);
    if (!set) return std::nullopt;
    uint64_t mask = 0;
    GArray* list = atspi_state_set_get_states(set);
    for (guint i = 0; list && i < list->len; ++i) {
        auto state = g_array_index(list, AtspiStateType, i);
        if (state >= 0 && state < 64) mask |= uint64_t(1) << state;
    }
    if (list) g_array_free(list, TRUE);
    g_object_unref(set);
    return mask;
}

// The identity an element handle of the object carries: its bus name and object path.
std::string identityOf(AtspiAccessible* object) {
    auto* base = ATSPI_OBJECT(object);
    return std::string(base->app && base->app->bus_name ? base->app->bus_name : "") + "|" +
           (base->path ? base->path : "");
}

ElementRef wrap(AtspiAccessible* object, const std::shared_ptr<AtspiThread>& thread) {
    if (!object) return nullptr;
    return std::make_shared<AtspiElement>(object, identityOf(object), thread);
}

bool hasState(AtspiAccessible* object, AtspiStateType state) {
    AtspiStateSet* set = atspi_accessible_get_state_set(object);
    if (!set) return false;
    bool has = atspi_state_set_contains(set, state);
    g_object_unref(set);
    return has;
}

template <typename Has>
std::string axRole(AtspiRole role, Has has) {
    switch (role) {
    case ATSPI_ROLE_PASSWORD_TEXT:
        return AX::textFieldRole;
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_TEXT:
        return has(ATSPI_STATE_MULTI_LINE) ? AX::textAreaRole : AX::textFieldRole;
    case ATSPI_ROLE_PARAGRAPH:
    case ATSPI_ROLE_DOCUMENT_TEXT:
        return has(ATSPI_STATE_EDITABLE) ? AX::textAreaRole : AX::staticTextRole;
    case ATSPI_ROLE_TERMINAL:
        // Its text is the screen and its caret the shell's cursor (VTE): the line is typed into.
        return AX::textAreaRole;
    case ATSPI_ROLE_DOCUMENT_WEB:
        return AX::webAreaRole;
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
        return AX::staticTextRole;
    case ATSPI_ROLE_COMBO_BOX:
        return AX::comboBoxRole;
    case ATSPI_ROLE_APPLICATION:
        return AX::applicationRole;
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_DIALOG:
        return "AXWindow";
    case ATSPI_ROLE_PUSH_BUTTON:
        return "AXButton";
    case ATSPI_ROLE_SECTION:
        // An editable block of a web page (contenteditable) is a text area.
        return has(ATSPI_STATE_EDITABLE) ? AX::textAreaRole : "AXGroup";
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_FILLER:
    case ATSPI_ROLE_SCROLL_PANE:
        return "AXGroup";
    default:
        return "AXUnknown";
    }
}

// A direct connection to an application (GTK offers one) must be watched from the owner thread's
// context: watched from the default one, the main thread's toolkit takes replies off the socket
// while a call here waits for them. AtspiThread sees to it as the connection opens; this only
// checks (nothing when already so).
void watchFromHere(AtspiAccessible* object) {
    auto* base = object ? ATSPI_OBJECT(object) : nullptr;
    if (!base || !base->app || !base->app->bus) return;
    if (GMainContext* here = g_main_context_get_thread_default())
        atspi_dbus_connection_setup_with_g_main(base->app->bus, here);  // nothing when already so
}

// Hosts (by bus name) that answer places only relative to their window, as GTK 4 does
// ("Unsupported coordinate space" for screen coordinates). Owner thread only.
std::set<std::string>& windowOnlyHosts() {
    static std::set<std::string> hosts;
    return hosts;
}

std::optional<Rect> placeOf(AtspiAccessible* object) {
    AtspiComponent* component = atspi_accessible_get_component_iface(object);
    if (!component) return std::nullopt;
    GError* error = nullptr;
    AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
    g_object_unref(component);
    if (error) g_clear_error(&error);
    if (!r) return std::nullopt;
    Rect rect{double(r->x), double(r->y), double(r->width), double(r->height)};
    g_free(r);
    return rect;
}

// How far a host's own widgets, embedded in a toolkit's window below that toolkit's menu bar,
// lie from where they say: a word processor's root pane counts its place from the window's
// top, leaving the menu bar out, though it fills the window below it. Asked once per object
// (by bus name and path); owner thread only.
Point embeddedShift(AtspiAccessible* object, const std::string& host) {
    static std::map<std::string, Point> known;
    auto* base = object ? ATSPI_OBJECT(object) : nullptr;
    const std::string key = host + "|" + (base && base->path ? base->path : "");
    if (auto it = known.find(key); it != known.end()) return it->second;
    if (known.size() > 4096) known.clear();
    Point shift{0, 0};
    AtspiAccessible* node = object ? static_cast<AtspiAccessible*>(g_object_ref(object)) : nullptr;
    for (int depth = 0; node && depth < 32; ++depth) {
        GError* error = nullptr;
        AtspiRole role = atspi_accessible_get_role(node, &error);
        if (error) {
            g_clear_error(&error);
            break;
        }
        if (role == ATSPI_ROLE_APPLICATION) break;
        AtspiAccessible* parent = atspi_accessible_get_parent(node, &error);
        if (error) g_clear_error(&error);
        if (role == ATSPI_ROLE_ROOT_PANE && parent) {
            // The pane fills its window below the menu bar: its bottom is the window's. The
            // window's place comes from the display server: the toolkit may still report its
            // frame where it stood before the window manager placed it.
            auto inner = placeOf(node);
            std::optional<Rect> outer;
            guint pid = atspi_accessible_get_process_id(node, &error);
            if (error) g_clear_error(&error);
            else outer = windowFrame(pid_t(pid));
            if (!outer) outer = placeOf(parent);
            if (inner && outer && inner->width == outer->width && inner->height < outer->height) {
                double dy = outer->maxY() - inner->maxY();
                if (dy > 0 && dy <= 80 && inner->minY() + dy <= outer->maxY()) shift = {0, dy};
            }
            g_object_unref(parent);
            break;
        }
        g_object_unref(node);
        node = parent;
    }
    if (node) g_object_unref(node);
    known[key] = shift;
    return shift;
}

// What libatspi keeps of an object and the children it holds, dropped but for its role and
// interfaces, which an object keeps for its life (asked again, a round trip each). The state set
// goes too: libatspi's next cache test would otherwise ask for the states twice (once to see
// whether the stale set is transient, once for itself).
void forgetChangeable(AtspiAccessible* object, int depth = 0) {
    if (!object || depth > 8) return;
    object->cached_properties &= ATSPI_CACHE_ROLE | ATSPI_CACHE_INTERFACES;
    g_clear_object(&object->states);
    if (object->children)
        for (guint i = 0; i < object->children->len; ++i) {
            auto* child = static_cast<AtspiAccessible*>(g_ptr_array_index(object->children, i));
            if (child && child != object) forgetChangeable(child, depth + 1);
        }
}

// The process of an object's host. Asked of the bus (a round trip) once per connection: a
// connection's unique name is never given to another while the bus runs.
std::optional<pid_t> processOf(AtspiAccessible* object, Call& call) {
    static std::map<std::string, pid_t> known;  // by unique bus name; owner thread only
    auto* base = ATSPI_OBJECT(object);
    const std::string bus = base && base->app && base->app->bus_name ? base->app->bus_name : "";
    const bool unique = !bus.empty() && bus.front() == ':';
    if (unique)
        if (auto it = known.find(bus); it != known.end()) return it->second;
    GError* error = nullptr;
    guint pid = atspi_accessible_get_process_id(object, &error);
    if (call.failed(error)) return std::nullopt;
    if (unique && pid > 0) {
        if (known.size() > 256) known.clear();
        known[bus] = pid_t(pid);
    }
    return pid_t(pid);
}

// Hosts (by bus name) that refuse the extents of a range of their text yet answer each
// character's (GTK 4 answers every range with a "not supported" error): their ranges are
// measured by the characters at their two ends, which the line's own measure has mostly asked
// already. Owner thread only; bounded.
std::set<std::string>& rangesByCharacters() {
    static std::set<std::string> hosts;
    if (hosts.size() > 256) hosts.clear();
    return hosts;
}

// Where a window-only host's window coordinates start on the screen. GTK 4 counts them from its
// window widget, which lies inside a border the toolkit draws round it (a shadow under a
// compositor, a margin to resize by without one): the window's corner moved in by the border
// the window names, else by half of what the window is larger than its top-level object (the
// border is the same all round without a shadow). Measured once per object and window size
// (a maximised window has no border); owner thread only.
std::optional<Point> windowContentOrigin(AtspiAccessible* object, const std::string& host, pid_t pid) {
    auto frame = windowFrame(pid);
    if (!frame) return std::nullopt;
    const Point corner = frame->origin();
    if (auto extents = windowFrameExtents(pid)) return Point{corner.x + extents->left, corner.y + extents->top};
    static std::map<std::string, Point> known;
    auto* base = ATSPI_OBJECT(object);
    const std::string key = host + "|" + (base && base->path ? base->path : "") + "|" +
                            std::to_string(int(frame->width)) + "x" + std::to_string(int(frame->height));
    if (auto it = known.find(key); it != known.end()) return Point{corner.x + it->second.x, corner.y + it->second.y};
    if (known.size() > 4096) known.clear();
    Point inset{0, 0};
    AtspiAccessible* node = static_cast<AtspiAccessible*>(g_object_ref(object));
    for (int depth = 0; node && depth < 64; ++depth) {
        GError* error = nullptr;
        AtspiAccessible* parent = atspi_accessible_get_parent(node, &error);
        if (error) g_clear_error(&error);
        if (!parent) break;
        AtspiRole role = atspi_accessible_get_role(parent, &error);
        if (error) g_clear_error(&error);
        if (role == ATSPI_ROLE_APPLICATION) {
            g_object_unref(parent);
            // `node` is the top-level object: its size against the window's.
            if (AtspiComponent* component = atspi_accessible_get_component_iface(node)) {
                AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_WINDOW, &error);
                if (error) g_clear_error(&error);
                g_object_unref(component);
                if (r) {
                    const double dw = frame->width - r->width, dh = frame->height - r->height;
                    if (r->width > 0 && r->height > 0 && dw >= 0 && dh >= 0 && dw <= 128 && dh <= 128)
                        inset = {std::floor(dw / 2), std::floor(dh / 2)};
                    g_free(r);
                }
            }
            break;
        }
        g_object_unref(node);
        node = parent;
    }
    if (node) g_object_unref(node);
    known[key] = inset;
    return Point{corner.x + inset.x, corner.y + inset.y};
}

// Extents on screen through `ask` (screen or window coordinates); window coordinates are moved
// by the place of the process's window. `refused`, when given, tells whether the host answered
// the question with an error (rather than not in time).
template <typename Ask>
std::optional<Rect> screenExtents(AtspiAccessible* object, Call& call, Ask ask, bool* refused = nullptr) {
    auto* base = ATSPI_OBJECT(object);
    std::string host = base && base->app && base->app->bus_name ? base->app->bus_name : "";
    bool windowOnly = windowOnlyHosts().count(host) > 0;
    GError* error = nullptr;
    AtspiRect* r = nullptr;
    if (!windowOnly) {
        r = ask(ATSPI_COORD_TYPE_SCREEN, &error);
        if (error && error->message && std::strstr(error->message, "oordinate")) {
            g_clear_error(&error);
            if (r) g_free(r);
            r = nullptr;
            windowOnlyHosts().insert(host);
            windowOnly = true;
        }
    }
    std::optional<Point> origin;
    if (windowOnly) {
        auto pid = processOf(object, call);
        if (!pid) return std::nullopt;
        origin = windowContentOrigin(object, host, *pid);
        if (!origin) return std::nullopt;
        r = ask(ATSPI_COORD_TYPE_WINDOW, &error);
    }
    const bool answeredError = error != nullptr;
    if (call.failed(error) || !r) {
        if (refused) *refused = answeredError && !call.timedOut;
        if (r) g_free(r);
        return std::nullopt;
    }
    Rect rect{double(r->x), double(r->y), double(r->width), double(r->height)};
    g_free(r);
    if (origin) {
        rect.x += origin->x;
        rect.y += origin->y;
    } else {
        Point shift = embeddedShift(object, host);
        rect.x += shift.x;
        rect.y += shift.y;
    }
    return rect;
}

// The reads of one element, made on the owner thread.
class Reader {
public:
    // `fresh`, in a batch: the elements already asked afresh in it.
    // `answers`, in a batch: what each element answered earlier in it, by identity.
    // `since`: the thread's interruption count when the read began; walks stop once it moved.
    Reader(const ElementRef& element, AXWatch* watch, std::shared_ptr<AtspiThread> thread, uint64_t since,
           AtspiFieldAccess::TextCache* cache = nullptr, std::set<std::string>* fresh = nullptr,
           std::map<std::string, ElementAnswers>* answers = nullptr)
        : element_(element), object_(atspiElement(element)->object()), call_(timeoutOf(element), watch),
          thread_(std::move(thread)), since_(since), cache_(cache), fresh_(fresh), batchAnswers_(answers),
          answers_(answers ? (*answers)[element->identity()] : ownAnswers_) {
        watchFromHere(object_);
        // Ask the host afresh rather than trust what events have left in the cache, once in a
        // batch: every later call of the batch would otherwise ask again for the role, states
        // and interfaces, a round trip each.
        if (!fresh || fresh->insert(element->identity()).second) forgetChangeable(object_);
    }

    bool timedOut() const { return call_.timedOut; }

    std::optional<AccessValue> attribute(const std::string& name) {
        GError* error = nullptr;
        if (name == AX::role || name == AX::subrole || name == AX::roleDescription) {
            auto known = role();
            if (!known || *known == ATSPI_ROLE_INVALID) return std::nullopt;
            AtspiRole role = *known;
            if (name == AX::roleDescription) {
                std::string roleName = takeString(atspi_accessible_get_role_name(object_, &error));
                if (call_.failed(error)) return std::nullopt;
                return roleName;
            }
            if (name == AX::subrole) {
                if (role == ATSPI_ROLE_PASSWORD_TEXT) return std::string(AX::secureTextFieldSubrole);
                if (role == ATSPI_ROLE_TERMINAL) return std::string(AX::terminalSubrole);
                return std::nullopt;
            }
            return axRole(role, [this](AtspiStateType s) { return has(s); });
        }
        if (name == AX::title) {
            // Kept on the object until its host tells of a new name (forgetNamesOf).
            if (auto* known = static_cast<const gchar*>(g_object_get_data(G_OBJECT(object_), keptName)))
                return std::string(known);
            std::string text = takeString(atspi_accessible_get_name(object_, &error));
            if (call_.failed(error)) return std::nullopt;
            g_object_set_data_full(G_OBJECT(object_), keptName, g_strdup(text.c_str()), g_free);
            return text;
        }
        if (name == AX::description) {
            gchar* text = atspi_accessible_get_description(object_, &error);
            if (call_.failed(error)) return std::nullopt;
            return takeString(text);
        }
        if (name == AX::states) return stateNames();
        if (name == AX::interfaces) {
            std::vector<std::string> names;
            if (GArray* list = atspi_accessible_get_interfaces(object_)) {
                for (guint i = 0; i < list->len; ++i)
                    if (const gchar* n = g_array_index(list, gchar*, i)) names.emplace_back(n);
                for (guint i = 0; i < list->len; ++i) g_free(g_array_index(list, gchar*, i));
                g_array_free(list, TRUE);
            }
            return names;
        }
        if (name == AX::focused) return has(ATSPI_STATE_FOCUSED);
        if (name == AX::editable) {
            // A terminal never says it is editable, yet the keys typed into it edit its line.
            auto known = role();
            return has(ATSPI_STATE_EDITABLE) || (known && *known == ATSPI_ROLE_TERMINAL);
        }
        if (name == AX::enabled) return has(ATSPI_STATE_ENABLED);
        if (name == AX::position || name == AX::size || name == AX::frame) {
            if (!answers_.extents) {
                AtspiComponent* component = atspi_accessible_get_component_iface(object_);
                if (!component) return std::nullopt;
                auto extents = screenExtents(object_, call_, [&](AtspiCoordType type, GError** e) {
                    return atspi_component_get_extents(component, type, e);
                });
                g_object_unref(component);
                if (call_.timedOut) return std::nullopt;
                answers_.extents = extents;
            }
            if (!*answers_.extents) return std::nullopt;
            Rect rect = **answers_.extents;
            if (name == AX::position) return rect.origin();
            if (name == AX::size) return rect.size();
            return rect;
        }
        if (name == AX::parent) {
            AtspiAccessible* parent = atspi_accessible_get_parent(object_, &error);
            if (call_.failed(error) || !parent) return std::nullopt;
            return wrap(parent, thread_);
        }
        if (name == AX::children) {
            std::vector<ElementRef> children;
            gint count = atspi_accessible_get_child_count(object_, &error);
            if (call_.failed(error) || count < 0) return std::nullopt;
            // A sheet's million cells or a long list are never walked one by one: the object
            // names its current children, and they stand for the rest.
            if (count > AtspiFieldAccess::managedLimit && has(ATSPI_STATE_MANAGES_DESCENDANTS)) {
                for (AtspiAccessible* child : activeChildren(object_)) children.push_back(wrap(child, thread_));
                return children;
            }
            Walk walk(*thread_, since_, AtspiFieldAccess::childLimit, timeoutOf(element_));
            for (gint i = 0; i < count && walk.step(); ++i) {
                AtspiAccessible* child = atspi_accessible_get_child_at_index(object_, i, &error);
                if (call_.failed(error)) return std::nullopt;
                if (child) children.push_back(wrap(child, thread_));
            }
            return children;
        }
        if (name == AX::focusedUIElement) return focusedDescendant();
        if (name == AX::focusedPath) return focusedPath();
        if (name == "AXFocusedWindow") return activeWindow();
        if (name == "AXIdentifier") {
            // An element's identifier is fixed for its life: asked of the host once.
            std::string key = "id|" + element_->identity();
            auto& lasting = lastingAnswers();
            auto known = lasting.find(key);
            if (known == lasting.end()) {
                std::string id = takeString(atspi_accessible_get_accessible_id(object_, &error));
                // A host without identifiers (an older bridge) says so once.
                bool failed = call_.failed(error);
                if (failed && call_.timedOut) return std::nullopt;
                known = lasting.emplace(key, failed ? std::string() : id).first;
            }
            if (known->second.empty()) return std::nullopt;
            return known->second;
        }
        if (name == "AXPlaceholderValue") {
            // Kept on the object until its host tells of new attributes (forgetNamesOf).
            auto* known = static_cast<const gchar*>(g_object_get_data(G_OBJECT(object_), keptPlaceholder));
            if (!known) {
                auto* attributes = objectAttributes();
                if (!attributes) return std::nullopt;
                auto text = attributes->find("placeholder-text");
                std::string value = text == attributes->end() ? std::string() : text->second;
                g_object_set_data_full(G_OBJECT(object_), keptPlaceholder, g_strdup(value.c_str()), g_free);
                known = static_cast<const gchar*>(g_object_get_data(G_OBJECT(object_), keptPlaceholder));
            }
            if (!known || !*known) return std::nullopt;
            return std::string(known);
        }
        if (name == AX::caretElement) return caretElement();
        if (name == AX::toolkit) {
            // Toolkits answer for the application's root object only; an application's toolkit
            // is asked once.
            auto* base = ATSPI_OBJECT(object_);
            std::string key = std::string("toolkit|") + (base && base->app && base->app->bus_name ? base->app->bus_name : "");
            if (auto known = lastingAnswers().find(key); known != lastingAnswers().end()) return known->second;
            AtspiAccessible* root = base && base->app && base->app->root
                                        ? static_cast<AtspiAccessible*>(g_object_ref(base->app->root))
                                        : atspi_accessible_get_application(object_, &error);
            if (call_.failed(error) || !root) return std::nullopt;
            std::string toolkit = takeString(atspi_accessible_get_toolkit_name(root, &error));
            g_object_unref(root);
            if (call_.failed(error) || toolkit.empty()) return std::nullopt;
            lastingAnswers()[key] = toolkit;
            return toolkit;
        }
        if (name == AX::processIdentifier) {
            guint pid = atspi_accessible_get_process_id(object_, &error);
            if (call_.failed(error)) return std::nullopt;
            return int64_t(pid);
        }
        if (name == AX::url) {
            AtspiDocument* document = atspi_accessible_get_document_iface(object_);
            if (!document) return std::nullopt;
            std::optional<AccessValue> answer;
            for (const char* key : {"DocURL", "URI"}) {
                gchar* value = atspi_document_get_document_attribute_value(document, const_cast<gchar*>(key), &error);
                if (call_.failed(error)) break;
                std::string text = takeString(value);
                if (!text.empty()) {
                    answer = text;
                    break;
                }
            }
            g_object_unref(document);
            return answer;
        }
        // Text reads.
        if (name == AX::value || name == AX::numberOfCharacters || name == AX::selectedTextRange ||
            name == AX::selectedText) {
            auto text = wholeText();
            if (!text) return std::nullopt;
            if (name == AX::value) return *text;
            if (name == AX::numberOfCharacters) return graphemes::utf16Units(*text);
            auto selection = selectionOffsets();
            if (!selection) return std::nullopt;
            int64_t start = toUTF16(*text, selection->first);
            int64_t end = toUTF16(*text, selection->second);
            UTF16Range range{start, end - start};
            if (name == AX::selectedTextRange) return range;
            auto bytes = textRange(*text, range);
            if (!bytes) return std::nullopt;
            return text->substr(bytes->start, bytes->size());
        }
        return std::nullopt;
    }

    std::optional<AccessValue> parameterised(const std::string& name, const AccessParameter& parameter) {
        auto* range = std::get_if<UTF16Range>(&parameter);
        if (!range || range->location < 0 || range->length < 0) return std::nullopt;
        if (name != AX::stringForRange && name != AX::boundsForRange && name != AX::attributedStringForRange)
            return std::nullopt;
        auto text = wholeText();
        if (!text) return std::nullopt;
        auto bytes = textRange(*text, *range);
        if (!bytes) return std::nullopt;
        std::string part = text->substr(bytes->start, bytes->size());
        if (name == AX::stringForRange) return part;
        auto start = fromUTF16(*text, range->location);
        auto end = fromUTF16(*text, range->end());
        if (!start || !end) return std::nullopt;
        AtspiText* iface = textInterface();
        if (!iface) return std::nullopt;
        std::optional<AccessValue> answer;
        GError* error = nullptr;
        if (name == AX::boundsForRange) {
            // One character (or none: the caret's place) by its own extents, which every
            // toolkit reports; longer ranges by the range's extents (or their end characters').
            std::pair<int, int> key{int(*start), int(*end > *start + 1 ? *end : *start + 1)};
            // Just past the text's end Qt and Gecko answer nothing: not asked of them.
            const bool pastEnd =
                *end == *start && *start > 0 && range->location == graphemes::utf16Units(*text);
            if (pastEnd)
                if (auto edge = endOfTextPlace(*text, range->location, iface)) answer = *edge;
            if (!answer) {
                if (auto known = answers_.rangeExtents.find(key); known != answers_.rangeExtents.end()) {
                    answer = known->second;
                } else if (*end <= *start + 1) {
                    answer = characterPlace(iface, *start);
                } else {
                    const std::string host = hostName();
                    bool refused = false;
                    std::optional<Rect> extents;
                    if (!rangesByCharacters().count(host)) {
                        extents = screenExtents(
                            object_, call_,
                            [&](AtspiCoordType type, GError** e) {
                                return atspi_text_get_range_extents(iface, gint(*start), gint(*end), type, e);
                            },
                            &refused);
                    }
                    if (!extents && (refused || rangesByCharacters().count(host))) {
                        // The range from its first and last characters: their union, on one line
                        // the range's own extents.
                        auto first = characterPlace(iface, *start);
                        auto last = first ? characterPlace(iface, *end - 1) : std::nullopt;
                        if (first && last) {
                            extents = first->united(*last);
                            // A host that answers both characters but not the range does not
                            // measure ranges: its next ones go by their characters at once.
                            if (refused) rangesByCharacters().insert(host);
                        }
                    }
                    if (extents) {
                        answer = *extents;
                        answers_.rangeExtents[key] = *extents;
                    }
                }
            }
        } else {
            AttributedText attributed{part, {}};
            int64_t at = *start;
            bool ok = true;
            // An empty range still answers the attributes of the character it starts at.
            int64_t stop = std::max(*end, *start + 1);
            while (at < stop) {
                gint runStart = 0, runEnd = 0;
                GHashTable* attributes = atspi_text_get_attribute_run(iface, gint(at), TRUE, &runStart, &runEnd, &error);
                if (call_.failed(error)) {
                    ok = false;
                    break;
                }
                AttributedText::Run run;
                if (attributes) {
                    GHashTableIter iter;
                    gpointer key, value;
                    g_hash_table_iter_init(&iter, attributes);
                    while (g_hash_table_iter_next(&iter, &key, &value))
                        run.attributes[static_cast<const char*>(key)] = value ? static_cast<const char*>(value) : "";
                    g_hash_table_unref(attributes);
                }
                if (auto size = run.attributes.find("size"); size != run.attributes.end() && sizesInPixels())
                    size->second = pointsOfPixels(size->second);
                int64_t from = std::max<int64_t>(runStart, *start);
                int64_t to = std::min<int64_t>(std::max<int64_t>(runEnd, at + 1), stop);
                int64_t base = range->location;
                int64_t a = toUTF16(*text, from) - base;
                int64_t b = toUTF16(*text, std::min<int64_t>(to, *end)) - base;
                run.range = {a, std::max<int64_t>(0, b - a)};
                attributed.runs.push_back(std::move(run));
                at = to;
            }
            if (ok) answer = std::move(attributed);
        }
        g_object_unref(iface);
        return answer;
    }

private:
    // Qt's text fields and Gecko's (a browser's textarea and editable blocks) answer nothing
    // for the place just past the text's last character, where the caret stands at the end of
    // the text: that place is the last character's trailing edge, whatever that character is,
    // unless it ends a line (or the text runs right to left).
    std::optional<Rect> endOfTextPlace(const std::string& text, int64_t units, AtspiText* iface) {
        auto toolkit = attribute(AX::toolkit);
        auto* name = toolkit ? std::get_if<std::string>(&*toolkit) : nullptr;
        if (!name || (*name != "Qt" && *name != "Gecko") || text.empty()) return std::nullopt;
        // The last character's bytes all lie within the text's last four.
        auto tail = icu::UnicodeString::fromUTF8(text.substr(text.size() - std::min<std::size_t>(4, text.size())));
        if (tail.isEmpty()) return std::nullopt;
        UChar32 last = tail.char32At(tail.length() - 1);
        UCharDirection direction = u_charDirection(last);
        if (last == '\n' || last == '\r' || last == 0x2028 || last == 0x2029 || last == 0x85 ||
            direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC)
            return std::nullopt;
        auto from = fromUTF16(text, units - U16_LENGTH(last));
        if (!from) return std::nullopt;
        // The line's own measure has usually asked for that character already.
        auto before = characterPlace(iface, *from);
        if (!before || !(before->height > 0)) return std::nullopt;
        return Rect{before->maxX(), before->y, 0, before->height};
    }

    // The extents of the character at a host's offset, asked once in a batch.
    std::optional<Rect> characterPlace(AtspiText* iface, int64_t offset) {
        std::pair<int, int> key{int(offset), int(offset) + 1};
        if (auto known = answers_.rangeExtents.find(key); known != answers_.rangeExtents.end()) return known->second;
        auto place = screenExtents(object_, call_, [&](AtspiCoordType type, GError** e) {
            return atspi_text_get_character_extents(iface, gint(offset), type, e);
        });
        // A place at the screen's origin, zero wide and high, is a text not laid out yet (a
        // browser's, just changed): not kept, so that a question again asks the host.
        const bool unplaced = place && place->x == 0 && place->y == 0 && place->width == 0 && place->height == 0;
        if (place && !unplaced) answers_.rangeExtents[key] = *place;
        return place;
    }

    std::string hostName() const {
        auto* base = ATSPI_OBJECT(object_);
        return base && base->app && base->app->bus_name ? base->app->bus_name : "";
    }

    // The object's text interface. libatspi asks for an object's interfaces when it has not
    // kept them and keeps any error to itself: a host that did not answer in time is told by
    // the time the question took.
    AtspiText* textInterface() {
        auto start = std::chrono::steady_clock::now();
        AtspiText* iface = atspi_accessible_get_text_iface(object_);
        if (!iface) call_.noteSilence(start);
        return iface;
    }

    bool isPassword() {
        auto known = role();
        return !known || *known == ATSPI_ROLE_PASSWORD_TEXT;
    }

    // GTK 4 gives text sizes in pixels where the other toolkits give points. Asked once per
    // application.
    bool sizesInPixels() {
        auto* base = ATSPI_OBJECT(object_);
        std::string key = std::string("pixels|") + (base && base->app && base->app->bus_name ? base->app->bus_name : "");
        auto& lasting = lastingAnswers();
        if (auto known = lasting.find(key); known != lasting.end()) return known->second == "yes";
        GError* error = nullptr;
        AtspiAccessible* root = base && base->app && base->app->root
                                    ? static_cast<AtspiAccessible*>(g_object_ref(base->app->root))
                                    : atspi_accessible_get_application(object_, &error);
        if (call_.failed(error) || !root) return false;
        std::string name = takeString(atspi_accessible_get_toolkit_name(root, &error));
        std::string version;
        if (!call_.failed(error)) version = takeString(atspi_accessible_get_toolkit_version(root, &error));
        g_object_unref(root);
        if (call_.failed(error)) return false;
        bool pixels = name == "GTK" && std::atoi(version.c_str()) >= 4;
        lastingAnswers()[key] = pixels ? "yes" : "no";
        return pixels;
    }

    // An object's role is kept for its life: asked of the host once and kept on libatspi's
    // object, which libatspi gives up once the host's object is gone.
    std::optional<AtspiRole> role() {
        if (!answers_.role) {
            static const char* const kept = "moxel-role";
            if (gpointer known = g_object_get_data(G_OBJECT(object_), kept)) {
                answers_.role = AtspiRole(GPOINTER_TO_INT(known) - 1);
                return answers_.role;
            }
            GError* error = nullptr;
            AtspiRole role = atspi_accessible_get_role(object_, &error);
            if (call_.failed(error)) return std::nullopt;
            answers_.role = role;
            if (role != ATSPI_ROLE_INVALID) g_object_set_data(G_OBJECT(object_), kept, GINT_TO_POINTER(int(role) + 1));
        }
        return answers_.role;
    }

    std::optional<uint64_t> states() {
        if (!answers_.states) answers_.states = askStates(object_);
        return answers_.states;
    }

    // Whether another object of the host (a window) is in a state. Its states are asked once in
    // a batch, as the element's own are, and kept with what it answers as an element.
    bool objectHas(AtspiAccessible* object, AtspiStateType state) {
        if (!batchAnswers_) return hasState(object, state);
        auto& known = (*batchAnswers_)[identityOf(object)].states;
        if (!known) known = askStates(object);
        return known && state >= 0 && state < 64 && (*known >> state & 1);
    }

    bool has(AtspiStateType state) {
        auto mask = states();
        return mask && state >= 0 && state < 64 && (*mask >> state & 1);
    }

    std::vector<std::string> stateNames() {
        std::vector<std::string> names;
        auto mask = states();
        if (!mask) return names;
        auto* enumClass = static_cast<GEnumClass*>(g_type_class_ref(ATSPI_TYPE_STATE_TYPE));
        for (int state = 0; state < 64; ++state)
            if (*mask >> state & 1)
                if (GEnumValue* value = g_enum_get_value(enumClass, state)) names.emplace_back(value->value_nick);
        g_type_class_unref(enumClass);
        return names;
    }

    // The object's attributes (GetAttributes), or nothing.
    const std::map<std::string, std::string>* objectAttributes() {
        if (!answers_.attributes) {
            GError* error = nullptr;
            GHashTable* attributes = atspi_accessible_get_attributes(object_, &error);
            if (call_.failed(error)) return nullptr;
            std::map<std::string, std::string> all;
            if (attributes) {
                GHashTableIter iter;
                gpointer key, value;
                g_hash_table_iter_init(&iter, attributes);
                while (g_hash_table_iter_next(&iter, &key, &value))
                    all[static_cast<const char*>(key)] = value ? static_cast<const char*>(value) : "";
                g_hash_table_unref(attributes);
            }
            answers_.attributes = std::move(all);
        }
        return &*answers_.attributes;
    }

    std::optional<std::string> wholeText() {
        if (text_) return text_;
        if (cache_) {
            if (auto it = cache_->find(element_->identity()); it != cache_->end()) {
                text_ = it->second.first;
                unitsAreUTF16_ = it->second.second;
                return text_;
            }
        }
        if (isPassword()) return std::nullopt;
        AtspiText* iface = textInterface();
        if (!iface) return std::nullopt;
        GError* error = nullptr;
        gchar* raw = atspi_text_get_text(iface, 0, -1, &error);
        g_object_unref(iface);
        if (call_.failed(error)) {
            g_free(raw);
            return std::nullopt;
        }
        text_ = takeString(raw);
        // AT-SPI counts offsets in scalars, but some toolkits (Qt 6.4, for one) count UTF-16
        // units. The host's own character count tells which, whenever the two differ.
        int64_t units = graphemes::utf16Units(*text_);
        if (units != int64_t(graphemes::scalars(*text_).size())) {
            if (AtspiText* iface = textInterface()) {
                gint count = atspi_text_get_character_count(iface, &error);
                g_object_unref(iface);
                if (call_.failed(error)) {
                    text_.reset();
                    return std::nullopt;
                }
                unitsAreUTF16_ = count == units;
            }
        }
        if (cache_) (*cache_)[element_->identity()] = {*text_, unitsAreUTF16_};
        return text_;
    }

    int64_t toUTF16(const std::string& text, int64_t offset) const {
        return unitsAreUTF16_ ? std::min(offset, graphemes::utf16Units(text)) : scalarToUTF16Offset(text, offset);
    }
    std::optional<int64_t> fromUTF16(const std::string& text, int64_t offset) const {
        if (!unitsAreUTF16_) return utf16ToScalarOffset(text, offset);
        if (offset < 0 || !utf16ToScalarOffset(text, offset)) return std::nullopt;  // inside a pair
        return std::min(offset, graphemes::utf16Units(text));
    }

    // (start, end) in the host's offsets: the first selection, else the caret.
    std::optional<std::pair<int64_t, int64_t>> selectionOffsets() {
        AtspiText* iface = textInterface();
        if (!iface) return std::nullopt;
        GError* error = nullptr;
        std::optional<std::pair<int64_t, int64_t>> answer;
        gint count = atspi_text_get_n_selections(iface, &error);
        if (!call_.failed(error)) {
            AtspiRange* range = count > 0 ? atspi_text_get_selection(iface, 0, &error) : nullptr;
            if (!call_.failed(error) && range && range->end_offset > range->start_offset) {
                answer = std::pair<int64_t, int64_t>{range->start_offset, range->end_offset};
            } else if (!call_.timedOut) {
                gint caret = atspi_text_get_caret_offset(iface, &error);
                if (!call_.failed(error) && caret >= 0) answer = std::pair<int64_t, int64_t>{caret, caret};
            }
            if (range) g_free(range);
        }
        g_object_unref(iface);
        return answer;
    }

    // The object standing at the caret as an object character of the text (a paragraph of an
    // editable web block), which then holds the caret; nothing when the caret is in the text.
    // The whole text is read for it (kept for the batch, where the field's read takes it up): a
    // text without object characters has no object at its caret, and its caret is not asked.
    std::optional<AccessValue> caretElement() {
        AtspiHypertext* hypertext = atspi_accessible_get_hypertext_iface(object_);
        if (!hypertext) return std::nullopt;
        static const std::string objectCharacter = "\xEF\xBF\xBC";
        auto whole = wholeText();
        AtspiText* text = whole && whole->find(objectCharacter) != std::string::npos ? textInterface() : nullptr;
        if (!text) {
            g_object_unref(hypertext);
            return std::nullopt;
        }
        GError* error = nullptr;
        gint caret = atspi_text_get_caret_offset(text, &error);
        std::string at;
        if (!call_.failed(error) && caret >= 0) {
            if (auto bytes = textRange(*whole, UTF16Range{toUTF16(*whole, caret), 1}))
                at = whole->substr(bytes->start, bytes->size());
        }
        g_object_unref(text);
        if (at != objectCharacter) {
            g_object_unref(hypertext);
            return std::nullopt;
        }
        AtspiAccessible* child = nullptr;
        gint index = atspi_hypertext_get_link_index(hypertext, caret, &error);
        if (!call_.failed(error) && index >= 0) {
            AtspiHyperlink* link = atspi_hypertext_get_link(hypertext, index, &error);
            if (!call_.failed(error) && link) {
                child = atspi_hyperlink_get_object(link, 0, &error);
                if (call_.failed(error) && child) {
                    g_object_unref(child);
                    child = nullptr;
                }
            }
            if (link) g_object_unref(link);
        }
        g_object_unref(hypertext);
        if (!child) return std::nullopt;
        return wrap(child, thread_);
    }

    // The application's window that is marked active, or nothing. The one found last is asked
    // first: while it stays active, one round trip rather than a walk of the windows.
    std::optional<AccessValue> activeWindow() {
        auto& last = lastActiveWindows();
        if (auto known = last.find(element_->identity()); known != last.end()) {
            // Its activation and no deactivation since came as events: nothing to ask.
            auto& told = windowsActiveByEvents();
            if (auto active = told.find(known->second->identity()); active != told.end() && active->second)
                return known->second;
            AtspiAccessible* window = atspiElement(known->second)->object();
            // Asked afresh here, once in a batch like every element.
            if (!fresh_ || fresh_->insert(known->second->identity()).second) forgetChangeable(window);
            if (objectHas(window, ATSPI_STATE_ACTIVE)) return known->second;
            last.erase(known);
        }
        GError* error = nullptr;
        gint count = atspi_accessible_get_child_count(object_, &error);
        if (call_.failed(error)) return std::nullopt;
        Walk walk(*thread_, since_, 64, timeoutOf(element_));
        for (gint i = 0; i < count && walk.step(); ++i) {
            AtspiAccessible* child = atspi_accessible_get_child_at_index(object_, i, &error);
            if (call_.failed(error)) return std::nullopt;
            if (!child) continue;
            if (objectHas(child, ATSPI_STATE_ACTIVE)) {
                auto window = wrap(child, thread_);
                last[element_->identity()] = window;
                return window;
            }
            g_object_unref(child);
        }
        return std::nullopt;
    }

    // The focused descendant (one that takes text first, else the deepest focused one) and the
    // objects the search went through to reach it (see FocusSearch): the way down from below
    // this object, the focused one last. Empty when nothing below is focused. The search ends
    // after a count of round trips or half a second (an element's own longer limit), or once the
    // thread is interrupted.
    std::vector<ElementRef> focusedPath() {
        constexpr int stepBudget = 4096;
        Walk walk(*thread_, since_, stepBudget, std::max(0.5, timeoutOf(element_)));
        class Tree final : public FocusTree {
        public:
            Tree(Reader& reader, Walk& walk) : r_(reader), walk_(walk) {}
            Facts facts(const ElementRef& node) override {
                AtspiAccessible* object = atspiElement(node)->object();
                Facts facts;
                AtspiStateSet* set = atspi_accessible_get_state_set(object);
                if (!set) return facts;
                facts.focused = atspi_state_set_contains(set, ATSPI_STATE_FOCUSED);
                facts.editable = atspi_state_set_contains(set, ATSPI_STATE_EDITABLE);
                facts.managesDescendants = atspi_state_set_contains(set, ATSPI_STATE_MANAGES_DESCENDANTS);
                // GTK 4 leaves "showing" off objects on screen (its text views among them) and
                // keeps "visible" on: either one lets the search go down.
                facts.showing = atspi_state_set_contains(set, ATSPI_STATE_SHOWING) ||
                                atspi_state_set_contains(set, ATSPI_STATE_VISIBLE);
                g_object_unref(set);
                // An object's role is kept for its life: asked of the host once.
                facts.kind = kindOf(atspi_accessible_get_role(object, nullptr));
                if (facts.kind == Kind::application) facts.showing = true;
                return facts;
            }
            static Kind kindOf(AtspiRole role) {
                switch (role) {
                case ATSPI_ROLE_APPLICATION:
                    return Kind::application;
                case ATSPI_ROLE_DOCUMENT_TEXT:
                case ATSPI_ROLE_DOCUMENT_FRAME:
                case ATSPI_ROLE_DOCUMENT_WEB:
                case ATSPI_ROLE_DOCUMENT_EMAIL:
                case ATSPI_ROLE_DOCUMENT_PRESENTATION:
                case ATSPI_ROLE_DOCUMENT_SPREADSHEET:
                case ATSPI_ROLE_SCROLL_PANE:
                    return Kind::document;
                case ATSPI_ROLE_TOOL_BAR:
                    return Kind::toolBar;
                case ATSPI_ROLE_MENU_BAR:
                case ATSPI_ROLE_MENU:
                case ATSPI_ROLE_POPUP_MENU:
                case ATSPI_ROLE_STATUS_BAR:
                    return Kind::menus;
                case ATSPI_ROLE_TABLE:
                case ATSPI_ROLE_TREE_TABLE:
                case ATSPI_ROLE_TREE:
                case ATSPI_ROLE_LIST:
                case ATSPI_ROLE_LIST_BOX:
                    return Kind::table;
                default:
                    return Kind::other;
                }
            }
            bool takesText(const ElementRef& node) override {
                AtspiText* text = atspi_accessible_get_text_iface(atspiElement(node)->object());
                if (text) g_object_unref(text);
                return text != nullptr;
            }
            std::optional<int> childCount(const ElementRef& node) override {
                GError* error = nullptr;
                gint count = atspi_accessible_get_child_count(atspiElement(node)->object(), &error);
                if (r_.call_.failed(error)) return std::nullopt;
                return std::max(0, int(count));
            }
            std::optional<ElementRef> childAt(const ElementRef& node, int index) override {
                GError* error = nullptr;
                AtspiAccessible* child = atspi_accessible_get_child_at_index(atspiElement(node)->object(), index, &error);
                if (r_.call_.failed(error)) {
                    if (child) g_object_unref(child);
                    return std::nullopt;
                }
                return wrap(child, r_.thread_);
            }
            std::vector<ElementRef> currentChildren(const ElementRef& node) override {
                std::vector<ElementRef> children;
                for (AtspiAccessible* child : r_.activeChildren(atspiElement(node)->object()))
                    children.push_back(wrap(child, r_.thread_));
                return children;
            }
            bool more() override { return !r_.call_.timedOut && walk_.step(); }

        private:
            Reader& r_;
            Walk& walk_;
        } tree(*this, walk);
        // Where each root's field was found last is kept across reads; owner thread only.
        static auto* search = new FocusSearch;
        auto way = search->find(tree, element_);
        Log::debug("SEARCH", std::string(way.empty() ? "nothing focused found" : "focused element found") + " after " +
                                 std::to_string(search->visits()) + " objects, " + std::to_string(walk.taken()) +
                                 " questions" + (search->answeredWhereFoundBefore() ? ", where found before" : ""));
        return way;
    }

    std::optional<AccessValue> focusedDescendant() {
        auto path = focusedPath();
        if (path.empty()) return std::nullopt;
        return path.back();
    }

    // The children an object that manages its descendants names as current: the focused ones
    // among its first selected children, else the first of them. (References owned by the
    // caller.)
    std::vector<AtspiAccessible*> activeChildren(AtspiAccessible* object) {
        std::vector<AtspiAccessible*> selected;
        AtspiSelection* selection = atspi_accessible_get_selection_iface(object);
        if (!selection) return selected;
        GError* error = nullptr;
        gint count = atspi_selection_get_n_selected_children(selection, &error);
        if (!call_.failed(error))
            for (gint i = 0; i < count && i < 8; ++i) {
                AtspiAccessible* child = atspi_selection_get_selected_child(selection, i, &error);
                if (call_.failed(error)) break;
                if (child) selected.push_back(child);
            }
        g_object_unref(selection);
        std::vector<AtspiAccessible*> focused, rest;
        for (AtspiAccessible* child : selected)
            (hasState(child, ATSPI_STATE_FOCUSED) ? focused : rest).push_back(child);
        if (focused.empty() && !rest.empty()) {
            focused.push_back(rest.front());
            rest.erase(rest.begin());
        }
        for (AtspiAccessible* child : rest) g_object_unref(child);
        return focused;
    }

    ElementRef element_;
    AtspiAccessible* object_;
    Call call_;
    std::shared_ptr<AtspiThread> thread_;
    uint64_t since_;
    AtspiFieldAccess::TextCache* cache_;
    std::set<std::string>* fresh_;
    std::map<std::string, ElementAnswers>* batchAnswers_;
    ElementAnswers ownAnswers_;
    ElementAnswers& answers_;
    std::optional<std::string> text_;
    bool unitsAreUTF16_ = false;
};

}  // namespace

std::vector<ElementRef> FocusSearch::find(FocusTree& tree, const ElementRef& root) {
    visits_ = 0;
    again_ = false;
    Walked walked;
    // First below the container of the field found last (a document's paragraphs come and go as
    // they are typed), given the way down to it.
    auto known = found_.find(root->identity());
    if (known != found_.end() && known->second.size() >= 2) {
        std::vector<ElementRef> way(known->second.begin(), known->second.end() - 1);
        Walked below = walk(tree, way.back());
        if (below.takesText) {
            way.insert(way.end(), below.way.begin(), below.way.end());
            walked = {std::move(way), true};
            again_ = true;
        }
    }
    if (!again_) walked = walk(tree, root);
    if (walked.takesText) {
        if (found_.size() >= 64) found_.clear();
        found_[root->identity()] = walked.way;
    }
    return walked.way;
}

FocusSearch::Walked FocusSearch::walk(FocusTree& tree, const ElementRef& root) {
    using Kind = FocusTree::Kind;
    // Every object met, with the index of the one it was found under.
    struct Met {
        ElementRef node;
        int parent;
    };
    std::vector<Met> met{{root, -1}};
    // Index in `met`, depth. Tool bars' children wait in `later` until the rest is searched, or
    // until a quarter of the visits is spent (a browser's address field lies in a tool bar).
    std::deque<std::pair<int, int>> queue{{0, 0}}, later;
    int found = -1;
    bool takesText = false;
    while (!takesText) {
        auto& from = later.empty() || (!queue.empty() && visits_ < visitBudget / 4) ? queue : later;
        if (from.empty()) break;
        auto [index, depth] = from.front();
        from.pop_front();
        if (++visits_ > visitBudget || !tree.more()) break;
        const ElementRef node = met[std::size_t(index)].node;
        const FocusTree::Facts facts = tree.facts(node);
        const bool focused = index > 0 && facts.focused;
        if (focused) {
            found = index;
            if (facts.editable && tree.takesText(node)) {
                takesText = true;
                continue;
            }
        }
        if (!(facts.showing || focused) || depth >= depthLimit) continue;
        if (facts.kind == Kind::menus && !focused) continue;
        auto count = tree.childCount(node);
        if (!count) continue;
        std::vector<ElementRef> children;
        if (*count > manyChildren && (facts.managesDescendants || facts.kind == Kind::table))
            children = tree.currentChildren(node);
        else
            for (int i = 0; i < *count && tree.more(); ++i) {
                auto child = tree.childAt(node, i);
                if (!child) break;
                if (*child) children.push_back(*child);
            }
        const int first = int(met.size());
        for (auto& child : children) met.push_back({child, index});
        // Below a focused element or a document first, a tool bar's last.
        if (focused || facts.kind == Kind::document)
            for (int i = int(children.size()) - 1; i >= 0; --i) queue.emplace_front(first + i, depth + 1);
        else
            for (int i = 0; i < int(children.size()); ++i)
                (facts.kind == Kind::toolBar ? later : queue).emplace_back(first + i, depth + 1);
    }
    Walked walked;
    walked.takesText = takesText;
    for (int at = found; at > 0; at = met[std::size_t(at)].parent) walked.way.push_back(met[std::size_t(at)].node);
    std::reverse(walked.way.begin(), walked.way.end());
    return walked;
}

void forgetNamesOf(void* accessible) {
    if (!accessible) return;
    g_object_set_data(G_OBJECT(accessible), keptName, nullptr);
    g_object_set_data(G_OBJECT(accessible), keptPlaceholder, nullptr);
}

void noteWindowActivation(const std::string& window, bool active) {
    auto& told = windowsActiveByEvents();
    if (active) {
        // Another window of the same host activated: the others are not.
        const std::string host = window.substr(0, window.find('|') + 1);
        for (auto it = told.begin(); it != told.end();)
            it = it->first.compare(0, host.size(), host) == 0 ? told.erase(it) : std::next(it);
    }
    told[window] = active;
}

ElementRef atspiElementFor(void* accessible, const std::shared_ptr<AtspiThread>& thread) {
    if (!accessible) return nullptr;
    return wrap(static_cast<AtspiAccessible*>(g_object_ref(accessible)), thread);
}

int64_t scalarToUTF16Offset(std::string_view text, int64_t scalars) {
    int64_t units = 0;
    std::size_t i = 0;
    for (int64_t n = 0; n < scalars && i < text.size(); ++n) units += graphemes::decode(text, i) > 0xFFFF ? 2 : 1;
    return units;
}

std::optional<int64_t> utf16ToScalarOffset(std::string_view text, int64_t utf16) {
    if (utf16 < 0) return std::nullopt;
    int64_t units = 0, scalars = 0;
    std::size_t i = 0;
    while (units < utf16 && i < text.size()) {
        units += graphemes::decode(text, i) > 0xFFFF ? 2 : 1;
        ++scalars;
    }
    if (units > utf16) return std::nullopt;  // inside a surrogate pair
    return scalars;
}

struct AtspiFieldAccess::Answers {
    std::map<std::string, ElementAnswers> elements;
};

AtspiFieldAccess::AtspiFieldAccess(std::shared_ptr<AXWatch> watch, std::shared_ptr<AtspiThread> thread)
    : watch_(std::move(watch)), thread_(std::move(thread)), batchAnswers_(std::make_unique<Answers>()) {}

AtspiFieldAccess::~AtspiFieldAccess() = default;

std::map<std::string, ElementAnswers>* AtspiFieldAccess::batchAnswersOf() {
    return batchDepth_ > 0 ? &batchAnswers_->elements : nullptr;
}

template <typename T>
std::optional<T> AtspiFieldAccess::onOwner(const ElementRef& element, std::function<T()> work) {
    // The owner answers within the element's limit unless it is busy with other work; give it
    // that limit again plus a little before counting the call as not answered.
    auto limit = std::chrono::milliseconds(static_cast<int64_t>(timeoutOf(element) * 2000) + 500);
    auto answer = thread_->run<T>(std::move(work), limit);
    if (!answer && watch_) watch_->timedOut = true;
    return answer;
}

std::optional<AccessValue> AtspiFieldAccess::value(const ElementRef& element, const std::string& attribute) {
    if (!atspiElement(element)) return std::nullopt;
    auto answer = onOwner<std::optional<AccessValue>>(element, [&, element, attribute]() -> std::optional<AccessValue> {
        Reader reader(element, watch_.get(), thread_, since(), batchDepth_ > 0 ? &batchTexts_ : nullptr,
                      batchDepth_ > 0 ? &batchFresh_ : nullptr, batchAnswersOf());
        return reader.attribute(attribute);
    });
    return answer ? *answer : std::nullopt;
}

std::optional<AccessValue> AtspiFieldAccess::value(const ElementRef& element, const std::string& attribute,
                                                   UTF16Range range) {
    return value(element, attribute, AccessParameter{range});
}

std::optional<AccessValue> AtspiFieldAccess::value(const ElementRef& element, const std::string& attribute,
                                                   const AccessParameter& parameter) {
    if (!atspiElement(element)) return std::nullopt;
    auto answer = onOwner<std::optional<AccessValue>>(element, [&, element, attribute, parameter]() -> std::optional<AccessValue> {
        Reader reader(element, watch_.get(), thread_, since(), batchDepth_ > 0 ? &batchTexts_ : nullptr,
                      batchDepth_ > 0 ? &batchFresh_ : nullptr, batchAnswersOf());
        return reader.parameterised(attribute, parameter);
    });
    return answer ? *answer : std::nullopt;
}

std::vector<std::optional<AccessValue>> AtspiFieldAccess::values(const ElementRef& element,
                                                                 const std::vector<std::string>& attributes) {
    std::vector<std::optional<AccessValue>> none(attributes.size());
    if (!atspiElement(element)) return none;
    auto answer = onOwner<std::vector<std::optional<AccessValue>>>(element, [&, element, attributes] {
        Reader reader(element, watch_.get(), thread_, since(), batchDepth_ > 0 ? &batchTexts_ : nullptr,
                      batchDepth_ > 0 ? &batchFresh_ : nullptr, batchAnswersOf());
        std::vector<std::optional<AccessValue>> list;
        for (const auto& name : attributes) {
            list.push_back(reader.attribute(name));
            if (reader.timedOut()) return std::vector<std::optional<AccessValue>>(attributes.size());
        }
        return list;
    });
    return answer ? *answer : none;
}

uint64_t AtspiFieldAccess::since() const {
    return batchDepth_ > 0 ? batchInterruptions_ : thread_->interruptions();
}

bool AtspiFieldAccess::interrupted() {
    if (!thread_->isOwner()) return false;
    return ReadToken::stopping() || (batchDepth_ > 0 && thread_->interruptions() != batchInterruptions_);
}

AtspiFieldAccess::Batch::Batch(AtspiFieldAccess& access) : access_(access) {
    if (access_.batchDepth_++ == 0) {
        access_.batchInterruptions_ = access_.thread_->interruptions();
        access_.batchTexts_.clear();
        access_.batchFresh_.clear();
        access_.batchAnswers_->elements.clear();
    }
}

AtspiFieldAccess::Batch::~Batch() {
    if (--access_.batchDepth_ == 0) {
        access_.batchTexts_.clear();
        access_.batchFresh_.clear();
        access_.batchAnswers_->elements.clear();
    }
}

bool AtspiFieldAccess::grabFocus(const ElementRef& element) {
    auto* e = atspiElement(element);
    if (!e) return false;
    auto answer = onOwner<bool>(element, [&, element]() -> bool {
        watchFromHere(atspiElement(element)->object());
        AtspiComponent* component = atspi_accessible_get_component_iface(atspiElement(element)->object());
        if (!component) return false;
        Call call(timeoutOf(element), watch_.get());
        GError* error = nullptr;
        gboolean done = atspi_component_grab_focus(component, &error);
        g_object_unref(component);
        return !call.failed(error) && done;
    });
    return answer.value_or(false);
}

void AtspiFieldAccess::setTimeout(const ElementRef& element, double seconds) {
    if (auto* e = atspiElement(element); e && std::isfinite(seconds) && seconds > 0) e->setTimeout(seconds);
}

std::vector<ElementRef> AtspiFieldAccess::applications() {
    auto answer = thread_->run<std::vector<ElementRef>>(
        [this] {
            std::vector<ElementRef> list;
            if (!thread_->available()) return list;
            AtspiAccessible* desktop = atspi_get_desktop(0);
            if (!desktop) return list;
            Call call(defaultTimeout, watch_.get());
            GError* error = nullptr;
            gint count = atspi_accessible_get_child_count(desktop, &error);
            if (!call.failed(error))
                for (gint i = 0; i < count; ++i) {
                    AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, &error);
                    if (call.failed(error)) continue;
                    if (!app) continue;
                    watchFromHere(app);
                    list.push_back(wrap(app, thread_));
                }
            g_object_unref(desktop);
            return list;
        },
        std::chrono::milliseconds(10000));
    return answer ? *answer : std::vector<ElementRef>{};
}

ElementRef AtspiFieldAccess::application(pid_t pid) {
    for (const auto& app : applications()) {
        auto value = this->value(app, AX::processIdentifier);
        if (auto* id = valueAs<int64_t>(value); id && *id == pid) return app;
    }
    return nullptr;
}

}  // namespace moxel
