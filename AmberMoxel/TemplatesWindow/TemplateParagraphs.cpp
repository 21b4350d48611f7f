/*
 * Regroups a template's reading pieces into paragraphs by cutting its plain text at line feeds.
 */
#include "TemplatesWindow/TemplateParagraphs.h"

namespace moxel::TemplateParagraphs {

std::vector<TemplateReading::Pieces> paragraphs(const std::string& text) {
    std::vector<TemplateReading::Pieces> out(1);
    for (const auto& piece : TemplateReading::pieces(text, false)) {
        if (piece.kind != ReadingPiece::Kind::text) {
            out.back().push_back(piece);
            continue;
        }
        // Example: a, two line feeds, b gives three paragraphs, the middle one empty. The search
        // runs once more after the last line feed, so the text behind it isn't lost.
        std::size_t start = 0;
        while (true) {
            const std::size_t end = piece.text.find('\n', start);
            const std::string part = piece.text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!part.empty()) out.back().push_back(ReadingPiece::plain(part));
            if (end == std::string::npos) break;
            out.emplace_back();
            start = end + 1;
        }
    }
    return out;
}

}  // namespace moxel::TemplateParagraphs
