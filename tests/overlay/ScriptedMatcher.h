#pragma once
// A face matcher answering scripted scores per candidate face, recording every query.
#include <map>
#include <mutex>

#include "Screen/FaceMatcher.h"
#include "Typeface/Faces.h"

namespace moxel::testing {

class ScriptedMatcher final : public FaceMatching {
public:
    // Key: the face name asked alone, or "" for a free choice.
    std::map<std::string, std::optional<FaceMatch>> answers;
    std::vector<FaceQuery> queries;
    std::mutex lock;

    std::optional<FaceMatch> match(const FaceQuery& q) override {
        std::lock_guard guard(lock);
        queries.push_back(q);
        auto it = answers.find(q.only ? Faces::name(*q.only) : std::string());
        return it == answers.end() ? std::nullopt : it->second;
    }
    static FaceMatch scored(const std::string& face, double score, double baseline = 114, double luma = 0.9) {
        FaceMatch m;
        m.font = Faces::named(face, 13).value_or(QFont());
        m.score = score;
        m.baseline = baseline;
        m.inkBaseline = baseline;
        m.backgroundLuma = luma;
        m.penShift = 2;
        return m;
    }
};

struct MatcherScope {
    std::shared_ptr<ScriptedMatcher> matcher = std::make_shared<ScriptedMatcher>();
    MatcherScope() { FaceMatcher::setShared(matcher); }
    ~MatcherScope() { FaceMatcher::setShared(nullptr); }
};

}  // namespace moxel::testing
