// A template store in a process of its own, driven line by line from its standard input, so
// that tests can run two stores on one synced folder. Each command answers one JSON line.
//   on | save <trigger> <text…> | update <trigger> <text…> | delete <trigger> | hammer <n> |
//   refresh | mine | quit
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Platform/Clock.h"
#include "Platform/MainQueue.h"
#include "Platform/MemoryPreferences.h"
#include "TemplateStore/TemplateStore.h"

using namespace moxel;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: templatestore_peer <storage folder> <synced folder>\n";
        return 2;
    }
    TemplateStore::Dependencies d;
    d.preferences = std::make_shared<MemoryPreferences>();
    d.storageRoot = argv[1];
    d.mainQueue = std::make_shared<ManualMainQueue>();
    d.clock = std::make_shared<ManualClock>();
    d.shippedFolder = std::filesystem::path(argv[1]) / "no-shipped-packs";
    TemplateStore store(std::move(d));
    std::vector<std::string> errors;
    store.onError = [&](const std::string& sentence) { errors.push_back(sentence); };
    store.load();
    std::string cloud = argv[2];

    auto triggers = [&] {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& t : store.mine().templates) list.push_back(t.trigger);
        return list;
    };
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command, trigger;
        in >> command >> trigger;
        std::string text;
        std::getline(in, text);
        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
        nlohmann::json answer;
        if (command == "on") {
            answer["ok"] = store.setInICloud(true, cloud);
        } else if (command == "save") {
            Template t;
            t.id = Template::newID();
            t.trigger = trigger;
            t.text = text;
            answer["ok"] = store.save(t, std::nullopt);
        } else if (command == "update") {
            bool ok = false;
            for (auto t : store.mine().templates) {
                if (t.trigger != trigger) continue;
                t.text = text;
                ok = store.update(t, false);
            }
            answer["ok"] = ok;
        } else if (command == "delete") {
            store.deleteTemplate(trigger);
            answer["ok"] = true;
        } else if (command == "hammer") {
            int n = std::stoi(trigger);
            bool ok = true;
            for (int i = 0; i < n && ok; ++i) {
                Template t;
                t.id = Template::newID();
                t.trigger = "h" + std::to_string(getpid()) + "-" + std::to_string(i % 50);
                t.text = std::string(800, 'x') + std::to_string(i);
                auto existing = std::find_if(store.mine().templates.begin(), store.mine().templates.end(),
                                             [&](const Template& x) { return x.trigger == t.trigger; });
                ok = existing == store.mine().templates.end() ? store.save(t, std::nullopt)
                                                                : store.save(t, t.trigger);
            }
            answer["ok"] = ok;
        } else if (command == "refresh") {
            store.refreshFromCloud();
            answer["triggers"] = triggers();
        } else if (command == "mine") {
            answer["triggers"] = triggers();
        } else if (command == "quit") {
            break;
        } else {
            answer["error"] = "unknown command";
        }
        answer["errors"] = errors;
        std::cout << answer.dump() << std::endl;
    }
    store.stop();
    return 0;
}
