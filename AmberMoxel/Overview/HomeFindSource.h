#pragma once
// The finder's index kept for one app model: built on the first request, kept while nothing it
// was built from changes, and dropped at the first change of the templates or their use, the
// applications met, or the installed and library add-ons (the company is read once at start).
// A drop raises `outdated` and tells `onOutdated`, so that whoever shows results asks again and
// gets a fresh index with a fresh ranking. The index is never rebuilt eagerly. Main thread.
#include <functional>
#include <optional>

#include "Overview/HomeFind.h"

namespace moxel {

class AppModel;

class HomeFindSource {
public:
    using Build = std::function<HomeFind(AppModel&)>;
    // `build` makes an index (the finder's own from the model's services when none).
    explicit HomeFindSource(AppModel& model, Build build = {});
    ~HomeFindSource();
    HomeFindSource(const HomeFindSource&) = delete;
    HomeFindSource& operator=(const HomeFindSource&) = delete;

    // The kept index, built now when there is none.
    const HomeFind& index();
    bool built() const { return index_.has_value(); }
    // How many times an index was dropped.
    int outdated() const { return outdated_; }
    // Called after each drop.
    std::function<void()> onOutdated;

private:
    void drop();

    AppModel& model_;
    Build build_;
    std::optional<HomeFind> index_;
    int outdated_ = 0;
    int templatesToken_ = 0;
    int appsToken_ = 0;
    int extensionsToken_ = 0;
};

}  // namespace moxel
