#pragma once
// The timing of model requests: the task's clock, time target and partial-text callback, request
// stopwatches, and the race of a streamed request against its deadline.
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "Platform/Clock.h"
#include "Platform/TaskLocal.h"

namespace moxel {

class StreamProgress;  // Completion/ReplyReader.h

namespace InferenceTiming {

// The clock of request stopwatches and deadline watchdogs; the continuous clock unless bound.
// Work started with startChild (or wrapped with TaskContext::wrap) carries it along.
extern const TaskLocal<std::shared_ptr<Clock>> clock;

// Seconds the caller allows this request; when bound, the reply reader takes a reply of three
// or more words once this time is almost spent.
extern const TaskLocal<std::optional<double>> target;

// Receives every new candidate text of the running request. An empty function: none bound.
// Called on the thread that published the candidate.
using PartialText = std::function<void(const std::string&)>;
extern const TaskLocal<PartialText> partial;

// The time elapsed since the stopwatch was made; callable from any thread.
using Stopwatch = std::function<Clock::Duration()>;
Stopwatch stopwatch(std::shared_ptr<Clock> on);

// The racing operation: publishes candidates to the progress and answers the finished text.
// It must end promptly once its stop token is requested.
using Operation = std::function<std::string(std::shared_ptr<StreamProgress>, std::stop_token)>;

// Runs `operation` on a child thread (inheriting the caller's task-local values) against a
// watchdog on `clock`. The first to finish decides and the other is stopped and waited for:
// the operation's text or error; or, 0.25 s before `seconds` are up, the latest candidate of the
// progress when there is one, else InferenceError::deadline once `seconds` are up.
// Seconds of 0 or less throw InferenceError::deadline before the operation starts.
// `stop` cancels both; the operation's answer to its stop request is then the result.
std::string stream(double seconds, const Operation& operation, std::stop_token stop = {});

}  // namespace InferenceTiming

}  // namespace moxel
