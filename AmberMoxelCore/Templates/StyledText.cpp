#include "Templates/StyledText.h"

#include "Completion/Graphemes.h"

namespace moxel {

StyledText::StyledText(const std::vector<Run>& list) {
    for (const auto& run : list) append(run);
}

void StyledText::append(const Run& run) {
    if (run.text.empty()) return;
    if (run.link && run.text.find('\n') != std::string::npos) {
        std::size_t start = 0;
        while (true) {
            std::size_t eol = run.text.find('\n', start);
            append(Run(run.text.substr(start, eol == std::string::npos ? std::string::npos : eol - start), run.bold,
                       run.link));
            if (eol == std::string::npos) break;
            append(Run("\n", run.bold));
            start = eol + 1;
        }
        return;
    }
    if (!runs.empty() && runs.back().bold == run.bold && runs.back().link == run.link) {
        runs.back().text += run.text;
        return;
    }
    runs.push_back(run);
}

std::string StyledText::visible() const {
    std::string out;
    for (const auto& run : runs) out += run.text;
    return out;
}

namespace {

// Text for HTML, one scalar at a time; `previous` carries the last character written across
// calls so that runs of spaces keep their width.
void escapeWords(std::string_view text, std::string& out, char32_t& previous) {
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t c = graphemes::decode(text, i);
        if (c == '\r' && i < text.size() && text[i] == '\n') {
            ++i;
            c = '\n';
        }
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\n': out += "<br>"; break;
        case ' ': out += (previous == ' ' || previous == '\n') ? "&nbsp;" : " "; break;
        default:
            if (c < 0x80) out += char(c);
            else out += "&#" + std::to_string(uint32_t(c)) + ";";
        }
        previous = c;
    }
}

std::string escapeAttribute(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

std::string StyledText::html() const {
    std::string out;
    char32_t previous = '\n';
    std::size_t i = 0;
    while (i < runs.size()) {
        // A group: consecutive runs with the same link.
        std::size_t end = i + 1;
        while (end < runs.size() && runs[end].link == runs[i].link) ++end;
        const auto& link = runs[i].link;
        if (link) out += "<a href=\"" + escapeAttribute(*link) + "\">";
        for (std::size_t k = i; k < end; ++k) {
            const auto& run = runs[k];
            if (run.bold) out += "<b>";
            else if (!link) out += "<span>";
            escapeWords(run.text, out, previous);
            if (run.bold) out += "</b>";
            else if (!link) out += "</span>";
        }
        if (link) out += "</a>";
        i = end;
    }
    return out;
}

}  // namespace moxel
