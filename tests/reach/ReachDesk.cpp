#include "reach/ReachDesk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <atspi/atspi.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "support/SourceTree.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace moxel::test::reach {

namespace {

bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (check()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string tail(const fs::path& file, std::size_t lines) {
    std::ifstream in(file, std::ios::binary);
    std::deque<std::string> last;
    std::string line;
    while (std::getline(in, line)) {
        last.push_back(line);
        if (last.size() > lines) last.pop_front();
    }
    std::string out;
    for (const auto& l : last) out += "  " + l + "\n";
    return out;
}

// The page the browsers show: a textarea and a contenteditable that report their text to the
// server at every change.
const char* const kPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Reach</title>
<style>
body { margin: 24px; font: 16px "DejaVu Sans", sans-serif; background: #fff; color: #000; }
#area, #edit { display: block; width: 640px; height: 140px; margin: 0 0 24px; padding: 6px;
  border: 1px solid #999; font: 16px "DejaVu Sans", sans-serif; color: #000; background: #fff;
  outline: none; caret-color: #000; }
</style></head>
<body>
<textarea id="area" spellcheck="false"></textarea>
<div id="edit" contenteditable="true" spellcheck="false"></div>
<script>
const area = document.getElementById("area"), edit = document.getElementById("edit");
let sent = 0;
function report() {
  // An emptied or ended editable block keeps a line break of its own (a trailing <br>).
  const body = JSON.stringify({n: ++sent, area: area.value, edit: edit.innerText.replace(/\n$/, "")});
  fetch("/report", {method: "POST", body}).catch(() => {});
}
area.addEventListener("input", report);
edit.addEventListener("input", report);
area.focus();
</script></body></html>
)";

// The browser's first-run screens off, and nothing it fetches leaves the machine: every outside
// address goes to a proxy on a loopback port that refuses; the page's own server is reached directly.
const char* const kFirefoxPrefs = R"(user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.tabs.warnOnClose", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.enabled", false);
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("extensions.autoDisableScopes", 15);
user_pref("layout.spellcheckDefault", 0);
user_pref("accessibility.force_disabled", -1);
user_pref("browser.sessionstore.resume_from_crash", false);
user_pref("font.name.sans-serif.x-western", "DejaVu Sans");
user_pref("network.proxy.type", 1);
user_pref("network.proxy.http", "127.0.0.1");
user_pref("network.proxy.http_port", 9);
user_pref("network.proxy.ssl", "127.0.0.1");
user_pref("network.proxy.ssl_port", 9);
user_pref("network.proxy.no_proxies_on", "localhost, 127.0.0.1");
user_pref("network.proxy.allow_hijacking_localhost", false);
user_pref("network.proxy.failover_direct", false);
user_pref("services.settings.server", "http://127.0.0.1:9/v1");
user_pref("network.dns.disablePrefetch", true);
user_pref("network.prefetch-next", false);
)";

// Every process descended from `pid`, `pid` included.
std::set<pid_t> family(pid_t pid) {
    std::map<pid_t, pid_t> parents;
    if (DIR* proc = ::opendir("/proc")) {
        while (dirent* entry = ::readdir(proc)) {
            pid_t child = pid_t(std::atoi(entry->d_name));
            if (child <= 0) continue;
            std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
            std::string text;
            std::getline(stat, text);
            auto close = text.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(text.substr(close + 2));
            char state;
            pid_t parent = 0;
            rest >> state >> parent;
            parents[child] = parent;
        }
        ::closedir(proc);
    }
    std::set<pid_t> out{pid};
    for (bool grew = true; grew;) {
        grew = false;
        for (auto [child, parent] : parents)
            if (out.count(parent) && out.insert(child).second) grew = true;
    }
    return out;
}

bool hasState(AtspiAccessible* object, AtspiStateType state) {
    AtspiStateSet* set = atspi_accessible_get_state_set(object);
    if (!set) return false;
    bool has = atspi_state_set_contains(set, state);
    g_object_unref(set);
    return has;
}

std::optional<std::string> attribute(AtspiAccessible* object, const char* name) {
    GError* error = nullptr;
    GHashTable* attributes = atspi_accessible_get_attributes(object, &error);
    if (error) g_clear_error(&error);
    if (!attributes) return std::nullopt;
    std::optional<std::string> out;
    if (auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, name))) out = value;
    g_hash_table_unref(attributes);
    return out;
}

bool hasText(AtspiAccessible* object) {
    AtspiText* text = atspi_accessible_get_text_iface(object);
    if (!text) return false;
    g_object_unref(text);
    return true;
}

// Breadth-first from `root` for the first object `wanted` accepts (a new reference), within
// `budget` objects. With `enterManaged` false, objects that manage their descendants (a sheet's
// million cells) are not entered.
AtspiAccessible* find(AtspiAccessible* root, const std::function<bool(AtspiAccessible*)>& wanted, int budget = 6000,
                      bool enterManaged = true) {
    std::deque<AtspiAccessible*> queue{static_cast<AtspiAccessible*>(g_object_ref(root))};
    AtspiAccessible* found = nullptr;
    int visits = 0;
    while (!queue.empty()) {
        AtspiAccessible* object = queue.front();
        queue.pop_front();
        if (found || ++visits > budget) {
            g_object_unref(object);
            continue;
        }
        if (object != root && wanted(object)) {
            found = object;
            continue;
        }
        // Menus and tool bars hold no field, and a word processor's hold thousands of objects.
        AtspiRole role = atspi_accessible_get_role(object, nullptr);
        if (role == ATSPI_ROLE_MENU_BAR || role == ATSPI_ROLE_MENU || role == ATSPI_ROLE_TOOL_BAR ||
            (!enterManaged && hasState(object, ATSPI_STATE_MANAGES_DESCENDANTS))) {
            g_object_unref(object);
            continue;
        }
        GError* error = nullptr;
        gint count = atspi_accessible_get_child_count(object, &error);
        if (error) g_clear_error(&error);
        for (gint i = 0; i < count && i < 2000; ++i) {
            AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, &error);
            if (error) {
                g_clear_error(&error);
                break;
            }
            if (child) queue.push_back(child);
        }
        g_object_unref(object);
    }
    return found;
}

struct Pixels {
    ScreenRect area;
    std::vector<uint32_t> rgb;  // 0xRRGGBB, row by row
    uint32_t at(int x, int y) const { return rgb[std::size_t((y - area.y) * area.width + (x - area.x))]; }
};

int luma(uint32_t p) {
    int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
    return (r * 299 + g * 587 + b * 114) / 1000;
}

// The field's background: the commonest colour of an area.
uint32_t background(const Pixels& px, int x0, int y0, int x1, int y1) {
    std::map<uint32_t, int> counts;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) ++counts[px.at(x, y)];
    uint32_t best = 0xFFFFFF;
    int most = 0;
    for (auto [colour, n] : counts)
        if (n > most) best = colour, most = n;
    return best;
}

// The grey the program draws suggestions in over a field of that brightness: 0.55 of white
// on a light field, 0.62 on a dark one.
int suggestionGrey(uint32_t bg) { return luma(bg) < 122 ? 158 : 140; }

// Grey ink: a neutral colour well apart from the background (on a light field darker, on a
// dark one lighter), between it and the suggestion's grey; a host's text lies farther out.
bool isGrey(uint32_t p, uint32_t bg) {
    int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
    int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    int apart = std::abs(luma(p) - luma(bg));
    int grey = suggestionGrey(bg);
    bool inside = luma(bg) < 122 ? luma(p) <= grey + 6 : luma(p) >= grey - 6;
    return hi - lo <= 12 && lo >= 70 && hi <= 200 && apart >= 40 && inside;
}

// The host's text: farther from the background than the grey text's darkest (on a dark
// field lightest) ink goes.
bool isInk(uint32_t p, uint32_t bg, int greyReach) {
    return std::abs(luma(p) - luma(bg)) > greyReach + 12;
}

}  // namespace

// The test's own view of the accessibility bus: the application of the host's processes and
// its focused field.
struct ReachDesk::Probe {
    AtspiAccessible* app = nullptr;
    pid_t appPid = 0;
    AtspiAccessible* field = nullptr;

    Probe() { atspi_init(); }
    ~Probe() {
        if (field) g_object_unref(field);
        if (app) g_object_unref(app);
    }

    bool findApp(pid_t host) {
        // A word processor restarts itself once after making a fresh profile: the application
        // first seen may be gone.
        if (app && ::kill(appPid, 0) == 0) return true;
        if (app) {
            g_object_unref(app);
            app = nullptr;
        }
        std::set<pid_t> pids = family(host);
        AtspiAccessible* desktop = atspi_get_desktop(0);
        GError* error = nullptr;
        gint count = atspi_accessible_get_child_count(desktop, &error);
        if (error) g_clear_error(&error);
        for (gint i = 0; i < count && !app; ++i) {
            AtspiAccessible* candidate = atspi_accessible_get_child_at_index(desktop, i, &error);
            if (error) g_clear_error(&error);
            if (!candidate) continue;
            guint pid = atspi_accessible_get_process_id(candidate, &error);
            if (error) g_clear_error(&error);
            if (pids.count(pid_t(pid))) {
                app = candidate;
                appPid = pid_t(pid);
            } else {
                g_object_unref(candidate);
            }
        }
        g_object_unref(desktop);
        return app != nullptr;
    }

    void take(AtspiAccessible* object) {
        if (field) g_object_unref(field);
        field = object;
    }

    // The focused object that has text, if any.
    AtspiAccessible* focusedText() {
        if (!app) return nullptr;
        return find(app, [](AtspiAccessible* o) { return hasState(o, ATSPI_STATE_FOCUSED) && hasText(o); });
    }

    AtspiAccessible* byId(const std::string& id) {
        if (!app) return nullptr;
        return find(app, [&](AtspiAccessible* o) { return attribute(o, "id") == std::optional<std::string>(id); });
    }

    AtspiAccessible* terminal() {
        if (!app) return nullptr;
        return find(app, [](AtspiAccessible* o) { return atspi_accessible_get_role(o, nullptr) == ATSPI_ROLE_TERMINAL; });
    }

    AtspiAccessible* sheet() {
        if (!app) return nullptr;
        return find(app, [](AtspiAccessible* o) { return atspi_accessible_get_role(o, nullptr) == ATSPI_ROLE_TABLE; });
    }

    // The text being typed into a sheet's cell: the focused paragraph its cell editor shows
    // while the cell is edited (nothing otherwise). The one found last answers while it keeps
    // the focus.
    AtspiAccessible* cellText() {
        if (!app) return nullptr;
        if (field && hasState(field, ATSPI_STATE_FOCUSED) && hasText(field))
            return static_cast<AtspiAccessible*>(g_object_ref(field));
        return find(
            app, [](AtspiAccessible* o) { return hasState(o, ATSPI_STATE_FOCUSED) && hasText(o); }, 6000, false);
    }

    AtspiAccessible* editableText() {
        if (!app) return nullptr;
        return find(app, [](AtspiAccessible* o) { return hasState(o, ATSPI_STATE_EDITABLE) && hasText(o); });
    }

    std::optional<std::string> text(AtspiAccessible* object) {
        if (!object) return std::nullopt;
        AtspiText* iface = atspi_accessible_get_text_iface(object);
        if (!iface) return std::nullopt;
        GError* error = nullptr;
        gchar* raw = atspi_text_get_text(iface, 0, -1, &error);
        g_object_unref(iface);
        if (error) {
            g_clear_error(&error);
            g_free(raw);
            return std::nullopt;
        }
        std::string out = raw ? raw : "";
        g_free(raw);
        return out;
    }

    // A text object as the bus shows it (a new reference, given up here): its text, the
    // caret's offset and how many objects it holds (an editable block holds one per paragraph).
    std::string describe(AtspiAccessible* object) {
        if (!object) return "no such text object";
        std::string out = "text " + json(text(object).value_or("<unread>")).dump();
        if (AtspiText* iface = atspi_accessible_get_text_iface(object)) {
            GError* error = nullptr;
            gint caret = atspi_text_get_caret_offset(iface, &error);
            if (error) g_clear_error(&error);
            out += ", caret " + std::to_string(caret);
            g_object_unref(iface);
        }
        GError* error = nullptr;
        gint children = atspi_accessible_get_child_count(object, &error);
        if (error) g_clear_error(&error);
        out += ", " + std::to_string(children) + " children";
        g_object_unref(object);
        return out;
    }

    bool focus(AtspiAccessible* object) {
        AtspiComponent* component = atspi_accessible_get_component_iface(object);
        if (!component) return false;
        GError* error = nullptr;
        gboolean done = atspi_component_grab_focus(component, &error);
        if (error) g_clear_error(&error);
        g_object_unref(component);
        return done;
    }
};

namespace {

// The viewable window of process `pid` (a window manager's frame looked through): its id and
// where it lies on screen.
std::optional<std::pair<unsigned long, ScreenRect>> windowOf(pid_t pid) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    auto ownedBy = [&](Window w) {
        Atom type;
        int format;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        bool owned = XGetWindowProperty(display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                                        &data) == Success &&
                     data && n == 1 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid;
        if (data) XFree(data);
        return owned;
    };
    std::optional<std::pair<unsigned long, ScreenRect>> found;
    Window root = DefaultRootWindow(display), parent, *top = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &root, &parent, &top, &count)) {
        for (unsigned int i = count; i-- > 0 && !found;) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(display, top[i], &a) || a.map_state != IsViewable) continue;
            std::vector<Window> candidates{top[i]};
            Window r, p, *children = nullptr;
            unsigned int n = 0;
            if (XQueryTree(display, top[i], &r, &p, &children, &n))
                for (unsigned int k = 0; k < n; ++k) candidates.push_back(children[k]);
            if (children) XFree(children);
            for (Window w : candidates) {
                XWindowAttributes b;
                if (!ownedBy(w) || !XGetWindowAttributes(display, w, &b) || b.map_state != IsViewable) continue;
                int x = 0, y = 0;
                Window child;
                XTranslateCoordinates(display, w, root, 0, 0, &x, &y, &child);
                found = std::make_pair(static_cast<unsigned long>(w), ScreenRect{x, y, b.width, b.height});
                break;
            }
        }
        if (top) XFree(top);
    }
    XCloseDisplay(display);
    return found;
}

}  // namespace

std::optional<Application> application(const std::string& name) {
    Application a;
    a.name = name;
    if (name == "mousepad") {
        a.program = "/usr/bin/mousepad";
    } else if (name == "gedit") {
        a.program = "/usr/bin/gedit";
        a.arguments = {"--standalone"};
    } else if (name == "geany") {
        // A GTK 3 code editor over Scintilla, which draws its text itself: an untitled document in
        // a fresh configuration folder, no session, plugins, terminal or message window.
        a.program = "/usr/bin/geany";
        a.arguments = {"--config={profile}", "--new-instance", "--no-session", "--no-plugins", "--no-terminal",
                       "--no-msgwin", "--no-ctags"};
    } else if (name == "gnome-text-editor") {
        a.program = "/usr/bin/gnome-text-editor";
        a.arguments = {"--standalone"};
        a.environment["GTK_A11Y"] = "atspi";
        // Without GL on the display GTK 4 would try it first and start slowly.
        a.environment["GSK_RENDERER"] = "cairo";
    } else if (name == "featherpad") {
        a.program = "/usr/bin/featherpad";
        a.arguments = {"--standalone"};
    } else if (name == "kwrite") {
        // Started without a file it shows a welcome page, not a document.
        a.program = "/usr/bin/kwrite";
        a.arguments = {"{file}"};
    } else if (name == "kate") {
        // KDE's editor with its default plugins (its language server client among them), a
        // window of its own for the file.
        a.program = "/usr/bin/kate";
        a.arguments = {"--new", "{file}"};
    } else if (name == "ghostwriter") {
        // Qt 5's markdown editor, soft-wrapping in its narrow column centred in the window; its
        // settings written first: light, no preview (a web view), sidebar or spell checking.
        a.program = "/bin/sh";
        a.arguments = {"-c", "mkdir -p \"$XDG_CONFIG_HOME/ghostwriter\" && printf '%s\\n' '[Style]' "
                             "darkModeEnabled=false editorWidth=0 '[Preview]' htmlPreviewOpen=false '[Spelling]' "
                             "liveSpellCheck=false '[Window]' sidebarOpen=false > "
                             "\"$XDG_CONFIG_HOME/ghostwriter/ghostwriter.conf\" && exec /usr/bin/ghostwriter {file}"};
        a.environment["QTWEBENGINE_DISABLE_SANDBOX"] = "1";
    } else if (name == "xfce4-terminal" || name == "xfce4-terminal-block") {
        // A shell with a prompt of its own and no start files.
        a.program = "/usr/bin/xfce4-terminal";
        a.arguments = {"--disable-server", "-x", "/bin/bash", "--norc", "--noprofile"};
        a.environment["PS1"] = "$ ";
        a.kind = HostKind::terminal;
        if (name == "xfce4-terminal") a.cursorShape = "TERMINAL_CURSOR_SHAPE_IBEAM";
    } else if (name == "xterm") {
        // On white in a font Debian installs, its cursor a bar that does not blink: xterm blinks
        // its cursor when -bc and the shape's own blink (DECSCUSR 5 asks for one) disagree.
        a.program = "/usr/bin/xterm";
        a.arguments = {"-fa", "DejaVu Sans Mono", "-fs", "14", "-bg", "white", "-fg", "black", "-bc",
                       "-geometry", "60x8+40+40", "-e", "/bin/sh", "-c", "printf '\\033[5 q'; . {cat}"};
        a.kind = HostKind::screenTerminal;
    } else if (name == "xterm-default") {
        // As it starts with no options: the core bitmap font, black on white, a steady block.
        a.program = "/usr/bin/xterm";
        a.arguments = {"-e", "/bin/sh", "{cat}"};
        a.kind = HostKind::screenTerminal;
    } else if (name == "featherpad-screen") {
        // FeatherPad in a face whose letters differ in width, started outside the session's bus:
        // Qt's accessibility bridge then never starts, and its text is read from the screen.
        a.program = "/bin/sh";
        a.arguments = {"-c", "mkdir -p \"$XDG_CONFIG_HOME/featherpad\" && printf '[text]\\nfont=\"DejaVu Sans,14,-1,5,50,0,0,0,0,0\"\\n' "
                             "> \"$XDG_CONFIG_HOME/featherpad/fp.conf\" && exec /usr/bin/featherpad --standalone {file}"};
        a.environment["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/bus";
        a.kind = HostKind::screenWriter;
    } else if (name == "konsole") {
        // KDE's terminal, its own window and process, running `cat` on its line: its character
        // places come in its widget's coordinates, so the program reads it from the screen.
        a.program = "/usr/bin/konsole";
        a.arguments = {"--separate", "--nofork", "-e", "/bin/sh", "{cat}"};
        a.kind = HostKind::screenTerminal;
    } else if (name == "abiword") {
        // A new document in its own page, drawn on a canvas the bus knows only as a drawing area.
        a.program = "/usr/bin/abiword";
        a.kind = HostKind::screenWriter;
    } else if (name == "writer") {
        a.program = "/usr/bin/libreoffice";
        a.arguments = {"--writer", "--norestore", "--nologo", "--nofirststartwizard"};
        a.environment["SAL_USE_VCLPLUGIN"] = "gtk3";
        a.kind = HostKind::writer;
#ifdef MOXEL_QT_HOST
    } else if (name == "qt-phantom") {
        a.program = MOXEL_QT_HOST;
        a.arguments = {"--phantom-on-edit"};
    } else if (name == "qt-cells") {
        a.program = MOXEL_QT_HOST;
        a.arguments = {"--cells-on-edit"};
    } else if (name == "qterminal") {
        a.program = "/usr/bin/qterminal";
        a.arguments = {"-e", "/bin/sh", "{cat}"};
        a.kind = HostKind::screenTerminal;
    } else if (name == "qterminal-blinking-bar") {
        // The same with its cursor a blinking bar, as the shell asks for it (DECSCUSR 5).
        a.program = "/usr/bin/qterminal";
        a.arguments = {"-e", "/bin/sh", "-c", "printf '\\033[5 q'; . {cat}"};
        a.kind = HostKind::screenTerminal;
    } else if (name == "qt") {
        a.program = MOXEL_QT_HOST;
        a.arguments = {"--focus-multi"};
#endif
    } else if (name == "calc") {
        a.program = "/usr/bin/libreoffice";
        a.arguments = {"--calc", "--norestore", "--nologo", "--nofirststartwizard"};
        a.environment["SAL_USE_VCLPLUGIN"] = "gtk3";
        a.kind = HostKind::sheet;
    } else if (name == "firefox") {
        a.program = "/usr/bin/firefox-esr";
        a.arguments = {"--no-remote", "--new-instance", "--profile", "{profile}", "{page}"};
        // Firefox's documented switch: accessibility on without asking the desktop.
        a.environment["GNOME_ACCESSIBILITY"] = "1";
        a.environment["MOZ_CRASHREPORTER_DISABLE"] = "1";
        a.kind = HostKind::browser;
    } else if (name == "chromium") {
        a.program = "/usr/bin/chromium";
        // As root Chromium needs --no-sandbox; the rest keep it off the closed network (outside
        // names resolve to nothing and go to a proxy that refuses; loopback is reached directly).
        a.arguments = {"--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                       "--disable-background-networking", "--disable-component-update", "--disable-sync",
                       "--proxy-server=http://127.0.0.1:9", "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
                       "--no-default-browser-check", "--password-store=basic", "--force-renderer-accessibility",
                       "--user-data-dir={profile}", "{page}"};
        a.kind = HostKind::browser;
    } else {
        return std::nullopt;
    }
    return a;
}

ReachDesk::ReachDesk(Application application) : application_(std::move(application)) {
    std::string pattern = (fs::temp_directory_path() / "moxel-reach-XXXXXX").string();
    if (::mkdtemp(pattern.data())) root_ = pattern;
}

ReachDesk::~ReachDesk() {
    if (program_) program_->stop();
    program_.reset();
    if (host_) host_->stop(SIGTERM, std::chrono::seconds(5));
    host_.reset();
    probe_.reset();
    if (pages_) pages_->stop();
    std::error_code error;
    if (!root_.empty() && !std::getenv("MOXEL_KEEP_APP_FOLDERS")) fs::remove_all(root_, error);
}

std::optional<std::string> ReachDesk::startApplication() {
    if (root_.empty()) return "no temporary folder";
    screen_ = std::make_unique<ScreenProbe>();
    if (!screen_->connected()) return "no X display";
    if (!fs::exists(application_.program)) return application_.program + " is not installed";
    for (const char* folder : {"home", "config", "data", "cache", "runtime", "profile"})
        fs::create_directories(root_ / folder);
    fs::permissions(root_ / "runtime", fs::perms::owner_all);
    if (application_.kind == HostKind::browser) {
        pages_ = std::make_unique<LoopbackServer>();
        pages_->on("GET", "/", Reply::text(200, kPage, "text/html; charset=utf-8"));
        pages_->on("POST", "/report", Reply::text(204, ""));
        pages_->on("GET", "/favicon.ico", Reply::text(404, ""));
        if (application_.name == "firefox") {
            std::ofstream prefs(root_ / "profile" / "user.js");
            prefs << kFirefoxPrefs;
        }
    }
    if (application_.kind == HostKind::sheet) {
        // The sheet's own completion (AutoInput) would fill a cell with what the cells above
        // it hold once the phrase is typed again: off, as the program's is what is tried.
        fs::create_directories(root_ / "config" / "libreoffice" / "4" / "user");
        std::ofstream(root_ / "config" / "libreoffice" / "4" / "user" / "registrymodifications.xcu")
            << R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Input"><prop oor:name="AutoInput" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)";
    }
    if (application_.cursorShape) {
        fs::create_directories(root_ / "config" / "xfce4" / "terminal");
        std::ofstream(root_ / "config" / "xfce4" / "terminal" / "terminalrc")
            << "[Configuration]\nMiscCursorShape=" << *application_.cursorShape << "\n";
    }
    SpawnedProgram::Launch launch;
    launch.program = application_.program;
    for (std::string argument : application_.arguments) {
        if (argument.find("{page}") != std::string::npos && pages_) argument.replace(argument.find("{page}"), 6, pages_->url("/"));
        if (auto at = argument.find("{profile}"); at != std::string::npos)
            argument.replace(at, 9, (root_ / "profile").string());
        if (auto at = argument.find("{cat}"); at != std::string::npos) {
            // The process on the terminal's line is named, so that its terminal can be asked its size.
            std::ofstream(root_ / "cat.sh") << "echo $$ > '" << (root_ / "cat.pid").string() << "'\n"
                                            << "exec cat > '" << (root_ / "received.txt").string() << "'\n";
            argument.replace(at, 5, (root_ / "cat.sh").string());
        }
        if (auto at = argument.find("{file}"); at != std::string::npos) {
            std::ofstream(root_ / "reach.txt");
            argument.replace(at, 6, (root_ / "reach.txt").string());
        }
        launch.arguments.push_back(argument);
    }
    launch.environment = {
        {"HOME", (root_ / "home").string()},
        {"XDG_CONFIG_HOME", (root_ / "config").string()},
        {"XDG_DATA_HOME", (root_ / "data").string()},
        {"XDG_CACHE_HOME", (root_ / "cache").string()},
        {"XDG_RUNTIME_DIR", (root_ / "runtime").string()},
        {"NO_AT_BRIDGE", "0"},
    };
    for (const auto& [name, value] : application_.environment) launch.environment[name] = value;
    launch.errorFile = root_ / "host.log";
    host_ = std::make_unique<SpawnedProgram>(launch);
    if (!host_->started()) return "the application did not start";
    probe_ = std::make_unique<Probe>();
    if (application_.kind == HostKind::screenTerminal || application_.kind == HostKind::screenWriter) {
        // Up once its window shows.
        if (!eventually([&] { return windowOf(host_->pid()).has_value(); }, std::chrono::seconds(60)))
            return "the application showed no window";
        return std::nullopt;
    }
    // Up once it is on the accessibility bus with a field that takes text.
    bool up = eventually(
        [&] {
            if (!probe_->findApp(host_->pid())) return false;
            AtspiAccessible* field = application_.kind == HostKind::browser    ? probe_->byId("area")
                                     : application_.kind == HostKind::terminal ? probe_->terminal()
                                     : application_.kind == HostKind::sheet    ? probe_->sheet()
                                                                               : probe_->editableText();
            if (!field) return false;
            g_object_unref(field);
            return true;
        },
        // A word processor or a browser takes a minute or two to come up on a busy machine.
        std::chrono::seconds(240));
    if (!up) return "the application showed no text field on the accessibility bus";
    return std::nullopt;
}

std::optional<std::string> ReachDesk::start() {
    if (auto problem = startApplication()) return problem;
    return startProgram();
}

std::optional<std::string> ReachDesk::startProgram() { return launch(std::nullopt, {}); }

std::optional<std::string> ReachDesk::startWith(const std::map<std::string, std::string>& dataFiles) {
    if (auto problem = startApplication()) return problem;
    return launch(dataFiles, {});
}

std::optional<std::string> ReachDesk::startProgramWith(
    const std::map<std::string, std::string>& extensions,
    std::function<std::optional<std::string>(const std::string& body)> answer) {
    std::map<std::string, std::string> files;
    for (const auto& [name, text] : extensions) files["Extensions/" + name] = text;
    return launch(files, std::move(answer));
}

std::optional<std::string> ReachDesk::launch(const std::optional<std::map<std::string, std::string>>& dataFiles,
                                             std::function<std::optional<std::string>(const std::string& body)> answer) {
    ollama_ = std::make_unique<OllamaStandIn>();
    ollama_->on(OllamaStandIn::tags, OllamaStandIn::models({OllamaStandIn::local("moxel-writer:1b", 1'000'000'000)}));
    auto continuing = continuingChat({" lovely", " spring", " flowers."});
    ollama_->on(OllamaStandIn::chat, [continuing, answer](const OllamaStandIn::Request& request) {
        if (answer)
            if (auto text = answer(request.body.dump())) return OllamaStandIn::chatReply({*text})(request);
        return continuing(request);
    });
    auto compatible = OllamaStandIn::compatibleReply({" lovely", " spring", " flowers."});
    ollama_->on(OllamaStandIn::compatible, [compatible, answer](const OllamaStandIn::Request& request) {
        if (answer)
            if (auto text = answer(request.body.dump())) return OllamaStandIn::compatibleReply({*text})(request);
        return compatible(request);
    });

    AppUnderTestSetup setup;
    setup.program = MOXEL_APP_PROGRAM;
    // Another build of the program (a benchmark's comparison) when named.
    if (const char* other = std::getenv("MOXEL_APP_PROGRAM"); other && *other) setup.program = other;
    setup.source = AppUnderTestSetup::Source::ollama;
    setup.ollamaAddress = ollama_->base();
    setup.ollamaModel = "moxel-writer:1b";
    // Placed files need the storage a user's program reads (a run under tests keeps its storage in a
    // fresh folder of a random name).
    if (dataFiles) setup.underTests = false;
    // The program's latency records tell a request that ran out of time from one that failed.
    const char* log = std::getenv("MOXEL_LATENCY_LOG");
    latencyLog_ = log && *log ? fs::path(log) : root_ / "latency.jsonl";
    setup.environment["MOXEL_LATENCY_LOG"] = latencyLog_.string();
    for (const auto& [name, value] : application_.programEnvironment) setup.environment[name] = value;
    for (const auto& [name, value] : application_.programPreferences) setup.preferences[name] = value;
    program_ = std::make_unique<AppUnderTest>(std::move(setup));
    if (dataFiles) {
        for (const auto& [name, bytes] : *dataFiles) {
            const fs::path file = program_->dataFolder() / name;
            std::error_code error;
            fs::create_directories(file.parent_path(), error);
            std::ofstream(file, std::ios::binary) << bytes;
        }
    }
    if (auto problem = program_->start()) return "the program did not start: " + *problem;
    return std::nullopt;
}

std::optional<int> ReachDesk::caretOffset() {
    if (!probe_ || !probe_->field || !ATSPI_IS_TEXT(probe_->field)) return std::nullopt;
    GError* error = nullptr;
    gint offset = atspi_text_get_caret_offset(ATSPI_TEXT(probe_->field), &error);
    if (error) {
        g_clear_error(&error);
        return std::nullopt;
    }
    return offset < 0 ? std::nullopt : std::optional<int>(offset);
}

std::optional<ScreenRect> ReachDesk::caretBox() {
    auto offset = caretOffset();
    if (!offset) return std::nullopt;
    GError* error = nullptr;
    AtspiRect* box = atspi_text_get_character_extents(ATSPI_TEXT(probe_->field), std::max(*offset - 1, 0),
                                                      ATSPI_COORD_TYPE_SCREEN, &error);
    if (error) g_clear_error(&error);
    if (!box) return std::nullopt;
    ScreenRect out{box->x + (*offset > 0 ? box->width : 0), box->y, 1, std::max(box->height, 1)};
    g_free(box);
    if (out.x <= 0 && out.y <= 0) return std::nullopt;
    return out;
}

bool ReachDesk::type(const std::string& text) { return xdotool("type --delay 60 " + shellWord(text)); }
bool ReachDesk::key(const std::string& keys) { return xdotool("key --delay 60 " + keys); }
bool ReachDesk::tap(const std::vector<std::string>& keys, int everyMs) {
    // One xdotool run, so that the pace is xdotool's own and no process start comes between keys.
    std::string chain;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) chain += " sleep " + std::to_string(everyMs / 1000.0) + " ";
        chain += "key --delay 0 " + keys[i];
    }
    return xdotool(chain);
}

bool ReachDesk::tapText(const std::string& text, int everyMs) {
    std::vector<std::string> keys;
    for (char c : text) keys.push_back(c == ' ' ? "space" : std::string(1, c));
    return tap(keys, everyMs);
}

bool ReachDesk::focusField(const std::string& which) {
    field_ = which;
    if (application_.kind == HostKind::screenTerminal) {
        auto window = host_ ? windowOf(host_->pid()) : std::nullopt;
        if (!window || !xdotool("windowfocus --sync " + std::to_string(window->first))) return false;
        // The line `cat` has not received yet is emptied by the terminal's own kill key.
        return key("ctrl+u");
    }
    if (application_.kind == HostKind::screenWriter) {
        // The page keeps the keyboard in its window; it is emptied with keys (its text is not read).
        auto window = host_ ? windowOf(host_->pid()) : std::nullopt;
        if (!window || !xdotool("windowactivate --sync " + std::to_string(window->first))) return false;
        key("Escape");
        return key("ctrl+a BackSpace");
    }
    if (!probe_ || !probe_->app) return false;
    // Escape closes what an editor or page may have open; a shell would take it with the next
    // key typed as one key of its own (the first letter of the words went missing).
    if (application_.kind != HostKind::terminal) key("Escape");
    AtspiAccessible* target = nullptr;
    if (application_.kind == HostKind::browser) {
        target = probe_->byId(which);
    } else if (application_.kind == HostKind::terminal) {
        target = probe_->terminal();
    } else if (application_.kind == HostKind::sheet) {
        // The cell under the cursor, its edit (if any) left: typing starts a new one. Emptied
        // as below when the edit stayed.
        key("Escape");
        auto now = text();
        if (now && !now->empty()) key("ctrl+a BackSpace");
        return textOnce("") == "";
    } else {
        target = probe_->focusedText();
        if (!target) target = probe_->editableText();
    }
    if (!target) return false;
    probe_->focus(target);
    probe_->take(target);
    if (!eventually([&] { return hasState(target, ATSPI_STATE_FOCUSED); }, std::chrono::seconds(5))) return false;
    // Emptied as a user would, with keys the program sees.
    auto now = text();
    if (now && !now->empty()) key(application_.kind == HostKind::terminal ? "ctrl+e ctrl+u" : "ctrl+a BackSpace");
    return textOnce("") == "";
}

bool ReachDesk::pointAt(const std::string& which) {
    if (!probe_ || !probe_->app) return false;
    // A page just loaded may not have laid its fields out yet.
    std::optional<AtspiRect> place;
    eventually(
        [&] {
            AtspiAccessible* target =
                application_.kind == HostKind::browser ? probe_->byId(which) : probe_->editableText();
            if (!target) return false;
            AtspiComponent* component = atspi_accessible_get_component_iface(target);
            g_object_unref(target);
            if (!component) return false;
            GError* error = nullptr;
            AtspiRect* box = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
            g_object_unref(component);
            if (error) g_clear_error(&error);
            if (box && box->width > 0 && box->height > 0) place = *box;
            g_free(box);
            return place.has_value();
        },
        std::chrono::seconds(30));
    return place && xdotool("mousemove " + std::to_string(place->x + place->width / 2) + " " +
                            std::to_string(place->y + place->height / 2));
}

std::optional<std::string> ReachDesk::browserReport(const std::string& field) {
    std::optional<json> last;
    for (const auto& request : pages_->requests()) {
        if (request.method != "POST" || request.path != "/report") continue;
        json body = json::parse(request.body, nullptr, false);
        if (body.is_object() && (!last || body.value("n", 0) > last->value("n", 0))) last = body;
    }
    if (!last) return std::string();
    return last->value(field, std::string());
}

std::optional<std::string> ReachDesk::pageText(const std::string& field) {
    if (application_.kind != HostKind::browser || !pages_) return std::nullopt;
    return browserReport(field);
}

std::optional<std::string> ReachDesk::text() {
    if (application_.kind == HostKind::browser) return browserReport(field_);
    if (application_.kind == HostKind::screenWriter) return std::nullopt;
    if (!probe_) return std::nullopt;
    if (application_.kind == HostKind::writer) {
        // Each paragraph is an object of its own: the one with the caret is read.
        if (AtspiAccessible* focused = probe_->focusedText()) probe_->take(focused);
    }
    if (application_.kind == HostKind::sheet) {
        // A cell not being edited reads as an empty edit.
        AtspiAccessible* cell = probe_->cellText();
        if (!cell) return std::string();
        probe_->take(cell);
    }
    auto all = probe_->text(probe_->field);
    if (!all || application_.kind != HostKind::terminal) return all;
    // The shell's last prompt line, after the prompt.
    auto at = all->rfind("$ ");
    if (at == std::string::npos) return std::nullopt;
    std::string line = all->substr(at + 2);
    return line.substr(0, line.find('\n'));
}

std::optional<int> ReachDesk::columns() {
    std::ifstream in(root_ / "cat.pid");
    pid_t pid = 0;
    if (!(in >> pid) || pid <= 0) return std::nullopt;
    // The line `cat` reads, asked its size as it stands now.
    const int line = ::open(("/proc/" + std::to_string(pid) + "/fd/0").c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (line < 0) return std::nullopt;
    winsize size{};
    const bool known = ::ioctl(line, TIOCGWINSZ, &size) == 0 && size.ws_col > 0;
    ::close(line);
    if (!known) return std::nullopt;
    return int(size.ws_col);
}

bool ReachDesk::closeApplication() { return host_ && host_->stop(SIGTERM).has_value(); }

std::optional<ScreenRect> ReachDesk::applicationWindow() {
    auto window = host_ ? windowOf(host_->pid()) : std::nullopt;
    if (!window) return std::nullopt;
    return window->second;
}

std::vector<std::string> ReachDesk::received() {
    std::vector<std::string> lines;
    std::ifstream in(root_ / "received.txt", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(all.substr(at, end - at));
    return lines;
}

bool ReachDesk::awaitStillWindow(std::chrono::milliseconds limit) {
    auto window = host_ ? windowOf(host_->pid()) : std::nullopt;
    if (!window) return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const ScreenRect frame = window->second;
    auto look = [&]() -> uint64_t {
        XImage* image = XGetImage(display, DefaultRootWindow(display), frame.x, frame.y, unsigned(frame.width),
                                  unsigned(frame.height), AllPlanes, ZPixmap);
        if (!image) return 0;
        uint64_t hash = 1469598103934665603ull;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) hash = (hash ^ XGetPixel(image, x, y)) * 1099511628211ull;
        XDestroyImage(image);
        return hash;
    };
    uint64_t last = look();
    int same = 0;
    bool still = eventually(
        [&] {
            uint64_t now = look();
            same = now == last ? same + 1 : 0;
            last = now;
            return same >= 6;
        },
        limit);
    XCloseDisplay(display);
    return still;
}

std::string ReachDesk::textOnce(const std::string& expected, std::chrono::milliseconds limit) {
    std::string last = "<unread>";
    eventually(
        [&] {
            if (auto t = text()) last = *t;
            return last == expected;
        },
        limit);
    return last;
}

std::optional<Placement> ReachDesk::suggestion() {
    if (!screen_) return std::nullopt;
    auto* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // The program's mapped windows; a window manager's frame holds the window one level down.
    std::vector<ScreenRect> frames;
    pid_t pid = program_ ? program_->pid() : 0;
    for (const ScreenWindow& w : screen_->windows()) {
        if (!w.viewable) continue;
        bool ours = w.pid && *w.pid == pid;
        if (!ours && !w.pid) {
            Window root, parent, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(display, Window(w.id), &root, &parent, &children, &count)) {
                Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
                for (unsigned int i = 0; i < count && !ours; ++i) {
                    Atom type;
                    int format;
                    unsigned long n = 0, after = 0;
                    unsigned char* data = nullptr;
                    if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n,
                                           &after, &data) == Success &&
                        data && n == 1)
                        ours = pid_t(*reinterpret_cast<unsigned long*>(data)) == pid;
                    if (data) XFree(data);
                }
                if (children) XFree(children);
            }
        }
        // The suggestion's window is a strip, not a page.
        if (ours && w.frame.height < 160 && w.frame.width > 4) frames.push_back(w.frame);
    }
    std::optional<Placement> found;
    const int screenW = DisplayWidth(display, DefaultScreen(display));
    const int screenH = DisplayHeight(display, DefaultScreen(display));
    for (const ScreenRect& frame : frames) {
        // The window with some room around it: the host's ink to the left and above.
        ScreenRect area{std::max(0, frame.x - 80), std::max(0, frame.y - 40), 0, 0};
        area.width = std::min(screenW, frame.maxX() + 4) - area.x;
        area.height = std::min(screenH, frame.maxY() + 40) - area.y;
        if (area.width <= 0 || area.height <= 0) continue;
        XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y, unsigned(area.width),
                                  unsigned(area.height), AllPlanes, ZPixmap);
        if (!image) continue;
        const auto shot = std::chrono::steady_clock::now();
        Pixels px{area, std::vector<uint32_t>(std::size_t(area.width * area.height))};
        for (int y = 0; y < area.height; ++y)
            for (int x = 0; x < area.width; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                uint32_t r = uint32_t((p & image->red_mask) >> __builtin_ctzl(image->red_mask));
                uint32_t g = uint32_t((p & image->green_mask) >> __builtin_ctzl(image->green_mask));
                uint32_t b = uint32_t((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
                px.rgb[std::size_t(y * area.width + x)] = r << 16 | g << 8 | b;
            }
        XDestroyImage(image);

        // Grey ink inside the window.
        int gl = INT32_MAX, gt = INT32_MAX, gr = -1, gb = -1, greys = 0;
        int x0 = std::max(frame.x, area.x), x1 = std::min(frame.maxX(), area.x + area.width);
        int y0 = std::max(frame.y, area.y), y1 = std::min(frame.maxY(), area.y + area.height);
        if (x0 >= x1 || y0 >= y1) continue;
        const uint32_t bg = background(px, x0, y0, x1, y1);
        // A host's rules seen through the window's shape (a sheet's grid lines) run across the
        // whole window; letters never do.
        std::vector<bool> ruleRow(std::size_t(y1 - y0)), ruleColumn(std::size_t(x1 - x0));
        for (int y = y0; y < y1; ++y) {
            int n = 0;
            for (int x = x0; x < x1; ++x) n += isGrey(px.at(x, y), bg);
            ruleRow[std::size_t(y - y0)] = n * 10 >= (x1 - x0) * 9 && x1 - x0 > 40;
        }
        for (int x = x0; x < x1; ++x) {
            int n = 0;
            for (int y = y0; y < y1; ++y) n += isGrey(px.at(x, y), bg);
            ruleColumn[std::size_t(x - x0)] = n * 10 >= (y1 - y0) * 9 && y1 - y0 > 8;
        }
        // The host's own letters and caret have pale edges that pass for grey ink, and the
        // window may lie over the last letter typed: grey within two pixels of the host's ink
        // is no grey text. The host's ink is told from the field right round the grey (the
        // window's rectangle may reach past the host's window onto other colours).
        const int ww = x1 - x0, wh = y1 - y0;
        uint32_t field = bg;
        {
            std::map<uint32_t, int> round;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    if (ruleRow[std::size_t(y - y0)] || ruleColumn[std::size_t(x - x0)] || !isGrey(px.at(x, y), bg))
                        continue;
                    for (int ny = std::max(y0, y - 1); ny < std::min(y1, y + 2); ++ny)
                        for (int nx = std::max(x0, x - 1); nx < std::min(x1, x + 2); ++nx)
                            if (!isGrey(px.at(nx, ny), bg)) ++round[px.at(nx, ny)];
                }
            int most = 0;
            for (auto [colour, n] : round)
                if (n > most) most = n, field = colour;
        }
        const int greyApart = std::abs(suggestionGrey(field) - luma(field));
        std::vector<bool> nearInk(std::size_t(ww * wh), false);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (isInk(px.at(x, y), field, greyApart))
                    for (int ny = std::max(y0, y - 2); ny < std::min(y1, y + 3); ++ny)
                        for (int nx = std::max(x0, x - 2); nx < std::min(x1, x + 3); ++nx)
                            nearInk[std::size_t((ny - y0) * ww + (nx - x0))] = true;
        auto greyAt = [&](int x, int y) {
            return x >= x0 && x < x1 && y >= y0 && y < y1 && !ruleRow[std::size_t(y - y0)] &&
                   !ruleColumn[std::size_t(x - x0)] && !nearInk[std::size_t((y - y0) * ww + (x - x0))] &&
                   isGrey(px.at(x, y), bg);
        };
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (greyAt(x, y)) {
                    ++greys;
                    gl = std::min(gl, x), gr = std::max(gr, x), gt = std::min(gt, y), gb = std::max(gb, y);
                }
        if (greys < 20) continue;
        int greyReach = 0;
        for (int y = gt; y <= gb; ++y)
            for (int x = gl; x <= gr; ++x)
                if (greyAt(x, y)) greyReach = std::max(greyReach, std::abs(luma(px.at(x, y)) - luma(bg)));
        Placement p;
        p.shot = shot;
        p.window = frame;
        p.grey = {gl, gt, gr - gl + 1, gb - gt + 1};
        // The first letters (" lo": no descenders) give the grey baseline: the lowest row with
        // ink of more than a stem.
        p.greyBaseline = gt;
        for (int y = gt; y <= gb; ++y) {
            int n = 0;
            for (int x = gl; x < std::min(gr + 1, gl + 12); ++x) n += greyAt(x, y);
            if (n >= 2) p.greyBaseline = y;
        }
        // The host's ink just before the grey text, in the grey text's rows and a little round
        // them; a column dark taller than the grey ink is the caret bar and is left out.
        int by0 = std::max(area.y, gt - 4), by1 = std::min(area.y + area.height, gb + 4);
        int bx0 = std::max(area.x, gl - 60), bx1 = gl;
        std::vector<bool> text(std::size_t(std::max(0, bx1 - bx0)), false);
        int tl = INT32_MAX, tt = INT32_MAX, tr = -1;
        for (int x = bx0; x < bx1; ++x) {
            int dark = 0;
            for (int y = by0; y < by1; ++y) dark += isInk(px.at(x, y), bg, greyReach);
            if (dark == 0 || dark > gb - gt + 1) continue;
            text[std::size_t(x - bx0)] = true;
            tl = std::min(tl, x), tr = std::max(tr, x);
        }
        int tb = -1;
        for (int y = by0; y < by1; ++y) {
            int n = 0;
            for (int x = bx0; x < bx1; ++x) n += text[std::size_t(x - bx0)] && isInk(px.at(x, y), bg, greyReach);
            if (n > 0) tt = std::min(tt, y);
            if (n >= 3) tb = y;
        }
        if (tr >= 0 && tb >= 0) {
            p.typedInk = ScreenRect{tl, tt, tr - tl + 1, tb - tt + 1};
            p.typedBaseline = tb;
        }
        // Host ink under the first word (the key cap of a hint may follow the text); a column
        // dark taller than the grey ink is the host's caret (a terminal's block) and is left out.
        for (int x = gl + 2; x <= std::min(gr, gl + 40); ++x) {
            int dark = 0;
            for (int y = by0; y < by1; ++y) dark += isInk(px.at(x, y), bg, greyReach);
            if (dark > gb - gt + 1) continue;
            for (int y = gt; y <= gb; ++y) p.darkUnderGrey += isInk(px.at(x, y), bg, greyReach);
        }
        if (!found || greys > found->grey.width * found->grey.height) {
            found = p;
            shot_ = px.rgb;
            shotArea_ = area;
        }
    }
    XCloseDisplay(display);
    return found;
}

void ReachDesk::saveShot(const std::string& name) {
    const char* folder = std::getenv("MOXEL_REACH_SHOTS");
    if (!folder || shot_.empty()) return;
    std::ofstream out(fs::path(folder) / (application_.name + "-" + name + ".ppm"), std::ios::binary);
    out << "P6\n" << shotArea_.width << " " << shotArea_.height << "\n255\n";
    for (uint32_t v : shot_) out.put(char(v >> 16)).put(char(v >> 8 & 0xFF)).put(char(v & 0xFF));
}

std::optional<Placement> ReachDesk::awaitSuggestion(std::chrono::milliseconds limit) {
    std::optional<Placement> p;
    eventually(
        [&] {
            p = suggestion();
            return p.has_value();
        },
        limit);
    return p;
}

bool ReachDesk::awaitNoSuggestion(std::chrono::milliseconds limit) {
    return eventually([&] { return !suggestion(); }, limit);
}

bool ReachDesk::awaitReady(const std::string& field, std::chrono::seconds limit) {
    bool shown = eventually(
        [&] {
            if (!focusField(field)) return false;
            type(typed);
            return awaitSuggestion(std::chrono::seconds(6)).has_value();
        },
        limit);
    if (!shown) return false;
    key("Escape");
    awaitNoSuggestion();
    return focusField(field);
}

std::vector<std::string> ReachDesk::prompts() {
    std::vector<std::string> out;
    if (!ollama_) return out;
    for (const auto& body : ollama_->bodies(OllamaStandIn::chat)) {
        if (!body.is_object() || !body.value("stream", false)) continue;
        std::string text;
        if (auto m = body.find("messages"); m != body.end() && m->is_array())
            for (const auto& message : *m)
                if (message.is_object() && message.contains("content") && message["content"].is_string())
                    text += message["content"].get<std::string>() + "\n";
        out.push_back(text);
    }
    return out;
}

std::vector<json> ReachDesk::records() {
    std::vector<json> out;
    if (latencyLog_.empty()) return out;
    std::ifstream in(latencyLog_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        json record = json::parse(line, nullptr, false);
        if (record.is_object()) out.push_back(std::move(record));
    }
    return out;
}

std::optional<std::string> ReachDesk::lastAskedOutcome() {
    auto all = records();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->value("kind", "") == "asked") return it->value("outcome", "");
    return std::nullopt;
}

std::string ReachDesk::diagnostics() {
    std::string out = "\nfield text: " + json(text().value_or("<unread>")).dump();
    if (probe_)
        out += "\nthe field on the bus: " +
               probe_->describe(application_.kind == HostKind::browser ? probe_->byId(field_)
                                : application_.kind == HostKind::sheet ? probe_->cellText()
                                                                        : probe_->focusedText());
    if (auto p = suggestion()) {
        out += "\nthe program's window at " + std::to_string(p->window.x) + "," + std::to_string(p->window.y) + " " +
               std::to_string(p->window.width) + "x" + std::to_string(p->window.height);
        out += "\ngrey text at " + std::to_string(p->grey.x) + "," + std::to_string(p->grey.y) + " " +
               std::to_string(p->grey.width) + "x" + std::to_string(p->grey.height) + ", baseline " +
               std::to_string(p->greyBaseline) + ", host ink under it " + std::to_string(p->darkUnderGrey);
        if (p->typedInk)
            out += "; typed ink at " + std::to_string(p->typedInk->x) + "," + std::to_string(p->typedInk->y) + " " +
                   std::to_string(p->typedInk->width) + "x" + std::to_string(p->typedInk->height) + ", baseline " +
                   std::to_string(p->typedBaseline);
    } else {
        out += "\nno grey text on screen";
    }
    auto asked = prompts();
    out += "\nmodel asked " + std::to_string(asked.size()) + " times";
    if (!asked.empty()) out += ", last: " + json(asked.back().substr(asked.back().size() > 200 ? asked.back().size() - 200 : 0)).dump();
    auto finished = records();
    out += "\nlast requests (times in ms from the key):";
    for (std::size_t i = finished.size() > 8 ? finished.size() - 8 : 0; i < finished.size(); ++i)
        out += "\n  " + finished[i].dump();
    if (program_) out += "\nprogram's standard error (last lines):\n" + program_->errorTail(400);
    if (!root_.empty()) out += "\napplication's standard error (last lines):\n" + tail(root_ / "host.log", 12);
    return out;
}

std::optional<ScreenRect> ReachDesk::rangeBox(int start, int end) {
    if (!probe_ || !probe_->app) return std::nullopt;
    AtspiAccessible* object = nullptr;
    if (application_.kind == HostKind::browser) {
        object = probe_->byId(field_);
    } else if (application_.kind == HostKind::writer || !probe_->field) {
        object = probe_->focusedText();
    } else {
        object = static_cast<AtspiAccessible*>(g_object_ref(probe_->field));
    }
    if (!object) return std::nullopt;
    std::optional<ScreenRect> out;
    if (AtspiText* iface = atspi_accessible_get_text_iface(object)) {
        GError* error = nullptr;
        AtspiRect* box = atspi_text_get_range_extents(iface, start, end, ATSPI_COORD_TYPE_SCREEN, &error);
        if (error) g_clear_error(&error);
        if (box && box->width > 0 && box->height > 0) out = ScreenRect{box->x, box->y, box->width, box->height};
        g_free(box);
        g_object_unref(iface);
    }
    g_object_unref(object);
    return out;
}

std::optional<std::pair<int, int>> ReachDesk::selection() {
    if (!probe_ || !probe_->app) return std::nullopt;
    AtspiAccessible* object = application_.kind == HostKind::browser                  ? probe_->byId(field_)
                              : application_.kind == HostKind::writer || !probe_->field ? probe_->focusedText()
                                  : static_cast<AtspiAccessible*>(g_object_ref(probe_->field));
    if (!object) return std::nullopt;
    std::optional<std::pair<int, int>> out;
    if (AtspiText* iface = atspi_accessible_get_text_iface(object)) {
        GError* error = nullptr;
        if (atspi_text_get_n_selections(iface, &error) > 0 && !error) {
            AtspiRange* range = atspi_text_get_selection(iface, 0, &error);
            if (range && !error) out = std::make_pair(int(range->start_offset), int(range->end_offset));
            g_free(range);
        }
        if (error) g_clear_error(&error);
        g_object_unref(iface);
    }
    g_object_unref(object);
    return out;
}

bool ReachDesk::select(int start, int end) {
    if (!probe_ || !probe_->app) return false;
    AtspiAccessible* object = application_.kind == HostKind::browser                  ? probe_->byId(field_)
                              : application_.kind == HostKind::writer || !probe_->field ? probe_->focusedText()
                                  : static_cast<AtspiAccessible*>(g_object_ref(probe_->field));
    if (!object) return false;
    bool done = false;
    if (AtspiText* iface = atspi_accessible_get_text_iface(object)) {
        GError* error = nullptr;
        done = atspi_text_get_n_selections(iface, &error) > 0 ? atspi_text_set_selection(iface, 0, start, end, &error)
                                                               : atspi_text_add_selection(iface, start, end, &error);
        if (error) {
            g_clear_error(&error);
            done = false;
        }
        g_object_unref(iface);
    }
    g_object_unref(object);
    return done;
}

std::vector<ScreenRect> ReachDesk::programWindows() {
    std::vector<ScreenRect> out;
    if (!screen_ || !program_) return out;
    auto* display = XOpenDisplay(nullptr);
    if (!display) return out;
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const pid_t pid = program_->pid();
    auto pidOf = [&](Window window) -> std::optional<pid_t> {
        Atom type;
        int format;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        std::optional<pid_t> found;
        if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) ==
                Success &&
            data && n == 1)
            found = pid_t(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return found;
    };
    for (const ScreenWindow& w : screen_->windows()) {
        if (!w.viewable) continue;
        bool ours = w.pid && *w.pid == pid;
        if (!ours && !w.pid) {
            Window root, parent, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(display, Window(w.id), &root, &parent, &children, &count)) {
                for (unsigned int i = 0; i < count && !ours; ++i) ours = pidOf(children[i]) == pid;
                if (children) XFree(children);
            }
        }
        if (ours) out.push_back(w.frame);
    }
    XCloseDisplay(display);
    return out;
}

std::optional<std::string> ReachDesk::offCells(const Placement& p, int typedColumns, int greyColumns,
                                               const std::string& grey) {
    auto window = host_ ? windowOf(host_->pid()) : std::nullopt;
    if (!window) return "the terminal has no window";
    const ScreenRect frame = window->second;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return "no display";
    // The typed line's first ink, on the grey text's rows inside the terminal's window.
    const int x0 = frame.x + 2, x1 = std::min(p.grey.x, frame.maxX());
    const int y0 = std::max(p.grey.y, frame.y), y1 = std::min(p.grey.maxY(), frame.maxY());
    std::optional<int> left;
    // The first ink after the first blank gap right of the grey text's start, and the gap's
    // width (screen x, pixels).
    std::optional<int> secondInk;
    int gapWidth = 0;
    // The terminal's cell as the typed letters tell it, where they stand apart from the grey.
    std::optional<double> hostCell;
    if (x1 > x0 && y1 > y0)
        if (XImage* image = XGetImage(display, DefaultRootWindow(display), x0, y0, unsigned(x1 - x0), unsigned(y1 - y0),
                                      AllPlanes, ZPixmap)) {
            std::map<unsigned long, int> counts;
            for (int y = 0; y < y1 - y0; ++y)
                for (int x = 0; x < x1 - x0; ++x) ++counts[XGetPixel(image, x, y)];
            unsigned long field = 0;
            int most = 0;
            for (auto [pixel, n] : counts)
                if (n > most) most = n, field = pixel;
            const unsigned long redMask = image->red_mask, greenMask = image->green_mask, blueMask = image->blue_mask;
            auto rgbOf = [=](unsigned long px) {
                uint32_t r = uint32_t((px & redMask) >> __builtin_ctzl(redMask));
                uint32_t g = uint32_t((px & greenMask) >> __builtin_ctzl(greenMask));
                uint32_t b = uint32_t((px & blueMask) >> __builtin_ctzl(blueMask));
                return r << 16 | g << 8 | b;
            };
            auto lumaOf = [&](unsigned long px) { return luma(rgbOf(px)); };
            const int background = lumaOf(field);
            for (int x = 0; x < x1 - x0 && !left; ++x)
                for (int y = 0; y < y1 - y0 && !left; ++y)
                    if (std::abs(lumaOf(XGetPixel(image, x, y)) - background) > 100) left = x0 + x;
            XDestroyImage(image);
            const int g1 = std::min(p.grey.maxX(), frame.maxX());
            int g0 = std::max(p.grey.x, frame.x);
            if (!grey.empty() && left && g1 > *left)
                if (XImage* row = XGetImage(display, DefaultRootWindow(display), *left, y0, unsigned(g1 - *left),
                                            unsigned(y1 - y0), AllPlanes, ZPixmap)) {
                    // The window may lie over the last letters typed, whose pale edges pass for
                    // grey: the typed text ends at the last ink farther from the field than the
                    // grey text's (the caret's bar, or the last letter) before a stretch wider
                    // than a few cells without any (the grey text).
                    const int apart = std::abs(suggestionGrey(rgbOf(field)) - background) + 10;
                    const double rough = double(p.grey.x - *left) / (typedColumns + 1);
                    // A column of it as tall as the rows is the caret's (a bar, or a block over
                    // the next cell): the typed cells end at its left edge.
                    std::optional<int> typedEnd, caretAt;
                    for (int x = 0; x < g1 - *left && !caretAt; ++x) {
                        int rows = 0;
                        for (int y = 0; y < y1 - y0; ++y)
                            rows += std::abs(lumaOf(XGetPixel(row, x, y)) - background) > apart;
                        if (rows * 10 >= (y1 - y0) * 8 && x > 0) caretAt = *left + x;
                        else if (rows > 0) typedEnd = *left + x;
                        else if (typedEnd && *left + x - *typedEnd > 2.5 * rough) break;
                    }
                    const std::optional<int> typedCellsEnd = caretAt ? caretAt : typedEnd ? std::optional(*typedEnd + 1) : std::nullopt;
                    if (typedCellsEnd && *typedCellsEnd > *left) {
                        hostCell = double(*typedCellsEnd - *left) / typedColumns;
                        // The grey text after the caret's cell or bar.
                        g0 = std::max(g0, *typedCellsEnd + (caretAt ? int(*hostCell) : 0));
                    }
                    const double guess = hostCell.value_or(double(p.grey.x - *left) / (typedColumns + 1));
                    int blank = 0;
                    bool inked = false;
                    for (int x = g0 - *left; x < g1 - *left && !secondInk; ++x) {
                        bool ink = false;
                        for (int y = 0; y < y1 - y0 && !ink; ++y)
                            ink = std::abs(lumaOf(XGetPixel(row, x, y)) - background) > 40;
                        // Letters in a cell each leave gaps narrower than a blank cell.
                        if (ink && inked && blank >= (hostCell ? 0.7 : 0.35) * guess) secondInk = *left + x, gapWidth = blank;
                        if (ink) inked = true, blank = 0;
                        else ++blank;
                    }
                    XDestroyImage(row);
                }
        }
    XCloseDisplay(display);
    if (!left) return "no typed text at the terminal's left edge";
    // The grey text's first letter stands one blank cell after the typed ones: the cell's
    // width; its last letter then ends in the cell `greyColumns - 1` further on.
    const double cell = hostCell.value_or(double(p.grey.x - *left) / (typedColumns + 1));
    const double end = *left + (typedColumns + greyColumns) * cell;
    if (!grey.empty()) {
        // The first word runs from the grey text's second column to the next blank one.
        const std::size_t space = grey.find(' ', 1);
        if (space == std::string::npos) return std::nullopt;
        const double start = *left + (typedColumns + space + 1) * cell;
        // Within a cell: the grey face's size may be a little off the terminal's.
        if (!secondInk || std::abs(*secondInk - start) > cell)
            return "the grey text's second word starts at " + (secondInk ? std::to_string(*secondInk) : "no ink") +
                   " after a gap of " + std::to_string(gapWidth) + " px, its cell at " + std::to_string(int(start)) +
                   " (cells of " + std::to_string(cell) + " px from " + std::to_string(*left) +
                   "): it is not drawn one cell a letter";
        return std::nullopt;
    }
    const double right = p.grey.maxX();
    if (right < end - 1.5 * cell || right > end + 0.5 * cell)
        return "the grey text ends at " + std::to_string(int(right)) + ", its last cell at " + std::to_string(int(end)) +
               " (cells of " + std::to_string(cell) + " px from " + std::to_string(*left) +
               "): it is not drawn one cell a letter";
    return std::nullopt;
}

std::optional<std::string> offLine(const Placement& p, int tolerance) {
    if (!p.typedInk) return "no typed text just before the grey text";
    int gap = p.grey.x - p.typedInk->maxX();
    if (gap < -2 || gap > 30) return "the grey text is not right after the typed text (gap " + std::to_string(gap) + " px)";
    if (std::abs(p.greyBaseline - p.typedBaseline) > tolerance)
        return "the grey text's baseline is at " + std::to_string(p.greyBaseline) + ", the typed text's at " +
               std::to_string(p.typedBaseline);
    if (p.darkUnderGrey > 8) return "the grey text is drawn over the host's own text";
    return std::nullopt;
}

}  // namespace moxel::test::reach
