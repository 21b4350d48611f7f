#pragma once
// A message the writer wrote, turned into a template to send again: the request that asks a
// language model which words would change next time, the reader of its reply, detectors for
// dates, phone numbers, links, e-mail addresses and long numbers, and the template made with a
// numbered blank for every changing part. Nothing is stored here. Pure; any thread.
#include <optional>
#include <string>
#include <vector>

#include "Templates/Template.h"

namespace moxel {

namespace TemplateProposal {

// The request to a language model (the compose service's prompt): instructions, worked
// exchanges and the request itself.
struct Request {
    struct Example {
        std::string user;
        std::string reply;
        bool operator==(const Example&) const = default;
    };
    std::string system;
    std::vector<Example> examples;
    std::string user;
    bool operator==(const Request&) const = default;
};

struct Part {
    std::string words;
    std::string name;
    std::optional<Template::Blank::Kind> type;
    bool operator==(const Part&) const = default;
};

struct Reply {
    std::vector<Part> parts;
    std::optional<std::string> title;
    std::optional<std::string> when;
    bool operator==(const Reply&) const = default;
};

Request prompt(const std::string& message);
Reply parse(const std::string& reply, const std::string& message);
std::vector<Part> detected(const std::string& message);
Template make(const std::string& message, const std::vector<Part>& parts, const std::optional<std::string>& title,
              const std::optional<std::string>& when);

}  // namespace TemplateProposal

}  // namespace moxel
