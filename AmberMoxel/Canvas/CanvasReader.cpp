#include "Canvas/CanvasReader.h"

#include <algorithm>

#include "AppRecords/AppRecords.h"
#include "Platform/Graphemes.h"
#include "Platform/Log.h"

namespace moxel {

struct CanvasReader::Snapshot {
    CanvasHost host;
    std::string typed;  // T
    std::function<void(std::optional<FieldSnapshot>)> done;
    double start = 0;
    int waitRounds = 0;
    bool started = false;
    bool cancelled = false;
    bool answered = false;
};

namespace {

// Waits end on the timer's clock, give or take this much (seconds).
constexpr double clockSlack = 0.001;

bool blank(std::string_view text) {
    return graphemes::trim(text, [](char32_t c) { return c == U' ' || c == U'\t'; }).empty();
}

std::string_view lastLine(std::string_view text) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t start = i;
        char32_t c = graphemes::decode(text, i);
        if (graphemes::isLineBreakScalar(c)) at = i;
        if (i == start) break;
    }
    return text.substr(at);
}

// Nothing changed on the line of `caret` from the frame a standing reading was found in
// (`found`) to the pair's newer frame. The pair's own two frames are not enough: a host that
// draws a key a while after it (a terminal drawing on a timer of its own) may still show the
// caret where it stood before the key when it is read, then draw the key between that frame
// and the pair's older one, and stand still after it.
// Frames of one area of the screen are compared where one covers the other (a whole window's
// and a band's of it).
bool stillSince(const CanvasCaret::Pair& pair, const ScreenFrame* found, const Rect& caret) {
    if (!CanvasCaret::still(pair, caret)) return false;
    const ScreenFrame& now = pair.current;
    if (!found) return true;
    auto same = [](const ScreenFrame& a, const ScreenFrame& b) {
        return a.width == b.width && a.height == b.height && a.scale == b.scale && a.origin == b.origin;
    };
    auto area = [](const ScreenFrame& f) { return Rect{f.origin.x, f.origin.y, f.width / f.scale, f.height / f.scale}; };
    if (same(*found, now)) return CanvasCaret::still(*found, now, caret);
    if (auto part = found->cropped(area(now)); part && same(*part, now)) return CanvasCaret::still(*part, now, caret);
    if (auto part = now.cropped(area(*found)); part && same(*part, *found)) return CanvasCaret::still(*found, *part, caret);
    return true;
}

std::size_t letters(std::string_view text) {
    std::size_t n = 0;
    graphemes::forEach(text, [&](std::size_t a, std::size_t b) {
        if (graphemes::isLetter(text.substr(a, b - a))) ++n;
        return true;
    });
    return n;
}

// The typed tail of a line set small and close: a page's face at a small zoom parts its words
// by three pixels and its letters by up to two, and the tail's walk parts words at four. The
// caret's band of the frame drawn half as large again (each two pixels three) keeps a letter's
// gap under four pixels and makes a word's four or five, as a larger zoom would.
std::optional<TypedLine> closeSetTail(const std::string& text, const ScreenFrame& F, const Rect& caret,
                                      std::optional<int> minimum) {
    const double h = caret.height;
    const Rect whole{F.origin.x, F.origin.y, F.width / F.scale, F.height / F.scale};
    const Rect band = Rect{whole.minX(), caret.minY() - h, caret.maxX() + h - whole.minX(), 3 * h}.intersected(whole);
    auto part = F.cropped(band);
    if (!part || part->width <= 0 || part->height <= 0) return std::nullopt;
    ScreenFrame big;
    big.width = 3 * part->width / 2;
    big.height = 3 * part->height / 2;
    big.origin = part->origin;
    big.scale = 1.5 * part->scale;
    big.pixels.resize(size_t(big.width) * size_t(big.height) * 4);
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x)
            std::copy_n(part->at(2 * x / 3, 2 * y / 3), 4, &big.pixels[(size_t(y) * size_t(big.width) + size_t(x)) * 4]);
    return CanvasCaret::tail(text, big, caret, false, minimum);
}

}  // namespace

CanvasReader::CanvasReader(Dependencies deps) : d_(std::move(deps)) {}

CanvasReader::~CanvasReader() { stop(); }

void CanvasReader::stop() {
    *alive_ = false;
    work_.stop();
}

void CanvasReader::post(std::function<void()> work) {
    std::weak_ptr<bool> alive = alive_;
    d_.main->post([alive, work = std::move(work)] {
        if (auto a = alive.lock(); a && *a) work();
    });
}

// ---- Events

void CanvasReader::type(const std::string& text) {
    // Keys typed into a password field never reach the text read from the screen.
    if (d_.fields && d_.fields->secure()) return;
    if (text == "\b") {
        if (!typed_.empty()) typed_.resize(graphemes::offsetOfLast(typed_, 1));
    } else {
        typed_ += text;
    }
    blink_.keyed(seconds(d_.uptime->now()));
    if (graphemes::count(typed_) > typedLimit) reset(false);
    captureSoon();
}

void CanvasReader::accepted(const std::string& text) {
    typed_ += text;
    // The host draws the words as typed keys: its caret's blink starts over as at a key.
    blink_.keyed(seconds(d_.uptime->now()));
}

void CanvasReader::reset(bool keepingCaret) {
    typed_.clear();
    latest_.reset();
    pitch_.caretMoved();
    seen_.reset();
    lead_.reset();
    if (!keepingCaret) {
        // The caret moved in the same field (a line break, a caret key, a click): the screen
        // as last seen is kept to compare the next capture with. A caret that does not blink
        // shows only by moving, and on a loaded machine the first capture after a line break
        // may already show every key of the new line; compared with nothing, nothing would ever
        // change again.
        caret_.forgetHeight();
        band_.reset();
        misses_ = 0;
        searchMisses_ = 0;
        found_ = false;
        gaveUp_.reset();  // the owner's part after a full reset: a fresh chance for the search
    }
    leadReading_ = 0;
    leadStop_.request_stop();
    ++generation_;
}

void CanvasReader::windowMoved() {
    if (d_.windows) d_.windows->forgetWindows();
    caret_.forget();
    band_.reset();
    latest_.reset();
    seen_.reset();
    misses_ = 0;
}

void CanvasReader::focusMoved() {
    reset(false);
    caret_.forget();  // another field: its screen does not compare with the last one
    pitch_.forget();
    blink_.forget();
    host_.reset();
    elementMoved();
}

void CanvasReader::elementMoved() {
    checked_.reset();
    gaveUp_.reset();
}

void CanvasReader::focusStep(FocusStep step) {
    if (step == FocusStep::resetCanvas) focusMoved();
    if (step == FocusStep::canvasForgetChecks) elementMoved();
}

bool CanvasReader::reads(const CanvasHost& host) {
    return d_.windows && gaveUp_ != std::optional<pid_t>(host.pid) && (!d_.fields || d_.fields->granted());
}

// ---- Captures

void CanvasReader::captureSoon() {
    if (!d_.windows || !d_.fields || !d_.fields->granted()) return;
    auto pid = d_.fields->frontPID();
    if (!pid || gaveUp_ == pid) return;
    if (host_ && host_->pid == *pid) {
        if (capturing_) {
            captureAgain_ = true;
            return;
        }
        capturing_ = true;
        scheduledCapture(*host_);
        return;
    }
    find(*pid);
}

void CanvasReader::scheduledCapture(CanvasHost host) {
    captureAgain_ = false;
    std::weak_ptr<bool> alive = alive_;
    d_.timer->after(captureDelay, [this, alive, host] {
        if (auto a = alive.lock(); !a || !*a) return;
        capture(host, [this, host](std::optional<CanvasCaret::Reading>) {
            if (captureAgain_) {
                scheduledCapture(host);
                return;
            }
            capturing_ = false;
        });
    });
}

void CanvasReader::find(pid_t pid) {
    if (finding_ || checked_ == std::optional<pid_t>(pid)) return;
    finding_ = true;
    std::weak_ptr<bool> alive = alive_;
    d_.fields->read([this, alive, pid](FieldRead read) {
        if (auto a = alive.lock(); !a || !*a) return;
        finding_ = false;
        if (const CanvasHost* host = read.canvasHost()) {
            host_ = *host;
            captureSoon();
        } else if (read.blockedReason()) {
            if (!read.isBusy()) checked_ = pid;
        } else {
            if (const FieldSnapshot* snapshot = read.snapshot()) d_.fields->readable(*snapshot);
            checked_ = pid;
        }
    });
}

void CanvasReader::capture(const CanvasHost& H, std::function<void(std::optional<CanvasCaret::Reading>)> done) {
    const std::string T0 = typed_;
    if (blank(T0)) {
        done(std::nullopt);
        return;
    }
    const double startedAt = seconds(d_.uptime->now());
    std::optional<Rect> standing;
    std::shared_ptr<const ScreenFrame> standingFrame;
    if (latest_ && latest_->typed == T0) standing = latest_->reading.caret, standingFrame = latest_->frame;
    std::optional<Point> point;
    if (latest_) point = Point{latest_->reading.caret.minX(), latest_->reading.caret.midY()};
    else if (H.window) point = Point{H.window->midX(), H.window->midY()};
    auto windows = d_.windows;
    std::optional<Rect> band = band_;
    struct Shot {
        std::optional<Rect> window;
        ScreenSampler::Capture capture;
        bool whole = false;
    };
    auto finished = [this, H, T0, done, startedAt, standing, standingFrame](Shot shot) {
        if (!shot.window || shot.capture.kind != ScreenSampler::Capture::Kind::frame) {
            done(std::nullopt);
            return;
        }
        std::shared_ptr<const ScreenFrame> frame = shot.capture.frame;
        const bool firstCheck = typed_ == T0;
        const uint64_t generation = generation_;
        // No caret found since the last reset: keys typed at once may all be drawn by the first
        // capture, and a caret that does not blink then never shows a change; one standing in
        // both frames is looked for by its shape. Not in the first frame of an area, which is only
        // remembered: over a large window (a spreadsheet's) the search takes a while on a loaded
        // machine, and a read waiting for that capture (the one that confirms an accepted word)
        // would answer late.
        auto pair = caret_.next(*frame);
        if (pair) pair->standing = !latest_;
        const uint64_t frameNumber = ++frames_;
        // The caret the frame before found for older text, where nothing stands for this text.
        std::optional<CanvasCaret::Reading> seen;
        if (!standing && seen_ && seen_->generation == generation && seen_->frame + 1 == frameNumber)
            seen = seen_->reading;
        // Whether this capture confirms the standing reading for the same typed text.
        auto confirms = [this, T0, startedAt, firstCheck, generation] {
            return firstCheck && typed_ == T0 && generation == generation_ && latest_ && latest_->typed == T0 &&
                   startedAt + clockSlack >= latest_->at + captureDelay;
        };
        auto judged = [this, H, T0, done, frame, firstCheck, generation, window = *shot.window, whole = shot.whole,
                       startedAt, confirms, seen, frameNumber](std::optional<CanvasCaret::Result> result, bool quiet) {
            if (!result) {
                if (quiet && confirms()) latest_->settled = true;
                if (quiet && seen && firstCheck && typed_ == T0 && generation == generation_) {
                    // Its line stood still since: the caret stands there for this text.
                    latest_ = Latest{T0, *seen, frame, startedAt, true};
                    blink_.seen(startedAt);
                    pitch_.caretAt(T0, seen->caret.minX(), seen->caret.minY(), seen->caret.height);
                    seen_.reset();
                    readLead(frame, *seen, T0);
                    done(*seen);
                    return;
                }
                if (!whole) {
                    if (++misses_ >= bandMissLimit) {
                        band_.reset();
                        misses_ = 0;
                        caret_.forget();
                    }
                } else if (!found_ && !(d_.apps && d_.apps->screenRead().count(H.bundleID))) {
                    // Given up only once the misses have spanned a whole blink: captures in one
                    // phase of it all show the same screen.
                    if (searchMisses_++ == 0) searchSince_ = startedAt;
                    if (searchMisses_ >= searchMissLimit && startedAt - searchSince_ >= blinkPeriod) {
                        gaveUp_ = H.pid;
                        host_.reset();
                        if (d_.apps) d_.apps->notFound(H.bundleID);
                    }
                }
                done(std::nullopt);
                return;
            }
            caret_.found(*result);
            const Rect C = result->reading.caret;
            const double h = C.height;
            misses_ = 0;
            if (!found_) {
                found_ = true;
                if (d_.apps) d_.apps->found(H.bundleID, true);
            }
            if (!band_ || C.minY() - band_->minY() < 2 * h || C.minY() > band_->maxY() - 3 * h)
                band_ = Rect{window.x, C.minY() - 6 * h, window.width, 13 * h}.intersected(window).integral();
            seen_.reset();
            if (generation == generation_ && typed_ != T0) seen_ = Seen{result->reading, generation, frameNumber};
            if (firstCheck && typed_ == T0 && generation == generation_) {
                blink_.seen(startedAt);
                if (confirms() && latest_->reading.caret == C) {
                    latest_->reading = result->reading;
                    latest_->frame = frame;
                    latest_->settled = true;
                } else {
                    latest_ = Latest{T0, result->reading, frame, startedAt};
                }
                pitch_.caretAt(T0, C.minX(), C.minY(), C.height);
                readLead(frame, result->reading, T0);
                done(result->reading);
                return;
            }
            done(std::nullopt);
        };
        if (!pair) {
            judged(std::nullopt, false);
            return;
        }
        std::weak_ptr<bool> alive = alive_;
        auto queue = d_.main;
        std::optional<Rect> kept = standing;
        std::shared_ptr<const ScreenFrame> keptFrame = standingFrame;
        if (seen) kept = seen->caret, keptFrame.reset();
        work_.run([pair = std::move(*pair), queue, alive, judged, kept, keptFrame](std::stop_token) mutable {
            auto result = CanvasCaret::compare(pair);
            const bool quiet = !result && kept && stillSince(pair, keptFrame.get(), *kept);
            queue->post([alive, judged, result, quiet] {
                if (auto a = alive.lock(); a && *a) judged(result, quiet);
            });
        });
    };
    std::weak_ptr<bool> alive = alive_;
    auto queue = d_.main;
    pid_t pid = H.pid;
    bool ran = work_.run([windows, pid, point, band, queue, alive, finished](std::stop_token) {
        Shot shot;
        shot.window = windows->window(pid, point, false);
        if (shot.window) {
            Rect area = *shot.window;
            if (band && band->intersected(*shot.window) == *band) area = *band;
            shot.whole = area == *shot.window;
            shot.capture = windows->capture(area, pid);
        }
        queue->post([alive, finished, shot = std::move(shot)] {
            if (auto a = alive.lock(); a && *a) finished(shot);
        });
    });
    if (!ran) done(std::nullopt);
}

void CanvasReader::readLead(std::shared_ptr<const ScreenFrame> frame, const CanvasCaret::Reading& reading,
                            const std::string& typed) {
    if (lead_ || leadReading_) return;
    if (!d_.recognition) {
        lead_ = std::string();
        return;
    }
    const uint64_t generation = ++leadCounter_;
    leadReading_ = generation;
    leadStop_ = std::stop_source();
    std::weak_ptr<bool> alive = alive_;
    auto queue = d_.main;
    auto recognition = d_.recognition;
    work_.run([=, this, dropped = leadStop_.get_token()](std::stop_token quitting) {
        // A reading nobody waits for any more ends early: recognitions queue for one engine.
        std::stop_source stop;
        std::stop_callback onQuit(quitting, [&stop] { stop.request_stop(); });
        std::stop_callback onDrop(dropped, [&stop] { stop.request_stop(); });
        auto read = ScreenText::read(*recognition, *frame, reading.caret, reading.lineStart, stop.get_token());
        queue->post([=, this] {
            if (auto a = alive.lock(); !a || !*a) return;
            if (leadReading_ != generation) return;  // a reset came first
            std::string lead;
            if (read) {
                for (const auto& line : read->above) lead += line + "\n";
                lead += ScreenText::existing(read->line, typed);
            }
            lead_ = std::move(lead);
            leadReading_ = 0;
        });
    });
}

// ---- Snapshots

bool CanvasReader::suitable(const std::string& T) const {
    return latest_ && latest_->typed == T && latest_->reading.atLineEnd && latest_->settled;
}

std::string CanvasReader::unsuitable(const std::string& T) const {
    if (!latest_) return "no caret was found on screen since the last reset";
    if (latest_->typed != T) return "the caret was last found before the last keys were drawn";
    if (!latest_->reading.atLineEnd) return "the caret found stands short of its line's end";
    return "no later capture confirmed the caret found";
}

RoadCancel CanvasReader::snapshot(const CanvasHost& host, std::function<void(std::optional<FieldSnapshot>)> done) {
    auto job = std::make_shared<Snapshot>();
    job->host = host;
    job->typed = typed_;
    job->done = std::move(done);
    host_ = host;
    snapshotLoop(job);
    std::weak_ptr<Snapshot> weak = job;
    return [weak] {
        if (auto j = weak.lock()) j->cancelled = true;
    };
}

void CanvasReader::snapshotLoop(std::shared_ptr<Snapshot> job) {
    std::weak_ptr<bool> alive = alive_;
    auto again = [this, alive, job](double seconds) {
        d_.timer->after(seconds, [this, alive, job] {
            if (auto a = alive.lock(); a && *a) snapshotLoop(job);
        });
    };
    // A capture already under way for other text is waited for, some 0.3 s at most.
    if (!job->started) {
        if (job->waitRounds < 30 && capturing_ && !suitable(job->typed) && !job->cancelled) {
            ++job->waitRounds;
            again(0.01);
            return;
        }
        job->started = true;
        job->start = seconds(d_.uptime->now());
    }
    const double now = seconds(d_.uptime->now());
    // The search lasts the patience, and at least a whole blink of the host's caret after the
    // last key: a host may keep its caret hidden that long. A caret found for the text by then
    // still gets the capture that confirms it.
    const double end = std::max(job->start + snapshotPatience, blink_.searchEnd().value_or(0));
    const bool confirming = latest_ && latest_->typed == job->typed && latest_->reading.atLineEnd &&
                            !latest_->settled && latest_->at < end &&
                            now < latest_->at + captureDelay + confirmGrace;
    if (!suitable(job->typed) && !capturing_ && typed_ == job->typed && !job->cancelled &&
        (now < end || confirming)) {
        // A reading for this text is confirmed by a capture a capture delay after its own.
        if (latest_ && latest_->typed == job->typed && !latest_->settled && now + clockSlack < latest_->at + captureDelay) {
            again(latest_->at + captureDelay - now);
            return;
        }
        capturing_ = true;
        capture(job->host, [this, job, again](std::optional<CanvasCaret::Reading>) {
            capturing_ = false;
            if (suitable(job->typed)) finish(job);
            else again(captureRetry);
        });
        return;
    }
    // Looked through the whole search and no caret showed for the text: the host's caret stays
    // hidden longer than that, and the next search looks longer.
    if (typed_ == job->typed && !job->cancelled && now >= end) blink_.unseen(now);
    finish(job);
}

void CanvasReader::finish(std::shared_ptr<Snapshot> job) {
    if (job->answered) return;
    auto answer = [job](std::optional<FieldSnapshot> s) {
        job->answered = true;
        if (job->done) job->done(std::move(s));
    };
    const std::string& T = job->typed;
    if (job->cancelled) {
        answer(std::nullopt);
        return;
    }
    if (!suitable(T)) {
        Log::debug("SCREEN", "no field read from the screen: " + unsuitable(T));
        answer(std::nullopt);
        return;
    }
    const std::size_t m = (job->host.typeface && job->host.typeface->namedFont()) ? 5 : 12;
    const bool styleKnown = d_.fields->styleKnown();
    if (!styleKnown && !lead_ && leadReading_ && letters(lastLine(T)) < m) {
        std::weak_ptr<bool> alive = alive_;
        d_.timer->after(0.02, [this, alive, job] {
            if (auto a = alive.lock(); a && *a) finish(job);
        });
        return;
    }
    if (typed_ != T) {
        Log::debug("SCREEN", "no field read from the screen: keys were typed while it was read");
        answer(std::nullopt);
        return;
    }
    const Latest L = *latest_;
    const std::string text = lead_.value_or("") + T;
    // A caret one character cell wide stands on a grid of such cells: one width for all,
    // whatever the caret's moves have told so far. So does a bar after a line whose letters and
    // spaces stand one a cell (a terminal's bar cursor), unless the caret's moves told of widths
    // that vary. The caret's line is the end of the text read before the typing, then the typed
    // text; the part read may be misread, or read from a capture that already showed keys not yet
    // counted as typed (a stray character or two before the typed ones): where that line tells no
    // cells, the typed text alone is tried, standing from the line's start.
    std::optional<double> cell = latest_->reading.cell;
    std::optional<bool> fixedPitch = pitch_.fixedPitch();
    std::string cellLine(lastLine(text));
    if (!cell && fixedPitch != std::optional<bool>(false) && L.frame && L.reading.lineStart) {
        cell = CanvasCaret::gridCell(*L.frame, L.reading.caret, *L.reading.lineStart, cellLine);
        std::string typedLine(lastLine(T));
        if (const std::size_t read = graphemes::count(cellLine) - graphemes::count(typedLine);
            !cell && read > 0 && read <= 2) {
            cell = CanvasCaret::gridCell(*L.frame, L.reading.caret, *L.reading.lineStart, typedLine);
            if (cell) cellLine = std::move(typedLine);
        }
    }
    if (cell) fixedPitch = true;
    auto assemble = [job, L, text, answer, fixedPitch, cell](std::optional<TypedLine> line) {
        const int64_t length = graphemes::utf16Units(text);
        FieldSnapshot s;
        s.element = job->host.element;
        s.pid = job->host.pid;
        s.bundleID = job->host.bundleID;
        s.appName = job->host.appName;
        s.selection = {length, 0};
        s.documentLength = length;
        s.context = TextContext(text, "", "", "");
        s.caret = L.reading.caret;
        s.editable = s.estimatedGeometry = s.canvas = true;
        s.typeface = job->host.typeface;
        s.monospaced = fixedPitch;
        s.cell = cell;
        if (L.reading.boxEdge) {
            const Rect& c = L.reading.caret;
            s.frame = Rect{c.minX() - 1, c.minY() - c.height, *L.reading.boxEdge - c.minX() + 1, 3 * c.height};
        }
        s.awaitingText = !line;
        if (line) s.screen = L.frame;
        s.line = std::move(line);
        answer(std::move(s));
    };
    if (styleKnown) {
        assemble(std::nullopt);
        return;
    }
    // The typed line whose ink tells the host's style: the typed words, or with too few letters
    // the end of the caret line as read.
    std::string lineText(lastLine(T));
    if (letters(lineText) < m) lineText = std::string(lastLine(text));
    std::weak_ptr<bool> alive = alive_;
    auto queue = d_.main;
    auto recognition = d_.recognition;
    const std::optional<int> minimum = m == 5 ? std::optional<int>(5) : std::nullopt;
    bool ran = work_.run([=](std::stop_token) {
        std::optional<TypedLine> line = CanvasCaret::tail(lineText, *L.frame, L.reading.caret, false, minimum);
        if (!line && !cell) line = closeSetTail(lineText, *L.frame, L.reading.caret, minimum);
        // On a grid of cells the words' ink stands in their cells, whatever their widths in the
        // reference face.
        if (!line && cell) line = CanvasCaret::gridTail(*L.frame, L.reading.caret, *cell, cellLine);
        if (line) {
            auto kept = graphemes::trim(line->tail, [](char32_t c) { return c == U' ' || c == U'\t'; });
            if (T.size() < kept.size() || T.compare(T.size() - kept.size(), kept.size(), kept) != 0) line->recognized = true;
        } else if (m == 5 && letters(lineText) >= 5 && recognition) {
            auto read = ScreenText::read(*recognition, *L.frame, L.reading.caret, L.reading.lineStart);
            if (read && letters(read->line) >= 5) line = TypedLine{read->line, read->lineBounds, true, true};
        }
        queue->post([alive, assemble, line] {
            if (auto a = alive.lock(); a && *a) assemble(line);
        });
    });
    if (!ran) assemble(std::nullopt);
}

}  // namespace moxel
