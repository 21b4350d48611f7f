// Telling our posted keys from keys typed through the same XTEST device by someone else: the
// tap claims an event only when it is the next one we announced.
#include <gtest/gtest.h>

#include "Linux/PostedKeys.h"

namespace moxel {
namespace {

constexpr int shiftCode = 50, jCode = 44, kCode = 45;

struct Seen {
    int keycode;
    bool press;
    bool ours;
};

TEST(PostedKeys, OnlyTheNextAnnouncedEventIsOurs) {
    const std::vector<PostedKeys::Event> chord = {{shiftCode, true}, {jCode, true}, {jCode, false}, {shiftCode, false}};
    struct Case {
        const char* name;
        std::vector<Seen> seen;
    } cases[] = {
        {"ours alone", {{shiftCode, true, true}, {jCode, true, true}, {jCode, false, true}, {shiftCode, false, true}}},
        {"someone else's J up before ours",
         {{jCode, false, false}, {shiftCode, true, true}, {jCode, true, true}, {jCode, false, true}, {shiftCode, false, true}}},
        {"someone else's keys in between",
         {{shiftCode, true, true}, {kCode, true, false}, {jCode, true, true}, {kCode, false, false}, {jCode, false, true},
          {shiftCode, false, true}}},
        {"someone else's keys after ours",
         {{shiftCode, true, true}, {jCode, true, true}, {jCode, false, true}, {shiftCode, false, true}, {jCode, false, false}}},
    };
    for (const auto& c : cases) {
        PostedKeys::reset();
        PostedKeys::announce(chord);
        for (size_t i = 0; i < c.seen.size(); ++i)
            EXPECT_EQ(PostedKeys::claim(c.seen[i].keycode, c.seen[i].press), c.seen[i].ours) << c.name << " #" << i;
        EXPECT_EQ(PostedKeys::pending(), 0) << c.name;
    }
}

TEST(PostedKeys, CountedAnnouncementsAndWithdrawalsMixWithNamedOnes) {
    PostedKeys::reset();
    EXPECT_FALSE(PostedKeys::claim(jCode, true));  // nothing announced: the user's key
    PostedKeys::announce(2);                   // any two keys
    PostedKeys::announce({{kCode, true}, {kCode, false}});
    EXPECT_EQ(PostedKeys::pending(), 4);
    EXPECT_TRUE(PostedKeys::claim(jCode, true));
    EXPECT_TRUE(PostedKeys::claim(shiftCode, false));
    EXPECT_FALSE(PostedKeys::claim(jCode, false));
    PostedKeys::withdraw(1);  // the K up could not be sent
    EXPECT_TRUE(PostedKeys::claim(kCode, true));
    EXPECT_FALSE(PostedKeys::claim(kCode, false));
    EXPECT_EQ(PostedKeys::pending(), 0);
    PostedKeys::announce(std::vector<PostedKeys::Event>{});
    PostedKeys::withdraw(3);
    EXPECT_EQ(PostedKeys::pending(), 0);
}

}  // namespace
}  // namespace moxel
