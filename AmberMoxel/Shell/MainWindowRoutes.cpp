/*
 * Fills a RouteTable with the main window's tabs, its pages and the two windows it can open. Each
 * page pairs model names with factories, and registering a page builds no model: a factory runs
 * later, takes the PageServices it is handed and gives its caller a unique_ptr to a new object.
 * The app is reached only through those services, so the table can be filled without one at hand.
 * Permission rows are the one kind of model tied together here: a static list of weak pointers
 * lets a channel change made through one set be announced by the others.
 */
#include "Shell/MainWindowRoutes.h"

#include <QPointer>
#include <vector>

#include "About/AboutSettings.h"
#include "AddOns/AddOnsModel.h"
#include "AddOns/AddOnsTypes.h"
#include "ExtensionPage/ExtensionSamples.h"
#include "AddOns/ExtensionsGallery.h"
#include "About/AboutWindow.h"
#include "About/LicencesWindow.h"
#include "App/AppModel.h"
#include "ExtensionPage/ExtensionRail.h"
#include "ExtensionPage/ModelNeed.h"
#include "ExtensionPage/RailOptions.h"
#include "AppIcon/AppIconPane.h"
#include "Mascot/MoxelPictures.h"
#include "ModelPage/ModelPageModel.h"
#include "Models/LegalWords.h"
#include "Onboarding/OnboardingModel.h"
#include "Permissions/PermissionRowsModel.h"
#include "Phrasebooks/PhrasebooksPageModel.h"
#include "Platform/StandardFolders.h"
#include "Routes/RouteTable.h"
#include "SettingsTab/AppsCardModel.h"
#include "SettingsTab/CardModels.h"
#include "SettingsTab/CompanyCardModel.h"
#include "SettingsTab/SettingsPageModel.h"
#include "SettingsTab/SpellingCardModel.h"
#include "Write/PracticeTextView.h"
#include "Write/WritePageModel.h"
#include "Home/HomePageModel.h"
#include "Inference/InferenceCenter.h"
#include "Notices/NoticeCenter.h"
#include "TemplateEditor/TemplateEditorModel.h"
#include "TemplatesWindow/TemplatesTypes.h"
#include "TemplatesWindow/TemplatesView.h"
#include "YourDetails/YourDetailsModel.h"
#include "LibraryBrowser/KitLinks.h"
#include "LibraryBrowser/LinkedPackage.h"
#include "LibraryBrowser/TemplateLibraryModel.h"

namespace moxel {

namespace {

// The permission rows made for the pages: a channel picked on one page shows on the others.
std::vector<QPointer<PermissionRowsModel>>& madeRows() {
    // The list lives as long as the process but owns nothing. A QPointer turns null when its
    // QObject is destroyed, so rows whose page has gone leave an empty entry here, not a dangling
    // one.
    static std::vector<QPointer<PermissionRowsModel>> made;
    // Clearing dead entries on each call keeps the list from growing as pages are made and
    // dropped. It can also shift the remaining elements, so an iterator into the list must not be
    // kept across another call.
    std::erase_if(made, [](const QPointer<PermissionRowsModel>& rows) { return rows.isNull(); });
    return made;
}

// Permission rows on the app's permissions, whose notifications choice is the notice center's
// channel (kept in the store) and whose privacy note names the active model's remote recipient.
std::unique_ptr<PermissionRowsModel> makePermissionRows(AppModel& app) {
    // The rows get a pointer to the app's permissions, and the lambdas below keep references to
    // its notice center and inference center, so the app has to outlive the rows.
    auto rows = std::make_unique<PermissionRowsModel>(&app.permissions());
    NoticeCenter& notices = app.notices();
    // The source is a pair of functions, a reader and a writer. The reader asks the notice center
    // each time and holds no copy, so every set of rows reports the same channel.
    rows->setChannelSource({[&notices] { return QString(notices.channel() == NoticeChannel::system ? "system" : "menuBar"); },
                            [&notices](const QString& value) {
                                // Only the exact word "system" picks the system channel. Any other
                                // value falls to the menu bar: "System" with a capital, for
                                // example, gives NoticeChannel::menuBar.
                                notices.setChannel(value == "system" ? NoticeChannel::system : NoticeChannel::menuBar);
                                // The channel is stored before anyone is told, so a view that
                                // reads it again on changed() gets the new value. The loop
                                // includes the rows that made the change. The null test matters
                                // because a slot run by an earlier signal may have destroyed rows
                                // further along.
                                for (const auto& other : madeRows())
                                    if (other) emit other->changed();
                            }});
    // Only a weak entry is added, and ownership stays with the unique_ptr. Rows made any other way
    // would miss the changes announced by the loop above.
    madeRows().push_back(rows.get());
    InferenceCenter& inference = app.inference();
    // The connection needs a pointer that stays good after the unique_ptr is moved out to the
    // caller. Moving the owner leaves the object at the same address.
    PermissionRowsModel* made = rows.get();
    // The signal connected next reports later changes only, so the recipient is set once by hand.
    // Without this, new rows would not be given the current recipient until the next
    // answeringChanged.
    made->setRemoteRecipient(inference.remoteRecipient());
    // Passing the rows as the context object makes Qt drop the connection when they are destroyed,
    // so the lambda can't run on a dead pointer.
    QObject::connect(&inference, &InferenceCenter::answeringChanged, made,
                     [made, &inference] { made->setRemoteRecipient(inference.remoteRecipient()); });
    return rows;
}

// The permission rows the wizard's access step and the Write tab show.
RouteTable::Model permissionRows() {
    // Builds a new name and factory pair on each call, which lets the wizard and the Write page
    // register the same model name with the same behaviour.
    return {"permissionRows", [](PageServices& services) -> std::unique_ptr<QObject> {
                auto rows = makePermissionRows(services.app);
                // Set here and not in makePermissionRows, because the Settings page's status rows
                // come from that function too and are made without it.
                rows->setSystemAccess(true);
                return rows;
            }};
}

// Serves both the "about" and the "licences" window below. Their openers cast the object to
// AboutWindow unchecked, so this function must go on returning exactly that type.
std::unique_ptr<QObject> makeAbout(PageServices& services) {
    auto about = std::make_unique<AboutWindow>(AboutInfo::fromInfo(services.info), standard_folders::resources());
    about->wearIcon(&services.app.iconChoice());
    return about;
}

}  // namespace

// The lambdas registered here capture nothing from this function; what they need arrives as
// arguments when they are called.
void registerMainWindowRoutes(RouteTable& routes) {
    // Pages attach to a tab through its MainTab value and never through this text, so a label can
    // be reworded without touching the pages below.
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
    // The Home page's "Try it" field is the Write tab's practice editor.
    registerWriteTypes();
    routes.addPage({"home", MainTab::home, {}, "Home/qml/HomePage.qml",
                    {{"homePage", [](PageServices& services) -> std::unique_ptr<QObject> {
                          return std::make_unique<HomePageModel>(services.app);
                      }}}});
    // Uses the same permissionRows() entry as the wizard, so the name and the system access
    // setting stay equal on both pages.
    routes.addPage({"write", MainTab::write, {}, "MainView/qml/WritePage.qml",
                    {permissionRows(), {"writePage", [](PageServices& services) -> std::unique_ptr<QObject> {
                                            return std::make_unique<WritePageModel>(services.app);
                                        }}}});
    // The Add-ons tab's phrasebooks section: the Phrasebooks page and each phrasebook's page.
    routes.addPage({"phrasebooks", MainTab::addOns, {"phrasebooks"}, "Phrasebooks/qml/PhrasebooksPage.qml",
                    {{"phrasebooksPage", [](PageServices& services) -> std::unique_ptr<QObject> {
                          // The Add-ons page below registers this name with the same type, since
                          // its overview carries a phrasebooks section. A change to how the model
                          // is made belongs in both places.
                          return std::make_unique<PhrasebooksPageModel>(services.app);
                      }},
                     {"linkedPhrasebook", [](PageServices& services) -> std::unique_ptr<QObject> {
                          // The shelf argument ties this LinkedPackage to phrasebooks; the rest of
                          // the call is the usual app argument.
                          return std::make_unique<LinkedPackage>(services.app, LibraryLink::Shelf::phrasebooks);
                      }},
                     {"kitLinks", [](PageServices& services) -> std::unique_ptr<QObject> {
                          return std::make_unique<KitLinks>(services.app);
                      }}}});
    // The Add-ons tab's frame: its overview, its extensions section, its model section (the Model
    // page) and an extension's page. More blocks join the overview through AddOnsModel::addSection.
    registerAddOnsTypes();
    // Lists the sections this page serves within the Add-ons tab. "phrasebooks" is not among them
    // because the page registered just above claims it for the same tab.
    routes.addPage({"addons", MainTab::addOns, {"", "extensions", "model"}, "AddOns/qml/AddOnsView.qml",
                    {{"addOns", [](PageServices& services) -> std::unique_ptr<QObject> {
                          // Held as an AddOnsModel until the section is added, because the
                          // unique_ptr<QObject> that the factory returns no longer offers
                          // addSection.
                          auto page = std::make_unique<AddOnsModel>(services.app);
                          // The block's first word matches the section name claimed by the
                          // phrasebooks page above.
                          page->addSection({"phrasebooks", "Phrasebooks/qml/PhrasebooksSection.qml", "below"});
                          return page;
                      }},
                     {"modelPage", [](PageServices& services) -> std::unique_ptr<QObject> {
                          auto page = std::make_unique<ModelPageModel>(services.app);
                          // The callback keeps a reference to the services, so the PageServices
                          // object must live as long as the page model can call it, not just for
                          // the length of this factory call.
                          page->openLicences = [&services](const std::string& document) {
                              // Goes through the route table, so the document name reaches the
                              // opener of the "licences" window at the end of this function, which
                              // turns it into a LicenceDocument.
                              services.routes.open("licences", document, services);
                          };
                          return page;
                      }},
                     {"phrasebooksPage", [](PageServices& services) -> std::unique_ptr<QObject> {
                          return std::make_unique<PhrasebooksPageModel>(services.app);
                      }},
                     {"extensionsGallery", [](PageServices& services) -> std::unique_ptr<QObject> {
                          return std::make_unique<ExtensionsGallery>(services.app);
                      }},
                     {"extensionSamples", [](PageServices& services) -> std::unique_ptr<QObject> {
                          return std::make_unique<ExtensionSamples>(services.app);
                      }},
                     {"railOptions", [](PageServices& services) -> std::unique_ptr<QObject> {
                          return std::make_unique<RailOptions>(services.app);
                      }},
                     {"extensionRail", [](PageServices& services) -> std::unique_ptr<QObject> {
                          return std::make_unique<ExtensionRail>(services.app);
                      }},
                     {"modelNeed", [](PageServices& services) -> std::unique_ptr<QObject> {
                          return std::make_unique<ModelNeed>(services.app);
                      }}}});

    // The Settings tab: one page of section cards for every section; the About and App icon
    // cards show the mascot.
    Mascot::registerTypes();
    // The bare "modelPage" entry in this list has a name but no factory; the factory for that name
    // stands with the Add-ons page above.
    routes.addPage({"settings", MainTab::settings, {}, "SettingsTab/qml/SettingsPage.qml",
                    {{"settingsPage", [](PageServices& services) -> std::unique_ptr<QObject> {
                          return std::make_unique<SettingsPageModel>(services.app);
                      }},
                     {"statusCard", [](PageServices& services) -> std::unique_ptr<QObject> {
                          return std::make_unique<StatusCardModel>(services.app);
                      }},
                     {"statusPermissions", [](PageServices& services) -> std::unique_ptr<QObject> {
                          // These rows have their own name and no system access call, yet they
                          // join the shared list, so a channel picked here is also announced by
                          // the wizard's and the Write page's rows.
                          return makePermissionRows(services.app);
                      }},
                     {"modelCard", [](PageServices& services) -> std::unique_ptr<QObject> {
                          return std::make_unique<ModelCardModel>(services.app);
                      }},
                     {"modelPage"},
                     {"keyboardCard", [](PageServices& services) -> std::unique_ptr<QObject> {
                          return std::make_unique<KeyboardCardModel>(services.app);
                      }},
                     {"privacyCard", [](PageServices& services) -> std::unique_ptr<QObject> {
                          return std::make_unique<PrivacyCardModel>(services.app);
                      }},
                     {"suggestionCard", [](PageServices& services) -> std::unique_ptr<QObject> {
                          return std::make_unique<SuggestionCardModel>(services.app);
                      }},
                     {"generalCard", [](PageServices& services) -> std::unique_ptr<QObject> {
                          return std::make_unique<GeneralCardModel>(services.app);
                      }},
                     {"spellingCard", [](PageServices& services) -> std::unique_ptr<QObject> {
                          return std::make_unique<SpellingCardModel>(services.app);
                      }},
                     {"appsCard", [](PageServices& services) -> std::unique_ptr<QObject> {
                          return std::make_unique<AppsCardModel>(services.app);
                      }},
                     {"aboutSettings", [](PageServices& services) -> std::unique_ptr<QObject> {
                          // Reads the same services.info as makeAbout, so this card and the About
                          // window start from the same details.
                          return std::make_unique<AboutSettings>(services.app, AboutInfo::fromInfo(services.info));
                      }},
                     {"appIconPane", [](PageServices& services) -> std::unique_ptr<QObject> {
                          // Handed the very icon choice object that makeAbout gives the About
                          // window to wear, not a separate one.
                          return std::make_unique<AppIconPane>(services.app.iconChoice());
                      }},
                     {"companyCard", [](PageServices& services) -> std::unique_ptr<QObject> {
                          return std::make_unique<CompanyCardModel>(services.app);
                      }}}});

    // The Templates tab: every section but the ones other pages of the tab name.
    registerTemplatesWindowTypes();
    // Names no section of its own, so "details", claimed by the page registered next, is the one
    // left out here.
    routes.addPage({"templates", MainTab::templates, {}, "TemplatesWindow/qml/TemplatesTab.qml",
                    {{"templatesView", [](PageServices& services) -> std::unique_ptr<QObject> {
                          return std::make_unique<TemplatesView>(services.app);
                      }},
                     {"templateEditors", [](PageServices& services) -> std::unique_ptr<QObject> {
                          return std::make_unique<TemplateEditors>(services.app, services.app.continuousClock());
                      }},
                     {"templateLibrary", [](PageServices& services) -> std::unique_ptr<QObject> {
                          return std::make_unique<TemplateLibraryModel>(services.app);
                      }},
                     {"kitLinks", [](PageServices& services) -> std::unique_ptr<QObject> {
                          return std::make_unique<KitLinks>(services.app);
                      }}}});
    // Your details: shown inside the Templates tab for its "Your details" place.
    routes.addPage({"yourDetails", MainTab::templates, {"details"}, "YourDetails/qml/YourDetailsPage.qml",
                    {{"yourDetails", [](PageServices& services) -> std::unique_ptr<QObject> {
                          return std::make_unique<YourDetailsModel>(services.app);
                      }}}});

    // The opener ignores its string, as About has no document to choose.
    routes.addWindow({"about", "about", makeAbout, [](QObject& window, const std::string&) {
                          static_cast<AboutWindow&>(window).open();
                      }});
    // A legal line's licence link: the notices window at the document it names (a host that
    // names none, another letter case included, names the acknowledgements).
    routes.addWindow({"licences", "about", makeAbout, [](QObject& window, const std::string& document) {
                          // The link's host becomes a LegalWords document, whose raw value is then
                          // looked up as a LicenceDocument. If the lookup finds nothing, value_or
                          // supplies the notices, so the licences window is always given a
                          // document.
                          const std::string raw = LegalWords::document(document).rawValue;
                          static_cast<AboutWindow&>(window).licences().open(
                              LicenceDocuments::named(QString::fromStdString(raw)).value_or(LicenceDocument::notices));
                      }});
}

}  // namespace moxel
