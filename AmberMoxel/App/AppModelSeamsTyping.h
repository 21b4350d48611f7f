#pragma once
// What the app model hands the composition root for the typing services, and what comes back
// (AppModelSeams::buildTyping, Shell/Composition/TypingFeatures.h): the typing rhythm, the
// take-back typing and typo fixing with its checks. The model keeps them, feeds them the key
// tap's inputs and hands them on to the road's features. Main thread only; the references live
// as long as the model.
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace moxel {

class AccessibilityReader;
class AppModel;
class AppRecords;
class Clock;
class FrontApplication;
class KeyClaimsRefresh;
class MainQueue;
class Preferences;
class TakeBackTyping;
class TimeBackRecorder;
class TypoChecks;
class TypoFixes;
struct AppModelSeams;
struct TypingRhythm;

// The model's state and services the typing services are built from.
struct TypingServices {
    AppModel& model;  // asked by typo fixing (its conditions, what follows a fix), told of its reads
    // The typo fixes' writer a test stands in (AppModelSeams::typoWriter).
    const AppModelSeams& seams;
    std::shared_ptr<MainQueue> main;
    std::shared_ptr<Clock> clock;  // the uptime, the key clock
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<AccessibilityReader> reader;
    std::shared_ptr<AppRecords> apps;
    std::shared_ptr<FrontApplication> front;
    std::shared_ptr<KeyClaimsRefresh> claims;
    std::function<std::optional<pid_t>()> frontPID;  // the process in front
    // The time-saved recorder of the moment, which the fill road keeps (none until it is built).
    std::function<TimeBackRecorder*()> timeBack;
};

// The typing services the root built: the model keeps them for the key tap's inputs, its pages
// and the road.
struct TypingFeatures {
    std::shared_ptr<TypingRhythm> rhythm;      // how fast the user types, every typed key's
    std::shared_ptr<TakeBackTyping> takeBack;  // a fix's take-back, typed once Backspace is up
    std::shared_ptr<TypoFixes> typos;          // typo fixing's memory of the keys typed
    std::unique_ptr<TypoChecks> typoChecks;    // the checks and fixes over it, through the reader
};

}  // namespace moxel
