#include "Routes/RouteTable.h"

#include <QQmlContext>
#include <algorithm>
#include <stdexcept>

namespace moxel {

namespace {

template <class List>
auto named(List& list, const std::string& name) {
    return std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.first == name; });
}

}  // namespace

RouteTable::RouteTable(QObject* parent) : QObject(parent) {}

RouteTable::~RouteTable() {
    dropWindows();
    dropModels();
}

void RouteTable::addTab(MainTab tab, QString title) {
    for (const auto& [known, _] : tabs_)
        if (known == tab) throw std::logic_error(std::string("The tab ") + rawValue(tab) + " is registered twice.");
    tabs_.emplace_back(tab, std::move(title));
}

void RouteTable::addPage(Page page) {
    auto taken = [&](const std::string& name) {
        return std::any_of(pages_.begin(), pages_.end(), [&](const Page& p) { return p.name == name; }) ||
               std::any_of(windows_.begin(), windows_.end(), [&](const Window& w) { return w.name == name; });
    };
    if (page.name.empty() || taken(page.name))
        throw std::logic_error("The route \"" + page.name + "\" is registered twice or has no name.");
    if (page.tab) {
        for (const auto& other : pages_) {
            if (other.tab != page.tab) continue;
            bool shared = other.sections.empty() && page.sections.empty();
            for (const auto& section : page.sections)
                shared = shared || std::find(other.sections.begin(), other.sections.end(), section) != other.sections.end();
            if (shared)
                throw std::logic_error("The routes \"" + other.name + "\" and \"" + page.name + "\" show one section of " +
                                       rawValue(*page.tab) + ".");
        }
    }
    for (const auto& model : page.models) {
        bool known = false;
        for (const auto& other : pages_)
            for (const auto& m : other.models) known = known || m.name == model.name;
        if (!model.make && !known) throw std::logic_error("The model \"" + model.name + "\" has no way to be made.");
    }
    pages_.push_back(std::move(page));
}

void RouteTable::addWindow(Window window) {
    const bool taken =
        std::any_of(pages_.begin(), pages_.end(), [&](const Page& p) { return p.name == window.name; }) ||
        std::any_of(windows_.begin(), windows_.end(), [&](const Window& w) { return w.name == window.name; });
    if (window.name.empty() || taken || !window.make || !window.open)
        throw std::logic_error("The route \"" + window.name + "\" is registered twice or cannot open.");
    windows_.push_back(std::move(window));
}

QStringList RouteTable::tabTitles() const {
    QStringList titles;
    for (const auto& [_, title] : tabs_) titles << title;
    return titles;
}

int RouteTable::tabIndex(MainTab tab) const {
    for (std::size_t i = 0; i < tabs_.size(); ++i)
        if (tabs_[i].first == tab) return int(i);
    return -1;
}

std::optional<MainTab> RouteTable::tabAt(int index) const {
    if (index < 0 || std::size_t(index) >= tabs_.size()) return std::nullopt;
    return tabs_[std::size_t(index)].first;
}

std::optional<MainTab> RouteTable::tabNamed(const std::string& name) const {
    const std::optional<MainTab> tab = mainTab(name);
    if (!tab || tabIndex(*tab) < 0) return std::nullopt;
    return tab;
}

QString RouteTable::pageFor(int index, const QString& section) const {
    const std::optional<MainTab> tab = tabAt(index);
    if (!tab) return {};
    const std::string wanted = section.toStdString();
    const Page* any = nullptr;
    for (const auto& page : pages_) {
        if (page.tab != tab) continue;
        if (page.sections.empty()) any = &page;
        if (std::find(page.sections.begin(), page.sections.end(), wanted) != page.sections.end())
            return QString::fromUtf8(root) + QString::fromStdString(page.source);
    }
    return any ? QString::fromUtf8(root) + QString::fromStdString(any->source) : QString();
}

bool RouteTable::hasSection(MainTab tab, const std::string& section) const {
    return std::any_of(pages_.begin(), pages_.end(), [&](const Page& page) {
        return page.tab == tab && (page.sections.empty() ||
                                   std::find(page.sections.begin(), page.sections.end(), section) != page.sections.end());
    });
}

std::vector<std::string> RouteTable::sections(MainTab tab) const {
    std::vector<std::string> names;
    for (const auto& page : pages_)
        if (page.tab == tab) names.insert(names.end(), page.sections.begin(), page.sections.end());
    return names;
}

QString RouteTable::source(const QString& name) const {
    for (const auto& page : pages_)
        if (page.name == name.toStdString()) return QString::fromUtf8(root) + QString::fromStdString(page.source);
    return {};
}

std::vector<std::string> RouteTable::pageNames() const {
    std::vector<std::string> names;
    for (const auto& page : pages_) names.push_back(page.name);
    return names;
}

void RouteTable::install(QQmlContext& context, PageServices& services) {
    for (const auto& page : pages_)
        for (const auto& model : page.models)
            if (model.make && named(models_, model.name) == models_.end())
                models_.emplace_back(model.name, model.make(services));
    for (const auto& [name, made] : models_) context.setContextProperty(QString::fromStdString(name), made.get());
}

QObject* RouteTable::model(const std::string& name) const {
    auto found = named(models_, name);
    return found == models_.end() ? nullptr : found->second.get();
}

bool RouteTable::open(const std::string& name, const std::string& argument, PageServices& services) {
    auto route = std::find_if(windows_.begin(), windows_.end(), [&](const Window& w) { return w.name == name; });
    if (route == windows_.end()) return false;
    auto made = named(windowsMade_, route->window);
    if (made == windowsMade_.end()) {
        windowsMade_.emplace_back(route->window, route->make(services));
        made = std::prev(windowsMade_.end());
    }
    if (!made->second) return false;
    route->open(*made->second, argument);
    return true;
}

QObject* RouteTable::window(const std::string& window) const {
    auto found = named(windowsMade_, window);
    return found == windowsMade_.end() ? nullptr : found->second.get();
}

void RouteTable::dropWindows() {
    while (!windowsMade_.empty()) windowsMade_.pop_back();
}

void RouteTable::dropModels() {
    while (!models_.empty()) models_.pop_back();
}

}  // namespace moxel
