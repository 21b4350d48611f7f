#pragma once
// Where the road's features are built: the model hands the state and services they take
// (RoadServices), and what its pages and ports read of them comes back (RoadFeatures). Each
// group's builder is called by buildRoad in the order the road has always had them made.
namespace moxel {

struct AppModelSeams;
struct RoadFeatures;
struct RoadServices;

// Builds the road's features of `services` (once, before the road is made).
RoadFeatures buildRoad(const RoadServices& services);

// The model's own ports of the road: gate, timing, prompt, records, application, field, model
// and feedback, over the model's services and public getters (PortFeatures.cpp).
void buildModelPorts(const RoadServices& services, RoadFeatures& features);

// The fill card and the walk through a template's stops (FillFeatures.cpp).
void buildFillRoad(const RoadServices& services, RoadFeatures& features);

// The templates offered while typing, the extensions' commands and the phrasebook card a typed
// switch shows (OfferFeatures.cpp).
void buildOfferSources(const RoadServices& services, RoadFeatures& features);

// The slash and emoji menus at the caret (MenuFeatures.cpp).
void buildCaretMenus(const RoadServices& services, RoadFeatures& features);

// The field's marks with their notes list, and the fix mark (MarkFeatures.cpp).
void buildFixMarks(const RoadServices& services, RoadFeatures& features);

// The action menu on selected text and the runner of its actions (ActionMenuFeatures.cpp).
void buildActionMenu(const RoadServices& services, RoadFeatures& features);

}  // namespace moxel
