// A GTK 3 window with real text fields, driven by the same line commands as the Qt host
// (set, caret, select, focus, report, geometry, font, caretrect, quit; offsets in UTF-16 units).
// Fields: single (GtkEntry), multi (GtkTextView), password (GtkEntry without visible text).
// Two labels sit around the single-line field, as in a form: "Reply to Dana about the spring
// picnic" above it and "Press Return to send" below.
//   sheet <rows>                  opens a window with a list of that many rows (a tree view, which
//                                 manages its descendants), the cursor on its last row, and gives
//                                 it the focus; afterwards "focus sheet" and "report sheet" work
#include <gtk/gtk.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

// The field widgets are created in main and looked up by field(). The sheet stays null until the
// first sheet command, so naming it before that gives the unknown field error.
GtkWidget* single;
GtkWidget* multi;
GtkWidget* password;
GtkWidget* sheet;
// Input received but not yet ended by a line feed; onInput() adds to it and takes whole lines out.
std::string buffer;

// UTF-16 offset ↔ character offset of a UTF-8 text.
long charsFromUnits(const std::string& text, long units) {
    // Characters above U+FFFF count as two units. In "a😀b" the unit offset 3 gives 2 characters.
    // An offset between the two halves of a pair goes past the character, and one beyond the text
    // stops at its end.
    long chars = 0, seen = 0;
    for (const char* p = text.c_str(); *p && seen < units; p = g_utf8_next_char(p)) {
        seen += g_utf8_get_char(p) > 0xFFFF ? 2 : 1;
        ++chars;
    }
    return chars;
}

long unitsFromChars(const std::string& text, long chars) {
    // The way back: 2 characters of "a😀b" are 1 + 2 = 3 units. Counts past the end stop at the end
    // here too.
    long units = 0, n = 0;
    for (const char* p = text.c_str(); *p && n < chars; p = g_utf8_next_char(p), ++n)
        units += g_utf8_get_char(p) > 0xFFFF ? 2 : 1;
    return units;
}

std::string json(const std::string& text) {
    std::string out = "\"";
    for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", c);
            out += hex;
        } else {
            out.append(p, g_utf8_next_char(p) - p);
        }
    }
    return out + "\"";
}

std::string unjson(const std::string& quoted) {
    std::string out;
    // Reading starts behind the first quote and ends at the next one that is not escaped. Without
    // a quote the result is empty.
    std::size_t i = quoted.find('"');
    if (i == std::string::npos) return out;
    for (++i; i < quoted.size() && quoted[i] != '"'; ++i) {
        char c = quoted[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        char e = quoted[++i];
        if (e == 'n') out += '\n';
        else if (e == 't') out += '\t';
        else if (e == 'u') {
            // Four hex digits follow the u. After the step below, i stands on the last of them,
            // and the loop's own increment moves on to the next character.
            gunichar unit = std::stoul(quoted.substr(i + 1, 4), nullptr, 16);
            i += 4;
            if (unit >= 0xD800 && unit < 0xDC00 && quoted.compare(i + 1, 2, "\\u") == 0) {
                gunichar low = std::stoul(quoted.substr(i + 3, 4), nullptr, 16);
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 6;
            }
            char utf8[8];
            // g_unichar_to_utf8 returns the number of bytes written and adds no terminator, so the
            // zero goes right behind them.
            utf8[g_unichar_to_utf8(unit, utf8)] = 0;
            out += utf8;
        } else out += e;
    }
    return out;
}

GtkWidget* field(const std::string& name) {
    if (name == "single") return single;
    if (name == "multi") return multi;
    if (name == "password") return password;
    if (name == "sheet") return sheet;
    return nullptr;
}

// A window with a list of `rows` rows, the cursor on the last one, focused.
void openSheet(long rows) {
    GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
    for (long i = 0; i < rows; ++i) {
        std::string cell = "row " + std::to_string(i + 1);
        // Position -1 appends, and the row arrives with its text already set, so the model never
        // holds an empty row in between.
        gtk_list_store_insert_with_values(store, nullptr, -1, 0, cell.c_str(), -1);
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "gtk-host sheet");
    gtk_window_set_default_size(GTK_WINDOW(window), 300, 300);
    gtk_window_move(GTK_WINDOW(window), 560, 440);
    sheet = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    // The view holds its own reference to the model. Dropping this one leaves the view as the
    // owner, and the list goes away with it.
    g_object_unref(store);
    // Lets the tree view measure one row and not all of them, which matters for long lists. GTK
    // requires columns of fixed sizing for it, so the sizing is set before the column is appended.
    gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(sheet), TRUE);
    GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes("Cells", gtk_cell_renderer_text_new(), "text", 0, nullptr);
    gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(column, 200);
    gtk_tree_view_append_column(GTK_TREE_VIEW(sheet), column);
    atk_object_set_name(gtk_widget_get_accessible(sheet), "sheet");
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_container_add(GTK_CONTAINER(scrolled), sheet);
    gtk_container_add(GTK_CONTAINER(window), scrolled);
    gtk_widget_show_all(window);
    // An empty list has no last row to put the cursor on. Paths count from 0, so with 3 rows the
    // index is 2, the row labelled "row 3"; the -1 ends the index list.
    if (rows > 0) {
        GtkTreePath* last = gtk_tree_path_new_from_indices(int(rows - 1), -1);
        gtk_tree_view_set_cursor(GTK_TREE_VIEW(sheet), last, nullptr, FALSE);
        gtk_tree_path_free(last);
    }
    gtk_window_present(GTK_WINDOW(window));
    gtk_widget_grab_focus(sheet);
}

std::string textOf(GtkWidget* w) {
    // The list has no text of its own. An empty string lets a report on it work like one on a
    // field.
    if (!GTK_IS_ENTRY(w) && !GTK_IS_TEXT_VIEW(w)) return "";
    if (GTK_IS_ENTRY(w)) return gtk_entry_get_text(GTK_ENTRY(w));
    GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w));
    GtkTextIter s, e;
    gtk_text_buffer_get_bounds(b, &s, &e);
    // Hidden characters are included, because the buffer's offsets count them too. The returned
    // string belongs to the caller, so it is copied and then freed.
    gchar* t = gtk_text_buffer_get_text(b, &s, &e, TRUE);
    std::string text = t;
    g_free(t);
    return text;
}

void select(GtkWidget* w, long from, long to) {
    std::string text = textOf(w);
    // Commands count in UTF-16 units while GTK counts in characters, so both ends are converted
    // against the current text before they are used.
    long a = charsFromUnits(text, from), b = charsFromUnits(text, to);
    if (GTK_IS_ENTRY(w)) {
        gtk_editable_select_region(GTK_EDITABLE(w), a, b);
        // Equal ends mean a plain caret, which is placed explicitly.
        if (a == b) gtk_editable_set_position(GTK_EDITABLE(w), a);
        return;
    }
    GtkTextBuffer* buf = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w));
    GtkTextIter ia, ib;
    gtk_text_buffer_get_iter_at_offset(buf, &ia, a);
    gtk_text_buffer_get_iter_at_offset(buf, &ib, b);
    gtk_text_buffer_select_range(buf, &ib, &ia);  // insert mark at the end, bound at the start
}

void command(const std::string& line) {
    // Splits at the first two spaces only, so the arguments keep theirs: set single "a b" gives
    // the verb set, the name single and the quoted text in one piece. Each branch answers with one
    // line, flushed by std::endl, so the sender can read one reply per command.
    auto space = line.find(' ');
    std::string verb = line.substr(0, space);
    std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    auto space2 = rest.find(' ');
    std::string name = rest.substr(0, space2);
    std::string args = space2 == std::string::npos ? "" : rest.substr(space2 + 1);
    if (verb == "quit") {
        std::cout << "bye" << std::endl;
        gtk_main_quit();
        return;
    }
    if (verb == "sheet") {
        // Here the second word is the number of rows and not a field name, so this has to come
        // before the field lookup.
        openSheet(std::stol(name));
        std::cout << "ok" << std::endl;
        return;
    }
    GtkWidget* w = field(name);
    if (!w) {
        std::cout << "error unknown field" << std::endl;
        return;
    }
    if (verb == "set") {
        std::string text = unjson(args);
        if (GTK_IS_ENTRY(w)) gtk_entry_set_text(GTK_ENTRY(w), text.c_str());
        else gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(w)), text.c_str(), -1);
        std::cout << "ok" << std::endl;
    } else if (verb == "caret") {
        long at = std::stol(args);
        select(w, at, at);
        std::cout << "ok" << std::endl;
    } else if (verb == "select") {
        long from = std::stol(args.substr(0, args.find(' ')));
        long to = std::stol(args.substr(args.find(' ') + 1));
        select(w, from, to);
        std::cout << "ok" << std::endl;
    } else if (verb == "focus") {
        // The window comes to the front first, as a widget has the real keyboard focus only in the
        // active window. The sheet lives in a window of its own, so the toplevel is looked up from
        // the widget.
        gtk_window_present(GTK_WINDOW(gtk_widget_get_toplevel(w)));
        gtk_widget_grab_focus(w);
        std::cout << "ok" << std::endl;
    } else if (verb == "report") {
        std::string text = textOf(w);
        long start, end, caret;
        if (GTK_IS_ENTRY(w)) {
            gint s, e;
            // GTK returns false when nothing is selected; start and end then both take the caret's
            // position.
            if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(w), &s, &e)) s = e = gtk_editable_get_position(GTK_EDITABLE(w));
            start = s;
            end = e;
            caret = gtk_editable_get_position(GTK_EDITABLE(w));
        } else if (!GTK_IS_TEXT_VIEW(w)) {
            // The list has no text offsets, but its report still carries the focused flag.
            start = end = caret = 0;
        } else {
            GtkTextBuffer* buf = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w));
            GtkTextIter s, e, insert;
            gtk_text_buffer_get_selection_bounds(buf, &s, &e);
            // The insert mark is the caret and can be at either end of a selection, so it is read
            // apart from the sorted bounds.
            gtk_text_buffer_get_iter_at_mark(buf, &insert, gtk_text_buffer_get_insert(buf));
            start = gtk_text_iter_get_offset(&s);
            end = gtk_text_iter_get_offset(&e);
            caret = gtk_text_iter_get_offset(&insert);
        }
        // Offsets go back to UTF-16 units using the very text that is reported. The focused flag
        // is true only while the window also has the keyboard, not merely when the widget is the
        // window's focus widget.
        std::cout << "{\"text\":" << json(text) << ",\"start\":" << unitsFromChars(text, start)
                  << ",\"end\":" << unitsFromChars(text, end) << ",\"caret\":" << unitsFromChars(text, caret)
                  << ",\"focused\":" << (gtk_widget_has_focus(w) ? "true" : "false") << "}" << std::endl;
    } else if (verb == "geometry") {
        GtkAllocation a;
        gtk_widget_get_allocation(w, &a);
        gint ox = 0, oy = 0;
        gdk_window_get_origin(gtk_widget_get_window(w), &ox, &oy);
        // Widgets without their own window are placed relative to their parent's window.
        std::cout << "{\"x\":" << ox + (gtk_widget_get_has_window(w) ? 0 : a.x) << ",\"y\":"
                  << oy + (gtk_widget_get_has_window(w) ? 0 : a.y) << ",\"width\":" << a.width
                  << ",\"height\":" << a.height << "}" << std::endl;
    } else if (verb == "caretrect") {
        // The caret in the widget's coordinates, then on screen.
        GdkRectangle r{0, 0, 0, 0};
        if (GTK_IS_ENTRY(w)) {
            PangoLayout* layout = gtk_entry_get_layout(GTK_ENTRY(w));
            gint lx = 0, ly = 0;
            gtk_entry_get_layout_offsets(GTK_ENTRY(w), &lx, &ly);
            // GTK wants a byte index here, so the character position is turned into a pointer and
            // the start subtracted: behind "é" position 1 becomes byte 2. The layout's index can
            // differ from the text's while an input method shows text being composed.
            gint index = gtk_entry_text_index_to_layout_index(
                GTK_ENTRY(w), gint(g_utf8_offset_to_pointer(gtk_entry_get_text(GTK_ENTRY(w)),
                                                            gtk_editable_get_position(GTK_EDITABLE(w))) -
                                   gtk_entry_get_text(GTK_ENTRY(w))));
            PangoRectangle strong;
            pango_layout_get_cursor_pos(layout, index, &strong, nullptr);
            // Pango measures in fractions of a pixel, so its values are converted before the
            // layout's pixel offsets inside the entry are added.
            r = {lx + PANGO_PIXELS(strong.x), ly + PANGO_PIXELS(strong.y), PANGO_PIXELS(strong.width),
                 PANGO_PIXELS(strong.height)};
        } else {
            GtkTextBuffer* buf = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w));
            GtkTextIter insert;
            gtk_text_buffer_get_iter_at_mark(buf, &insert, gtk_text_buffer_get_insert(buf));
            GdkRectangle location;
            gtk_text_view_get_iter_location(GTK_TEXT_VIEW(w), &insert, &location);
            // Iterator locations are in buffer coordinates, which ignore scrolling. This
            // conversion takes the scroll position into account.
            gtk_text_view_buffer_to_window_coords(GTK_TEXT_VIEW(w), GTK_TEXT_WINDOW_WIDGET, location.x, location.y,
                                                  &r.x, &r.y);
            r.width = location.width;
            r.height = location.height;
        }
        GtkWidget* top = gtk_widget_get_toplevel(w);
        gint tx = 0, ty = 0, ox = 0, oy = 0;
        // Goes from the widget to its toplevel and then adds the toplevel's origin, so the result
        // holds whether or not the widget has a window of its own.
        gtk_widget_translate_coordinates(w, top, r.x, r.y, &tx, &ty);
        gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
        std::cout << "{\"x\":" << ox + tx << ",\"y\":" << oy + ty << ",\"width\":" << r.width
                  << ",\"height\":" << r.height << "}" << std::endl;
    } else if (verb == "font") {
        PangoContext* context = gtk_widget_get_pango_context(w);
        const PangoFontDescription* font = pango_context_get_font_description(context);
        // Pango stores sizes multiplied by PANGO_SCALE, which is 1024: a stored 11264 is a size of
        // 11.
        double size = pango_font_description_get_size(font) / double(PANGO_SCALE);
        // The family may be unset, and a std::string must not be built from a null pointer.
        std::cout << "{\"family\":" << json(pango_font_description_get_family(font) ? pango_font_description_get_family(font) : "")
                  << ",\"size\":" << size << "}" << std::endl;
    } else {
        std::cout << "error unknown command" << std::endl;
    }
}

gboolean onInput(GIOChannel* channel, GIOCondition condition, gpointer) {
    char chunk[4096];
    // One read may bring half a line or several lines. It does not block, because the watch calls
    // this only when there is input or the pipe has ended.
    ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    // Zero means that the other end closed the pipe, so the host stops along with the process that
    // drives it.
    if (n <= 0) {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    buffer.append(chunk, std::size_t(n));
    std::size_t eol;
    // Runs every complete line and leaves an unfinished one for the next call. The line is taken
    // out of the buffer before it is run.
    while ((eol = buffer.find('\n')) != std::string::npos) {
        std::string line = buffer.substr(0, eol);
        buffer.erase(0, eol + 1);
        command(line);
    }
    return G_SOURCE_CONTINUE;
}

// The names set here are the same words that field() understands, so one name finds a field both
// through accessibility and by command.
void name(GtkWidget* w, const char* text) { atk_object_set_name(gtk_widget_get_accessible(w), text); }

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "gtk-host");
    gtk_window_set_default_size(GTK_WINDOW(window), 480, 360);
    // With a height of 360 from 40 down, this window is meant to end at 400, above the sheet
    // window, which is placed at 440.
    gtk_window_move(GTK_WINDOW(window), 560, 40);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    single = gtk_entry_new();
    name(single, "single");
    multi = gtk_text_view_new();
    gtk_widget_set_size_request(multi, -1, 120);
    name(multi, "multi");
    password = gtk_entry_new();
    // Only the display is masked: gtk_entry_get_text still returns the real text, so a report on
    // this field contains it.
    gtk_entry_set_visibility(GTK_ENTRY(password), FALSE);
    name(password, "password");
    gtk_box_pack_start(GTK_BOX(box), gtk_label_new("Reply to Dana about the spring picnic"), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), single, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), gtk_label_new("Press Return to send"), FALSE, FALSE, 0);
    // The only child that expands, so it takes the height left over by the others.
    gtk_box_pack_start(GTK_BOX(box), multi, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(box), password, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    // Closing this window ends the program. The sheet window has no such handler.
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);

    GIOChannel* input = g_io_channel_unix_new(STDIN_FILENO);
    // Hang-ups and errors are watched as well as input, so a closed pipe wakes onInput() and ends
    // the main loop.
    g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), onInput, nullptr);
    // Runs once the main loop is going, after pending events of higher priority, so the line tells
    // the reader that commands will be handled. It is removed after one run and carries the
    // process id.
    g_idle_add([](gpointer) -> gboolean {
        std::cout << "ready " << ::getpid() << std::endl;
        return G_SOURCE_REMOVE;
    }, nullptr);
    gtk_main();
    g_io_channel_unref(input);
    return 0;
}
