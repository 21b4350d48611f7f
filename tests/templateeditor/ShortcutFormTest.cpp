// The shortcut form's filter, its reminder line and the store's verdict on a shortcut.
#include <gtest/gtest.h>

#include "TemplateEditing/ShortcutForm.h"
#include "templatestore/StoreRig.h"

using namespace moxel;

TEST(ShortcutForm, KeepsOnlyWhatAShortcutMayHold) {
    struct Case {
        std::string typed, kept;
    };
    const Case cases[] = {
        {"Hello World", "helloworld"},
        {"Caf\u00e9-2", "caf-2"},
        {"my_note.txt", "mynotetxt"},
        {std::string(50, 'A'), std::string(40, 'a')},
        {" \U0001F600\n", ""},
        {"\u0661\u0662x", "x"},  // digits of other scripts go
    };
    for (const auto& c : cases) EXPECT_EQ(ShortcutForm::allowed(c.typed), c.kept) << c.typed;
}

TEST(ShortcutForm, RemindsHowItIsUsedAndAsksTheStore) {
    EXPECT_EQ(ShortcutForm::reminder(";", "thanks"), "Lower case letters, digits and hyphens. Type ;thanks anywhere, then Tab.");
    EXPECT_EQ(ShortcutForm::reminder(";", ""), "Lower case letters, digits and hyphens. Type ;name anywhere, then Tab.");

    test::StoreRig rig;
    auto& store = rig.loaded();
    ASSERT_TRUE(store.save(test::makeTemplate("taken", "Other"), std::nullopt));
    ASSERT_TRUE(store.save(test::makeTemplate("mine", "Mine"), std::nullopt));
    EXPECT_EQ(ShortcutForm::problem(store, "", std::string("mine")), std::nullopt);
    EXPECT_TRUE(ShortcutForm::problem(store, "taken", std::string("mine")));
    EXPECT_EQ(ShortcutForm::problem(store, "mine", std::string("mine")), std::nullopt);
    EXPECT_EQ(ShortcutForm::problem(store, "free", std::string("mine")), std::nullopt);
}
