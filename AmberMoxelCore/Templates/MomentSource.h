#pragma once
// Where "now" comes from for templates: the current instant, the user's calendar (with its
// time zone) and the user's locale. One source serves the process; tests pin it. The default
// is the desktop's (Linux/SystemMoment: the locale from LC_ALL, LC_TIME or LANG, the zone from
// TZ or the system's). Reads and replacements may come from any thread.
#include <memory>

#include "Templates/Snippet.h"

namespace moxel {

class MomentSource {
public:
    virtual ~MomentSource() = default;
    virtual SnippetMoment current() const = 0;

    // The process's source, made with its default on first use.
    static std::shared_ptr<MomentSource> shared();
    static void setShared(std::shared_ptr<MomentSource> source);
    // The current moment of the shared source.
    static SnippetMoment now() { return shared()->current(); }
};

// Always the same moment.
class FixedMomentSource final : public MomentSource {
public:
    explicit FixedMomentSource(SnippetMoment moment) : moment_(std::move(moment)) {}
    SnippetMoment current() const override { return moment_; }

private:
    SnippetMoment moment_;
};

namespace moment_defaults {
std::shared_ptr<MomentSource> source();  // defined beside the Linux implementation
}

}  // namespace moxel
