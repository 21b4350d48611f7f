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

// ---------------------------------------------------------------------------------------------
// One read of a field

namespace {

// The answer of a read that ends at one of its steps; nothing while the read goes on.
using Stop = std::optional<FieldRead>;

// A rectangle for the debug log, in whole points.
std::string shownRect(const std::optional<Rect>& r) {
    if (!r) return std::string("none");
    return "(" + std::to_string(int(std::lround(r->x))) + ", " + std::to_string(int(std::lround(r->y))) + ", " +
           std::to_string(int(std::lround(r->width))) + " x " + std::to_string(int(std::lround(r->height))) + ")";
}

// Where, in `attributed`, the run of characters set in the typeface `last` that ends the text
// starts: the runs are walked back from the last character while they keep that typeface.
int64_t typefaceRunStart(const AttributedText& attributed, int64_t units, const std::optional<HostTypeface>& last) {
    int64_t start = 0;
    int64_t at = units - 1;
    while (at >= 0) {
        const AttributedText::Run* run = nullptr;
        for (auto& candidate : attributed.runs)
            if (candidate.range.location <= at && at < candidate.range.end()) run = &candidate;
        if (!run) break;
        if (HostTypeface::fromAttributes(run->attributes) != last) {
            start = run->range.end();
            break;
        }
        start = run->range.location;
        at = run->range.location - 1;
    }
    if (at < 0) start = 0;
    return start;
}

// One read of one element into a snapshot, made in steps that the reader takes in order; a
// step that finds the field cannot be offered anything ends the read with its reason. What the
// steps found is kept here, and so are the host's answers that several steps may need (the
// full value, the line height of the font, the line's left border), each asked once.
class FieldReading {
public:
    FieldReading(AccessibleFieldReader& reader, std::shared_ptr<Clock> clock, const ElementRef& element,
                 std::optional<EditableDocument> document)
        : reader_(reader),
          a_(reader.access()),
          metrics_(reader.metrics()),
          clock_(std::move(clock)),
          element_(element),
          document_(std::move(document)) {}

    Stop composition();
    Stop caretOffset();
    void readEditable() { editable_ = reader_.editsItsText(element_); }
    Stop textLength();
    void realign();
    Stop textBefore();
    Stop textAfter();
    void takeLine();
    void placeCaret();
    void lowerLine();
    Stop fitCaretToLine();
    void readTypeface();
    void takeContext() { context_ = TextContext(utf8(withSpaces(prefix_)), utf8(withSpaces(suffix_)), "", ""); }
    void pickTypedLine();
    void estimateGeometry();
    void readFieldFrame();
    Stop findHiddenCaret();
    void judgePitch();
    FieldRead answer(pid_t pid, const std::string& bundleID, const std::string& appName);

private:
    std::optional<AccessValue> value(const char* name) { return a_.value(element_, name); }
    const std::optional<std::u16string>& fullValue();
    std::optional<std::u16string> readRange(UTF16Range r);
    std::optional<double> lineHeightOfFont();
    void fitFixedFont();
    double flatShiftOf();
    std::optional<Rect> rectOf(const std::optional<AccessValue>& v);
    std::optional<Rect> measure(UTF16Range r);
    RangeMeasure offsetMeasure(int64_t base, double correction);
    double wrappedAbove(const Rect& first, const Rect& lineBox);
    bool paragraphLevelWith(const Rect& first);
    double documentMargin(const Rect& first);
    void askPlace();
    std::optional<AttributedText> styled(UTF16Range r);
    void lineTypeface();
    void logNoCaret();

    AccessibleFieldReader& reader_;
    TextFieldAccess& a_;
    std::shared_ptr<TypefaceMetrics> metrics_;
    std::shared_ptr<Clock> clock_;
    const ElementRef& element_;
    const std::optional<EditableDocument> document_;

    int64_t caret_ = 0;
    int64_t fieldCaret_ = 0;
    bool editable_ = false;
    std::optional<int64_t> length_;
    bool fullRead_ = false;
    std::optional<std::u16string> full_;  // the full value, read at most once
    bool realigned_ = false;
    TextContext::CaptureRanges ranges_;
    std::u16string prefix_, suffix_;
    std::u16string line_;  // the caret's line up to the caret
    int64_t lineStart_ = 0;
    bool rightToLeft_ = false;

    std::optional<double> flatHeight_;
    bool flatHeightRead_ = false;
    bool fixedFallback_ = false;
    std::optional<HostTypeface> fixedFace_;
    std::optional<double> flatShift_;
    double lineShift_ = 0;  // moves the caret's line where the host reports it too high
    AccessibleFieldReader::Leaves leaves_;

    std::optional<Rect> lineRect_, caretRect_;
    std::optional<AccessValue> caretAnswer_;
    std::optional<Rect> caretAsRead_, lineAsRead_;
    double caretBar_ = 0;
    std::optional<HostTypeface> typeface_;
    int64_t runStart_ = 0;
    TextContext context_;
    PickedLine picked_;
    bool estimated_ = false;
    std::optional<Rect> fieldFrame_;
    bool tiny_ = false;
    std::optional<bool> monospaced_;
};

// An input method composing in the field.
Stop FieldReading::composition() {
    // Each answer is kept in a named value: `valueAs` points into it.
    const auto markedValue = value(kMarkedTextRange);
    if (auto marked = valueAs<UTF16Range>(markedValue); marked && marked->length > 0)
        return FieldRead::blocked("Text composition in progress");
    if (document_ && document_->composing()) return FieldRead::blocked("Text composition in progress");
    return std::nullopt;
}

// The caret, from the selection; a selection that holds text ends the read.
Stop FieldReading::caretOffset() {
    std::optional<UTF16Range> selection;
    if (document_) {
        selection = document_->selection();
        if (!selection || !document_->length())
            return FieldRead::blocked("This editor does not expose an editable text field");
    } else {
        auto v = value(AX::selectedTextRange);
        if (auto* r = valueAs<UTF16Range>(v)) selection = *r;
        if (!selection)
            return FieldRead::blocked("Selection active or caret unavailable", "no caret offset from the Text interface");
    }
    if (selection->location < 0 || selection->length != 0)
        return FieldRead::blocked("Selection active or caret unavailable", "text selected");
    caret_ = selection->location;
    fieldCaret_ = caret_;
    return std::nullopt;
}

const std::optional<std::u16string>& FieldReading::fullValue() {
    if (!fullRead_) {
        fullRead_ = true;
        auto v = value(AX::value);
        if (auto* s = stringOf(v)) {
            auto text = utf16(*s);
            if (text.size() <= 65536) full_ = std::move(text);
        }
    }
    return full_;
}

// The length of the field's text: its character count, else the document's length, else the
// full value's.
Stop FieldReading::textLength() {
    const auto characterCount = value(AX::numberOfCharacters);
    if (auto* n = valueAs<int64_t>(characterCount))
        length_ = *n;
    else if (document_ && document_->length())
        length_ = document_->length();
    else if (fullValue())
        length_ = int64_t(full_->size());
    if (!length_) return FieldRead::blocked("This editor does not expose its text length", "no Text interface");
    if (*length_ < caret_) return FieldRead::blocked("Field changed while reading");
    return std::nullopt;
}

// A host whose ranges count its text otherwise than its value does (without the value's line
// breaks, or with object characters the value leaves out): when the text before the caret is not
// how the value starts, the caret moves to where that text ends in the value, and the ranges are
// then taken from the value.
void FieldReading::realign() {
    if (value(kSelectedTextMarkerRange) && fullValue() && int64_t(full_->size()) == *length_ &&
        std::any_of(full_->begin(), full_->end(), isLineBreakUnit)) {
        auto v = a_.value(element_, AX::stringForRange, UTF16Range{0, caret_});
        if (auto* s = stringOf(v)) {
            auto head = utf16(*s);
            std::size_t n = std::min<std::size_t>(std::size_t(caret_), full_->size());
            if (head != std::u16string_view(*full_).substr(0, n)) {
                if (auto offset = AccessibleFieldReader::valueOffset(head, *full_)) {
                    caret_ = *offset;
                    realigned_ = true;
                }
            }
        }
    }
}

std::optional<std::u16string> FieldReading::readRange(UTF16Range r) {
    if (!realigned_) {
        auto v = a_.value(element_, AX::stringForRange, r);
        if (auto* s = stringOf(v)) return utf16(*s);
    }
    if (!fullValue() || int64_t(full_->size()) < r.end()) return std::nullopt;
    return full_->substr(std::size_t(r.location), std::size_t(r.length));
}

// The text before the caret, which may not be empty.
Stop FieldReading::textBefore() {
    ranges_ = TextContext::captureRanges(caret_, realigned_ ? int64_t(full_->size()) : *length_);
    if (ranges_.before.length > 0) {
        auto text = readRange(ranges_.before);
        if (!text)
            return FieldRead::blocked("This editor does not expose text around the cursor", "text before the caret unread");
        prefix_ = std::move(*text);
    }
    if (prefix_.empty()) return FieldRead::blocked(AccessibilityReader::emptyBeforeCaretReason);
    return std::nullopt;
}

// The text after the caret, of which only white space may stand on the caret's line.
Stop FieldReading::textAfter() {
    if (ranges_.after.length > 0) {
        auto text = readRange(ranges_.after);
        if (!text) return FieldRead::blocked("This editor does not expose text after the cursor");
        suffix_ = std::move(*text);
    }
    if (!isWhiteSpaceOnly(firstLine(suffix_))) return FieldRead::blocked(AccessibilityReader::lineEndReason);
    // A terminal's text runs on to the last row of its screen: the empty rows under the shell's
    // line are no text after the caret.
    if (auto subrole = value(AX::subrole); stringOf(subrole) && *stringOf(subrole) == AX::terminalSubrole)
        suffix_ = withoutTrailingWhiteSpace(std::move(suffix_));
    return std::nullopt;
}

void FieldReading::takeLine() {
    line_ = std::u16string(lastLine(prefix_));
    lineStart_ = caret_ - int64_t(line_.size());
    rightToLeft_ = !TypedLinePick::isLeftToRight(line_);
}

// Some hosts (KDE's text editor component) give character extents of no height, or a negative
// one at the caret: the line's height then comes from the font of the text before the caret,
// else from the desktop's fixed-pitch font those editors default to. Such a host that names no
// font either sets its text in that fixed-pitch font.
std::optional<double> FieldReading::lineHeightOfFont() {
    if (flatHeightRead_) return flatHeight_;
    flatHeightRead_ = true;
    if (!metrics_) return flatHeight_;
    if (caret_ > 0) {
        const auto attributed = a_.value(element_, AX::attributedStringForRange, UTF16Range{caret_ - 1, 1});
        if (auto* t = valueAs<AttributedText>(attributed))
            if (auto* attributes = t->attributesAt(0))
                if (auto face = HostTypeface::fromAttributes(*attributes)) flatHeight_ = metrics_->lineHeight(*face);
    }
    if (!flatHeight_) {
        flatHeight_ = metrics_->fixedFontLineHeight();
        fixedFallback_ = flatHeight_.has_value();
        fixedFace_ = metrics_->fixedFont();
        fitFixedFont();
    }
    return flatHeight_;
}

// The host may set the fixed-pitch font at another size (or resolution): its pitch, from the x
// of the line's first and last characters, gives the size and the line's height.
void FieldReading::fitFixedFont() {
    const int64_t steps = caret_ - 1 - lineStart_;
    if (!fixedFace_ || steps < 2) return;
    const auto first = a_.value(element_, AX::boundsForRange, UTF16Range{lineStart_, 0});
    const auto last = a_.value(element_, AX::boundsForRange, UTF16Range{caret_ - 1, 0});
    auto* from = valueAs<Rect>(first);
    auto* to = valueAs<Rect>(last);
    auto own = metrics_->advance(*fixedFace_, u"0");
    if (!(from && to && own && *own > 0)) return;
    double ratio = (to->x - from->x) / double(steps) / *own;
    HostTypeface fitted = *fixedFace_;
    fitted.size = std::round(fixedFace_->size * ratio * 4) / 4;
    if (ratio > 0.5 && ratio < 3) {
        if (auto height = metrics_->lineHeight(fitted)) {
            fixedFace_ = fitted;
            flatHeight_ = *height;
        }
    }
}

// The same component counts its left border (line numbers, marks) into every x it gives,
// though the text area it reports starts right of that border: the caret's line starts that
// much right of where its first character is drawn, at the area's left edge. (A few points in
// is the text's own margin, no border.)
double FieldReading::flatShiftOf() {
    if (flatShift_) return *flatShift_;
    flatShift_ = 0.0;
    const auto start = a_.value(element_, AX::boundsForRange, UTF16Range{lineStart_, 0});
    const auto position = value(AX::position);
    const auto size = value(AX::size);
    auto* first = valueAs<Rect>(start);
    auto* origin = valueAs<Point>(position);
    auto* area = valueAs<Size>(size);
    if (first && origin && area && std::isfinite(first->x) && !(first->height > 0) && first->x > origin->x + 6 &&
        first->x - origin->x < area->width / 2)
        flatShift_ = first->x - origin->x;
    return *flatShift_;
}

// A read rectangle, or one of no height given the line's height and moved left of the border.
std::optional<Rect> FieldReading::rectOf(const std::optional<AccessValue>& v) {
    if (auto r = readRect(v)) return r;
    auto* raw = valueAs<Rect>(v);
    if (!raw || !std::isfinite(raw->x) || !std::isfinite(raw->y) || !std::isfinite(raw->width) ||
        !(raw->height <= 0) || (raw->x == 0 && raw->y == 0))
        return std::nullopt;
    auto height = lineHeightOfFont();
    if (!height || !(*height > 0)) return std::nullopt;
    return Rect{raw->x - flatShiftOf(), raw->y, std::max(0.0, raw->width), *height};
}

// A range's rectangle from the field, else from the static-text leaf below it that shows it.
std::optional<Rect> FieldReading::measure(UTF16Range r) {
    auto shifted = [&](std::optional<Rect> rect) {
        if (rect && r.location >= lineStart_) rect->y += lineShift_;
        return rect;
    };
    if (!realigned_) {
        if (auto rect = rectOf(a_.value(element_, AX::boundsForRange, r))) return shifted(rect);
    }
    if (r.location >= lineStart_ && r.end() <= caret_) {
        auto found = AccessibleFieldReader::leaf(r.location - lineStart_, r.length, line_, element_, a_, leaves_);
        if (found) return readRect(a_.value(found->first, AX::boundsForRange, found->second));
    }
    return std::nullopt;
}

// Measures ranges of the line counted from `base`, their left edge moved `correction` right
// (at most their width).
RangeMeasure FieldReading::offsetMeasure(int64_t base, double correction) {
    return [this, base, correction](UTF16Range r) -> std::optional<Rect> {
        auto rect = measure(UTF16Range{base + r.location, r.length});
        if (!rect) return std::nullopt;
        double shift = std::min(correction, rect->width);
        return Rect{rect->x + shift, rect->y, std::max(0.0, rect->width - shift), rect->height};
    };
}

// The rectangles of the line's last character and of the caret.
void FieldReading::askPlace() {
    if (!line_.empty()) {
        int64_t n = lastCharacterLength(line_);
        lineRect_ = measure(UTF16Range{caret_ - n, n});
    }
    if (!realigned_) {
        caretAnswer_ = a_.value(element_, AX::boundsForRange, UTF16Range{caret_, 0});
        caretRect_ = rectOf(caretAnswer_);
    }
    if (!caretRect_ && !realigned_ && isASCII(line_)) {
        char16_t last = prefix_.back();
        if (last < 0x80 && last != u'\n' && last != u'\r' && !u_isUWhiteSpace(last)) {
            if (auto r = rectOf(a_.value(element_, AX::boundsForRange, UTF16Range{caret_ - 1, 1})))
                caretRect_ = Rect{r->maxX(), r->minY(), 0, r->height};
        }
    }
}

void FieldReading::placeCaret() {
    askPlace();
    // A browser answers for a text it has not laid out yet (its text just changed) a caret at the
    // screen's origin, zero wide and high, and no place for the character before it: the caret
    // of a field in a web page is asked again a few times a moment apart before the field counts
    // as one without a caret.
    auto unplaced = [](const std::optional<AccessValue>& v) {
        auto* r = valueAs<Rect>(v);
        return r && r->x == 0 && r->y == 0 && r->width == 0 && r->height == 0;
    };
    for (int again = 1; again <= caretAsks && !caretRect_ && !lineRect_ && unplaced(caretAnswer_) &&
                        !ReadToken::stopping() && reader_.inWebContent(element_);
         ++again) {
        clock_->sleepFor(duration(caretPause));
        askPlace();
        if (caretRect_ || lineRect_)
            Log::debug("FIELD", "the caret answered at the origin had its place at ask " + std::to_string(again + 1));
    }
    // (Text-marker bounds do not exist over AT-SPI: without these two the caret is missing.)
    caretAsRead_ = caretRect_;
    lineAsRead_ = lineRect_;
}

// How much lower the caret's line lies for the paragraphs above that wrap, when each
// paragraph is laid out from the text's first line: a paragraph's wrapped lines reach as far
// below its first line as its last character lies below the text's first character (the
// field's own extents). A paragraph too short to reach across the field (no character is
// wider than the line is high, give or take) is not asked; with too many to ask, nothing.
double FieldReading::wrappedAbove(const Rect& first, const Rect& lineBox) {
    auto size = value(AX::size);
    auto* area = valueAs<Size>(size);
    if (!area || !fullValue() || int64_t(full_->size()) < lineStart_) return 0;
    constexpr int mostAsked = 32;
    int asked = 0;
    double below = 0;
    int64_t from = 0;
    for (int64_t i = 0; i < lineStart_; ++i) {
        char16_t u = (*full_)[std::size_t(i)];
        if (u == u'\r' && i + 1 < lineStart_ && (*full_)[std::size_t(i + 1)] == u'\n') continue;
        if (!isLineBreakUnit(u)) continue;
        const int64_t length = i - from;
        from = i + 1;
        if (length < 2 || double(length) * lineBox.height * 1.2 < area->width) continue;
        if (++asked > mostAsked) return 0;
        const int64_t at = U16_IS_TRAIL((*full_)[std::size_t(i - 1)]) ? i - 2 : i - 1;
        auto last = readRect(a_.value(element_, AX::boundsForRange, UTF16Range{at, i - at}));
        if (last && last->minY() > first.minY() + 1) below += last->minY() - first.minY();
    }
    return below;
}

// Whether the caret's paragraph starts level with the text's first character: its line does,
// or, when the caret stands on a later line of a paragraph that wraps (a soft wrap in a narrow
// column), the paragraph's own first character does.
bool FieldReading::paragraphLevelWith(const Rect& first) {
    if (std::abs(first.minY() - lineRect_->minY()) < 1) return true;
    if (!(lineRect_->minY() > first.minY()) || line_.size() <= std::size_t(lastCharacterLength(line_))) return false;
    auto start = rectOf(a_.value(element_, AX::boundsForRange, UTF16Range{lineStart_, 1}));
    return start && std::abs(first.minY() - start->minY()) < 1 && start->minY() < lineRect_->minY() - 1;
}

// The document margin Qt's editor leaves out of the lines' y, from where the text's first
// character stands in the field: 0 when there is none.
double FieldReading::documentMargin(const Rect& first) {
    auto position = value(AX::position);
    auto* origin = valueAs<Point>(position);
    if (!origin) return 0;
    // In a text area drawn inside a frame, the first character stands the frame's width below
    // the field's top and the frame and the margin in from its left.
    double top = first.minY() - origin->y;
    auto role = value(AX::role);
    bool area = stringOf(role) && *stringOf(role) == AX::textAreaRole;
    double frame = area && top >= 0.5 && top <= 3.5 ? top : 0;
    double left = first.minX() - origin->x - frame;
    if ((std::abs(top) < 0.5 || frame > 0) && left >= 1 && left <= 12) return left;
    return 0;
}

// Qt's plain text editor lays each paragraph out on its own and reports every paragraph's
// lines from the first paragraph's height: when the caret's paragraph starts level with the
// text's first character though line breaks come before it, each of its lines lies that many
// lines lower (and lower still for the paragraphs above that wrap). The
// same editor leaves its document's margin out of every line's y though the x holds it:
// its first character then sits on the field's top edge but that margin in from its left.
void FieldReading::lowerLine() {
    if (!lineRect_ || realigned_) return;
    std::optional<Rect> first;
    bool firstRead = false;
    auto firstRect = [&] {
        if (!firstRead) first = rectOf(a_.value(element_, AX::boundsForRange, UTF16Range{0, 1}));
        firstRead = true;
        return first;
    };
    int64_t breaks = 0;
    if (lineStart_ > 0 && firstRect() && paragraphLevelWith(*first) && fullValue() &&
        int64_t(full_->size()) >= lineStart_) {
        for (int64_t i = 0; i < lineStart_; ++i) {
            char16_t u = (*full_)[std::size_t(i)];
            if (u == u'\r' && i + 1 < lineStart_ && (*full_)[std::size_t(i + 1)] == u'\n') continue;
            if (isLineBreakUnit(u)) ++breaks;
        }
    }
    // Paragraphs above that wrap take more than one line each: the caret's line lies lower
    // still.
    double wrapped = breaks > 0 ? wrappedAbove(*first, *lineRect_) : 0;
    double margin = 0;
    auto toolkit = value(AX::toolkit);
    if (auto* name = stringOf(toolkit); name && *name == "Qt" && firstRect()) margin = documentMargin(*first);
    if (breaks > 0 || margin > 0) {
        lineShift_ = double(breaks) * lineRect_->height + wrapped + margin;
        if (caretRect_ && std::abs(caretRect_->minY() - lineRect_->minY()) < lineRect_->height / 2)
            caretRect_->y += lineShift_;
        lineRect_->y += lineShift_;
    }
}

// The caret set at the line's end, as high as the line; a caret below the line (the caret
// stands on an empty line after it) ends the read.
Stop FieldReading::fitCaretToLine() {
    if (!caretRect_ || !lineRect_ || rightToLeft_ || !(lineRect_->height >= 5)) return std::nullopt;
    if (caretRect_->minY() >= lineRect_->maxY() - 1) return FieldRead::blocked(AccessibilityReader::emptyBeforeCaretReason);
    double dy = std::abs(caretRect_->minY() - lineRect_->minY());
    double tolerance = std::max(0.25 * lineRect_->height, 2.0);
    double lineEnd = lineRect_->maxX();
    bool maxNearer = std::abs(caretRect_->maxX() - lineEnd) < std::abs(caretRect_->minX() - lineEnd);
    double edge = maxNearer ? caretRect_->maxX() : caretRect_->minX();
    double x = (dy <= tolerance && std::abs(edge - lineEnd) <= 2) ? edge : lineEnd;
    if (dy <= tolerance && maxNearer && caretRect_->width > 0.5 && caretRect_->width < lineRect_->height / 3)
        caretBar_ = caretRect_->width;
    caretRect_ = Rect{x, lineRect_->minY(), 0, lineRect_->height};
    return std::nullopt;
}

std::optional<AttributedText> FieldReading::styled(UTF16Range r) {
    if (document_) return document_->attributedString(r);
    auto v = a_.value(element_, AX::attributedStringForRange, r);
    if (auto* t = valueAs<AttributedText>(v)) return *t;
    return std::nullopt;
}

// The typeface of the line's last character, and where on the line the run set in it starts.
void FieldReading::lineTypeface() {
    int64_t want = std::min<int64_t>(64, int64_t(line_.size()));
    int64_t from = characterStart(line_, int64_t(line_.size()) - want);
    UTF16Range r{lineStart_ + from, int64_t(line_.size()) - from};
    auto attributed = styled(r);
    if (!attributed || attributed->text.empty()) return;
    int64_t units = utf16Length(attributed->text);
    auto* lastAttributes = attributed->attributesAt(units - 1);
    if (lastAttributes) typeface_ = HostTypeface::fromAttributes(*lastAttributes);
    if (units == r.length && lastAttributes)
        runStart_ = from + typefaceRunStart(*attributed, units, HostTypeface::fromAttributes(*lastAttributes));
}

// The typeface at the caret; a host that names none and gives its lines no height sets its
// text in the fixed-pitch font.
void FieldReading::readTypeface() {
    if (!line_.empty() && !realigned_) {
        lineTypeface();
    } else if (realigned_ && caret_ > 0) {
        if (auto attributed = styled(UTF16Range{caret_ - 1, 1}); attributed && !attributed->text.empty())
            if (auto* attributes = attributed->attributesAt(0)) typeface_ = HostTypeface::fromAttributes(*attributes);
    }
    if (!typeface_ && fixedFallback_) typeface_ = fixedFace_;
}

// The typed words before the caret that are measured, from the start of the typeface's run.
void FieldReading::pickTypedLine() {
    if (!caretRect_) return;
    Rect reference = lineRect_ ? *lineRect_ : *caretRect_;
    picked_ = TypedLinePick::pick(std::u16string_view(line_).substr(std::size_t(runStart_)), reference,
                                  offsetMeasure(lineStart_ + runStart_, caretBar_));
}

// Estimated geometry for hosts that report one rectangle for a whole line: the caret and the
// typed words are placed by the typeface's advances from the line's left edge.
void FieldReading::estimateGeometry() {
    if (!(lineRect_ && lineRect_->width > 1.5 * lineRect_->height && line_.size() >= 2 && typeface_ && metrics_ &&
          metrics_->hasFont(*typeface_) && !rightToLeft_ &&
          !std::any_of(prefix_.begin(), prefix_.end(), isLineBreakUnit)))
        return;
    auto first = measure(UTF16Range{lineStart_, 1});
    auto lineHeight = metrics_->lineHeight(*typeface_);
    auto advance = metrics_->advance(*typeface_, line_);
    if (!(first && *first == *lineRect_ && lineHeight && advance && lineRect_->height < 1.8 * *lineHeight)) return;
    double startX = lineRect_->minX() + 2;
    caretRect_ = Rect{startX + *advance, lineRect_->minY(), 0, lineRect_->height};
    Rect lineBox = *lineRect_;
    auto metrics = metrics_;
    HostTypeface face = *typeface_;
    std::u16string laid = line_;
    RangeMeasure fontBounds = [startX, lineBox, metrics, face, laid](UTF16Range r) -> std::optional<Rect> {
        if (r.location < 0 || r.end() > int64_t(laid.size())) return std::nullopt;
        auto before = metrics->advance(face, std::u16string_view(laid).substr(0, std::size_t(r.location)));
        auto width =
            metrics->advance(face, std::u16string_view(laid).substr(std::size_t(r.location), std::size_t(r.length)));
        if (!before || !width) return std::nullopt;
        return Rect{startX + *before, lineBox.y, *width, lineBox.height};
    };
    picked_ = TypedLinePick::pick(line_, *caretRect_, fontBounds);
    estimated_ = true;
}

void FieldReading::readFieldFrame() {
    auto size = value(AX::size);
    auto position = value(AX::position);
    auto* s = valueAs<Size>(size);
    auto* p = valueAs<Point>(position);
    if (s && p) fieldFrame_ = Rect{p->x, p->y, s->width, s->height};
    tiny_ = fieldFrame_ && fieldFrame_->width > 0 && fieldFrame_->width <= 4;
}

void FieldReading::logNoCaret() {
    auto* answered = valueAs<Rect>(caretAnswer_);
    Log::debug("FIELD", "no usable caret at " + std::to_string(caret_) + " (line of " + std::to_string(line_.size()) +
                            "): caret answered " + (answered ? shownRect(*answered) : std::string("nothing")) +
                            ", read " + shownRect(caretAsRead_) + ", last character " + shownRect(lineAsRead_) +
                            ", caret fitted " + shownRect(caretRect_) + ", field " + shownRect(fieldFrame_) +
                            (typeface_ ? ", type size " + std::to_string(typeface_->size) : "") +
                            (realigned_ ? ", realigned" : ""));
}

// No caret, a caret or a typeface too small to be the typed line's, or a field too narrow to
// show text: the caret is looked for by the text the field shows; without it (and with no caret
// near the narrow field) the read ends.
Stop FieldReading::findHiddenCaret() {
    const bool hidden = !caretRect_ || caretRect_->height < 5 || (typeface_ && typeface_->size < 5) || tiny_;
    if (!hidden) return std::nullopt;
    VisibleTextResolver resolver{a_, clock_};
    if (auto placement = resolver.resolve(element_, context_, caretRect_)) {
        caretRect_ = placement->caret;
        typeface_ = placement->typeface;
        picked_ = placement->line;
        monospaced_ = placement->monospaced;
        fieldFrame_ = placement->editor ? placement->editor : fieldFrame_;
        return std::nullopt;
    }
    bool near = false;
    if (caretRect_ && tiny_) {
        double reach = std::max(3 * caretRect_->height, 64.0);
        near = std::hypot(caretRect_->x - fieldFrame_->x, caretRect_->y - fieldFrame_->y) <= reach;
    }
    if (near) return std::nullopt;
    logNoCaret();
    return FieldRead::blocked("This editor does not expose the cursor position", "no usable caret or character extents");
}

// Whether the text is set fixed-pitch, measured only where no typeface tells.
void FieldReading::judgePitch() {
    if (typeface_ && (typeface_->name || typeface_->family))
        monospaced_.reset();
    else if (estimated_)
        monospaced_.reset();
    else if (!monospaced_ && !tiny_)
        monospaced_ = AccessibleFieldReader::fixedPitch(line_, lineStart_,
                                                        [this](UTF16Range r) { return measure(r); });
    if (fixedFallback_ && typeface_ && !monospaced_) monospaced_ = true;
}

FieldRead FieldReading::answer(pid_t pid, const std::string& bundleID, const std::string& appName) {
    std::optional<Rect> frame;
    if (fieldFrame_ && fieldFrame_->width > 4 && caretRect_->minX() >= fieldFrame_->minX() &&
        caretRect_->minX() <= fieldFrame_->maxX())
        frame = fieldFrame_;
    bool web = (typeface_ && (typeface_->name || typeface_->family)) ? false : reader_.inWebContent(element_);

    FieldSnapshot s;
    s.element = element_;
    s.pid = pid;
    s.bundleID = bundleID;
    s.appName = appName;
    s.selection = UTF16Range{caret_, 0};
    s.documentLength = *length_;
    s.context = std::move(context_);
    s.caret = *caretRect_;
    s.editable = editable_;
    s.estimatedGeometry = estimated_;
    s.canvas = false;
    s.typeface = typeface_;
    s.line = picked_.line;
    s.awaitingText = picked_.awaiting;
    s.frame = frame;
    s.monospaced = monospaced_;
    s.webContent = web;
    s.rangesRealigned = realigned_;
    if (realigned_) s.fieldCaret = fieldCaret_;
    return FieldRead::ready(std::move(s));
}

}  // namespace

FieldRead AccessibleFieldReader::snapshot(const ElementRef& element, pid_t pid, const std::string& bundleID,
                                          const std::string& appName) {
    FieldRead read = readField(element, pid, bundleID, appName);
    if (auto* refused = std::get_if<FieldRead::Blocked>(&read.value)) refused->element = element;
    return read;
}

FieldRead AccessibleFieldReader::readField(const ElementRef& element, pid_t pid, const std::string& bundleID,
                                           const std::string& appName) {
    auto document = EditableDocument::make(element, *access_);
    lastRule_.clear();
    if (auto reason = editableFieldRejection(element, document.has_value()))
        return FieldRead::blocked(*reason, lastRule_);

    FieldReading read(*this, clock_, element, std::move(document));
    if (auto stop = read.composition()) return std::move(*stop);
    if (auto stop = read.caretOffset()) return std::move(*stop);
    read.readEditable();
    if (auto stop = read.textLength()) return std::move(*stop);
    read.realign();
    if (auto stop = read.textBefore()) return std::move(*stop);
    if (auto stop = read.textAfter()) return std::move(*stop);
    read.takeLine();
    read.placeCaret();
    read.lowerLine();
    if (auto stop = read.fitCaretToLine()) return std::move(*stop);
    read.readTypeface();
    read.takeContext();
    read.pickTypedLine();
    read.estimateGeometry();
    read.readFieldFrame();
    if (auto stop = read.findHiddenCaret()) return std::move(*stop);
    read.judgePitch();
    return read.answer(pid, bundleID, appName);
}

}  // namespace moxel
