#include "Accessibility/AccessibleFieldReader.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Accessibility/AccessibilityReader.h"
#include "Accessibility/EditableDocument.h"
#include "Accessibility/VisibleTextResolver.h"
#include "Platform/Graphemes.h"
#include "Platform/Log.h"

namespace moxel {

namespace {

// A caret answered at the screen's origin (a browser's text not laid out yet) is asked again
// this many times, this many seconds apart.
constexpr int caretAsks = 3;
constexpr double caretPause = 0.015;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Text helpers

namespace fieldtext {

std::u16string utf16(std::string_view text) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    return std::u16string(s.getBuffer(), std::size_t(s.length()));
}

std::string utf8(std::u16string_view text) {
    std::string out;
    icu::UnicodeString(text.data(), int32_t(text.size())).toUTF8String(out);
    return out;
}

bool isLineBreakUnit(char16_t u) {
    return u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x85 || u == 0x2028 || u == 0x2029;
}

std::u16string_view lastLine(std::u16string_view text) {
    for (std::size_t i = text.size(); i > 0; --i)
        if (isLineBreakUnit(text[i - 1])) return text.substr(i);
    return text;
}

std::u16string_view firstLine(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (isLineBreakUnit(text[i])) return text.substr(0, i);
    return text;
}

namespace {
std::unique_ptr<icu::BreakIterator> characters(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) return nullptr;
    it->setText(text);
    return it;
}
}  // namespace

int64_t lastCharacterLength(std::u16string_view text) {
    if (text.empty()) return 0;
    icu::UnicodeString s(text.data(), int32_t(text.size()));
    auto it = characters(s);
    if (!it) return 1;
    int32_t end = it->last();
    int32_t start = it->previous();
    return start == icu::BreakIterator::DONE ? int64_t(text.size()) : int64_t(end - start);
}

int64_t characterStart(std::u16string_view text, int64_t offset) {
    if (offset <= 0) return 0;
    if (offset >= int64_t(text.size())) return int64_t(text.size());
    icu::UnicodeString s(text.data(), int32_t(text.size()));
    auto it = characters(s);
    if (!it) return offset;
    if (it->isBoundary(int32_t(offset))) return offset;
    int32_t start = it->preceding(int32_t(offset));
    return start == icu::BreakIterator::DONE ? 0 : start;
}

bool isASCII(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t u) { return u < 0x80; });
}

}  // namespace fieldtext

using namespace fieldtext;

bool isReadRect(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height) &&
           r.height > 0;
}

// ---------------------------------------------------------------------------------------------
// Typed line

namespace TypedLinePick {

bool isLeftToRight(std::u16string_view text) {
    icu::UnicodeString s(text.data(), int32_t(text.size()));
    for (int32_t i = 0; i < s.length();) {
        UChar32 c = s.char32At(i);
        if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFEFF)) return false;
        i += U16_LENGTH(c);
    }
    return true;
}

namespace {
bool spaceOrTab(char16_t u) {
    return u == u' ' || u == u'\t' || (u != 0x0A && u != 0x0D && u_isblank(u) && !U16_IS_SURROGATE(u));
}
bool whiteUnit(char16_t u) {
    return !U16_IS_SURROGATE(u) && u_isUWhiteSpace(u);
}
}  // namespace

PickedLine pick(std::u16string_view line, Rect reference, const RangeMeasure& bounds) {
    if (line.empty()) return {std::nullopt, true};
    std::size_t e = line.size();
    while (e > 0 && spaceOrTab(line[e - 1])) --e;
    if (e == 0) return {std::nullopt, true};
    if (!isLeftToRight(line)) return {std::nullopt, false};

    std::vector<std::size_t> starts;
    std::size_t at = e;
    while (at > 0 && starts.size() < 4) {
        std::size_t wordEnd = at;
        while (at > 0 && !whiteUnit(line[at - 1])) --at;
        std::size_t wordStart = at;
        icu::UnicodeString word(line.data() + wordStart, int32_t(wordEnd - wordStart));
        bool meaningful = false;
        for (int32_t i = 0; i < word.length();) {
            UChar32 c = word.char32At(i);
            if (u_isalpha(c) || u_isdigit(c) || u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
                u_charType(c) == U_LETTER_NUMBER || u_charType(c) == U_OTHER_NUMBER) {
                meaningful = true;
                break;
            }
            i += U16_LENGTH(c);
        }
        if (!meaningful) break;
        starts.push_back(wordStart);
        while (at > 0 && whiteUnit(line[at - 1])) --at;
    }
    double allowance = std::max(0.25 * reference.height, 2.0);
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        std::size_t s = *it;
        std::size_t n = e - s;
        if (n > 40) continue;
        auto r = bounds(UTF16Range{int64_t(s), int64_t(n)});
        if (!r || !(r->width > 0) || r->height < 5) continue;
        if (std::abs(r->minY() - reference.minY()) > allowance) continue;
        if (r->height > 1.5 * reference.height) continue;
        icu::UnicodeString tail(line.data() + s, int32_t(n));
        int letters = 0;
        for (int32_t i = 0; i < tail.length();) {
            UChar32 c = tail.char32At(i);
            if (u_isalpha(c) || u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_isdigit(c) ||
                u_charType(c) == U_LETTER_NUMBER || u_charType(c) == U_OTHER_NUMBER)
                ++letters;
            i += U16_LENGTH(c);
        }
        if (letters < 5) return {std::nullopt, true};
        TypedLine typed;
        typed.tail = utf8(line.substr(s, n));
        typed.bounds = *r;
        return {typed, false};
    }
    return {std::nullopt, false};
}

}  // namespace TypedLinePick

// ---------------------------------------------------------------------------------------------
// Reader

namespace {

constexpr char kMarkedTextRange[] = "AXMarkedTextRange";
constexpr char kSelectedTextMarkerRange[] = "AXSelectedTextMarkerRange";
constexpr char kIdentifier[] = "AXIdentifier";
constexpr char kPlaceholder[] = "AXPlaceholderValue";

const std::string* stringOf(const std::optional<AccessValue>& v) {
    return valueAs<std::string>(v);
}

bool isTrue(const std::optional<AccessValue>& v) {
    auto* b = valueAs<bool>(v);
    return b && *b;
}

std::optional<Rect> readRect(const std::optional<AccessValue>& v) {
    auto* r = valueAs<Rect>(v);
    if (!r || !isReadRect(*r)) return std::nullopt;
    return *r;
}

bool isWhiteSpaceOnly(std::u16string_view text) {
    icu::UnicodeString s(text.data(), int32_t(text.size()));
    for (int32_t i = 0; i < s.length();) {
        UChar32 c = s.char32At(i);
        if (!u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) return false;
        i += U16_LENGTH(c);
    }
    return true;
}

std::u16string withoutTrailingWhiteSpace(std::u16string text) {
    std::size_t end = text.size();
    while (end > 0 && isWhiteSpaceOnly(std::u16string_view(text).substr(end - 1, 1))) --end;
    text.resize(end);
    return text;
}

std::u16string withSpaces(std::u16string text) {
    std::replace(text.begin(), text.end(), char16_t(0x00A0), char16_t(u' '));
    return text;
}

}  // namespace

AccessibleFieldReader::AccessibleFieldReader(std::shared_ptr<TextFieldAccess> access,
                                             std::shared_ptr<TypefaceMetrics> metrics, std::shared_ptr<Clock> clock)
    : access_(std::move(access)), metrics_(std::move(metrics)), clock_(std::move(clock)) {}

std::optional<std::string> AccessibleFieldReader::editableFieldRejection(const ElementRef& element, bool document) {
    auto& a = *access_;
    if (auto subrole = a.value(element, AX::subrole);
        stringOf(subrole) && *stringOf(subrole) == AX::secureTextFieldSubrole) {
        lastRule_ = "password role";
        return "Protected field";
    }
    std::string words;
    for (const char* name : {kIdentifier, kPlaceholder, AX::title}) {
        auto v = a.value(element, name);
        if (auto* s = stringOf(v)) words += (words.empty() ? "" : " ") + *s;
    }
    words = graphemes::lowercased(words);
    for (const char* word : {"password", "passcode", "one-time", "verification code", "credit card", "security code"})
        if (words.find(word) != std::string::npos) {
            lastRule_ = std::string("its name or placeholder says \"") + word + "\"";
            return "Protected field";
        }
    if (document) return std::nullopt;
    const std::string refusal = "This editor does not expose an editable text field";
    auto roleValue = a.value(element, AX::role);
    auto* role = stringOf(roleValue);
    if (!role || (*role != AX::textFieldRole && *role != AX::textAreaRole && *role != AX::comboBoxRole)) {
        lastRule_ = "role " + (role ? *role : std::string("unread")) + " is no text role";
        return refusal;
    }
    auto enabled = a.value(element, AX::enabled);
    if (auto* flag = valueAs<bool>(enabled); flag && !*flag) {
        // AT-SPI has no separate settable test: a value is settable when the field is editable.
        bool settable = isTrue(a.value(element, AX::editable));
        if (!(*role == AX::textAreaRole && settable)) {
            lastRule_ = "state: not enabled";
            return refusal;
        }
    }
    auto editable = a.value(element, AX::editable);
    if (auto* flag = valueAs<bool>(editable); flag && !*flag) {
        lastRule_ = "state: not editable";
        return refusal;
    }
    return std::nullopt;
}

bool AccessibleFieldReader::editsItsText(const ElementRef& element) {
    return isTrue(access_->value(element, AX::editable));
}

bool AccessibleFieldReader::inWebContent(const ElementRef& element) {
    if (!element) return false;
    // Whether an element lies in a web page does not change in its life: the walk up, a question
    // to the host per ancestor, is made once for an element once it came to an answer (a web
    // area, or the application, above which no page lies).
    {
        std::lock_guard lock(webContentMutex_);
        if (auto known = webContent_.find(element->identity()); known != webContent_.end()) return known->second;
    }
    std::optional<bool> answer;
    ElementRef at = element;
    for (int visited = 0; at && visited < 40; ++visited) {
        auto role = access_->value(at, AX::role);
        auto* r = stringOf(role);
        if (r && *r == AX::webAreaRole) {
            answer = true;
            break;
        }
        if (r && *r == AX::applicationRole) {
            answer = false;
            break;
        }
        auto parent = access_->value(at, AX::parent);
        auto* p = valueAs<ElementRef>(parent);
        if (!p || !*p) break;
        at = *p;
    }
    if (answer) {
        std::lock_guard lock(webContentMutex_);
        if (webContent_.size() >= 256) webContent_.clear();
        webContent_[element->identity()] = *answer;
    }
    return answer.value_or(false);
}

std::optional<int64_t> AccessibleFieldReader::valueOffset(std::u16string_view text, std::u16string_view value) {
    if (text.empty()) return 0;
    std::size_t i = 0, j = 0;
    while (true) {
        if (j == text.size()) return int64_t(i);
        if (i == value.size()) return std::nullopt;
        if (text[j] == value[i]) {
            ++i;
            ++j;
        } else if (value[i] == 0x0A || value[i] == 0x0D || value[i] == 0x2028 || value[i] == 0x2029) {
            ++i;
        } else if (text[j] == 0xFFFC) {
            ++j;
        } else {
            return std::nullopt;
        }
    }
}

std::optional<bool> AccessibleFieldReader::fixedPitch(std::u16string_view line, int64_t lineStart,
                                                      const RangeMeasure& measure) {
    static const std::u16string narrow = u"iljtfr.,:;'!|";
    static const std::u16string wide = u"mwMW";
    auto isNarrow = [&](char16_t u) { return narrow.find(u) != std::u16string::npos; };
    auto isWide = [&](char16_t u) { return wide.find(u) != std::u16string::npos; };
    std::size_t from = line.size() > 40 ? line.size() - 40 : 0;
    // Only the advance after a narrow or a wide character counts, and each character measured is
    // a question to the host: only such characters and the ones after them are measured, and
    // none when the line lacks either kind.
    bool anyNarrow = false, anyWide = false;
    for (std::size_t k = from; k + 1 < line.size(); ++k) {
        anyNarrow = anyNarrow || isNarrow(line[k]);
        anyWide = anyWide || isWide(line[k]);
    }
    if (!anyNarrow || !anyWide) return std::nullopt;
    auto counts = [&](char16_t u) { return isNarrow(u) || isWide(u); };
    std::vector<double> narrowAdvances, wideAdvances;
    std::optional<std::pair<char16_t, Rect>> previous;
    for (std::size_t k = from; k < line.size(); ++k) {
        const bool starts = k + 1 < line.size() && counts(line[k]);
        const bool ends = k > from && counts(line[k - 1]);
        std::optional<Rect> r;
        if (starts || ends) r = measure(UTF16Range{lineStart + int64_t(k), 1});
        if (!r || !(r->width > 0)) {
            previous.reset();
            continue;
        }
        if (previous && std::abs(r->minY() - previous->second.minY()) < 1 && r->minX() > previous->second.minX()) {
            double advance = r->minX() - previous->second.minX();
            if (isNarrow(previous->first)) narrowAdvances.push_back(advance);
            if (isWide(previous->first)) wideAdvances.push_back(advance);
        }
        previous = std::pair{line[k], *r};
    }
    if (narrowAdvances.empty() || wideAdvances.empty()) return std::nullopt;
    auto mean = [](const std::vector<double>& v) {
        double sum = 0;
        for (double x : v) sum += x;
        return sum / double(v.size());
    };
    double w = mean(wideAdvances), n = mean(narrowAdvances);
    return w - n <= std::max(0.12 * w, 1.5);
}

std::optional<std::pair<std::size_t, UTF16Range>> AccessibleFieldReader::leafRange(
    int64_t offset, int64_t length, std::u16string_view lineView, const std::vector<std::u16string>& leaves) {
    if (offset < 0 || length < 1 || offset + length > int64_t(lineView.size())) return std::nullopt;
    std::u16string line = withSpaces(std::u16string(lineView));
    std::vector<std::u16string> texts;
    for (auto& t : leaves) texts.push_back(withSpaces(t));
    std::vector<int64_t> anchors{0};
    if (offset != 0) anchors.push_back(offset);
    for (int64_t anchor : anchors) {
        std::u16string tail = line.substr(std::size_t(anchor));
        std::optional<std::pair<std::size_t, int64_t>> found;
        int occurrences = 0;
        for (std::size_t l = 0; l < texts.size() && occurrences < 2; ++l) {
            const auto& leaf = texts[l];
            std::size_t pos = leaf.size() >= tail.size() ? leaf.size() - tail.size() : std::u16string::npos;
            while (pos != std::u16string::npos) {
                pos = leaf.rfind(tail, pos);
                if (pos == std::u16string::npos) break;
                bool restIsSpace = true;
                for (std::size_t k = pos + tail.size(); k < leaf.size() && !isLineBreakUnit(leaf[k]); ++k)
                    if (!(leaf[k] == u' ' || leaf[k] == u'\t' ||
                          (!U16_IS_SURROGATE(leaf[k]) && u_isUWhiteSpace(leaf[k])))) {
                        restIsSpace = false;
                        break;
                    }
                if (restIsSpace) {
                    ++occurrences;
                    found = std::pair{l, int64_t(pos)};
                    if (occurrences > 1) break;
                }
                if (pos == 0) break;
                --pos;
            }
        }
        if (occurrences == 1) return std::pair{found->first, UTF16Range{found->second + offset - anchor, length}};
        if (occurrences > 1) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::pair<ElementRef, UTF16Range>> AccessibleFieldReader::leaf(int64_t offset, int64_t length,
                                                                             std::u16string_view line,
                                                                             const ElementRef& root,
                                                                             TextFieldAccess& access, Leaves& leaves) {
    if (offset < 0 || length <= 0 || offset + length > int64_t(line.size())) return std::nullopt;
    std::u16string piece(line.substr(std::size_t(offset), std::size_t(length)));
    if (isWhiteSpaceOnly(piece)) return std::nullopt;
    if (!leaves) {
        leaves.emplace();
        std::deque<std::pair<ElementRef, int>> queue{{root, 0}};
        while (leaves->size() < 64 && !queue.empty()) {
            auto [element, depth] = queue.front();
            queue.pop_front();
            auto role = access.value(element, AX::role);
            if (auto* r = stringOf(role); r && *r == AX::staticTextRole) {
                auto value = access.value(element, AX::value);
                if (auto* s = stringOf(value)) leaves->push_back({element, utf16(*s)});
            }
            if (depth <= 7) {
                auto children = access.value(element, AX::children);
                if (auto* list = valueAs<std::vector<ElementRef>>(children))
                    for (auto& child : *list) queue.emplace_back(child, depth + 1);
            }
        }
    }
    std::vector<std::u16string> texts;
    for (auto& l : *leaves) texts.push_back(l.text);
    auto found = leafRange(offset, length, line, texts);
    if (!found) return std::nullopt;
    return std::pair{(*leaves)[found->first].element, found->second};
}

FieldRead AccessibleFieldReader::snapshot(const ElementRef& element, pid_t pid, const std::string& bundleID,
                                          const std::string& appName) {
    auto& a = *access_;
    auto value = [&](const char* name) { return a.value(element, name); };

    // 1. Document and rejection.
    auto document = EditableDocument::make(element, a);
    lastRule_.clear();
    if (auto reason = editableFieldRejection(element, document.has_value()))
        return FieldRead::blocked(*reason, lastRule_);

    // 2. Composition.
    // Each answer is kept in a named value: `valueAs` points into it.
    const auto markedValue = value(kMarkedTextRange);
    if (auto marked = valueAs<UTF16Range>(markedValue); marked && marked->length > 0)
        return FieldRead::blocked("Text composition in progress");
    if (document && document->composing()) return FieldRead::blocked("Text composition in progress");

    // 3. Selection.
    std::optional<UTF16Range> selection;
    if (document) {
        selection = document->selection();
        if (!selection || !document->length())
            return FieldRead::blocked("This editor does not expose an editable text field");
    } else {
        auto v = value(AX::selectedTextRange);
        if (auto* r = valueAs<UTF16Range>(v)) selection = *r;
        if (!selection)
            return FieldRead::blocked("Selection active or caret unavailable", "no caret offset from the Text interface");
    }
    if (selection->location < 0 || selection->length != 0)
        return FieldRead::blocked("Selection active or caret unavailable", "text selected");
    int64_t caret = selection->location;
    const int64_t fieldCaret = caret;

    // 4. Editable.
    bool editable = editsItsText(element);

    // The full value, read at most once.
    bool fullRead = false;
    std::optional<std::u16string> full;
    auto fullValue = [&]() -> const std::optional<std::u16string>& {
        if (!fullRead) {
            fullRead = true;
            auto v = value(AX::value);
            if (auto* s = stringOf(v)) {
                auto text = utf16(*s);
                if (text.size() <= 65536) full = std::move(text);
            }
        }
        return full;
    };

    // 5. Length.
    std::optional<int64_t> length;
    const auto characterCount = value(AX::numberOfCharacters);
    if (auto* n = valueAs<int64_t>(characterCount))
        length = *n;
    else if (document && document->length())
        length = document->length();
    else if (fullValue())
        length = int64_t(full->size());
    if (!length) return FieldRead::blocked("This editor does not expose its text length", "no Text interface");
    if (*length < caret) return FieldRead::blocked("Field changed while reading");

    // 6. Realignment.
    bool realigned = false;
    if (value(kSelectedTextMarkerRange) && fullValue() && int64_t(full->size()) == *length &&
        std::any_of(full->begin(), full->end(), isLineBreakUnit)) {
        auto v = a.value(element, AX::stringForRange, UTF16Range{0, caret});
        if (auto* s = stringOf(v)) {
            auto head = utf16(*s);
            std::size_t n = std::min<std::size_t>(std::size_t(caret), full->size());
            if (head != std::u16string_view(*full).substr(0, n)) {
                if (auto offset = valueOffset(head, *full)) {
                    caret = *offset;
                    realigned = true;
                }
            }
        }
    }

    // 7. Ranges.
    auto ranges = TextContext::captureRanges(caret, realigned ? int64_t(full->size()) : *length);

    auto fromFull = [&](UTF16Range r) -> std::optional<std::u16string> {
        if (!fullValue() || int64_t(full->size()) < r.end()) return std::nullopt;
        return full->substr(std::size_t(r.location), std::size_t(r.length));
    };
    auto readRange = [&](UTF16Range r) -> std::optional<std::u16string> {
        if (!realigned) {
            auto v = a.value(element, AX::stringForRange, r);
            if (auto* s = stringOf(v)) return utf16(*s);
        }
        return fromFull(r);
    };

    // 8. Prefix.
    std::u16string prefix;
    if (ranges.before.length > 0) {
        auto text = readRange(ranges.before);
        if (!text)
            return FieldRead::blocked("This editor does not expose text around the cursor", "text before the caret unread");
        prefix = std::move(*text);
    }
    if (prefix.empty()) return FieldRead::blocked(AccessibilityReader::emptyBeforeCaretReason);

    // 9. Suffix.
    std::u16string suffix;
    if (ranges.after.length > 0) {
        auto text = readRange(ranges.after);
        if (!text) return FieldRead::blocked("This editor does not expose text after the cursor");
        suffix = std::move(*text);
    }

    // 10. End of line.
    if (!isWhiteSpaceOnly(firstLine(suffix)))
        return FieldRead::blocked(AccessibilityReader::lineEndReason);
    // A terminal's text runs on to the last row of its screen: the empty rows under the shell's
    // line are no text after the caret.
    if (auto subrole = a.value(element, AX::subrole); stringOf(subrole) && *stringOf(subrole) == AX::terminalSubrole)
        suffix = withoutTrailingWhiteSpace(std::move(suffix));

    // 11. Line.
    std::u16string line(lastLine(prefix));
    const int64_t lineStart = caret - int64_t(line.size());
    const bool rightToLeft = !TypedLinePick::isLeftToRight(line);

    // Some hosts (KDE's text editor component) give character extents of no height, or a
    // negative one at the caret: the line's height then comes from the font of the text
    // before the caret, else from the desktop's fixed-pitch font those editors default to.
    // Such a host that names no font either sets its text in that fixed-pitch font.
    std::optional<double> flatHeight;
    bool flatHeightRead = false;
    bool fixedFallback = false;
    std::optional<HostTypeface> fixedFace;
    auto lineHeightOfFont = [&]() -> std::optional<double> {
        if (flatHeightRead) return flatHeight;
        flatHeightRead = true;
        if (!metrics_) return flatHeight;
        if (caret > 0) {
            const auto attributed = a.value(element, AX::attributedStringForRange, UTF16Range{caret - 1, 1});
            if (auto* t = valueAs<AttributedText>(attributed))
                if (auto* attributes = t->attributesAt(0))
                    if (auto face = HostTypeface::fromAttributes(*attributes)) flatHeight = metrics_->lineHeight(*face);
        }
        if (!flatHeight) {
            flatHeight = metrics_->fixedFontLineHeight();
            fixedFallback = flatHeight.has_value();
            fixedFace = metrics_->fixedFont();
            // The host may set that font at another size (or resolution): its pitch, from the
            // x of the line's first and last characters, gives the size and the line's height.
            const int64_t steps = caret - 1 - lineStart;
            if (fixedFace && steps >= 2) {
                const auto first = a.value(element, AX::boundsForRange, UTF16Range{lineStart, 0});
                const auto last = a.value(element, AX::boundsForRange, UTF16Range{caret - 1, 0});
                auto* from = valueAs<Rect>(first);
                auto* to = valueAs<Rect>(last);
                auto own = metrics_->advance(*fixedFace, u"0");
                if (from && to && own && *own > 0) {
                    double ratio = (to->x - from->x) / double(steps) / *own;
                    HostTypeface fitted = *fixedFace;
                    fitted.size = std::round(fixedFace->size * ratio * 4) / 4;
                    if (ratio > 0.5 && ratio < 3) {
                        if (auto height = metrics_->lineHeight(fitted)) {
                            fixedFace = fitted;
                            flatHeight = *height;
                        }
                    }
                }
            }
        }
        return flatHeight;
    };
    // The same component counts its left border (line numbers, marks) into every x it gives,
    // though the text area it reports starts right of that border: the caret's line starts
    // that much right of where its first character is drawn, at the area's left edge. (A few
    // points in is the text's own margin, no border.)
    std::optional<double> flatShift;
    auto flatShiftOf = [&]() -> double {
        if (flatShift) return *flatShift;
        flatShift = 0.0;
        const auto start = a.value(element, AX::boundsForRange, UTF16Range{lineStart, 0});
        const auto position = value(AX::position);
        const auto size = value(AX::size);
        auto* first = valueAs<Rect>(start);
        auto* origin = valueAs<Point>(position);
        auto* area = valueAs<Size>(size);
        if (first && origin && area && std::isfinite(first->x) && !(first->height > 0) && first->x > origin->x + 6 &&
            first->x - origin->x < area->width / 2)
            flatShift = first->x - origin->x;
        return *flatShift;
    };
    auto rectOf = [&](const std::optional<AccessValue>& v) -> std::optional<Rect> {
        if (auto r = readRect(v)) return r;
        auto* raw = valueAs<Rect>(v);
        if (!raw || !std::isfinite(raw->x) || !std::isfinite(raw->y) || !std::isfinite(raw->width) ||
            !(raw->height <= 0) || (raw->x == 0 && raw->y == 0))
            return std::nullopt;
        auto height = lineHeightOfFont();
        if (!height || !(*height > 0)) return std::nullopt;
        return Rect{raw->x - flatShiftOf(), raw->y, std::max(0.0, raw->width), *height};
    };

    // 12. Measuring. `lineShift` moves the caret's line where the host reports it too high.
    double lineShift = 0;
    Leaves leaves;
    RangeMeasure measure = [&](UTF16Range r) -> std::optional<Rect> {
        auto shifted = [&](std::optional<Rect> rect) {
            if (rect && r.location >= lineStart) rect->y += lineShift;
            return rect;
        };
        if (!realigned) {
            if (auto rect = rectOf(a.value(element, AX::boundsForRange, r))) return shifted(rect);
        }
        if (r.location >= lineStart && r.end() <= caret) {
            auto found = leaf(r.location - lineStart, r.length, line, element, a, leaves);
            if (found) return readRect(a.value(found->first, AX::boundsForRange, found->second));
        }
        return std::nullopt;
    };

    // How much lower the caret's line lies for the paragraphs above that wrap, when each
    // paragraph is laid out from the text's first line: a paragraph's wrapped lines reach as far
    // below its first line as its last character lies below the text's first character (the
    // field's own extents). A paragraph too short to reach across the field (no character is
    // wider than the line is high, give or take) is not asked; with too many to ask, nothing.
    auto wrappedAbove = [&](const Rect& first, const Rect& line) -> double {
        auto size = value(AX::size);
        auto* area = valueAs<Size>(size);
        if (!area || !fullValue() || int64_t(full->size()) < lineStart) return 0;
        constexpr int mostAsked = 32;
        int asked = 0;
        double below = 0;
        int64_t from = 0;
        for (int64_t i = 0; i < lineStart; ++i) {
            char16_t u = (*full)[std::size_t(i)];
            if (u == u'\r' && i + 1 < lineStart && (*full)[std::size_t(i + 1)] == u'\n') continue;
            if (!isLineBreakUnit(u)) continue;
            const int64_t length = i - from;
            from = i + 1;
            if (length < 2 || double(length) * line.height * 1.2 < area->width) continue;
            if (++asked > mostAsked) return 0;
            const int64_t at = U16_IS_TRAIL((*full)[std::size_t(i - 1)]) ? i - 2 : i - 1;
            auto last = readRect(a.value(element, AX::boundsForRange, UTF16Range{at, i - at}));
            if (last && last->minY() > first.minY() + 1) below += last->minY() - first.minY();
        }
        return below;
    };

    std::optional<Rect> lineRect;
    std::optional<Rect> caretRect;
    std::optional<AccessValue> caretAnswer;
    auto place = [&] {
        // 13. Line rectangle.
        if (!line.empty()) {
            int64_t n = lastCharacterLength(line);
            lineRect = measure(UTF16Range{caret - n, n});
        }
        // 14. Caret rectangle.
        if (!realigned) {
            caretAnswer = a.value(element, AX::boundsForRange, UTF16Range{caret, 0});
            caretRect = rectOf(caretAnswer);
        }
        if (!caretRect && !realigned && isASCII(line)) {
            char16_t last = prefix.back();
            if (last < 0x80 && last != u'\n' && last != u'\r' && !u_isUWhiteSpace(last)) {
                if (auto r = rectOf(a.value(element, AX::boundsForRange, UTF16Range{caret - 1, 1})))
                    caretRect = Rect{r->maxX(), r->minY(), 0, r->height};
            }
        }
    };
    place();
    // A browser answers for a text it has not laid out yet (its text just changed) a caret at the
    // screen's origin, zero wide and high, and no place for the character before it: the caret
    // of a field in a web page is asked again a few times a moment apart before the field counts
    // as one without a caret.
    auto unplaced = [](const std::optional<AccessValue>& v) {
        auto* r = valueAs<Rect>(v);
        return r && r->x == 0 && r->y == 0 && r->width == 0 && r->height == 0;
    };
    for (int again = 1; again <= caretAsks && !caretRect && !lineRect && unplaced(caretAnswer) &&
                        !ReadToken::stopping() && inWebContent(element);
         ++again) {
        clock_->sleepFor(duration(caretPause));
        place();
        if (caretRect || lineRect)
            Log::debug("FIELD", "the caret answered at the origin had its place at ask " + std::to_string(again + 1));
    }
    // (Text-marker bounds do not exist over AT-SPI: without these two the caret is missing.)
    const std::optional<Rect> caretAsRead = caretRect, lineAsRead = lineRect;

    // Qt's plain text editor lays each paragraph out on its own and reports every paragraph's
    // lines at the first paragraph's height: when the caret's line lies level with the text's
    // first character though line breaks come before it, it lies that many lines lower. The
    // same editor leaves its document's margin out of every line's y though the x holds it:
    // its first character then sits on the field's top edge but that margin in from its left.
    if (lineRect && !realigned) {
        std::optional<Rect> first;
        bool firstRead = false;
        auto firstRect = [&] {
            if (!firstRead) first = rectOf(a.value(element, AX::boundsForRange, UTF16Range{0, 1}));
            firstRead = true;
            return first;
        };
        int64_t breaks = 0;
        if (lineStart > 0 && firstRect() && std::abs(first->minY() - lineRect->minY()) < 1 && fullValue() &&
            int64_t(full->size()) >= lineStart) {
            for (int64_t i = 0; i < lineStart; ++i) {
                char16_t u = (*full)[std::size_t(i)];
                if (u == u'\r' && i + 1 < lineStart && (*full)[std::size_t(i + 1)] == u'\n') continue;
                if (isLineBreakUnit(u)) ++breaks;
            }
        }
        // Paragraphs above that wrap take more than one line each: the caret's line lies lower
        // still.
        double wrapped = breaks > 0 ? wrappedAbove(*first, *lineRect) : 0;
        double margin = 0;
        auto toolkit = value(AX::toolkit);
        if (auto* name = stringOf(toolkit); name && *name == "Qt" && firstRect()) {
            auto position = value(AX::position);
            if (auto* origin = valueAs<Point>(position)) {
                // In a text area drawn inside a frame, the first character stands the frame's
                // width below the field's top and the frame and the margin in from its left.
                double top = first->minY() - origin->y;
                auto role = value(AX::role);
                bool area = stringOf(role) && *stringOf(role) == AX::textAreaRole;
                double frame = area && top >= 0.5 && top <= 3.5 ? top : 0;
                double left = first->minX() - origin->x - frame;
                if ((std::abs(top) < 0.5 || frame > 0) && left >= 1 && left <= 12) margin = left;
            }
        }
        if (breaks > 0 || margin > 0) {
            lineShift = double(breaks) * lineRect->height + wrapped + margin;
            if (caretRect && std::abs(caretRect->minY() - lineRect->minY()) < lineRect->height / 2)
                caretRect->y += lineShift;
            lineRect->y += lineShift;
        }
    }

    // 15. Fitting the caret to the line.
    double caretBar = 0;
    if (caretRect && lineRect && !rightToLeft && lineRect->height >= 5) {
        if (caretRect->minY() >= lineRect->maxY() - 1) return FieldRead::blocked(AccessibilityReader::emptyBeforeCaretReason);
        double dy = std::abs(caretRect->minY() - lineRect->minY());
        double tolerance = std::max(0.25 * lineRect->height, 2.0);
        double lineEnd = lineRect->maxX();
        bool maxNearer = std::abs(caretRect->maxX() - lineEnd) < std::abs(caretRect->minX() - lineEnd);
        double edge = maxNearer ? caretRect->maxX() : caretRect->minX();
        double x = (dy <= tolerance && std::abs(edge - lineEnd) <= 2) ? edge : lineEnd;
        if (dy <= tolerance && maxNearer && caretRect->width > 0.5 && caretRect->width < lineRect->height / 3)
            caretBar = caretRect->width;
        caretRect = Rect{x, lineRect->minY(), 0, lineRect->height};
    }

    // 16. Typeface.
    auto styled = [&](UTF16Range r) -> std::optional<AttributedText> {
        if (document) return document->attributedString(r);
        auto v = a.value(element, AX::attributedStringForRange, r);
        if (auto* t = valueAs<AttributedText>(v)) return *t;
        return std::nullopt;
    };
    std::optional<HostTypeface> typeface;
    int64_t runStart = 0;
    if (!line.empty() && !realigned) {
        int64_t want = std::min<int64_t>(64, int64_t(line.size()));
        int64_t from = characterStart(line, int64_t(line.size()) - want);
        UTF16Range r{lineStart + from, int64_t(line.size()) - from};
        if (auto attributed = styled(r); attributed && !attributed->text.empty()) {
            int64_t units = utf16Length(attributed->text);
            auto* lastAttributes = attributed->attributesAt(units - 1);
            if (lastAttributes) typeface = HostTypeface::fromAttributes(*lastAttributes);
            if (units == r.length && lastAttributes) {
                auto last = HostTypeface::fromAttributes(*lastAttributes);
                runStart = from;
                int64_t at = units - 1;
                while (at >= 0) {
                    const AttributedText::Run* run = nullptr;
                    for (auto& candidate : attributed->runs)
                        if (candidate.range.location <= at && at < candidate.range.end()) run = &candidate;
                    if (!run) break;
                    if (HostTypeface::fromAttributes(run->attributes) != last) {
                        runStart = from + run->range.end();
                        break;
                    }
                    runStart = from + run->range.location;
                    at = run->range.location - 1;
                }
                if (at < 0) runStart = from;
            }
        }
    } else if (realigned && caret > 0) {
        if (auto attributed = styled(UTF16Range{caret - 1, 1}); attributed && !attributed->text.empty())
            if (auto* attributes = attributed->attributesAt(0)) typeface = HostTypeface::fromAttributes(*attributes);
    }

    if (!typeface && fixedFallback) typeface = fixedFace;

    // 17. Context.
    TextContext context(utf8(withSpaces(prefix)), utf8(withSpaces(suffix)), "", "");

    // 18. Typed line.
    PickedLine picked;
    auto offsetMeasure = [&](int64_t base, double correction) -> RangeMeasure {
        return [&, base, correction](UTF16Range r) -> std::optional<Rect> {
            auto rect = measure(UTF16Range{base + r.location, r.length});
            if (!rect) return std::nullopt;
            double shift = std::min(correction, rect->width);
            return Rect{rect->x + shift, rect->y, std::max(0.0, rect->width - shift), rect->height};
        };
    };
    if (caretRect) {
        Rect reference = lineRect ? *lineRect : *caretRect;
        picked = TypedLinePick::pick(std::u16string_view(line).substr(std::size_t(runStart)), reference,
                                     offsetMeasure(lineStart + runStart, caretBar));
    }

    // 19. Estimated geometry for hosts that report one rectangle for a whole line.
    bool estimated = false;
    if (lineRect && lineRect->width > 1.5 * lineRect->height && line.size() >= 2 && typeface && metrics_ &&
        metrics_->hasFont(*typeface) && !rightToLeft && !std::any_of(prefix.begin(), prefix.end(), isLineBreakUnit)) {
        auto first = measure(UTF16Range{lineStart, 1});
        auto lineHeight = metrics_->lineHeight(*typeface);
        auto advance = metrics_->advance(*typeface, line);
        if (first && *first == *lineRect && lineHeight && advance && lineRect->height < 1.8 * *lineHeight) {
            double startX = lineRect->minX() + 2;
            caretRect = Rect{startX + *advance, lineRect->minY(), 0, lineRect->height};
            Rect lineBox = *lineRect;
            auto metrics = metrics_;
            HostTypeface face = *typeface;
            std::u16string laid = line;
            RangeMeasure fontBounds = [=](UTF16Range r) -> std::optional<Rect> {
                if (r.location < 0 || r.end() > int64_t(laid.size())) return std::nullopt;
                auto before = metrics->advance(face, std::u16string_view(laid).substr(0, std::size_t(r.location)));
                auto width = metrics->advance(
                    face, std::u16string_view(laid).substr(std::size_t(r.location), std::size_t(r.length)));
                if (!before || !width) return std::nullopt;
                return Rect{startX + *before, lineBox.y, *width, lineBox.height};
            };
            picked = TypedLinePick::pick(line, *caretRect, fontBounds);
            estimated = true;
        }
    }

    // 20. Field frame.
    std::optional<Rect> fieldFrame;
    {
        auto size = value(AX::size);
        auto position = value(AX::position);
        auto* s = valueAs<Size>(size);
        auto* p = valueAs<Point>(position);
        if (s && p) fieldFrame = Rect{p->x, p->y, s->width, s->height};
    }
    bool tiny = fieldFrame && fieldFrame->width > 0 && fieldFrame->width <= 4;

    // 21. Hidden caret.
    std::optional<bool> monospaced;
    if (!caretRect || caretRect->height < 5 || (typeface && typeface->size < 5) || tiny) {
        VisibleTextResolver resolver{a, clock_};
        if (auto placement = resolver.resolve(element, context, caretRect)) {
            caretRect = placement->caret;
            typeface = placement->typeface;
            picked = placement->line;
            monospaced = placement->monospaced;
            fieldFrame = placement->editor ? placement->editor : fieldFrame;
        } else {
            bool near = false;
            if (caretRect && tiny) {
                double reach = std::max(3 * caretRect->height, 64.0);
                near = std::hypot(caretRect->x - fieldFrame->x, caretRect->y - fieldFrame->y) <= reach;
            }
            if (!near) {
                auto shown = [](const std::optional<Rect>& r) {
                    if (!r) return std::string("none");
                    return "(" + std::to_string(int(std::lround(r->x))) + ", " + std::to_string(int(std::lround(r->y))) +
                           ", " + std::to_string(int(std::lround(r->width))) + " x " +
                           std::to_string(int(std::lround(r->height))) + ")";
                };
                auto* answered = valueAs<Rect>(caretAnswer);
                Log::debug("FIELD", "no usable caret at " + std::to_string(caret) + " (line of " +
                                        std::to_string(line.size()) + "): caret answered " +
                                        (answered ? shown(*answered) : std::string("nothing")) + ", read " +
                                        shown(caretAsRead) + ", last character " + shown(lineAsRead) + ", caret fitted " +
                                        shown(caretRect) + ", field " + shown(fieldFrame) +
                                        (typeface ? ", type size " + std::to_string(typeface->size) : "") +
                                        (realigned ? ", realigned" : ""));
                return FieldRead::blocked("This editor does not expose the cursor position",
                                          "no usable caret or character extents");
            }
        }
    }

    // 22. Monospaced.
    if (typeface && (typeface->name || typeface->family))
        monospaced.reset();
    else if (estimated)
        monospaced.reset();
    else if (!monospaced && !tiny)
        monospaced = fixedPitch(line, lineStart, measure);
    if (fixedFallback && typeface && !monospaced) monospaced = true;

    // 23. Frame.
    std::optional<Rect> frame;
    if (fieldFrame && fieldFrame->width > 4 && caretRect->minX() >= fieldFrame->minX() &&
        caretRect->minX() <= fieldFrame->maxX())
        frame = fieldFrame;

    // 24. Web content.
    bool web = (typeface && (typeface->name || typeface->family)) ? false : inWebContent(element);

    // 25. The answer.
    FieldSnapshot s;
    s.element = element;
    s.pid = pid;
    s.bundleID = bundleID;
    s.appName = appName;
    s.selection = UTF16Range{caret, 0};
    s.documentLength = *length;
    s.context = std::move(context);
    s.caret = *caretRect;
    s.editable = editable;
    s.estimatedGeometry = estimated;
    s.canvas = false;
    s.typeface = typeface;
    s.line = picked.line;
    s.awaitingText = picked.awaiting;
    s.frame = frame;
    s.monospaced = monospaced;
    s.webContent = web;
    s.rangesRealigned = realigned;
    if (realigned) s.fieldCaret = fieldCaret;
    return FieldRead::ready(std::move(s));
}

}  // namespace moxel
