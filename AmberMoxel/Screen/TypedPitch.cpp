#include "Screen/TypedPitch.h"

#include <QFontMetricsF>
#include <QString>
#include <cmath>

#include "Platform/Graphemes.h"
#include "Typeface/Faces.h"

namespace moxel {

namespace {

// Steps kept: the latest ones, enough to span a few words.
constexpr std::size_t keptSteps = 24;
// Two steps tell the kinds of face apart when their characters' widths in the varying face
// differ by at least this ratio.
const double telling = std::log(1.3);

}  // namespace

TypedPitch::TypedPitch(std::function<double(const std::string&)> width) : width_(std::move(width)) {
    if (!width_)
        width_ = [](const std::string& text) {
            return QFontMetricsF(Faces::system(100)).horizontalAdvance(QString::fromStdString(text));
        };
}

void TypedPitch::forget() {
    last_.reset();
    steps_.clear();
}

void TypedPitch::caretAt(const std::string& typed, double caretX, double lineTop, double lineHeight) {
    const Mark mark{typed, caretX, lineTop};
    if (last_ && typed.size() > last_->typed.size() && typed.compare(0, last_->typed.size(), last_->typed) == 0 &&
        std::abs(lineTop - last_->top) < 0.5 * std::max(lineHeight, 1.0)) {
        const std::string added = typed.substr(last_->typed.size());
        bool plain = true;
        for (std::size_t i = 0; i < added.size() && plain;) {
            std::size_t at = i;
            char32_t c = graphemes::decode(added, i);
            plain = c != U'\t' && !graphemes::isLineBreakScalar(c) && i != at;
        }
        const auto n = double(graphemes::count(added));
        const double dx = caretX - last_->x;
        const double reference = plain && n > 0 ? width_(added) / n : 0;
        if (plain && n > 0 && dx > 0 && reference > 0) {
            steps_.push_back({dx / n, reference});
            if (steps_.size() > keptSteps) steps_.erase(steps_.begin());
        }
    }
    last_ = mark;
}

std::optional<bool> TypedPitch::fixedPitch() const {
    // Every pair of steps whose characters differ clearly in width votes: moves alike for one
    // width, moves in the ratio of the characters' widths for varying ones.
    int fixed = 0, varying = 0;
    for (std::size_t i = 0; i < steps_.size(); ++i)
        for (std::size_t j = i + 1; j < steps_.size(); ++j) {
            const double expected = std::log(steps_[i].reference / steps_[j].reference);
            if (std::abs(expected) < telling) continue;
            const double seen = std::log(steps_[i].advance / steps_[j].advance);
            if (std::abs(seen) <= std::abs(expected) / 3)
                ++fixed;
            else if (std::abs(seen - expected) <= std::abs(expected) / 3)
                ++varying;
        }
    if (fixed + varying < 2) return std::nullopt;
    if (fixed * 4 >= (fixed + varying) * 3) return true;
    if (varying * 4 >= (fixed + varying) * 3) return false;
    return std::nullopt;
}

}  // namespace moxel
