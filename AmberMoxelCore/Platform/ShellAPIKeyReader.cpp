#include "Platform/ShellAPIKeyReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "Platform/CloudProvider.h"

namespace moxel {
namespace {

const std::unordered_set<std::string>& allowedNames() {
    static const std::unordered_set<std::string> names = [] {
        std::unordered_set<std::string> all;
        for (CloudProvider provider : CloudProvider::allCases()) {
            for (const auto& name : provider.environmentKeyNames()) all.insert(name);
        }
        return all;
    }();
    return names;
}

bool allowed(const std::string& name) { return allowedNames().count(name) > 0; }

bool validUtf8(std::string_view text) {
    int32_t i = 0;
    const int32_t n = static_cast<int32_t>(text.size());
    while (i < n) {
        UChar32 c;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, n, c);
        if (c < 0) return false;
    }
    return true;
}

// The text split into user-perceived characters (extended grapheme clusters).
std::vector<std::string_view> charactersOf(std::string_view text) {
    std::vector<std::string_view> result;
    if (text.empty()) return result;
    static const std::unique_ptr<icu::BreakIterator> prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    std::unique_ptr<icu::BreakIterator> iterator(prototype ? prototype->clone() : nullptr);
    UErrorCode status = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    utext_openUTF8(&ut, text.data(), static_cast<int64_t>(text.size()), &status);
    if (iterator && U_SUCCESS(status)) iterator->setText(&ut, status);
    if (!iterator || U_FAILURE(status)) {
        // Without a break iterator, scalars stand in for characters.
        int32_t i = 0;
        const int32_t n = static_cast<int32_t>(text.size());
        while (i < n) {
            int32_t start = i;
            UChar32 c;
            U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, n, c);
            result.push_back(text.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
        }
    } else {
        int32_t start = 0;
        for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next()) {
            if (end > start) {
                result.push_back(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
            }
            start = end;
        }
    }
    utext_close(&ut);
    return result;
}

bool isWhiteSpaceOrLineEnd(UChar32 c) {
    return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR || (c >= 0x0A && c <= 0x0D) || c == 0x85 ||
           c == 0x2028 || c == 0x2029;
}

std::string trimmed(const std::string& text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t start = 0;
    int32_t end = static_cast<int32_t>(text.size());
    while (start < end) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(bytes, next, end, c);
        if (!isWhiteSpaceOrLineEnd(c)) break;
        start = next;
    }
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, start, previous, c);
        if (!isWhiteSpaceOrLineEnd(c)) break;
        end = previous;
    }
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

bool holdsControl(const std::string& text) {
    int32_t i = 0;
    const int32_t n = static_cast<int32_t>(text.size());
    while (i < n) {
        UChar32 c;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, n, c);
        int8_t type = u_charType(c);
        if (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR) return true;
    }
    return false;
}

// A character that may stand in a here-document delimiter.
bool isWordCharacter(std::string_view character) {
    if (character == "_") return true;
    UChar32 c;
    int32_t i = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(character.data()), i, static_cast<int32_t>(character.size()), c);
    return c >= 0 && (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_isdigit(c));
}

bool isOperator(std::string_view c) {
    return c == "{" || c == "}" || c == "(" || c == ")" || c == "&" || c == "|" || c == "<" || c == ">";
}

// A carriage return and line feed form one character; it ends a line like a line feed.
bool isLineFeed(std::string_view c) { return c == "\n" || c == "\r\n"; }

struct Token {
    std::string value;
    bool literal = true;
    bool symbol = false;
};

class Parser {
public:
    explicit Parser(std::string_view text) : chars_(charactersOf(text)) {}

    ShellAPIKeyReader::Keys run() {
        const size_t n = chars_.size();
        size_t i = 0;
        while (i < n) {
            std::string_view c = chars_[i];
            if (comment_) {
                if (isLineFeed(c)) {
                    comment_ = false;
                    finishStatement();
                }
                ++i;
                continue;
            }
            switch (quote_) {
            case Quote::single:
                if (c == "'") quote_ = Quote::none;
                else word_ += c;
                ++i;
                continue;
            case Quote::back:
                if (c == "`") quote_ = Quote::none;
                else word_ += c;
                ++i;
                continue;
            case Quote::dbl:
                if (c == "\\") {
                    if (i + 1 >= n) return endAfterBackslash();
                    std::string_view next = chars_[i + 1];
                    if (!isLineFeed(next)) {
                        if (next == "$" || next == "`" || next == "\"" || next == "\\") {
                            word_ += next;
                        } else {
                            word_ += c;
                            word_ += next;
                        }
                    }
                    i += 2;
                    continue;
                }
                if (c == "\"") {
                    quote_ = Quote::none;
                } else {
                    if (c == "$" || c == "`") literal_ = false;
                    word_ += c;
                }
                ++i;
                continue;
            case Quote::none:
                break;
            }

            if (c == "\\") {
                if (i + 1 >= n) return endAfterBackslash();
                std::string_view next = chars_[i + 1];
                if (!isLineFeed(next)) {
                    started_ = true;
                    word_ += next;
                }
                i += 2;
                continue;
            }
            if (c == "`") {
                started_ = true;
                literal_ = false;
                quote_ = Quote::back;
            } else if (c == "'") {
                started_ = true;
                quote_ = Quote::single;
            } else if (c == "\"") {
                started_ = true;
                quote_ = Quote::dbl;
            } else if (c == "#" && !started_) {
                comment_ = true;
            } else if (c == "<" && i + 1 < n && chars_[i + 1] == "<") {
                std::optional<size_t> after = hereDocument(i + 2);
                if (!after) return result_;
                i = *after;
                continue;
            } else if (isLineFeed(c) || c == ";") {
                finishStatement();
            } else if (c == " " || c == "\t" || c == "\r") {
                endWord();
            } else if (isOperator(c)) {
                endWord();
                tokens_.push_back({std::string(c), true, true});
            } else {
                if (c == "$" || c == "*" || c == "?" || c == "~") literal_ = false;
                word_ += c;
                started_ = true;
            }
            ++i;
        }
        // The end of the text: an open quote drops the statement in progress.
        if (quote_ != Quote::none) return result_;
        finishStatement();
        return result_;
    }

private:
    enum class Quote { none, single, dbl, back };

    ShellAPIKeyReader::Keys endAfterBackslash() { return result_; }

    void endWord() {
        if (started_) tokens_.push_back({word_, literal_, false});
        word_.clear();
        started_ = false;
        literal_ = true;
    }

    // Reads a here-document whose operator ends just before `at`. Answers where tokenizing goes
    // on, or nothing when the delimiter cannot be understood (reading then stops).
    std::optional<size_t> hereDocument(size_t at) {
        const size_t n = chars_.size();
        bool stripTabs = false;
        if (at < n && chars_[at] == "-") {
            stripTabs = true;
            ++at;
        }
        size_t lineEnd = at;
        while (lineEnd < n && !isLineFeed(chars_[lineEnd])) ++lineEnd;
        size_t first = at;
        size_t last = lineEnd;
        while (first < last && (chars_[first] == " " || chars_[first] == "\t")) ++first;
        while (last > first && (chars_[last - 1] == " " || chars_[last - 1] == "\t")) --last;
        if (last - first > 1 && chars_[first] == chars_[last - 1] &&
            (chars_[first] == "'" || chars_[first] == "\"")) {
            ++first;
            --last;
        }
        if (first == last) return std::nullopt;
        std::string delimiter;
        for (size_t k = first; k < last; ++k) {
            if (!isWordCharacter(chars_[k])) return std::nullopt;
            delimiter += chars_[k];
        }
        tokens_.push_back({"<<", true, true});
        finishStatement();

        size_t position = lineEnd < n ? lineEnd + 1 : n;
        while (position < n) {
            size_t k = position;
            if (stripTabs) {
                while (k < n && chars_[k] == "\t") ++k;
            }
            std::string line;
            while (k < n && !isLineFeed(chars_[k])) line += chars_[k++];
            position = k < n ? k + 1 : n;
            if (line == delimiter) break;
        }
        return position;
    }

    void finishStatement() {
        if (started_) tokens_.push_back({word_, literal_, false});
        word_.clear();
        started_ = false;
        literal_ = true;
        if (tokens_.empty()) return;

        const bool skipped = blockDepth_ > 0 || groupDepth_ > 0 || continuation_;
        const std::string& head = tokens_.front().value;
        if (head == "if" || head == "for" || head == "while" || head == "until" || head == "case" ||
            head == "select" || head == "repeat") {
            ++blockDepth_;
        } else if ((head == "fi" || head == "done" || head == "esac") && blockDepth_ > 0) {
            --blockDepth_;
        }
        bool symbols = false;
        for (const auto& token : tokens_) {
            if (!token.symbol) continue;
            symbols = true;
            if (token.value == "{" || token.value == "(") ++groupDepth_;
            if ((token.value == "}" || token.value == ")") && groupDepth_ > 0) --groupDepth_;
        }
        const Token& tail = tokens_.back();
        continuation_ = tail.symbol && (tail.value == "&" || tail.value == "|");

        if (!skipped && blockDepth_ == 0 && groupDepth_ == 0 && !symbols) apply();
        tokens_.clear();
    }

    void apply() {
        if (tokens_.front().value == "unset") {
            for (size_t k = 1; k < tokens_.size(); ++k) {
                if (allowed(tokens_[k].value)) result_.erase(tokens_[k].value);
            }
            return;
        }
        size_t from = tokens_.front().value == "export" ? 1 : 0;
        if (from >= tokens_.size()) return;
        for (size_t k = from; k < tokens_.size(); ++k) {
            if (tokens_[k].value.find('=') == std::string::npos) return;
        }
        for (size_t k = from; k < tokens_.size(); ++k) {
            const Token& token = tokens_[k];
            size_t equals = token.value.find('=');
            std::string name = token.value.substr(0, equals);
            if (!allowed(name)) continue;
            std::string value = trimmed(token.value.substr(equals + 1));
            if (token.literal && !value.empty() && !holdsControl(value)) {
                result_[name] = value;
            } else {
                result_.erase(name);
            }
        }
    }

    std::vector<std::string_view> chars_;
    ShellAPIKeyReader::Keys result_;
    std::vector<Token> tokens_;
    std::string word_;
    bool started_ = false;
    bool literal_ = true;
    Quote quote_ = Quote::none;
    bool comment_ = false;
    int blockDepth_ = 0;
    int groupDepth_ = 0;
    bool continuation_ = false;
};

struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

ShellAPIKeyReader::Keys ShellAPIKeyReader::read(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(file, error);
    if (error) return {};
    struct stat info {};
    if (::stat(resolved.c_str(), &info) != 0) return {};
    if (!S_ISREG(info.st_mode) || info.st_size < 0 || static_cast<uint64_t>(info.st_size) > maximumBytes) return {};

    // Opened through the path given; never waits on a file that turned into a pipe.
    FileDescriptor opened{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (opened.fd < 0) return {};
    struct stat openedInfo {};
    if (::fstat(opened.fd, &openedInfo) != 0 || !S_ISREG(openedInfo.st_mode)) return {};
    std::string bytes(maximumBytes + 1, '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::read(opened.fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {};
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    if (got > maximumBytes) return {};  // the file grew
    bytes.resize(got);
    if (!validUtf8(bytes)) return {};
    return parse(bytes);
}

ShellAPIKeyReader::Keys ShellAPIKeyReader::parse(std::string_view text) { return Parser(text).run(); }

std::vector<std::filesystem::path> ShellAPIKeyReader::startupFiles(const std::filesystem::path& home,
                                                                   const std::optional<std::string>& zdotdir) {
    std::filesystem::path zsh = home;
    if (zdotdir && !zdotdir->empty() && zdotdir->front() == '/') zsh = *zdotdir;
    std::vector<std::filesystem::path> files;
    for (const char* name : {".profile", ".bash_profile", ".bash_login", ".bashrc"}) files.push_back(home / name);
    for (const char* name : {".zshenv", ".zprofile", ".zshrc", ".zlogin"}) files.push_back(zsh / name);
    return files;
}

}  // namespace moxel
