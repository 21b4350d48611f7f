#pragma once
// The caret menus as the suggestion road and the key tap meet them: the road's menus port (reads
// of another application's field open the emoji or slash menu, typed keys narrow it, the accept
// key commits it; the own editors present and commit theirs) and the key handler that takes
// Down, Up, Return and Enter while a menu is open for another application's field. Both go to
// one ListMenus.
//
// Main thread only.
#include <memory>

#include "CaretMenu/ListMenus.h"
#include "Keyboard/KeyHandlers.h"
#include "Pipeline/FeaturePorts.h"

namespace moxel {

class CaretMenus final : public MenusPort, public KeyHandler {
public:
    explicit CaretMenus(std::shared_ptr<ListMenus> menus) : menus_(std::move(menus)) {}

    ListMenus& menus() { return *menus_; }

    // MenusPort
    bool commit() override { return menus_->commit(); }
    bool quiet() override { return menus_->quiet(); }
    bool typing(const std::string& prefix) override;
    void present(const std::string& prefix, const std::shared_ptr<PracticeEditor>& editor) override;
    void close(bool slash, bool emoji) override;
    void forgetKeys(bool slash, bool emoji) override { menus_->forgetKeys(slash, emoji); }
    bool holdEmoji(const FieldSnapshot& field) override;
    void presentSlash(const FieldSnapshot& field) override;
    void typed(const std::string& key, double started) override;
    std::optional<double> reread(const std::string& prefix) override { return menus_->reread(prefix); }
    bool open() override;
    bool showing() override { return menus_->command() || menus_->emoji(); }
    bool following() override { return menus_->slashKeys() || menus_->emojiKeys(); }
    bool move(bool down) override { return menus_->move(down); }

    // KeyHandler
    KeyVerdict keyDown(const KeyDown& key) override;
    bool holdsEscape() override { return open(); }

private:
    bool emojiTyped(const std::string& prefix) const;

    std::shared_ptr<ListMenus> menus_;
};

}  // namespace moxel
