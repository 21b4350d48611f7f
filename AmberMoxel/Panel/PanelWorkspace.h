#pragma once
// Where a template chosen in the status panel goes: the application and field in front when the
// panel opened (`PanelTarget`), the outcome of an insertion (`PanelInsertion`) and the operations
// on the running desktop that an insertion needs (`PanelWorkspace`). Main thread; every
// operation answers once, on the main thread, and reports failure only through its answer.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <utility>

#include "Accessibility/FieldSnapshot.h"
#include "Templates/StyledText.h"

namespace moxel {

class AccessibilityReader;
class MainQueue;
struct RunningApplication;

struct PanelTarget {
    pid_t pid = 0;
    std::string name;
    std::optional<FieldSnapshot> field;
};

enum class PanelInsertion { typed, card, copied, refused };

// What an insertion types: the text, and where the writer's styled signature goes in it.
struct PanelText {
    std::string text;
    std::optional<StyledText::Placement> styled;
};
const char* rawValue(PanelInsertion insertion);

class PanelWorkspace {
public:
    virtual ~PanelWorkspace() = default;
    // The application in front, unless it is this one.
    virtual std::optional<std::pair<pid_t, std::string>> frontmost() = 0;
    // The editable focused field of that application.
    virtual void field(pid_t pid, std::function<void(std::optional<FieldSnapshot>)> done) = 0;
    // Brings the application to the front; true once it is there.
    virtual void activate(pid_t pid, std::function<void(bool)> done) = 0;
    // Types the text into the field read just before; true when it went in.
    virtual void type(std::string text, std::optional<StyledText::Placement> styled, FieldSnapshot field,
                      std::function<void(bool)> done) = 0;
    // Puts plain text on the clipboard.
    virtual void copy(const std::string& text) = 0;
};

// Raises the top-most mapped window of `pid` and asks for its focus; false when it has none.
// The desktop's (Linux/X11WindowRaise.cpp).
bool raiseApplicationWindow(pid_t pid);

// The desktop's own: fields and the front application through the accessibility reader, windows
// raised through raiseApplicationWindow, the clipboard through Qt.
class SystemPanelWorkspace final : public PanelWorkspace, public std::enable_shared_from_this<SystemPanelWorkspace> {
public:
    static constexpr double activationPoll = 0.02;
    static constexpr int activationPolls = 50;
    // A raised application tells of its focused field a while after its window is in front:
    // its field is looked for this often (each look one read) before it counts as having none.
    static constexpr int focusLooks = 40;
    static constexpr double focusLook = 0.05;

    SystemPanelWorkspace(std::shared_ptr<AccessibilityReader> reader, std::function<std::set<std::string>()> excluded,
                         int ownPID);

    std::optional<std::pair<pid_t, std::string>> frontmost() override;
    void field(pid_t pid, std::function<void(std::optional<FieldSnapshot>)> done) override;
    void activate(pid_t pid, std::function<void(bool)> done) override;
    void type(std::string text, std::optional<StyledText::Placement> styled, FieldSnapshot field,
              std::function<void(bool)> done) override;
    void copy(const std::string& text) override;

private:
    void poll(pid_t pid, int left, std::function<void(bool)> done);
    void awaitField(pid_t pid, int left, std::function<void(bool)> done);

    std::shared_ptr<AccessibilityReader> reader_;
    std::shared_ptr<RunningApplication> front_;
    std::function<std::set<std::string>()> excluded_;
    int ownPID_ = 0;
};

}  // namespace moxel
