#include "Linux/AtspiSelectionSetter.h"

#include <atspi/atspi.h>
#include <dbus/dbus.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "Platform/Graphemes.h"
#include "Linux/AtspiFieldAccess.h"

namespace moxel {

namespace {

constexpr const char* textInterface = "org.a11y.atspi.Text";
constexpr const char* editableInterface = "org.a11y.atspi.EditableText";
constexpr const char* accessibleInterface = "org.a11y.atspi.Accessible";

// An element's address on the accessibility bus: its identity is "<bus name>|<object path>".
struct Address {
    std::string bus;
    std::string path;
};

std::optional<Address> addressOf(const ElementRef& element) {
    if (!element) return std::nullopt;
    const std::string& identity = element->identity();
    auto bar = identity.find('|');
    if (bar == std::string::npos || bar == 0 || bar + 1 >= identity.size()) return std::nullopt;
    Address a{identity.substr(0, bar), identity.substr(bar + 1)};
    if (!dbus_validate_bus_name(a.bus.c_str(), nullptr) || !dbus_validate_path(a.path.c_str(), nullptr))
        return std::nullopt;
    return a;
}

// One method call, waited for at most `ms`; the reply or nothing.
struct Reply {
    DBusMessage* message = nullptr;
    bool unanswered = false;  // no answer came in time (the host may still act on the call)
    ~Reply() {
        if (message) dbus_message_unref(message);
    }
};

template <typename Append>
bool call(const Address& a, const char* iface, const char* method, int ms, Append append, Reply& reply) {
    DBusConnection* bus = atspi_get_a11y_bus();
    if (!bus) return false;
    DBusMessage* message = dbus_message_new_method_call(a.bus.c_str(), a.path.c_str(), iface, method);
    if (!message) return false;
    if (!append(message)) {
        dbus_message_unref(message);
        return false;
    }
    DBusError error;
    dbus_error_init(&error);
    reply.message = dbus_connection_send_with_reply_and_block(bus, message, ms, &error);
    dbus_message_unref(message);
    bool ok = !dbus_error_is_set(&error) && reply.message;
    reply.unanswered = dbus_error_has_name(&error, DBUS_ERROR_NO_REPLY) || dbus_error_has_name(&error, DBUS_ERROR_TIMEOUT);
    dbus_error_free(&error);
    return ok;
}

auto noArguments = [](DBusMessage*) { return true; };

std::optional<bool> booleanReply(Reply& reply) {
    dbus_bool_t value = FALSE;
    if (!dbus_message_get_args(reply.message, nullptr, DBUS_TYPE_BOOLEAN, &value, DBUS_TYPE_INVALID)) return std::nullopt;
    return value != FALSE;
}

// A property read; the variant's iterator is handed to `read`.
template <typename Read>
bool property(const Address& a, const char* iface, const char* name, int ms, Read read) {
    Reply reply;
    bool ok = call(a, "org.freedesktop.DBus.Properties", "Get", ms,
                   [&](DBusMessage* m) {
                       return dbus_message_append_args(m, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &name,
                                                       DBUS_TYPE_INVALID);
                   },
                   reply);
    if (!ok) return false;
    DBusMessageIter iter, variant;
    if (!dbus_message_iter_init(reply.message, &iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_VARIANT)
        return false;
    dbus_message_iter_recurse(&iter, &variant);
    return read(variant);
}

// The host's text and how it counts offsets.
struct HostText {
    std::string text;
    bool unitsAreUTF16 = false;
    std::string toolkit;

    std::optional<int64_t> fromUTF16(int64_t offset) const {
        if (offset < 0 || !utf16ToScalarOffset(text, offset)) return std::nullopt;
        if (offset > graphemes::utf16Units(text)) return std::nullopt;
        return unitsAreUTF16 ? offset : *utf16ToScalarOffset(text, offset);
    }
    int64_t length(std::string_view piece) const {
        return unitsAreUTF16 ? graphemes::utf16Units(piece) : int64_t(graphemes::scalars(piece).size());
    }
};

std::optional<HostText> hostText(const Address& a, int ms) {
    Reply reply;
    dbus_int32_t start = 0, end = -1;
    if (!call(a, textInterface, "GetText", ms,
              [&](DBusMessage* m) {
                  return dbus_message_append_args(m, DBUS_TYPE_INT32, &start, DBUS_TYPE_INT32, &end, DBUS_TYPE_INVALID);
              },
              reply))
        return std::nullopt;
    const char* text = nullptr;
    if (!dbus_message_get_args(reply.message, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID) || !text)
        return std::nullopt;
    HostText host{text};
    int64_t units = graphemes::utf16Units(host.text);
    if (units != int64_t(graphemes::scalars(host.text).size())) {
        dbus_int32_t count = -1;
        if (!property(a, textInterface, "CharacterCount", ms, [&](DBusMessageIter& v) {
                if (dbus_message_iter_get_arg_type(&v) != DBUS_TYPE_INT32) return false;
                dbus_message_iter_get_basic(&v, &count);
                return true;
            }))
            return std::nullopt;
        host.unitsAreUTF16 = count == units;
    }
    return host;
}

// The toolkit of the application that owns the element ("Qt", "GAIL", "gtk", ...).
std::string toolkitOf(const Address& a, int ms) {
    std::string name;
    Address root{a.bus, "/org/a11y/atspi/accessible/root"};
    property(root, "org.a11y.atspi.Application", "ToolkitName", ms, [&](DBusMessageIter& v) {
        if (dbus_message_iter_get_arg_type(&v) != DBUS_TYPE_STRING) return false;
        const char* s = nullptr;
        dbus_message_iter_get_basic(&v, &s);
        if (s) name = s;
        return true;
    });
    return name;
}

// The host's answer to the insert, or nothing when it gave none in time.
std::optional<bool> insertText(const Address& a, const HostText& host, int64_t at, const std::string& text, int ms) {
    // Qt's bridge reads the length in its own string units, ATK's in bytes.
    bool qt = host.toolkit.rfind("Qt", 0) == 0;
    dbus_int32_t position = dbus_int32_t(at);
    dbus_int32_t length = dbus_int32_t(qt ? graphemes::utf16Units(text) : int64_t(text.size()));
    const char* chars = text.c_str();
    Reply reply;
    if (!call(a, editableInterface, "InsertText", ms,
              [&](DBusMessage* m) {
                  return dbus_message_append_args(m, DBUS_TYPE_INT32, &position, DBUS_TYPE_STRING, &chars,
                                                  DBUS_TYPE_INT32, &length, DBUS_TYPE_INVALID);
              },
              reply))
        return reply.unanswered ? std::nullopt : std::optional<bool>(false);
    return booleanReply(reply).value_or(false);
}

bool deleteText(const Address& a, int64_t from, int64_t to, int ms) {
    dbus_int32_t start = dbus_int32_t(from), end = dbus_int32_t(to);
    Reply reply;
    if (!call(a, editableInterface, "DeleteText", ms,
              [&](DBusMessage* m) {
                  return dbus_message_append_args(m, DBUS_TYPE_INT32, &start, DBUS_TYPE_INT32, &end, DBUS_TYPE_INVALID);
              },
              reply))
        return false;
    return booleanReply(reply).value_or(false);
}

}  // namespace

bool insertShown(std::string_view before, std::size_t at, std::string_view inserted, std::string_view after) {
    return at <= before.size() && after.size() >= before.size() + inserted.size() &&
           after.compare(0, at, before.substr(0, at)) == 0 && after.compare(at, inserted.size(), inserted) == 0;
}

AtspiSelectionSetter::AtspiSelectionSetter(std::shared_ptr<AtspiThread> thread) : thread_(std::move(thread)) {}

void AtspiSelectionSetter::setTimeout(const ElementRef& element, double seconds) {
    if (!element || !std::isfinite(seconds) || seconds <= 0) return;
    std::lock_guard lock(mutex_);
    timeouts_[element->identity()] = seconds;
}

double AtspiSelectionSetter::timeoutOf(const ElementRef& element) {
    std::lock_guard lock(mutex_);
    auto it = timeouts_.find(element ? element->identity() : std::string());
    return it == timeouts_.end() ? AtspiFieldAccess::defaultTimeout : it->second;
}

bool AtspiSelectionSetter::setSelection(const ElementRef& element, UTF16Range range) {
    auto address = addressOf(element);
    if (!address || range.location < 0 || range.length < 0) return false;
    double seconds = timeoutOf(element);
    int ms = std::max(1, int(std::lround(seconds * 1000)));
    auto answer = thread_->run<bool>(
        [a = *address, range, ms]() -> bool {
            if (!atspi_get_a11y_bus()) return false;
            auto host = hostText(a, ms);
            if (!host) return false;
            auto start = host->fromUTF16(range.location);
            auto end = host->fromUTF16(range.end());
            if (!start || !end) return false;
            dbus_int32_t s = dbus_int32_t(*start), e = dbus_int32_t(*end), number = 0;
            Reply reply;
            if (range.length == 0) {
                if (!call(a, textInterface, "SetCaretOffset", ms,
                          [&](DBusMessage* m) { return dbus_message_append_args(m, DBUS_TYPE_INT32, &s, DBUS_TYPE_INVALID); },
                          reply))
                    return false;
                return booleanReply(reply).value_or(false);
            }
            bool set = call(a, textInterface, "SetSelection", ms,
                            [&](DBusMessage* m) {
                                return dbus_message_append_args(m, DBUS_TYPE_INT32, &number, DBUS_TYPE_INT32, &s,
                                                                DBUS_TYPE_INT32, &e, DBUS_TYPE_INVALID);
                            },
                            reply) &&
                       booleanReply(reply).value_or(false);
            if (set) return true;
            // Some hosts set only a selection that exists; a new one is added.
            Reply added;
            if (!call(a, textInterface, "AddSelection", ms,
                      [&](DBusMessage* m) {
                          return dbus_message_append_args(m, DBUS_TYPE_INT32, &s, DBUS_TYPE_INT32, &e, DBUS_TYPE_INVALID);
                      },
                      added))
                return false;
            return booleanReply(added).value_or(false);
        },
        std::chrono::milliseconds(int64_t(seconds * 4000) + 500));
    return answer.value_or(false);
}

bool AtspiSelectionSetter::selectedTextSettable(const ElementRef& element) {
    auto address = addressOf(element);
    if (!address) return false;
    int ms = std::max(1, int(std::lround(timeoutOf(element) * 1000)));
    auto answer = thread_->run<bool>(
        [a = *address, ms]() -> bool {
            if (!atspi_get_a11y_bus()) return false;
            Reply reply;
            if (!call(a, accessibleInterface, "GetInterfaces", ms, noArguments, reply)) return false;
            DBusMessageIter iter, list;
            if (!dbus_message_iter_init(reply.message, &iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY)
                return false;
            dbus_message_iter_recurse(&iter, &list);
            bool editable = false;
            while (dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRING) {
                const char* name = nullptr;
                dbus_message_iter_get_basic(&list, &name);
                if (name && std::string(name) == editableInterface) editable = true;
                dbus_message_iter_next(&list);
            }
            if (!editable) return false;
            // The state set: two 32-bit words; the editable state must be among them.
            Reply states;
            if (!call(a, accessibleInterface, "GetState", ms, noArguments, states)) return false;
            DBusMessageIter si, words;
            if (!dbus_message_iter_init(states.message, &si) || dbus_message_iter_get_arg_type(&si) != DBUS_TYPE_ARRAY)
                return false;
            dbus_message_iter_recurse(&si, &words);
            uint32_t bits[2] = {0, 0};
            for (int i = 0; i < 2 && dbus_message_iter_get_arg_type(&words) == DBUS_TYPE_UINT32; ++i) {
                dbus_message_iter_get_basic(&words, &bits[i]);
                dbus_message_iter_next(&words);
            }
            int state = ATSPI_STATE_EDITABLE;
            return (bits[state / 32] >> (state % 32)) & 1u;
        },
        std::chrono::milliseconds(int64_t(timeoutOf(element) * 4000) + 500));
    return answer.value_or(false);
}

bool AtspiSelectionSetter::replaceText(const ElementRef& element, UTF16Range range, const std::string& text) {
    auto address = addressOf(element);
    if (!address || range.location < 0 || range.length < 0) return false;
    double seconds = timeoutOf(element);
    int ms = std::max(1, int(std::lround(seconds * 1000)));
    // A write the caller gave up on must never land later, while it types the text itself: the
    // write is skipped unless it starts within the limit, and once started it is waited for.
    auto answer = thread_->runIfStarted<bool>(
        [a = *address, range, text, ms]() -> bool {
            if (!atspi_get_a11y_bus()) return false;
            auto host = hostText(a, ms);
            if (!host) return false;
            host->toolkit = toolkitOf(a, ms);
            auto start = host->fromUTF16(range.location);
            auto end = host->fromUTF16(range.end());
            if (!start || !end) return false;
            // New text first: a refused insert leaves the field as it was.
            auto before = textRange(host->text, {0, range.end()});
            if (!before) return false;
            std::string expected = host->text;
            expected.insert(before->end, text);
            // An insert the host did not answer in time may still be applied: it is looked for
            // as one that was answered.
            const std::optional<bool> inserted = insertText(a, *host, *end, text, ms);
            if (inserted == false) return false;
            // Only once the new text is seen in place may the old one go. A browser answers
            // reads from its copy of the page, which follows the page a moment later.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            for (;;) {
                auto after = hostText(a, ms);
                if (after && after->text == expected) break;
                if (std::chrono::steady_clock::now() >= until) {
                    // A write that fails leaves the field as it was (the caller may type the text
                    // over the selection next): the new text goes again where it shows.
                    if (after && insertShown(host->text, before->end, text, after->text))
                        deleteText(a, *end, *end + host->length(text), ms);
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (*end == *start || deleteText(a, *start, *end, ms)) return true;
            // The old text would not go: take the new text out again.
            deleteText(a, *end, *end + host->length(text), ms);
            return false;
        },
        std::chrono::milliseconds(int64_t(seconds * 8000) + 500));
    return answer.value_or(false);
}

}  // namespace moxel
