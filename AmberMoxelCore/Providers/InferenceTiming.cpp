#include "Providers/InferenceTiming.h"

namespace moxel::InferenceTiming {

const TaskLocal<std::shared_ptr<Clock>> clock(Clock::continuous());
const TaskLocal<std::optional<double>> target(std::nullopt);
const TaskLocal<PartialText> partial(PartialText{});

Stopwatch stopwatch(std::shared_ptr<Clock> on) {
    if (!on) on = Clock::continuous();
    Clock::Instant start = on->now();
    return [on = std::move(on), start] { return on->now() - start; };
}

}  // namespace moxel::InferenceTiming
