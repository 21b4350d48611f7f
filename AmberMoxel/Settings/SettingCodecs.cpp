/*
 * Translates between the untyped values of the preference store and the typed settings of the app
 * model, one codec for each kind of stored value. A `read` that returns nothing leaves the
 * setting's default standing, so each codec chooses between giving up, clamping and substituting a
 * value of its own. The three stored... helpers fetch an entry and insist on its kind, while
 * storedJSON and writeJSON do the same work for the JSON codecs in the header. Most readers ignore
 * the AppSettings argument, but ToneName needs the custom tones in it, which makes the order in
 * which settings are read matter. The writers do not repeat the readers' range checks, so a value
 * out of range is corrected when it is next read.
 */
#include "Settings/SettingCodecs.h"

#include <algorithm>
#include <cmath>

#include "Extensions/WritingTone.h"
#include "Platform/JSONText.h"
#include "Settings/AppSettings.h"

namespace moxel {

namespace {

// Nothing covers two cases, a missing entry and one without a Boolean reading, and callers cannot
// tell them apart.
std::optional<bool> storedBool(const Preferences& store, const std::string& key) {
    auto value = store.object(key);
    if (!value || !value->boolean()) return std::nullopt;
    return *value->boolean();
}

// Accepts a real or an integer, so a delay stored as the whole number 1 reads the same as 1.0. An
// entry of another kind gives nothing, just as a missing one does.
std::optional<double> storedNumber(const Preferences& store, const std::string& key) {
    auto value = store.object(key);
    if (!value) return std::nullopt;
    if (auto d = value->real()) return *d;
    if (auto i = value->integer()) return double(*i);
    return std::nullopt;
}

std::optional<std::string> storedText(const Preferences& store, const std::string& key) {
    auto value = store.object(key);
    if (!value || !value->text()) return std::nullopt;
    return *value->text();
}

}  // namespace

// These texts are what ContextName stores and compares with, so changing one makes entries already
// stored under the old text unreadable, and they fall back to the default.
const char* rawValue(SuggestionContext context) {
    switch (context) {
    case SuggestionContext::one: return "one";
    case SuggestionContext::two: return "two";
    case SuggestionContext::three: return "three";
    case SuggestionContext::five: return "five";
    case SuggestionContext::page: return "page";
    }
    // Reached only for a value outside the enumerators. The switch has no `default`, so a compiler
    // can warn when a new enumerator has no case.
    return "page";
}

AcceptKey defaultWordAccept() { return AcceptKey(KeyCode::tab, 0, "\u21E5"); }
// The text is passed beside the key code and the flag, not worked out from them here, so the three
// arguments must be changed together.
AcceptKey defaultAllAccept() { return AcceptKey(3, KeyFlag::control, "\u2303F"); }
KeyShortcut defaultSelectionShortcut() {
    return KeyShortcut(44, KeyFlag::control | KeyFlag::command, "/");
}

std::vector<std::string> writingTones(const std::vector<std::string>& custom) { return WritingTone::all(custom); }

namespace SettingCodecs {

// A stored JSON `null` does parse, so it is returned as a value and is left to the caller's
// `fromJSON`. Only absent or unparsable bytes give nothing.
std::optional<nlohmann::json> storedJSON(const Preferences& store, const std::string& key) {
    auto bytes = store.data(key);
    if (!bytes) return std::nullopt;
    auto json = JSONText::parseOrDiscarded(*bytes);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

// `encode` also returns nothing when encoding throws, so a failed encoding removes the earlier
// entry instead of leaving an outdated one. The next read then finds no entry and the default
// applies.
void writeJSON(Preferences& store, const std::string& key, const std::optional<std::string>& encoded) {
    if (!encoded) {
        store.removeObject(key);
        return;
    }
    store.set(PreferenceValue(PreferenceBytes(encoded->begin(), encoded->end())), key);
}

// Only a value that was found is inverted. For `paused`, kept under "suggestionsEnabled", a stored
// false reads as true, while a missing entry gives nothing and leaves the default false.
std::optional<bool> InvertedFlag::read(const Preferences& store, const std::string& key, const AppSettings&) {
    if (auto stored = storedBool(store, key)) return !*stored;
    return std::nullopt;
}
// Must invert exactly as `read` does, or the setting would flip each time it is saved and loaded.
void InvertedFlag::write(Preferences& store, const std::string& key, bool value) {
    store.set(PreferenceValue(!value), key);
}

// Returns a value in every case, so the default in the settings table never survives a read.
// `onboardingStep`, which uses this codec, declares 0, the same as a missing entry gives.
std::optional<int> Integer::read(const Preferences& store, const std::string& key, const AppSettings&) {
    return int(store.integer(key));
}
void Integer::write(Preferences& store, const std::string& key, int value) { store.set(PreferenceValue(value), key); }

std::optional<int> AppearanceNumber::read(const Preferences& store, const std::string& key, const AppSettings&) {
    // The clamp works on the 64-bit number before it is narrowed to int. A stored 4294967296
    // becomes 2, whereas narrowing first would typically wrap it to 0. A stored -5 becomes 0.
    return int(std::clamp<int64_t>(store.integer(key), 0, 2));
}
void AppearanceNumber::write(Preferences& store, const std::string& key, int value) {
    store.set(PreferenceValue(value), key);
}

// The outer optional says whether the entry counts, the inner one whether a colour is chosen. This
// reader never returns an empty inner one: a missing or malformed list leaves the default, which
// the settings table declares as no colour.
std::optional<std::optional<SuggestionColor>> ColorList::read(const Preferences& store, const std::string& key,
                                                              const AppSettings&) {
    auto list = store.array(key);
    if (!list || list->size() != 3) return std::nullopt;
    double c[3];
    for (size_t i = 0; i < 3; ++i) {
        const auto& v = (*list)[i];
        // Each component may be a real or an integer, so a list such as 1, 0, 0.5 is read whole.
        // One component of another kind rejects the entire list, so no partly filled colour gets
        // out.
        if (auto d = v.real()) c[i] = *d;
        else if (auto n = v.integer()) c[i] = double(*n);
        else return std::nullopt;
    }
    return SuggestionColor{c[0], c[1], c[2]};
}
void ColorList::write(Preferences& store, const std::string& key, const std::optional<SuggestionColor>& c) {
    // Testing `c` first guards the accesses to its components. No colour and a colour with an
    // infinite or NaN component take the same path, so the next read finds no entry for either.
    bool expressible = c && std::isfinite(c->red) && std::isfinite(c->green) && std::isfinite(c->blue);
    if (expressible) {
        store.set(PreferenceValue(PreferenceList{c->red, c->green, c->blue}), key);
    } else {
        store.removeObject(key);
    }
}

// Never gives nothing: a missing entry, or one without a real reading, counts as 1.0. A stored
// 0.05 comes back as 0.2 and 3.0 as 1.0.
std::optional<double> Opacity::read(const Preferences& store, const std::string& key, const AppSettings&) {
    auto value = store.object(key);
    double opacity = 1.0;
    if (value && value->real()) opacity = *value->real();
    // Must come before the clamp. Comparisons with NaN are false, so std::clamp would pass it
    // through unchanged.
    if (std::isnan(opacity)) opacity = 1.0;
    return std::clamp(opacity, 0.2, 1.0);
}
void Opacity::write(Preferences& store, const std::string& key, double value) { store.set(PreferenceValue(value), key); }

// Unlike Opacity, a missing entry or one of another kind gives nothing here, so the default from
// the settings table applies.
std::optional<double> HintDelay::read(const Preferences& store, const std::string& key, const AppSettings&) {
    auto value = store.object(key);
    if (!value) return std::nullopt;
    double delay;
    if (auto real = value->real()) delay = *real;
    else if (auto integer = value->integer()) delay = double(*integer);
    else return std::nullopt;
    // NaN is caught here because std::min(NaN, 30.0) would return NaN. As worked cases, -1 gives
    // 0, 2.5 stays 2.5 and 45 gives 30.
    if (std::isnan(delay) || delay < 0) return 0.0;
    return std::min(delay, 30.0);
}
void HintDelay::write(Preferences& store, const std::string& key, double value) { store.set(PreferenceValue(value), key); }

std::optional<SuggestionPhrase> PhraseCount::read(const Preferences& store, const std::string& key,
                                                  const AppSettings&) {
    auto value = store.object(key);
    if (!value || !value->integer()) return std::nullopt;
    // Numbers outside the listed cases, such as 1, 2 or 7, leave the default and are not rounded
    // to a neighbour. Casting the number straight to the enumeration would let them through as
    // values without a name.
    switch (*value->integer()) {
    case 0: return SuggestionPhrase::paragraph;
    case 3: return SuggestionPhrase::three;
    case 4: return SuggestionPhrase::four;
    case 5: return SuggestionPhrase::five;
    case 6: return SuggestionPhrase::six;
    default: return std::nullopt;
    }
}
// The cast works because the enumerators carry the stored numbers themselves: `four` is written as
// 4 and `paragraph` as 0. Renumbering them would break the match with the cases in `read`.
void PhraseCount::write(Preferences& store, const std::string& key, SuggestionPhrase value) {
    store.set(PreferenceValue(int(value)), key);
}

std::optional<SuggestionContext> ContextName::read(const Preferences& store, const std::string& key,
                                                   const AppSettings&) {
    auto text = storedText(store, key);
    if (!text) return std::nullopt;
    // The lookup tries each context's raw value, so the two directions share one spelling. A new
    // context must be added to this list as well as to rawValue, or it would be written but never
    // read back. The match is exact: "page" is found, "Page" leaves the default.
    for (auto c : {SuggestionContext::one, SuggestionContext::two, SuggestionContext::three, SuggestionContext::five,
                   SuggestionContext::page})
        if (*text == rawValue(c)) return c;
    return std::nullopt;
}
void ContextName::write(Preferences& store, const std::string& key, SuggestionContext value) {
    store.set(PreferenceValue(rawValue(value)), key);
}

// A missing list becomes an empty one here, so this reader never leaves the default standing.
std::optional<std::vector<std::string>> TextList::read(const Preferences& store, const std::string& key,
                                                       const AppSettings&) {
    return store.stringArray(key).value_or(std::vector<std::string>{});
}
void TextList::write(Preferences& store, const std::string& key, const std::vector<std::string>& value) {
    store.set(PreferenceValue(value), key);
}

// An empty text counts as a stored value and is returned. NonEmptyText is the variant that turns
// it down.
std::optional<std::string> Text::read(const Preferences& store, const std::string& key, const AppSettings&) {
    return storedText(store, key);
}
void Text::write(Preferences& store, const std::string& key, const std::string& value) {
    store.set(PreferenceValue(value), key);
}

std::optional<std::string> NonEmptyText::read(const Preferences& store, const std::string& key, const AppSettings&) {
    auto text = storedText(store, key);
    if (!text || text->empty()) return std::nullopt;
    return text;
}

// Goes through `accepts`, so the reader and a setter that asks the codec hold to one list of
// prefixes. A stored ":" gives nothing, and the default stays.
std::optional<std::string> PrefixChoice::read(const Preferences& store, const std::string& key, const AppSettings&) {
    auto text = storedText(store, key);
    if (!text || !accepts(*text)) return std::nullopt;
    return text;
}

bool PrefixChoice::accepts(const std::string& value) { return value == ";" || value == ";;" || value == ",,"; }

std::optional<std::string> ToneName::read(const Preferences& store, const std::string& key,
                                          const AppSettings& earlier) {
    auto text = storedText(store, key);
    if (!text) return std::nullopt;
    // The custom tones must already have been read into `earlier`. If "Gentle" is one of the
    // user's own and the tone were read first, it would be missing from this list and the stored
    // choice would be dropped for the default. The same happens once a chosen custom tone is no
    // longer in the list.
    auto all = writingTones(earlier.customTones());
    if (std::find(all.begin(), all.end(), *text) == all.end()) return std::nullopt;
    return text;
}

std::optional<ShowDelay> DelaySeconds::read(const Preferences& store, const std::string& key, const AppSettings&) {
    auto seconds = storedNumber(store, key);
    if (!seconds) return std::nullopt;
    // Two different fall-backs meet here. An entry that is not a number has already returned
    // nothing, leaving the declared default, while a number that is not among the offered delays
    // becomes `half` whatever that default is.
    return moxel::showDelay(*seconds).value_or(ShowDelay::half);
}
void DelaySeconds::write(Preferences& store, const std::string& key, ShowDelay value) {
    store.set(PreferenceValue(rawValue(value)), key);
}

std::optional<MainTab> TabName::read(const Preferences& store, const std::string& key, const AppSettings&) {
    auto text = storedText(store, key);
    if (!text) return std::nullopt;
    // An unknown name yields the default tab as a value read, whereas an entry that is not text
    // yields nothing. With the default declared for `tab` in the settings table, both end at the
    // same tab.
    return mainTab(*text).value_or(defaultMainTab());
}
void TabName::write(Preferences& store, const std::string& key, MainTab value) {
    store.set(PreferenceValue(rawValue(value)), key);
}

}  // namespace SettingCodecs
}  // namespace moxel
