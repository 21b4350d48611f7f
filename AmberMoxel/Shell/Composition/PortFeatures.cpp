// The model's own ports of the road: the gate and timing of the road, the prompt's sources, the
// application records, the application's side, the field through the accessibility reader, the
// model through the inference center and the feedback through the notice center.
#include "Shell/Composition/RoadFeatures.h"

#include "App/AppModel.h"
#include "App/Ports/AppPipelineHost.h"
#include "App/Ports/InferenceModelPort.h"
#include "App/Ports/NoticeFeedback.h"
#include "App/AppModelOptions.h"
#include "App/Ports/ReaderFieldPort.h"
#include "App/RoadParts.h"
#include "Pipeline/RoadPorts.h"
#include "Screen/NearbyScreen.h"
#include "Screen/WindowCapture.h"

namespace moxel {

void buildModelPorts(const RoadServices& services, RoadFeatures& features) {
    AppModel& model = services.model;
    RoadPorts& p = services.ports;
    features.modelPort = std::make_shared<InferenceModelPort>(services.inference);
    p.uptime = services.clock;
    p.continuous = model.continuousClock();
    p.main = services.main;
    p.gate = std::make_shared<AppRoadGate>(model, model.permissions());
    p.timing = std::make_shared<AppRoadTiming>(model, services.rhythm);
    p.prompt = std::make_shared<AppPromptSources>(model, *services.desktop);
    p.records = std::make_shared<AppRoadRecords>(model, *services.apps);
    p.app = std::make_shared<AppRoadApplication>(model, services.typoChecks, services.ports, services.claims);
    p.field = std::make_shared<ReaderFieldPort>(
        model, model.editEvidence(),
        ReaderFieldPort::Services{services.reader, services.apps, services.main, services.clock, services.front,
                                  services.alive,
                                  std::make_shared<NearbyScreen>(
                                      std::make_shared<PatientWindowCapture>(services.seams.windows, services.clock),
                                      services.seams.textRecognition, services.main)});
    p.model = features.modelPort;
    p.feedback = std::make_shared<NoticeFeedback>(model, model.notices(), model.guessTip());
    p.typos = services.typos;
}

}  // namespace moxel
