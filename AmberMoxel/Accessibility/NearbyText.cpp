#include "Accessibility/NearbyText.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Accessibility/TextBoxes.h"
#include "Platform/Graphemes.h"

namespace moxel {

namespace {

// Roles whose whole subtree is passed over.
const std::set<std::string>& controls() {
    static const std::set<std::string> roles{
        "AXMenuBar", "AXMenu",      "AXMenuItem",   "AXToolbar",  "AXButton",    "AXPopUpButton",
        "AXCheckBox", "AXRadioButton", "AXSlider",  "AXScrollBar", "AXImage",    "AXIncrementor",
        "AXDisclosureTriangle", "AXMenuButton", "AXColorWell", "AXRuler"};
    return roles;
}

// Roles whose value is taken as text.
const std::set<std::string>& texts() {
    static const std::set<std::string> roles{AX::staticTextRole, AX::textFieldRole, AX::textAreaRole};
    return roles;
}

double midX(const Rect& r) { return (r.minX() + r.maxX()) / 2; }
double midY(const Rect& r) { return (r.minY() + r.maxY()) / 2; }
bool holds(const Rect& r, double x, double y) { return x >= r.minX() && x < r.maxX() && y >= r.minY() && y < r.maxY(); }
bool centreIn(const Rect& piece, const Rect& area) { return holds(area, midX(piece), midY(piece)); }
bool intersects(const Rect& a, const Rect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY() && a.width != 0 &&
           a.height != 0 && b.width != 0 && b.height != 0;
}

bool hasLineBreak(std::string_view text) {
    for (char32_t c : graphemes::scalars(text))
        if (graphemes::isLineBreakScalar(c)) return true;
    return false;
}

bool hasLetter(std::string_view text) {
    for (auto character : graphemes::split(text))
        if (graphemes::isLetter(character)) return true;
    return false;
}

std::string firstCharacters(std::string_view text, std::size_t n) {
    return std::string(text.substr(0, graphemes::offsetAfter(text, n)));
}

std::string lastCharacters(std::string_view text, std::size_t n) {
    return std::string(text.substr(graphemes::offsetOfLast(text, n)));
}

std::string reading(std::vector<NearbyText::Piece> pieces) {
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const auto& a, const auto& b) { return midY(a.frame) < midY(b.frame); });
    std::vector<std::vector<NearbyText::Piece>> lines;
    for (auto& piece : pieces) {
        if (!lines.empty()) {
            const auto& last = lines.back().back();
            double tolerance =
                std::max(NearbyText::lineTolerance, std::min(piece.frame.height, last.frame.height) / 2);
            if (std::abs(midY(piece.frame) - midY(last.frame)) < tolerance) {
                lines.back().push_back(std::move(piece));
                continue;
            }
        }
        lines.push_back({std::move(piece)});
    }
    std::string out;
    for (auto& line : lines) {
        std::stable_sort(line.begin(), line.end(),
                         [](const auto& a, const auto& b) { return a.frame.minX() < b.frame.minX(); });
        if (!out.empty()) out += '\n';
        for (std::size_t i = 0; i < line.size(); ++i) out += (i ? " " : "") + line[i].text;
    }
    return out;
}

}  // namespace

std::optional<Rect> NearbyText::frame(const std::optional<AccessValue>& position, const std::optional<AccessValue>& size) {
    auto* p = valueAs<Point>(position);
    auto* s = valueAs<Size>(size);
    if (!p || !s || !std::isfinite(p->x) || !std::isfinite(p->y)) return std::nullopt;
    if (!(s->width > 1) || !(s->height > 1) || !std::isfinite(s->width) || !std::isfinite(s->height))
        return std::nullopt;
    return Rect{p->x, p->y, s->width, s->height};
}

NearbyText::Tree NearbyText::tree(const ElementRef& field, TextFieldAccess& access, const Clock& uptime,
                                  Clock::Instant deadline, int limit) {
    Tree tree;
    int visited = 0;
    std::size_t characters = 0;
    auto late = [&] { return uptime.now() >= deadline; };

    auto collect = [&](const ElementRef& root, bool backwards) {
        std::vector<ElementRef> stack{root};
        while (visited < limit) {
            if (characters > characterLimit - 1 || late() || stack.empty()) return;
            ElementRef element = stack.back();
            stack.pop_back();
            ++visited;
            if (!element) continue;
            access.setTimeout(element, elementTimeout);
            auto values = access.values(element, {AX::role, AX::subrole, AX::value, AX::children, AX::position,
                                                  AX::size, AX::roleDescription, AX::title});
            std::string role = TextBoxes::role(values[0], values[6]);
            auto* subrole = valueAs<std::string>(values[1]);
            if (controls().count(role) || (subrole && *subrole == AX::secureTextFieldSubrole) ||
                sameElement(element, field))
                continue;
            if (texts().count(role)) {
                // A label without a text of its own shows its name.
                auto* value = valueAs<std::string>(values[2]);
                if (!value && role == AX::staticTextRole) value = valueAs<std::string>(values[7]);
                if (value) {
                    std::string text(graphemes::trimSpacesAndLineBreaks(*value));
                    auto where = frame(values[4], values[5]);
                    if (!text.empty() && where) {
                        characters += graphemes::count(text);
                        bool form = role != AX::staticTextRole && !hasLineBreak(text);
                        tree.pieces.push_back({std::move(text), *where, form});
                    }
                }
                if (role != AX::staticTextRole) continue;
            }
            auto* children = valueAs<std::vector<ElementRef>>(values[3]);
            if (!children) continue;
            if (backwards) stack.insert(stack.end(), children->begin(), children->end());
            else stack.insert(stack.end(), children->rbegin(), children->rend());
        }
    };

    // Takes a window's title and frame; true when the frame is known.
    auto takeWindow = [&](const ElementRef& window) {
        auto place = access.values(window, {AX::position, AX::size, AX::title});
        auto where = frame(place[0], place[1]);
        if (!where) return false;
        if (auto* title = valueAs<std::string>(place[2])) tree.title = *title;
        else tree.title.reset();
        tree.window = where;
        return true;
    };
    auto topLevel = [&](const ElementRef& window) { return !sameElement(window, field) && takeWindow(window); };

    ElementRef current = field;
    bool done = false;
    if (limit >= 1) {
        while (characters < std::size_t(characterLimit) && current) {
            if (late()) break;
            access.setTimeout(current, elementTimeout);
            auto parentValue = access.value(current, AX::parent);
            auto* parentRef = valueAs<ElementRef>(parentValue);
            if (!parentRef || !*parentRef) break;
            ElementRef parent = *parentRef;
            access.setTimeout(parent, elementTimeout);
            auto about = access.values(parent, {AX::role, AX::roleDescription, AX::subrole});
            std::string role = TextBoxes::role(about[0], about[1]);
            // An application's own children are its windows, whatever role they claim; other
            // windows are not read.
            if (role == AX::applicationRole) {
                done = topLevel(current);
                break;
            }
            auto childrenValue = access.value(parent, AX::children);
            std::vector<ElementRef> children;
            if (auto* list = valueAs<std::vector<ElementRef>>(childrenValue)) children = *list;
            std::size_t position = children.size();
            for (std::size_t i = 0; i < children.size(); ++i)
                if (sameElement(children[i], current)) {
                    position = i;
                    break;
                }
            for (std::size_t i = position; i-- > 0;) collect(children[i], true);
            for (std::size_t i = position + 1; i < children.size(); ++i) collect(children[i], false);

            if (!tree.dialog) {
                auto* subrole = valueAs<std::string>(about[2]);
                if (role == "AXSheet" || (subrole && *subrole == "AXApplicationDialog")) {
                    auto place = access.values(parent, {AX::position, AX::size});
                    tree.dialog = frame(place[0], place[1]);
                }
            }
            if (role == "AXWindow") {
                auto place = access.values(parent, {AX::position, AX::size, AX::title});
                if (auto* title = valueAs<std::string>(place[2])) tree.title = *title;
                tree.window = frame(place[0], place[1]);
                current = parent;
                done = tree.window.has_value();
                break;
            }
            current = parent;
            if (visited >= limit) break;
        }
    }

    // Collecting stopped below the window: look for it upwards.
    for (int step = 0; !done && current && step < windowSteps; ++step) {
        access.setTimeout(current, elementTimeout);
        auto parentValue = access.value(current, AX::parent);
        auto* parentRef = valueAs<ElementRef>(parentValue);
        if (!parentRef || !*parentRef) break;
        ElementRef child = current;
        current = *parentRef;
        auto about = access.values(current, {AX::role, AX::roleDescription});
        if (!valueAs<std::string>(about[0])) continue;
        std::string role = TextBoxes::role(about[0], about[1]);
        if (role == AX::applicationRole) {
            topLevel(child);
            break;
        }
        if (role == "AXWindow") done = takeWindow(current);
    }
    return tree;
}

std::string NearbyText::select(const std::vector<Piece>& pieces, const Rect& around, const std::optional<Rect>& visible,
                               const std::string& excluding, const std::optional<Rect>& over, int limit) {
    Rect column = around;
    if (column.width < columnWidth) {
        double centre = midX(around);
        column = {centre - columnWidth / 2, around.minY(), columnWidth, around.maxY() - around.minY()};
    }
    std::string excluded = graphemes::nfc(excluding);
    struct Candidate {
        const Piece* piece;
        double distance;
    };
    std::vector<Candidate> candidates;
    for (const auto& piece : pieces) {
        const Rect& f = piece.frame;
        bool outsideOver = over && !centreIn(f, *over);
        double overlap = std::min(f.maxX(), column.maxX()) - std::max(f.minX(), column.minX());
        double narrower = std::min(f.maxX() - f.minX(), column.maxX() - column.minX());
        if (!(overlap > narrower / 2) && !outsideOver) continue;
        if (centreIn(f, around)) continue;
        if (visible && !intersects(f, *visible)) continue;
        if (!hasLetter(piece.text)) continue;
        if (excluded.find(graphemes::nfc(piece.text)) != std::string::npos) continue;
        double distance;
        if (outsideOver) {
            double dx = std::max({over->minX() - f.maxX(), f.minX() - over->maxX(), 0.0});
            double dy = std::max({over->minY() - f.maxY(), f.minY() - over->maxY(), 0.0});
            distance = std::sqrt(dx * dx + dy * dy);
        } else if (f.maxY() <= around.minY()) {
            distance = around.minY() - f.maxY();
        } else if (f.minY() >= around.maxY()) {
            distance = f.minY() - around.maxY();
        } else {
            distance = 0;
        }
        candidates.push_back({&piece, distance});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.distance < b.distance; });

    std::vector<Piece> taken;
    std::set<std::string> seen;
    int remaining = limit;
    for (const auto& candidate : candidates) {
        if (remaining <= 0) break;
        const Piece& piece = *candidate.piece;
        if (seen.count(piece.text)) continue;
        seen.insert(piece.text);
        std::string text = piece.text;
        auto length = int(graphemes::count(text));
        if (length > remaining) {
            text = midY(piece.frame) < midY(around) ? lastCharacters(text, std::size_t(remaining))
                                                    : firstCharacters(text, std::size_t(remaining));
            length = remaining;
        }
        remaining -= length + 1;
        taken.push_back({std::move(text), piece.frame, false});
    }
    if (!over) return reading(std::move(taken));
    std::vector<Piece> outside, inside;
    for (auto& piece : taken) (centreIn(piece.frame, *over) ? inside : outside).push_back(std::move(piece));
    std::string first = reading(std::move(outside));
    std::string second = reading(std::move(inside));
    if (first.empty()) return second;
    if (second.empty()) return first;
    return first + "\n\n" + second;
}

std::string NearbyText::writing(const std::vector<Piece>& pieces, const Rect& around,
                                const std::optional<Rect>& visible, const std::string& excluding) {
    std::set<std::string> typed;
    for (const auto& piece : pieces)
        if (piece.form) typed.insert(piece.text);
    std::vector<Piece> prose;
    for (const auto& piece : pieces)
        if (!typed.count(piece.text)) prose.push_back(piece);
    return select(prose, around, visible, excluding, std::nullopt, budget);
}

NearbyText::Walk NearbyText::walk(const FieldSnapshot& snapshot, TextFieldAccess& access, const Clock& uptime,
                                  bool screenGranted) {
    Walk w;
    w.around = snapshot.frame ? *snapshot.frame : snapshot.caret;
    w.excluded = snapshot.context.prefix + snapshot.context.suffix;
    w.pid = snapshot.pid;
    Tree found = tree(snapshot.element, access, uptime, uptime.now() + duration(walkSeconds), elementLimit);
    w.window = found.window;
    w.dialog = found.dialog;
    w.text = select(found.pieces, w.around, found.window, w.excluded, std::nullopt, budget);
    if (found.title) {
        std::string title(graphemes::trimSpacesAndLineBreaks(*found.title));
        if (title != snapshot.appName) w.title = firstCharacters(title, titleLength);
    }
    const bool big = snapshot.frame && found.window &&
                     snapshot.frame->width * snapshot.frame->height > bigField * found.window->width * found.window->height;
    w.screenWanted = int(graphemes::count(writing(found.pieces, w.around, found.window, w.excluded))) < writingWanted &&
                     !big && screenGranted && found.window;
    return w;
}

std::string NearbyText::fromScreen(const Walk& walk, const std::vector<Piece>& recognised) {
    return select(recognised, walk.around, std::nullopt, walk.excluded, walk.dialog, budget);
}

std::string NearbyText::finish(const Walk& walk, const std::optional<std::string>& screen) {
    const std::string& body =
        screen && graphemes::count(*screen) > graphemes::count(walk.text) ? *screen : walk.text;
    if (walk.title.empty()) return body;
    if (body.empty()) return walk.title;
    return walk.title + "\n\n" + body;
}

std::string NearbyText::read(const FieldSnapshot& snapshot, TextFieldAccess& access, const Clock& uptime) {
    return finish(walk(snapshot, access, uptime, false), std::nullopt);
}

}  // namespace moxel
