#pragma once
// Everything the system sends to the local model server for inline suggestions and transforms.
#include "Completion/BuiltInRequestBodies.h"
#include "Completion/BuiltInRequestFlow.h"
#include "Completion/BuiltInRequestGrammar.h"
#include "Completion/BuiltInRequestLeadIns.h"
#include "Completion/BuiltInRequestProbes.h"
#include "Models/BuiltInRequestTypes.h"
#include "Completion/FieldGuidance.h"
