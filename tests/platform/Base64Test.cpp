/*
 * Checks encoding and decoding against the same table in both directions, one case for each
 * padding length, and checks that decoding gives no value for text that departs from the strict
 * padded standard form.
 */
#include "Platform/Base64.h"

#include <gtest/gtest.h>

using namespace moxel;

TEST(Base64, EncodesAndDecodesEveryPaddingLength) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {std::string("\0\xff\xfe", 3), "AP/+"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(base64::encode(bytes), text);
        EXPECT_EQ(base64::decode(text), bytes) << text;
    }
}

TEST(Base64, RefusesAnythingButStrictStandardText) {
    for (const char* text : {"Zg", "Zg=", "Zm9v\n", " Zm9v", "Zm-_", "Z===", "Zg==Zg==", "=Zg=", "Zm9v===="})
        EXPECT_EQ(base64::decode(text), std::nullopt) << text;
}
