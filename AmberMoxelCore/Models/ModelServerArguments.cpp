// The model server's command line for a built-in model.
#include "Models/BuiltInModel.h"
#include "Models/ModelFiles.h"

namespace moxel {

// Builds the port form with port 0 and then reshapes its front, so both forms share every other
// option.
std::vector<std::string> BuiltInModel::serverArguments(const std::filesystem::path& socket, int threads,
                                                       const std::vector<std::string>& extra,
                                                       const std::filesystem::path& hub, bool drafting) const {
    std::vector<std::string> arguments = serverArguments(0, threads, extra, hub, drafting);
    // "--host" and "--port" come first after the model and its alias.
    arguments[5] = socket.string();
    // Entries 6 and 7 are "--port" and "0"; the end of the range is excluded. The first eight
    // entries of the list below must therefore keep their places, or the wrong options are
    // overwritten and removed here.
    arguments.erase(arguments.begin() + 6, arguments.begin() + 8);
    return arguments;
}

std::vector<std::string> BuiltInModel::serverArguments(int port, int threads, const std::vector<std::string>& extra,
                                                       const std::filesystem::path& hub, bool drafting) const {
    const bool writing = purpose == Purpose::writing;
    const bool guided = writing && fieldGuidance > 1.0;
    // Guided writing runs two slots. The context size is multiplied by the slot count so that each
    // slot still has slotContext to itself: with slotContext 4096 and guidance 1.5, the server
    // gets "--ctx-size 8192" and "--parallel 2".
    const int slots = guided ? 2 : 1;

    std::vector<std::string> arguments{
        "--model",         ModelFiles::url(*this, hub).string(),
        "--alias",         "moxel-local",
        "--host",          "127.0.0.1",
        "--port",          std::to_string(port),
        "--ctx-size",      std::to_string(slotContext * slots),
        "--parallel",      std::to_string(slots),
        "--n-gpu-layers",  "99",
        "--threads",       std::to_string(threads),
        "--no-webui",
        "--reasoning",     "off",
        "--chat-template-kwargs", "{\"enable_thinking\":false}",
        "--cache-ram",     "512",
    };

    if (guided) arguments.push_back("--no-cache-idle-slots");
    if (writing) arguments.push_back("--swa-full");
    if (chatTemplate) arguments.insert(arguments.end(), {"--no-jinja", "--chat-template", *chatTemplate});
    if (compactCache) arguments.insert(arguments.end(), {"--cache-type-k", "q8_0", "--cache-type-v", "q8_0"});
    // Drafting needs both a draft id and the caller's consent. If no part carries that id, the
    // loop adds nothing and the server starts without a draft model.
    if (draftID && drafting) {
        for (const BuiltInModel& part : parts()) {
            if (part.id != *draftID) continue;
            arguments.insert(arguments.end(), {"--spec-type", "draft-mtp", "--model-draft",
                                               ModelFiles::url(part, hub).string(), "--spec-draft-n-max", "3"});
            break;
        }
    }
    // The caller's arguments go last, behind the built-in ones, so the socket form's edits at the
    // front leave them untouched.
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

}  // namespace moxel
