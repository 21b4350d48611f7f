// The user's details filled from their own contact card.
#include "Platform/Log.h"
#include "TemplateStore/TemplateFiles.h"
#include "TemplateStore/TemplateStore.h"
#include "Text/TemplateText.h"

namespace moxel {

// Brings a value into a form for comparing only; the result is never stored. Commas and white
// space both end a word, and words are joined by one space, so "12 High St,  Leeds" and "12 High
// St Leeds" come out the same.
std::string CardFill::fold(const std::string& value) {
    std::string folded = templatetext::folded(value);
    std::string out, word;
    auto flush = [&] {
        // An empty word adds nothing, so separators in a row or at the start leave no extra space.
        if (!word.empty()) out += (out.empty() ? "" : " ") + word;
        word.clear();
    };
    for (auto c : templatetext::characters(folded)) {
        if (c == "," || templatetext::isWhiteSpaceScalar(templatetext::firstScalar(c))) flush();
        else word += c;
    }
    // The last word has no separator after it and would be lost without this call.
    flush();
    return out;
}

CardFill TemplateStore::fillDetailsFromContactCard(const std::set<std::string>& replacing) {
    CardFill out;
    if (!contacts_) {
        out.kind = CardFill::Kind::accessOff;
        return out;
    }
    switch (contacts_->access()) {
    case ContactCards::Access::notDetermined:
        if (!contacts_->requestAccess()) {
            out.kind = CardFill::Kind::accessOff;
            return out;
        }
        break;
    case ContactCards::Access::denied:
    case ContactCards::Access::restricted: out.kind = CardFill::Kind::accessOff; return out;
    default: break;
    }
    std::optional<std::map<std::string, std::string>> card;
    try {
        card = contacts_->myCard();
    } catch (const ContactCardError&) {
        out.kind = CardFill::Kind::accessOff;
        return out;
    } catch (const std::exception& e) {
        // Access is there; the card itself cannot be used. Its own sentence says why.
        Log::warning("TEMPLATES", e.what());
        out.kind = CardFill::Kind::unreadable;
        out.problem = e.what();
        return out;
    }
    if (!card || card->empty()) {
        out.kind = CardFill::Kind::noMyCard;
        return out;
    }
    // Changes go into a copy, so me_ stays as it was on each path that returns before the write.
    MeProfile copy = me_;
    std::vector<std::string> replaced;
    for (const auto& [key, label] : MeProfile::known()) {
        auto it = card->find(key);
        if (it == card->end()) continue;
        std::string value = templatetext::trimWhiteSpaceAndLineBreaks(it->second);
        // A blank value on the card neither clears a detail nor counts as a difference.
        if (value.empty()) continue;
        auto yours = copy.value(key);
        if (!yours) {
            copy.values[key] = value;
            out.added.push_back(key);
        } else if (CardFill::fold(*yours) == CardFill::fold(value)) {
            // The user's own spelling stays when both fold alike, even if the key is in replacing.
            continue;
        } else if (replacing.count(key)) {
            copy.values[key] = value;
            replaced.push_back(key);
        } else {
            // Without the key in replacing, the detail is kept and both values are reported.
            out.differs.push_back(CardFill::Difference{key, *yours, value});
        }
    }
    if (out.added.empty() && replaced.empty()) {
        out.kind = CardFill::Kind::filled;
        return out;
    }
    std::string data;
    try {
        data = copy.encoded();
    } catch (const std::exception&) {
        return CardFill{CardFill::Kind::notSaved, {}, {}, {}};
    }
    // me_ is assigned only after Me.json is written, so memory never runs ahead of the file.
    if (!loaded_ || !TemplateFiles::write(data, root() / "Me.json")) return CardFill{CardFill::Kind::notSaved, {}, {}, {}};
    assign(me_, copy, Field::me);
    if (!replaced.empty()) return CardFill{CardFill::Kind::replaced, {}, {}, replaced};
    out.kind = CardFill::Kind::filled;
    return out;
}

}  // namespace moxel
