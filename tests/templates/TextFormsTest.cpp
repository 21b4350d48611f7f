// Styled text (markdown subset, plain and HTML forms, addresses, placement), template markup
// read for display and written per receiving application, and template proposals.
#include <gtest/gtest.h>

#include "Templates/StyledText.h"
#include "Templates/TemplateMarkup.h"
#include "Templates/TemplateProposal.h"
#include "templates/TemplateTestSupport.h"

using namespace moxel;
using R = StyledText::Run;

TEST(StyledText, ReadsAndWritesMarkdown) {
    auto text = StyledText::fromMarkdown("**Ned Farrow**\n[Book a call](https://book.fernhill.example/ned)");
    // A line break gets an unstyled run of its own, and a link's run holds only the words between
    // the brackets; the address sits beside them.
    EXPECT_EQ(text.runs, (std::vector<R>{R("Ned Farrow", true), R("\n", false),
                                          R("Book a call", false, std::string("https://book.fernhill.example/ned"))}));
    EXPECT_EQ(text.markdown(), "**Ned Farrow**\n[Book a call](https://book.fernhill.example/ned)");

    // Each star is escaped in the source, so the stars are read as words. Writing has to put the
    // backslashes back, or the result would read back as bold.
    auto escaped = StyledText::fromMarkdown("\\*\\*words\\*\\*");
    EXPECT_EQ(escaped.runs, (std::vector<R>{R("**words**", false)}));
    EXPECT_EQ(escaped.markdown(), "\\*\\*words\\*\\*");
    // Unclosed, empty or line-crossing bold, and links with a space in the address, no words, no
    // address or no closing parenthesis, all stay plain words.
    for (const char* plain : {"**open", "****", "**a\nb**", "[x](a b)", "[](x)", "[x]()", "[x](y"})
        EXPECT_FALSE(StyledText::fromMarkdown(plain).isStyled()) << plain;

    // The constructor splits a linked run at its line break into "two", the break and "lines", and
    // the break carries no link. Markdown links cannot cross lines here, so each half needs its
    // own.
    StyledText split({R("two\nlines", false, std::string("https://x.example"))});
    EXPECT_EQ(split.runs.size(), 3u);
    EXPECT_FALSE(split.runs[1].link);
    EXPECT_EQ(StyledText::fromMarkdown("[two\nlines](https://x.example)").isStyled(), false);
    // Spaces at the edges of a bold run move outside the stars: two before, one after.
    EXPECT_EQ(StyledText({R("  hi ", true)}).markdown(), "  **hi** ");
    // A raw space would make the link unreadable and a raw ")" would end the address early, so
    // both are percent-encoded.
    EXPECT_EQ(StyledText({R("a b", false, std::string("https://x.example/a b)"))}).markdown(),
              "[a b](https://x.example/a%20b%29)");
}

TEST(StyledText, WritesPlainAndHTML) {
    EXPECT_EQ(StyledText({R("www.Fernhill.example/", false, std::string("https://fernhill.example"))}).plain(),
              "www.Fernhill.example/");
    EXPECT_EQ(StyledText({R("+44 1632 960123", false, std::string("tel:+441632960123"))}).plain(), "+44 1632 960123");
    EXPECT_EQ(StyledText({R("Call me", false, std::string("tel:+441632960123"))}).plain(), "Call me (+441632960123)");
    EXPECT_EQ(StyledText({R("Mail", false, std::string("MAILTO:ned@fernhill.example"))}).plain(),
              "Mail (ned@fernhill.example)");

    // HTML collapses neighbouring spaces, so the second of a pair, or one at the start, becomes a
    // non-breaking space.
    EXPECT_EQ(StyledText({R("a  b", false)}).html(), "<span>a &nbsp;b</span>");
    EXPECT_EQ(StyledText({R(" x", false)}).html(), "<span>&nbsp;x</span>");
    // The two UTF-8 bytes are one character, U+00E9, written as its decimal number 233, which
    // keeps the output ASCII.
    EXPECT_EQ(StyledText({R("\xC3\xA9\n<", true)}).html(), "<b>&#233;<br>&lt;</b>");
    EXPECT_EQ(StyledText().html(), "");
    EXPECT_EQ(StyledText({R("go", true, std::string("https://x.example/?a=1&b=\"2\""))}).html(),
              "<a href=\"https://x.example/?a=1&amp;b=&quot;2&quot;\"><b>go</b></a>");
}

// Only https, http, mailto and tel reach an href: pasted or written links of other schemes
// keep their words and lose the link.
TEST(StyledText, KeepsOnlyAllowedLinkSchemes) {
    for (const char* address : {"javascript:alert(1)", "JavaScript:alert(1)", "file:///etc/passwd", "data:text/html,x",
                                "vbscript:x", "//evil.example"}) {
        StyledText pasted({R("click", false, std::string(address))});
        EXPECT_FALSE(pasted.isStyled()) << address;
        EXPECT_EQ(pasted.html().find("href"), std::string::npos) << address;
        StyledText written = StyledText::fromMarkdown(std::string("[click](") + address + ")");
        EXPECT_EQ(written.html().find("href"), std::string::npos) << address;
    }
    // Pushing onto runs directly skips the constructor's link check, so html() has to check the
    // scheme again itself.
    StyledText forced;
    forced.runs.push_back(R("x", false, std::string("javascript:alert(1)")));
    EXPECT_EQ(forced.html(), "<span>x</span>");
    for (const char* address : {"https://a.example", "HTTP://a.example", "mailto:a@b.example", "tel:+1"})
        EXPECT_TRUE(StyledText({R("x", false, std::string(address))}).isStyled()) << address;
}

TEST(StyledText, MakesAddressesAndPlacesItself) {
    EXPECT_EQ(StyledText::address("https://a b"), std::nullopt);
    EXPECT_EQ(StyledText::address("ned@fernhill.example"), "mailto:ned@fernhill.example");
    // Only the plus sign and the digits survive; brackets, spaces and hyphens go. Five bare
    // digits, as in the next check, are too few for a phone number.
    EXPECT_EQ(StyledText::address("+44 (1632) 960-123-45"), "tel:+44163296012345");
    EXPECT_EQ(StyledText::address("12345"), std::nullopt);
    EXPECT_EQ(StyledText::address("fernhill.example"), "https://fernhill.example");
    EXPECT_EQ(StyledText::address(".fernhill"), std::nullopt);
    EXPECT_EQ(StyledText::address("fernhill."), std::nullopt);
    EXPECT_EQ(StyledText::address(std::string(2049, 'a') + ".example"), std::nullopt);
    EXPECT_EQ(StyledText::shown("MAILTO:ned@x.example"), "ned@x.example");
    EXPECT_EQ(StyledText::shown("https://x.example"), "https://x.example");

    // The name spans two runs, so it has to be matched against their joined words. Placing gives
    // nothing when the text lacks those words or when no run is styled.
    StyledText signature({R("Ned", true), R(" Farrow", false)});
    EXPECT_FALSE(StyledText::placing(signature, "no name here"));
    EXPECT_FALSE(StyledText::placing(StyledText({R("Ned Farrow", false)}), "Ned Farrow"));
    auto placement = StyledText::placing(signature, "Ned Farrow, Ned Farrow");
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->places.size(), 2u);
    EXPECT_TRUE(placement->keepsLength());

    // The range starts at 10 and is 20 long, and 12 units replace it. Positions up to 10 stay put,
    // those inside or at its end (15, 30) land on 10 + 12 = 22, and later ones shift by 8, so 40
    // becomes 32.
    StyledText::Placement fixed;
    fixed.places.push_back({UTF16Range{10, 20}, 12});
    EXPECT_EQ(fixed.pasted(5), 5);
    EXPECT_EQ(fixed.pasted(10), 10);
    EXPECT_EQ(fixed.pasted(15), 22);
    EXPECT_EQ(fixed.pasted(30), 22);
    EXPECT_EQ(fixed.pasted(40), 32);

    // Trimming works across runs: those holding only whitespace disappear, and the bold run loses
    // its own leading spaces.
    StyledText padded({R(" \n", false), R("  word", true), R(" ", false)});
    EXPECT_EQ(padded.trimmed().runs, (std::vector<R>{R("word", true)}));
}

TEST(TemplateMarkup, ReadsLinesForDisplay) {
    using M = TemplateMarks;
    // A fence line gives no value at all, while an empty line gives an empty list, so callers must
    // tell the two apart.
    EXPECT_FALSE(TemplateMarkup::runs("  ```"));
    EXPECT_TRUE(TemplateMarkup::runs("")->empty());
    auto heading = *TemplateMarkup::runs("## Big news");
    ASSERT_EQ(heading.size(), 1u);
    // The last field is where the run's words start in the source line: 3, after "## ".
    EXPECT_EQ(heading[0], (TemplateMarkup::Run{"Big news", M::bold(), 3}));
    EXPECT_EQ(TemplateMarkup::runs("####### x")->front().marks, M{});
    auto bullet = *TemplateMarkup::runs("- item");
    EXPECT_EQ(bullet[0], (TemplateMarkup::Run{"\xE2\x80\xA2 item", M{}, 0}));
    EXPECT_EQ(TemplateMarkup::runs("-item")->front().text, "-item");

    auto mixed = *TemplateMarkup::runs("**bold `code` here**");
    ASSERT_EQ(mixed.size(), 3u);
    // Two stars, "bold", a space and the backtick take up positions 0 to 7, so "code" starts at 8.
    // It keeps the surrounding bold as well as its own mark.
    EXPECT_EQ(mixed[1], (TemplateMarkup::Run{"code", M::bold().unioned(M::code()), 8}));
    auto code = *TemplateMarkup::runs("`**x**`");
    EXPECT_EQ(code[0].text, "**x**");
    EXPECT_EQ(code[0].marks, M::code());
    // Neighbouring links carry equal marks but must stay separate runs.
    auto links = *TemplateMarkup::runs("[a](x)[b](y)");
    EXPECT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].marks, M::link());
    EXPECT_EQ(TemplateMarkup::runs("snake_case_word and 2*3*4")->size(), 1u);
}

TEST(TemplateFormat, WritesForTheReceivingApplication) {
    using F = TemplateFormat;
    EXPECT_EQ(TemplateFormats::of(std::nullopt, std::nullopt), F::markdown);
    EXPECT_EQ(TemplateFormats::of(std::string("firefox-esr"), std::string("gist.github.com")), F::markdown);
    // A site matches by whole name or subdomain, so merely ending in the same letters is not
    // enough.
    EXPECT_EQ(TemplateFormats::of(std::string("firefox-esr"), std::string("notgithub.com")), F::plain);
    EXPECT_EQ(TemplateFormats::of(std::string("chromium"), std::string("app.slack.com")), F::slack);
    EXPECT_EQ(TemplateFormats::of(std::string("slack"), std::nullopt), F::slack);
    EXPECT_EQ(TemplateFormats::of(std::string("obsidian"), std::nullopt), F::markdown);
    EXPECT_EQ(TemplateFormats::of(std::string("idea"), std::nullopt), F::markdown);
    EXPECT_EQ(TemplateFormats::of(std::string("kitty"), std::nullopt), F::markdown);
    EXPECT_EQ(TemplateFormats::of(std::string("gedit"), std::nullopt), F::plain);

    std::string text = "# Title\n  * item [site](https://x.example) **bold** _it_ `code`\n```\nfenced\n```";
    // Fence lines vanish with their line breaks while the fenced text stays, and the bullet keeps
    // its indentation.
    EXPECT_EQ(TemplateFormats::apply(F::plain, text),
              "Title\n  \xE2\x80\xA2 item site (https://x.example) bold it code\nfenced");
    EXPECT_EQ(TemplateFormats::apply(F::slack, "# Title\n**bold** __under__ _it_"), "*Title*\n*bold* _under_ _it_");
    EXPECT_EQ(TemplateFormats::apply(F::markdown, text), text);
}

TEST(TemplateProposal, TurnsAMessageIntoATemplate) {
    moxel::test::PinnedMoment pinned;
    auto prompt = TemplateProposal::prompt("Hello");
    // This pins the exact length of the system text, so an edit that changes its length has to
    // update the number.
    EXPECT_EQ(prompt.system.size(), 597u);
    EXPECT_EQ(prompt.user, "<message>Hello</message>");
    EXPECT_EQ(prompt.examples.size(), 1u);
    // The message is cut to 3000 characters; the opening and closing tags add 9 + 10 = 19.
    EXPECT_EQ(TemplateProposal::prompt(std::string(3100, 'x')).user.size(), 3000u + 19u);

    std::string message =
        "Hi Marisol,\n\nYour order 48213 shipped today and should arrive by Thursday 14 November. You can track it at "
        "parcelsite/48213.\n\nThanks,\nJoost";
    // A part is kept only if its words occur in the message, whatever their case, and it takes the
    // message's spelling: "marisol" becomes "Marisol". "nowhere", the line without a colon and the
    // 10:30 line drop out, leaving four.
    auto reply = TemplateProposal::parse(
        "Title: Order shipped\nWHEN: Telling a customer their order is on its way\n- marisol: the customer's first "
        "name\n- 48213: order number\n- Thursday 14 November: delivery date\n- Joost: your name\n- nowhere: x\n"
        "- no colon here\n- 10:30: start time",
        message);
    EXPECT_EQ(reply.title, "Order shipped");
    EXPECT_EQ(reply.when, "Telling a customer their order is on its way");
    ASSERT_EQ(reply.parts.size(), 4u);
    EXPECT_EQ(reply.parts[0].words, "Marisol");
    EXPECT_EQ(TemplateProposal::parse("", message).parts.size(), 0u);

    // Blanks are numbered in order, and repeated words share a number, so both places with 48213
    // become blank 2.
    Template t = TemplateProposal::make(message, reply.parts, reply.title, reply.when);
    EXPECT_EQ(t.text,
              "Hi ${1:Marisol},\n\nYour order ${2:48213} shipped today and should arrive by ${3:Thursday 14 November}. "
              "You can track it at parcelsite/${2:48213}.\n\nThanks,\n${4:Joost}");
    EXPECT_EQ(t.trigger, "order-shipped");
    EXPECT_EQ(t.blank(1)->hint, "the customer's first name");
    EXPECT_EQ(t.blank(3)->type, Template::Blank::Kind::date);
    EXPECT_FALSE(t.blank(1)->type);
    EXPECT_TRUE(Template::isValid(t.id));
    EXPECT_EQ(t.problem(), std::nullopt);

    // A dollar sign in the message is escaped to keep it apart from the one that opens a blank,
    // and backslashes are doubled inside a blank. The title falls back to the message, unescaped.
    Template escaped = TemplateProposal::make("Pay $5 to a\\b", {{"a\\b", "path", std::nullopt}}, std::nullopt, std::nullopt);
    EXPECT_EQ(escaped.text, "Pay \\$5 to ${1:a\\\\b}");
    EXPECT_EQ(escaped.title, "Pay $5 to a\\b");
    Template empty = TemplateProposal::make("", {}, std::nullopt, std::nullopt);
    EXPECT_EQ(empty.title, "New template");
    EXPECT_EQ(empty.text, "");
    EXPECT_FALSE(empty.blanks);

    // A leading "#" belongs to the number. 12 is too short, and the digits around a decimal point
    // don't count.
    auto numbers = TemplateProposal::detected("Order #48213 and 12 and 3.1415 and 9999");
    std::vector<std::string> words;
    for (const auto& part : numbers) {
        if (part.name == "number") words.push_back(part.words);
    }
    EXPECT_EQ(words, (std::vector<std::string>{"#48213", "9999"}));
}
