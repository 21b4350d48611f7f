#pragma once
// The timing of model requests: request stopwatches, and the race of a streamed request against
// its deadline. The clock, the time target and the partial-text sink come with each request.
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "Platform/Clock.h"

namespace moxel {

class StreamProgress;  // Completion/ReplyReader.h

namespace InferenceTiming {

// Receives every new candidate text of the running request. An empty function: nobody listens.
// Called on the thread that published the candidate.
using PartialText = std::function<void(const std::string&)>;

// The time elapsed since the stopwatch was made; callable from any thread.
using Stopwatch = std::function<Clock::Duration()>;
Stopwatch stopwatch(std::shared_ptr<Clock> on);

// The racing operation: publishes candidates to the progress and answers the finished text.
// It must end promptly once its stop token is requested.
using Operation = std::function<std::string(std::shared_ptr<StreamProgress>, std::stop_token)>;

// Runs `operation` on a child thread against a watchdog on `clock` (null: the continuous clock).
// The first to finish decides and the other is stopped and waited for: the operation's text or
// error; or, 0.25 s before `seconds` are up, the latest candidate of the progress when there is
// one, else InferenceError::deadline once `seconds` are up. Every candidate goes to `partial`.
// Seconds of 0 or less throw InferenceError::deadline before the operation starts.
// `stop` cancels both; the operation's answer to its stop request is then the result.
std::string stream(double seconds, std::shared_ptr<Clock> clock, PartialText partial, const Operation& operation,
                   std::stop_token stop = {});

}  // namespace InferenceTiming

}  // namespace moxel
