#pragma once
// The main window's routes: its tabs, the pages it shows (the wizard, the Write tab, the Model
// page) with the models their views read, and the windows it opens (About, the legal notices).
// A new page is one registration here, its model and its QML file.
namespace moxel {

class RouteTable;

void registerMainWindowRoutes(RouteTable& routes);

}  // namespace moxel
