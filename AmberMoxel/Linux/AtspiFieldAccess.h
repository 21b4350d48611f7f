#pragma once
// Raw reads of other applications' elements over AT-SPI (libatspi). Every call runs on the
// AT-SPI owner thread: called there it runs directly, called elsewhere it is posted there and
// waited for within the element's time limit. A call the host does not answer in time answers
// nothing and marks the watch.
//
// AT-SPI counts text offsets in Unicode scalars; this adapter converts them to and from UTF-16
// code units, so callers only ever see UTF-16. (Hosts that count UTF-16 units themselves are
// recognised by their character count.) Beyond the common names, "AXFocusedWindow" (an
// application's active window), "AXIdentifier" and "AXPlaceholderValue" are answered. Text of
// password fields (role "password text") is never read: every text read of such a field
// answers nothing.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

#include "Accessibility/TextFieldAccess.h"
#include "Linux/AtspiThread.h"

namespace moxel {

struct ElementAnswers;

class AtspiFieldAccess final : public TextFieldAccess {
public:
    // Time a call may take when its element was given none.
    static constexpr double defaultTimeout = 0.8;
    // The most children one call lists (each a round trip); an object that manages its
    // descendants and holds more than `managedLimit` (a sheet, a long list) lists only its
    // current ones. (A word processor's document manages its few visible paragraphs.)
    static constexpr int childLimit = 512;
    static constexpr int managedLimit = 256;

    explicit AtspiFieldAccess(std::shared_ptr<AXWatch> watch = nullptr,
                              std::shared_ptr<AtspiThread> thread = AtspiThread::shared());
    ~AtspiFieldAccess() override;

    std::optional<AccessValue> value(const ElementRef& element, const std::string& attribute) override;
    std::optional<AccessValue> value(const ElementRef& element, const std::string& attribute,
                                     UTF16Range range) override;
    std::optional<AccessValue> value(const ElementRef& element, const std::string& attribute,
                                     const AccessParameter& parameter) override;
    std::vector<std::optional<AccessValue>> values(const ElementRef& element,
                                                   const std::vector<std::string>& attributes) override;
    void setTimeout(const ElementRef& element, double seconds) override;
    // True on the owner thread inside a batch once the thread was interrupted after the batch
    // opened, and on the owner thread once the read it works for is not wanted any more (see
    // ReadToken): the searches stop.
    bool interrupted() override;

    // While a batch is open, each element's text is fetched from its host once and kept until
    // the batch closes, so that one field read sees one text; so are its role, states, place,
    // character extents and attributes, each a round trip to the host. What libatspi keeps of
    // an element is dropped once per batch rather than before every call. Open it on the owner thread only
    // (inside work posted there); batches nest. Walks of the tree inside a batch stop once the
    // thread is interrupted after the batch opened.
    class Batch {
    public:
        explicit Batch(AtspiFieldAccess& access);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        AtspiFieldAccess& access_;
    };
    // Element identity → (text, whether the host counts UTF-16 units).
    using TextCache = std::map<std::string, std::pair<std::string, bool>>;

    // Gives the element the keyboard focus; true when the host agreed.
    bool grabFocus(const ElementRef& element);

    // The running applications on the accessibility bus.
    std::vector<ElementRef> applications();
    // The application of a process, or nothing.
    ElementRef application(pid_t pid);

    const std::shared_ptr<AXWatch>& watch() const { return watch_; }
    const std::shared_ptr<AtspiThread>& thread() const { return thread_; }

private:
    template <typename T>
    std::optional<T> onOwner(const ElementRef& element, std::function<T()> work);
    // What each element answered earlier in the open batch, by identity; nothing outside a batch.
    std::map<std::string, ElementAnswers>* batchAnswersOf();
    // The interruption count walks compare against: the open batch's, else now's (owner thread).
    uint64_t since() const;
    struct Answers;

    std::shared_ptr<AXWatch> watch_;
    std::shared_ptr<AtspiThread> thread_;
    int batchDepth_ = 0;     // owner thread only
    TextCache batchTexts_;   // owner thread only
    std::set<std::string> batchFresh_;  // elements asked afresh in the open batch; owner thread only
    std::unique_ptr<Answers> batchAnswers_;  // owner thread only
    uint64_t batchInterruptions_ = 0;  // the thread's count as the batch opened; owner thread only
};

// A tree the search for a focused element walks, as a host answers for its objects: every
// answer may be a round trip.
class FocusTree {
public:
    // What the search tells apart by role.
    enum class Kind {
        other,
        application,  // gone into whatever its states say
        document,     // a document, or a scroll pane that shows one: what lies below it comes first
        toolBar,      // gone into after the rest: a few fields (a font's name) among many buttons
        menus,        // a menu bar, a menu or a status bar: never holds a field, not gone into
        table,        // a table or list: its rows and cells are not walked one by one once many
    };
    struct Facts {
        Kind kind = Kind::other;
        bool focused = false;
        bool editable = false;
        bool managesDescendants = false;
        bool showing = true;  // showing or visible; also when the host did not tell its states
    };
    virtual ~FocusTree() = default;
    virtual Facts facts(const ElementRef& node) = 0;
    virtual bool takesText(const ElementRef& node) = 0;
    // Nothing when the host did not answer.
    virtual std::optional<int> childCount(const ElementRef& node) = 0;
    // Nothing when the host did not answer; an empty reference when it has no child there.
    virtual std::optional<ElementRef> childAt(const ElementRef& node, int index) = 0;
    // The children an object with many of them names as current (its selected or focused ones).
    virtual std::vector<ElementRef> currentChildren(const ElementRef& node) = 0;
    // True while the search may ask one more question (and counts it): false once its time is
    // up, a call went unanswered or the read it works for is not wanted any more.
    virtual bool more() = 0;
};

// The search for the focused element among an object's descendants. Toolkits mark more than
// the field focused (Qt the current tab of a tab bar, browsers the web document, a word
// processor the document's panel): the first focused element that takes text answers; until
// one is found the subtrees of focused elements are searched first, and without one the last
// focused element found answers. Below a document (or the scroll pane that shows it) comes
// next, tool bars last (or once a quarter of the visits is spent: a browser's address field
// lies in one); menus and status bars are not entered, nor are the rows and cells of a
// table, list or object that manages its descendants once they are more than `manyChildren`:
// their current ones are. A word processor's window holds its menus' items and its toolbars'
// buttons, hundreds of objects, before its document, and a loaded desktop answers few of them in
// the time a search has. Below each root the search looks first in the container where it found
// a field last (the next paragraph of a document). It ends after `visitBudget` objects or once
// the tree says no more; what it found by then answers.
class FocusSearch {
public:
    static constexpr int visitBudget = 1024;
    static constexpr int depthLimit = 40;
    static constexpr int manyChildren = 256;

    // The focused element below `root` and the objects the search went through to reach it: the
    // way down from below the root, the focused one last. Empty when nothing below is focused.
    std::vector<ElementRef> find(FocusTree& tree, const ElementRef& root);
    // Objects the last search visited (asked for their states).
    int visits() const { return visits_; }
    // Whether the last search's answer came from below the container of the field found before.
    bool answeredWhereFoundBefore() const { return again_; }

private:
    struct Walked {
        std::vector<ElementRef> way;
        bool takesText = false;
    };
    Walked walk(FocusTree& tree, const ElementRef& root);

    std::map<std::string, std::vector<ElementRef>> found_;  // by the root's identity
    int visits_ = 0;
    bool again_ = false;
};

// An object's name and placeholder are kept on it between reads; its host told of a new name or
// new attributes: asked again at the next read. (`accessible` is an AtspiAccessible*.) Owner
// thread only.
void forgetNamesOf(void* accessible);

// A window's activation (or deactivation) told by an event, by the window's identity: while it
// stands, the window's active state is not asked again. Owner thread only.
void noteWindowActivation(const std::string& window, bool active);

// An element for an AT-SPI object (an AtspiAccessible*, which gains a reference); call on the
// owner thread.
ElementRef atspiElementFor(void* accessible, const std::shared_ptr<AtspiThread>& thread);

// Conversions between offsets in Unicode scalars and in UTF-16 code units of a UTF-8 text.
// Offsets past the end are clamped to the end; a UTF-16 offset inside a surrogate pair gives
// nothing.
int64_t scalarToUTF16Offset(std::string_view text, int64_t scalars);
std::optional<int64_t> utf16ToScalarOffset(std::string_view text, int64_t utf16);

}  // namespace moxel
