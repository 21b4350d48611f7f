#include "Shell/MainWindowRoutes.h"

#include "About/AboutWindow.h"
#include "About/LicencesWindow.h"
#include "App/AppModel.h"
#include "ModelPage/ModelPageModel.h"
#include "Models/LegalWords.h"
#include "Onboarding/OnboardingModel.h"
#include "Permissions/PermissionRowsModel.h"
#include "Platform/StandardFolders.h"
#include "Routes/RouteTable.h"
#include "TemplatesWindow/TemplatesView.h"

namespace moxel {

namespace {

// The permission rows the wizard's access step and the Write tab show.
RouteTable::Model permissionRows() {
    return {"permissionRows", [](PageServices& services) -> std::unique_ptr<QObject> {
                auto rows = std::make_unique<PermissionRowsModel>(&services.app.permissions());
                rows->setSystemAccess(true);
                return rows;
            }};
}

std::unique_ptr<QObject> makeAbout(PageServices& services) {
    return std::make_unique<AboutWindow>(AboutInfo::fromInfo(services.info), standard_folders::resources());
}

}  // namespace

void registerMainWindowRoutes(RouteTable& routes) {
    routes.addTab(MainTab::home, QStringLiteral("Home"));
    routes.addTab(MainTab::write, QStringLiteral("Write"));
    routes.addTab(MainTab::templates, QStringLiteral("Templates"));
    routes.addTab(MainTab::addOns, QStringLiteral("Add-ons"));
    routes.addTab(MainTab::settings, QStringLiteral("Settings"));

    // Until onboarding is complete the wizard is the window's whole frame.
    routes.addPage({"wizard", std::nullopt, {}, "MainView/qml/WizardPage.qml",
                    {permissionRows(), {"onboarding", [](PageServices& services) -> std::unique_ptr<QObject> {
                                            return std::make_unique<OnboardingModel>(services.app);
                                        }}}});
    routes.addPage({"write", MainTab::write, {}, "MainView/qml/WritePage.qml", {permissionRows()}});
    // The Add-ons tab's main page and its model section.
    routes.addPage({"model", MainTab::addOns, {"", "model"}, "MainView/qml/ModelPageHost.qml",
                    {{"modelPage", [](PageServices& services) -> std::unique_ptr<QObject> {
                          auto page = std::make_unique<ModelPageModel>(services.app);
                          page->openLicences = [&services](const std::string& document) {
                              services.routes.open("licences", document, services);
                          };
                          return page;
                      }}}});

    // The Templates tab: every section but the ones other pages of the tab name.
    routes.addPage({"templates", MainTab::templates, {}, "TemplatesWindow/qml/TemplatesTab.qml",
                    {{"templatesView", [](PageServices& services) -> std::unique_ptr<QObject> {
                          return std::make_unique<TemplatesView>(services.app);
                      }}}});

    routes.addWindow({"about", "about", makeAbout, [](QObject& window, const std::string&) {
                          static_cast<AboutWindow&>(window).open();
                      }});
    // A legal line's licence link: the notices window at the document it names (a host that
    // names none, another letter case included, names the acknowledgements).
    routes.addWindow({"licences", "about", makeAbout, [](QObject& window, const std::string& document) {
                          const std::string raw = LegalWords::document(document).rawValue;
                          static_cast<AboutWindow&>(window).licences().open(
                              LicenceDocuments::named(QString::fromStdString(raw)).value_or(LicenceDocument::notices));
                      }});
}

}  // namespace moxel
