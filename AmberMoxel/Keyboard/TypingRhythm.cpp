#include "Keyboard/TypingRhythm.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace moxel {

void TypingRhythm::key(double t) {
    if (!lastKey) {
        run = 1;
    } else {
        double gap = t - *lastKey;
        if (t >= *lastKey && gap < 0.3) {
            run += 1;
            if (gap >= 0.012) {
                gaps.push_back(gap);
                if (gaps.size() > 8) gaps.erase(gaps.begin());
            }
        } else {
            run = 1;
        }
    }
    lastKey = t;
}

double TypingRhythm::hold() const {
    if (gaps.size() < 3) return 0.1;
    std::vector<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    auto index = std::size_t(std::ceil(double(sorted.size() - 1) * 0.75));
    return std::clamp(sorted[index], 0.06, 0.12);
}

TypingActivity::TypingActivity(std::function<Token()> begin, std::function<void(Token)> end)
    : begin_(begin ? std::move(begin) : [] { return Token(reason); }),
      end_(end ? std::move(end) : [](Token) {}) {}

TypingActivity::~TypingActivity() { update(false); }

void TypingActivity::update(bool wanted) {
    if (wanted && !activity_) {
        activity_ = begin_();
    } else if (!wanted && activity_) {
        Token t = std::move(*activity_);
        activity_.reset();
        end_(std::move(t));
    }
}

}  // namespace moxel
