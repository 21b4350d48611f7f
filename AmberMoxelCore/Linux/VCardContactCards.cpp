/*
 * Reads the user's contact details and photo from a vCard file whose path is kept in the
 * preferences. The text passes from a size-limited read through unfolding and line parsing to the
 * properties of the first card, and one property is then chosen for each detail. myCard and
 * myPhoto look up the path and read the file on each call; nothing is cached here. The login
 * account fills in a missing name, and its home directory can supply a picture when the card gives
 * none.
 */
#include "Linux/VCardContactCards.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <sstream>
#include <vector>

#include "Platform/Base64.h"
#include "Platform/Log.h"
#include "Settings/CoreSettings.h"

namespace moxel {

namespace fs = std::filesystem;

namespace {

// Changes ASCII letters only, whatever the process locale; the bytes of other UTF-8 characters
// pass unchanged.
std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return text;
}

std::string trim(const std::string& text) {
    std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return {};
    std::size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

// One content line: its name, what its parameters say (bare ones count as TYPE) and its raw
// value. Only what the details need is kept, so a line of a million parameters costs no more
// than its bytes.
struct Property {
    std::string name;
    std::string value;
    bool preferred = false;
    std::string types;     // the TYPE values, upper-case, one a line
    std::string encoding;  // the ENCODING value, upper-case

    // A substring test, because one entry may hold a list: TYPE="work,fax" is stored as "WORK,FAX"
    // and counts as FAX. The argument must be upper-case, as the stored values are.
    bool hasType(const std::string& type) const { return types.find(type) != std::string::npos; }
};

// Joins folded lines: one that begins with a space or tab continues the line before and loses that
// one character, so "NOTE:ab" followed by " cd" gives "NOTE:abcd". Both LF and CRLF endings are
// accepted.
std::vector<std::string> unfolded(const std::string& text) {
    std::vector<std::string> lines;
    std::string current;
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (!raw.empty() && (raw[0] == ' ' || raw[0] == '\t') && !lines.empty()) {
            lines.back() += raw.substr(1);
            continue;
        }
        lines.push_back(raw);
    }
    return lines;
}

// Finds the colon that ends the header, then cuts the header at each ";" outside quotes. For
// item1.TEL;TYPE="cell,voice";PREF=1:123 the name is TEL, types holds "CELL,VOICE", preferred is
// set and the value is "123". A line without such a colon gives nothing. The value stays escaped,
// since only the caller knows whether it is structured.
std::optional<Property> parse(const std::string& line) {
    // The value starts after the first ":" outside double quotes.
    bool quoted = false;
    std::size_t colon = std::string::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string::npos) return std::nullopt;
    Property p;
    p.value = line.substr(colon + 1);
    auto take = [&](std::size_t start, std::size_t end, bool first) {
        std::string piece = line.substr(start, end - start);
        if (first) {
            std::string name = upper(piece);
            if (auto dot = name.find('.'); dot != std::string::npos) name = name.substr(dot + 1);  // a group
            p.name = name;
            return;
        }
        auto equals = piece.find('=');
        std::string key = equals == std::string::npos ? "TYPE" : upper(piece.substr(0, equals));
        std::string value = equals == std::string::npos ? piece : piece.substr(equals + 1);
        value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
        value = upper(value);
        // The number after PREF is not compared: PREF=2 marks a property as preferred just as
        // PREF=1 does.
        if (key == "PREF" || (key == "TYPE" && value.find("PREF") != std::string::npos)) p.preferred = true;
        if (key == "TYPE" && !value.empty()) p.types += value + "\n";
        if (key == "ENCODING") p.encoding = value;
        // vCard 2.1 writes the encoding bare.
        if (key == "TYPE" && (value == "BASE64" || value == "B")) p.encoding = value;
    };
    quoted = false;
    std::size_t start = 0;
    bool first = true;
    for (std::size_t i = 0; i < colon; ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ';' && !quoted) {
            take(start, i, first);
            first = false;
            start = i + 1;
        }
    }
    // The last piece has no ";" after it. On a line without parameters this is the only call, and
    // it yields the name.
    take(start, colon, first);
    return p;
}

// Text with the vCard escapes read; structured values split at unescaped ";" first.
std::string unescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "\n" and "\N" become a line break, any other escaped character stands for itself, and a
        // lone backslash at the very end is kept.
        if (text[i] == '\\' && i + 1 < text.size()) {
            char next = text[++i];
            out += (next == 'n' || next == 'N') ? '\n' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The first `most` components of a structured value (fewer when it has fewer); the reading
// stops there, so a value of millions of separators costs no more than its first components.
std::vector<std::string> components(const std::string& value, std::size_t most) {
    std::vector<std::string> out;
    std::string current;
    for (std::size_t i = 0; i < value.size() && out.size() < most; ++i) {
        // Escapes are copied whole and read only after the split, so an escaped ";" does not
        // separate. With most = 2, "A\;B;C;D" gives "A;B" and "C".
        if (value[i] == '\\' && i + 1 < value.size()) {
            current += value[i];
            current += value[++i];
        } else if (value[i] == ';') {
            out.push_back(unescaped(current));
            current.clear();
        } else {
            current += value[i];
        }
    }
    // Adds the component that has no separator after it. Even an empty value gives one empty
    // component, so with most at least 1 the result has a first element, which read relies on for
    // ORG.
    if (out.size() < most) out.push_back(unescaped(current));
    return out;
}

// Takes the first preferred property of that name, else the first without a type to avoid, else
// the first at all. Preference is tested before the types, so a preferred fax number is still
// chosen. Blank values do not count. The pointer leads into `properties`, which must stay alive
// and unchanged while it is used.
const Property* choose(const std::vector<Property>& properties, const std::string& name,
                       const std::vector<std::string>& avoid = {}) {
    const Property* first = nullptr;
    const Property* plain = nullptr;
    for (const auto& p : properties) {
        if (p.name != name || trim(p.value).empty()) continue;
        if (p.preferred) return &p;
        if (!first) first = &p;
        bool avoided = std::any_of(avoid.begin(), avoid.end(), [&](const std::string& t) { return p.hasType(t); });
        if (!avoided && !plain) plain = &p;
    }
    return plain ? plain : first;
}

// The properties named `used` of the first card of a vCard text; nothing when it has no card.
std::optional<std::vector<Property>> firstCard(const std::string& text, const std::set<std::string>& used) {
    std::vector<Property> properties;
    bool inside = false, found = false;
    for (const auto& line : unfolded(text)) {
        auto p = parse(line);
        // A line that does not parse is passed over and does not spoil the card.
        if (!p) continue;
        if (p->name == "BEGIN" && upper(trim(p->value)) == "VCARD") {
            inside = true;
            found = true;
            continue;
        }
        if (p->name == "END" && upper(trim(p->value)) == "VCARD") {
            // The end of the first card stops the reading, so details of later cards are not mixed
            // in. An END before any BEGIN is ignored, and a card without END runs to the end of
            // the text.
            if (inside) break;
            continue;
        }
        if (inside && used.count(p->name)) properties.push_back(std::move(*p));
    }
    if (!found) return std::nullopt;
    return properties;
}

// Unfolding takes one character of indentation from each continued line; deeper indentation stays
// in the value and has to go before the base64 is decoded.
std::string withoutWhiteSpace(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') out += c;
    return out;
}

// One bad escape fails the whole text, so damaged bytes are not passed on as a photo. "%41b" gives
// "Ab"; "a%2" and "%zz" give nothing.
std::optional<std::string> percentDecoded(const std::string& text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || hex(text[i + 1]) < 0 || hex(text[i + 2]) < 0) return std::nullopt;
        out += char(hex(text[i + 1]) * 16 + hex(text[i + 2]));
        i += 2;
    }
    return out;
}

// The bytes of one PHOTO line; nothing for an outside address or text that does not decode.
std::optional<std::string> photoBytes(const Property& p) {
    std::optional<std::string> bytes;
    if (p.encoding == "B" || p.encoding == "BASE64") {
        bytes = base64::decode(withoutWhiteSpace(p.value));
    } else {
        // A data: address; some writers escape its comma.
        std::string value = trim(p.value);
        value.erase(std::remove(value.begin(), value.end(), '\\'), value.end());
        if (upper(value.substr(0, 5)) != "DATA:") return std::nullopt;  // never fetched
        auto comma = value.find(',');
        if (comma == std::string::npos) return std::nullopt;
        // In "data:image/png;base64,iVBO" the comma is at 21, so the header is the 16 characters
        // from 5 on and the payload is "iVBO". Only the header is upper-cased: base64
        // distinguishes case, and the payload must keep it.
        std::string header = upper(value.substr(5, comma - 5));
        std::string payload = value.substr(comma + 1);
        bool base64Payload = header.size() >= 7 && header.compare(header.size() - 7, 7, ";BASE64") == 0;
        bytes = base64Payload ? base64::decode(withoutWhiteSpace(payload)) : percentDecoded(payload);
    }
    if (!bytes) Log::info("TEMPLATES", "The contact card's photo does not decode: no photo.");
    // An empty photo counts as none, which lets myPhoto go on to the account's picture.
    if (bytes && bytes->empty()) return std::nullopt;
    return bytes;
}

// What a bounded read of a file found: its text (nothing when it cannot be read), or that it
// is larger than the limit (then at most limit + 1 bytes were read).
struct BoundedRead {
    std::optional<std::string> text;
    bool tooLarge = false;
};

BoundedRead boundedRead(const fs::path& file, std::size_t limit) {
    BoundedRead out;
    // With O_NONBLOCK, opening a FIFO that has no writer returns at once instead of waiting for
    // one.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return out;
    struct stat info {};
    // A directory can be opened read-only, so it has to be turned away here.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return out;
    }
    // Turns away a large regular file without reading it. The loop below still enforces the limit,
    // because a file can grow after fstat and the size of a pipe or device says nothing about its
    // contents.
    if (S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > limit) {
        ::close(fd);
        out.tooLarge = true;
        return out;
    }
    // The extra byte tells a file of exactly `limit` bytes from a larger one: with a limit of 10,
    // reading 10 bytes is accepted and reading 11 is too large.
    std::string text(limit + 1, '\0');
    std::size_t done = 0;
    bool fine = true;
    while (done < text.size()) {
        ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        // An interrupted read is repeated; any other error gives up the text read so far, so a
        // partial file is not returned as a whole one.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fine = false;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (!fine) return out;
    if (done > limit) {
        out.tooLarge = true;
        return out;
    }
    text.resize(done);
    out.text = std::move(text);
    return out;
}

}  // namespace

// Takes the part before the first comma and puts the login name, with a capital first letter, in
// place of the first "&": "& User,Room 5" with the login "demo" gives "Demo User". A blank name
// counts as none.
std::optional<std::string> LoginAccount::gecosName(const std::string& gecos, const std::string& login) {
    std::string name = gecos.substr(0, gecos.find(','));
    if (auto amp = name.find('&'); amp != std::string::npos && !login.empty()) {
        std::string capitalised = login;
        if (capitalised[0] >= 'a' && capitalised[0] <= 'z') capitalised[0] = char(capitalised[0] - 'a' + 'A');
        name.replace(amp, 1, capitalised);
    }
    name = trim(name);
    if (name.empty()) return std::nullopt;
    return name;
}

LoginAccount LoginAccount::current() {
    LoginAccount account;
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::size_t size = suggested > 0 ? static_cast<std::size_t>(suggested) : 16384;
    std::vector<char> buffer;
    struct passwd entry {};
    struct passwd* found = nullptr;
    // getpwuid_r reports ERANGE when the buffer is too small, and the size then grows fourfold:
    // from 16384 through 65536 and 262144 to 1048576, the last size tried. The strings of `entry`
    // lie in `buffer`, so both must live until the fields below are copied.
    for (; size <= (1u << 20); size *= 4) {
        buffer.assign(size, '\0');
        int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error != ERANGE) break;
    }
    if (found) {
        account.fullName = gecosName(found->pw_gecos ? found->pw_gecos : "", found->pw_name ? found->pw_name : "");
        if (found->pw_dir) account.home = found->pw_dir;
    }
    // HOME wins over the password database, which only supplies the home directory when the
    // variable is unset or empty.
    if (const char* home = std::getenv("HOME"); home && *home) account.home = home;
    return account;
}

// Takes the first preferred photo with a value, else the first with a value. The choice is made
// before decoding: when the chosen one does not decode, the others are not tried.
std::optional<std::string> VCardContactCards::photo(const std::string& text) {
    auto properties = firstCard(text, {"PHOTO"});
    if (!properties) return std::nullopt;
    const Property* chosen = nullptr;
    for (const auto& p : *properties) {
        if (trim(p.value).empty()) continue;
        if (!chosen || (p.preferred && !chosen->preferred)) chosen = &p;
    }
    if (!chosen) return std::nullopt;
    return photoBytes(*chosen);
}

// Nothing means that the text holds no card; an empty map means a card without usable details. A
// key is present only when its trimmed value is not empty, so callers need not test for blank
// values.
std::optional<std::map<std::string, std::string>> VCardContactCards::read(const std::string& text) {
    static const std::set<std::string> used = {"N", "FN", "EMAIL", "TEL", "ORG", "TITLE", "ROLE", "ADR", "URL"};
    auto card = firstCard(text, used);
    if (!card) return std::nullopt;
    const std::vector<Property>& properties = *card;
    std::map<std::string, std::string> out;
    auto put = [&](const std::string& key, const std::string& value) {
        std::string t = trim(value);
        if (!t.empty()) out[key] = t;
    };
    std::optional<std::vector<std::string>> name;
    // N holds the family name first and the given name second. "N:Family;Given;;;" gives "Given"
    // as the first name and, when FN is missing or blank, "Given Family" as the full name.
    if (const auto* n = choose(properties, "N")) name = components(n->value, 2);
    if (const auto* fn = choose(properties, "FN")) {
        put("name", unescaped(fn->value));
    } else if (name && name->size() >= 2) {
        put("name", trim((*name)[1] + " " + (*name)[0]));
    }
    if (name && name->size() >= 2) put("first", (*name)[1]);
    if (const auto* email = choose(properties, "EMAIL")) put("email", unescaped(email->value));
    if (const auto* tel = choose(properties, "TEL", {"FAX", "PAGER"})) {
        std::string number = unescaped(tel->value);
        // A number may be written as a tel: URI; "tel:+123" is stored as "+123".
        if (upper(number.substr(0, 4)) == "TEL:") number = number.substr(4);
        put("phone", number);
    }
    // ORG lists the organisation first and its units after it; only the organisation is used.
    if (const auto* org = choose(properties, "ORG")) put("company", components(org->value, 1)[0]);
    if (const auto* title = choose(properties, "TITLE")) put("role", unescaped(title->value));
    else if (const auto* role = choose(properties, "ROLE")) put("role", unescaped(role->value));
    // An address has seven parts. The first three get a line each, the next three (town, region
    // and postal code) share one, and the country comes last; empty parts leave no gap. ";;Street
    // 1;Town;;123;Land" gives the lines "Street 1", "Town 123" and "Land".
    if (const auto* adr = choose(properties, "ADR")) {
        auto parts = components(adr->value, 7);
        // Pads a short address with empty parts so that the indices 0 to 6 used below exist.
        parts.resize(7);
        std::vector<std::string> lines;
        for (std::size_t i : {0u, 1u, 2u}) {
            std::string line = trim(parts[i]);
            if (!line.empty()) lines.push_back(line);
        }
        std::string place;
        for (std::size_t i : {3u, 4u, 5u}) {
            std::string piece = trim(parts[i]);
            if (!piece.empty()) place += (place.empty() ? "" : " ") + piece;
        }
        if (!place.empty()) lines.push_back(place);
        if (!trim(parts[6]).empty()) lines.push_back(trim(parts[6]));
        std::string address;
        for (const auto& line : lines) address += (address.empty() ? "" : "\n") + line;
        put("address", address);
    }
    if (const auto* url = choose(properties, "URL")) put("website", unescaped(url->value));
    return out;
}

VCardContactCards::VCardContactCards(std::shared_ptr<Preferences> preferences,
                                     std::function<std::optional<fs::path>()> pick,
                                     std::function<LoginAccount()> account)
    : preferences_(std::move(preferences)), pick_(std::move(pick)), account_(std::move(account)) {}

// Tells only whether a path is stored. The file is not opened, so a path whose file has gone still
// reads as authorized.
ContactCards::Access VCardContactCards::access() const {
    auto file = CoreSettings::contactCardFile(*preferences_);
    return file && !file->empty() ? Access::authorized : Access::notDetermined;
}

// Without a picker, or when it returns nothing, the result is false and the stored path stays as
// it was. The chosen file is not read here, so true does not mean that it holds a card.
bool VCardContactCards::requestAccess() {
    if (!pick_) return false;
    auto chosen = pick_();
    if (!chosen) return false;
    CoreSettings::setContactCardFile(*preferences_, chosen->string());
    return true;
}

// Keeps the failures apart: ContactCardError when no file is set, VCardFileError when the file is
// too large, and nothing when it cannot be read or holds no card.
std::optional<std::map<std::string, std::string>> VCardContactCards::myCard() {
    auto file = CoreSettings::contactCardFile(*preferences_);
    if (!file || file->empty()) throw ContactCardError();
    auto text = readFile(*file);
    if (!text) return std::nullopt;
    auto card = read(*text);
    // The account is asked only when the card gives no name, and it fills in that one detail.
    if (card && !card->count("name") && account_) {
        if (auto name = account_().fullName) (*card)["name"] = *name;
    }
    return card;
}

std::optional<std::string> VCardContactCards::myPhoto() {
    auto file = CoreSettings::contactCardFile(*preferences_);
    if (file && !file->empty()) {
        try {
            if (auto text = readFile(*file))
                if (auto bytes = photo(*text)) return bytes;
        } catch (const VCardFileError&) {
            // A card file too large to read has no photo; the account's picture stands in.
        }
    }
    if (!account_) return std::nullopt;
    const fs::path home = account_().home;
    if (home.empty()) return std::nullopt;
    // A picture above the limit comes back without text, so it counts as no picture and raises no
    // error.
    auto face = boundedRead(home / ".face", faceLimit);
    if (!face.text || face.text->empty()) return std::nullopt;
    return face.text;
}

// Only a file above the limit throws; one that cannot be opened or read gives nothing, so callers
// can tell the two apart.
std::optional<std::string> VCardContactCards::readFile(const fs::path& file) {
    auto read = boundedRead(file, fileLimit);
    if (read.tooLarge) throw VCardFileError("The contact card file is larger than 1 MB.");
    return read.text;
}

std::shared_ptr<ContactCards> makeContactCards(std::shared_ptr<Preferences> preferences) {
    return std::make_shared<VCardContactCards>(std::move(preferences));
}

}  // namespace moxel
