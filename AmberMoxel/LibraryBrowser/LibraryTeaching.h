#pragma once
// Teaching template packs: a library pack, whole or only some of its templates, downloaded and
// checked by the catalogue and learned by the template store; and a pack from a file the user
// chooses. While a library pack is taught its id is in the app model's `learningPacks`, so a
// second press starts nothing; the id leaves when the work ends, learned or not. A learned pack
// is announced as the install notice; a failure is the main window's error line. Main thread.
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "Library/ExtensionRegistry.h"
#include "Library/LibraryShelfView.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {

class AppModel;

namespace LibraryTeaching {

// The templates of the pack to learn (their ids); none: the whole pack.
using Part = std::optional<std::set<std::string>>;

// `changed` is called when the id joins `learningPacks` and again when the work has ended.
// Answers false when the pack was already being taught (nothing started).
bool teach(AppModel& model, const ExtensionRegistry::Entry& entry, const Part& part, bool announce,
           std::function<void()> changed);

// Teaches the library's newer version of a learned pack, announced: the same templates of a pack
// learned in part, the whole of a pack learned whole. Answers false when it was being taught.
bool teachNewer(AppModel& model, const ExtensionRegistry::Entry& entry, std::function<void()> changed);

// Teaches the whole of a pack learned in part from its library entry, announced; the catalogue
// is read first when it holds no packs. A pack the library lacks is the error line's sentence.
void teachRest(AppModel& model, const std::string& packID, const std::string& packName, std::function<void()> changed);

// Asks for one pack file ("Teach Moxel a Template Pack"), learns it and shows its page in the
// Templates tab. A file larger than a pack may be, or not a pack, is the error line's sentence.
void teachFromFile(AppModel& model, std::function<void()> changed);

// Learns the bytes of a pack file; the sentence of the refusal, or none.
std::optional<std::string> learnFile(AppModel& model, const std::string& path);

}  // namespace LibraryTeaching

}  // namespace moxel
