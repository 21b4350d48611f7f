// Telling our posted keys from keys typed through the same XTEST device by someone else: the
// tap claims an event only when it is the next one we announced.
#include <gtest/gtest.h>

#include "Linux/PostedKeys.h"

namespace moxel {
namespace {

constexpr int shift = 50, j = 44, k = 45;

struct Seen {
    int keycode;
    bool press;
    bool ours;
};

TEST(PostedKeys, OnlyTheNextAnnouncedEventIsOurs) {
    const std::vector<PostedKeys::Event> chord = {{shift, true}, {j, true}, {j, false}, {shift, false}};
    struct Case {
        const char* name;
        std::vector<Seen> seen;
    } cases[] = {
        {"ours alone", {{shift, true, true}, {j, true, true}, {j, false, true}, {shift, false, true}}},
        {"someone else's J up before ours",
         {{j, false, false}, {shift, true, true}, {j, true, true}, {j, false, true}, {shift, false, true}}},
        {"someone else's keys in between",
         {{shift, true, true}, {k, true, false}, {j, true, true}, {k, false, false}, {j, false, true},
          {shift, false, true}}},
        {"someone else's keys after ours",
         {{shift, true, true}, {j, true, true}, {j, false, true}, {shift, false, true}, {j, false, false}}},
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
    EXPECT_FALSE(PostedKeys::claim(j, true));  // nothing announced: the user's key
    PostedKeys::announce(2);                   // any two keys
    PostedKeys::announce({{k, true}, {k, false}});
    EXPECT_EQ(PostedKeys::pending(), 4);
    EXPECT_TRUE(PostedKeys::claim(j, true));
    EXPECT_TRUE(PostedKeys::claim(shift, false));
    EXPECT_FALSE(PostedKeys::claim(j, false));
    PostedKeys::withdraw(1);  // the K up could not be sent
    EXPECT_TRUE(PostedKeys::claim(k, true));
    EXPECT_FALSE(PostedKeys::claim(k, false));
    EXPECT_EQ(PostedKeys::pending(), 0);
    PostedKeys::announce(std::vector<PostedKeys::Event>{});
    PostedKeys::withdraw(3);
    EXPECT_EQ(PostedKeys::pending(), 0);
}

}  // namespace
}  // namespace moxel
