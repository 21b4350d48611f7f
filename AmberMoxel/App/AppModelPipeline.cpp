// The suggestion road of the model: its ports (the field through the accessibility reader, the
// model through the inference center, the grey text through the overlay, feedback through the
// notice center, the model itself as host), the key tap's inputs, the keys it claims, and the
// readiness state every page shows.
#include "App/AppModel.h"

#include "Accessibility/AccessibilityReader.h"
#include "App/Ports/AppPipelineHost.h"
#include "App/Ports/CanvasPorts.h"
#include "App/Ports/InferenceModelPort.h"
#include "App/Ports/NoticeFeedback.h"
#include "App/Ports/OverlayDisplay.h"
#include "App/Ports/ReaderFieldPort.h"
#include "ExtensionStore/ExtensionServices.h"
#include "Extensions/ExtensionOffers.h"
#include "Extensions/TemplateOfferSource.h"
#include "Keyboard/KeyboardTap.h"
#include "Overlay/SuggestionOverlay.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {

void AppModel::buildPipeline(const AppModelSeams& seams) {
    display_ = std::make_shared<OverlayDisplay>(*this);
    model_ = std::make_shared<InferenceModelPort>(*this);

    SuggestionPipeline::Ports& p = ports_;
    p.uptime = clock_;
    p.continuous = continuous_;
    p.main = mainQueue_;
    p.host = std::make_shared<AppPipelineHost>(*this);
    p.field = std::make_shared<ReaderFieldPort>(*this);
    p.model = model_;
    p.display = display_;
    p.feedback = std::make_shared<NoticeFeedback>(*this);
    // The steps of a focus change, in the order the features take part.
    p.focus->add(display_);
    p.focus->add(std::make_shared<AppFocusSteps>(*this));
    p.typos = typos_;
    p.latency = latency_;

    // The templates offered while typing and typed for their triggers, before the extensions'.
    p.offers->add(std::make_shared<TemplateOfferSource>(
        TemplateOfferSource::Dependencies{ports_, templates_, extensions_->store(), *notices_}));
    // The extensions' typed expansions, script commands, compose and phrasebook switches.
    ExtensionOffers::Composing composing{[this] { return tone_; },
                                         [this] { return templates_ ? templates_->me().value("name") : std::nullopt; }};
    lineCommands_ = std::make_shared<ExtensionOffers>(
        ExtensionOffers::Dependencies{ports_, extensions_->store(), *notices_, inference_, std::move(composing)});
    p.offers->add(lineCommands_);

    auto windows = std::make_shared<PatientWindowCapture>(seams.windows, clock_);
    CanvasReader::Dependencies canvas{mainQueue_, clock_, std::make_shared<QtCanvasTimer>(), windows,
                                      seams.textRecognition, std::make_shared<AppCanvasFields>(*this), apps_.get()};
    canvas_ = std::make_shared<CanvasReader>(std::move(canvas));
    p.canvas = canvas_;
    p.focus->add(canvas_);

    if (seams.adjustPorts) seams.adjustPorts(p);
    pipeline_ = std::make_unique<SuggestionPipeline>(p);
}

SuggestionOverlay* AppModel::overlay() const { return display_ ? display_->overlay() : nullptr; }

// ---- The key tap's inputs

void AppModel::keyInput(const KeyboardTap::Input& input, double time) {
    heldBackKeyAt_.reset();
    if (frontmostIsSelf()) return;
    // Typo fixing follows the same keys: typed text, line breaks and caret moves; the typing
    // rhythm every typed key.
    switch (input.kind) {
    case KeyboardTap::Input::Kind::typing:
        rhythm_.key(time);
        typos_->typed(input.text);
        break;
    case KeyboardTap::Input::Kind::newline: typos_->newline(); break;
    case KeyboardTap::Input::Kind::move: typos_->moved(); break;
    case KeyboardTap::Input::Kind::accept:
    case KeyboardTap::Input::Kind::escape:
    case KeyboardTap::Input::Kind::repeated: typos_->moved(); break;
    default: break;
    }
    pipeline_->handleInput(input, time);
}

KeyClaims AppModel::keyClaims() const {
    ClaimState state;
    state.fixPending = typos_->last.has_value();
    state.canAccept = !frontmostIsSelf() && pipeline_->takesAcceptKey();
    state.acceptKeys = {wordAccept_, allAccept_};
    state.hasSuggestion = pipeline_->externalField().has_value() && !pipeline_->visibleSuggestion().empty();
    if (showKey_.kind == ShowKey::Kind::chord) state.showChord = showKey_.chord;
    return standardClaims(state);
}

void AppModel::refreshClaimsSoon() {
    std::weak_ptr<bool> alive = alive_;
    mainQueue_->post([this, alive] {
        auto a = alive.lock();
        if (a && *a && keyboard_) keyboard_->refreshClaims();
    });
}

// ---- Readiness

MoxelStatus AppModel::status(const ReadinessInputs& in) {
    if (in.paused) return MoxelStatus::paused;
    if (in.loading) return MoxelStatus::loading;
    if (!in.ready) return in.downloadingChosen ? MoxelStatus::downloading : MoxelStatus::noModel;
    if (in.accessibilityGranted && in.keyboardReady) return in.screenRecording ? MoxelStatus::ready : MoxelStatus::noScreen;
    return in.keyboardStarting ? MoxelStatus::checking : MoxelStatus::noAccess;
}

std::string AppModel::statusLine(MoxelStatus status, const std::vector<BuiltInModel>& catalogue,
                                 const std::string& chosenID) {
    switch (status) {
    case MoxelStatus::ready: return "Ready in your apps";
    case MoxelStatus::loading: return "Getting the model ready\u2026";
    case MoxelStatus::downloading: {
        std::string name = "On this computer";
        for (const auto& model : catalogue)
            if (model.id == chosenID) {
                name = model.name;
                break;
            }
        return "Downloading " + name + "\u2026";
    }
    case MoxelStatus::noModel: return "Choose a model to start";
    case MoxelStatus::checking: return "Checking access\u2026";
    case MoxelStatus::noAccess: return "Ready in the scratchpad";
    case MoxelStatus::noScreen: return "Needs Screen Recording for your apps";
    case MoxelStatus::paused: return "Suggestions are off";
    }
    return {};
}

MoxelStatus AppModel::moxelStatus() const {
    // Only the inputs on the path taken are read.
    ReadinessInputs in;
    in.paused = paused_;
    if (in.paused) return status(in);
    in.loading = inference_->loading();
    in.ready = !in.loading && inference_->ready();
    if (!in.loading && !in.ready) in.downloadingChosen = inference_->builtInDownloads().downloadingChosen();
    if (in.ready) {
        in.accessibilityGranted = permissions_->accessibilityGranted();
        in.keyboardReady = permissions_->keyboardReady();
        in.keyboardStarting = permissions_->keyboardStarting();
        in.screenRecording = permissions_->screenRecording();
    }
    return status(in);
}

std::string AppModel::failedLine(const std::string& name, const std::string& problem) {
    std::string reason = problem;
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = char(reason[0] - 'A' + 'a');
    return name + " didn\u2019t finish downloading" + (reason.empty() ? "" : ": " + reason);
}

std::string AppModel::readiness() const {
    const MoxelStatus now = moxelStatus();
    const std::string& chosen = inference_->builtInModelID();
    if (now == MoxelStatus::noModel && inference_->source() == InferenceSource::builtIn) {
        if (const auto& downloads = inference_->downloads(); downloads && !downloads->installed().count(chosen)) {
            if (auto problem = downloads->problems().find(chosen); problem != downloads->problems().end()) {
                std::string name = "On this computer";
                for (const auto& model : inference_->catalogue())
                    if (model.id == chosen) {
                        name = model.name;
                        break;
                    }
                return failedLine(name, problem->second);
            }
        }
    }
    return statusLine(now, inference_->catalogue(), chosen);
}

bool AppModel::suggestionsOn() const { return (inference_->ready() || inference_->loading()) && !paused_; }

QString AppModel::moxelStatusName() const { return QString::fromUtf8(rawValue(moxelStatus())); }

const char* rawValue(MoxelStatus status) {
    switch (status) {
    case MoxelStatus::ready: return "ready";
    case MoxelStatus::loading: return "loading";
    case MoxelStatus::downloading: return "downloading";
    case MoxelStatus::noModel: return "noModel";
    case MoxelStatus::checking: return "checking";
    case MoxelStatus::noAccess: return "noAccess";
    case MoxelStatus::noScreen: return "noScreen";
    case MoxelStatus::paused: return "paused";
    }
    return "";
}

}  // namespace moxel
