#pragma once
// The fill card's controller. When a template that still has numbered blanks has been typed in
// place of its trigger, `present` opens a card beside the caret that asks for the blanks one
// after the other: it builds the fill state from the template, the remembered values, the
// clipboard (never a concealed one) and the writer's contact card, asks the model in the
// background for guesses from the text around the caret, takes every key while the card is
// open, and on commit hands the finished text to `onCommit`, remembers the values (the most
// recent 200) and saves the details the writer entered about themselves.
//
// Main thread only. The model's answers come back through the model seam on the main thread;
// a generation count makes sure an answer only reaches the card it was asked for.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "Accessibility/FieldSnapshot.h"
#include "Extensions/ComposeRequest.h"
#include "FillEngine/FillInference.h"
#include "Geometry/Geometry.h"
#include "Pipeline/PracticeEditor.h"

namespace moxel {

class ContactCards;
class Preferences;
class TemplateStore;

// The model that fills blanks, as the card needs it.
class FillModel {
public:
    virtual ~FillModel() = default;
    // Ready, and allowed to read text of this application (none: the program's own editor).
    virtual bool mayAsk(const std::optional<std::string>& bundleID) = 0;
    // The identifier of the model that answers, when known.
    virtual std::optional<std::string> modelID() = 0;
    // One instruction request; `done` on the main thread with the reply, or nothing when it failed.
    virtual void send(const ComposeRequest::Prompt& prompt, int maxTokens, double seconds,
                      std::function<void(std::optional<std::string>)> done) = 0;
};

// Where the card is drawn.
class FillCardView {
public:
    virtual ~FillCardView() = default;
    // False when the card cannot be placed at this caret.
    virtual bool show(const FillSession& session, const std::string& name, const std::optional<std::string>& title,
                      const Rect& caret) = 0;
    virtual void hide() = 0;
};

class BlankFill final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool open READ isOpen NOTIFY activeChanged)

public:
    // What the card reads around the field it fills.
    class Surroundings {
    public:
        virtual ~Surroundings() = default;
        virtual FillSession::Clipboard clipboard() = 0;               // what is copied, as the user allows
        virtual std::string nearby(const FieldSnapshot& field) = 0;  // the text on screen near the field
    };
    struct Dependencies {
        std::shared_ptr<Preferences> preferences;
        std::shared_ptr<TemplateStore> templates;
        std::shared_ptr<FillModel> model;        // none: the model is never asked
        std::shared_ptr<FillCardView> card;
        std::shared_ptr<ContactCards> contacts;  // none: no contact values
        std::shared_ptr<Surroundings> surroundings;  // none: nothing copied, nothing nearby
    };
    // A field of another application, or one of the program's own editors, and the UTF-16 units
    // before its caret the text replaces.
    struct Target {
        // For an own editor: its text around the caret, the caret's box on screen and this
        // program's process, as a field would show them.
        FieldSnapshot field;
        int64_t deleting = 0;
        std::weak_ptr<PracticeEditor> editor;  // the own editor the text goes into
        bool own = false;                      // an own editor; false: another application

        static Target inEditor(const std::shared_ptr<PracticeEditor>& editor, int64_t deleting);
    };
    struct Count {
        int64_t characters = 0;
        int64_t model = 0;
        int64_t writer = 0;
        int64_t keys = 0;
        bool fromTemplate = false;
        std::optional<FillOrigin> origin;
        bool operator==(const Count&) const = default;
    };
    struct Active {
        FillSession session;
        Target target;
        std::string name;  // the trigger as typed
        std::optional<std::string> title;
        Rect caret;
        int64_t opening = 0;
        int64_t pressed = 0;
    };

    static constexpr std::size_t recentsLimit = 200;
    static constexpr std::size_t valueLimit = 120;  // characters a typed value may reach

    explicit BlankFill(Dependencies dependencies, QObject* parent = nullptr);

    // Opens a card for the snippet's blanks; false when there is nothing to ask or no place for it.
    bool present(const Snippet& snippet, const std::optional<FillOrigin>& origin, const Target& target,
                 const std::string& note, int64_t keys);
    // A key while the card is open (key codes as in settings: Return 36, Tab 48, Escape 53, …).
    void handleKey(int64_t keyCode, const std::string& text, bool shift, bool option);
    void commit();
    void close();
    // The panel's clicks.
    void choose(std::size_t row);
    void focus(std::size_t field);

    bool isOpen() const { return active_.has_value(); }
    const std::optional<Active>& active() const { return active_; }
    const std::map<std::string, std::string>& recents() const { return recents_; }
    void setRecents(std::map<std::string, std::string> recents);

    // Hooks the owner fills in.
    std::function<void()> onOpen;
    std::function<void(const Target&, const std::string& text, int64_t caret, const Count&)> onCommit;

signals:
    void activeChanged();
    void recentsChanged();
    // The writer's details could not be saved; the sentence says so.
    void detailsNotSaved(QString sentence);

private:
    void refresh();
    void read(uint64_t generation, ComposeRequest::Prompt prompt, std::shared_ptr<const Snippet> snippet,
              FillContext context, std::map<int64_t, Template::Blank> blanks);
    void remember(const std::map<std::string, std::string>& values);
    void storeRecents();
    bool saveDetails(const FillSession& session);

    Dependencies d_;
    std::optional<Active> active_;
    std::map<std::string, std::string> recents_;
    std::vector<std::string> order_;  // remembering keys, oldest first
    uint64_t token_ = 0;
};

}  // namespace moxel
