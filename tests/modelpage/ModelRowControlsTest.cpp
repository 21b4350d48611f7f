// What a built-in model's row on the Model page offers in each state of its model and of the
// inference center: the main action (Cancel, a spinner, "In use", Use, Download, Resume) and
// whether it can be pressed, the remove slot and whether it can be pressed, and the green tile.
#include <gtest/gtest.h>

#include "ModelPage/ModelPageModel.h"

namespace moxel {
namespace {

using RowFacts = ModelPageModel::RowFacts;
using RowControls = ModelPageModel::RowControls;
using RowMain = RowControls::Main;
using RowRemove = RowControls::Remove;

// Facts not named here keep the defaults of RowFacts, so each case below sets only what it is
// about.
RowFacts rowFacts(bool writing, bool installed) {
    RowFacts facts;
    facts.writing = writing;
    facts.installed = installed;
    return facts;
}

// The table feeds facts straight into ModelPageModel::controls and compares the result, with no
// window, files or inference center involved.
TEST(ModelRowControls, EachStateOffersTheOneActionThatFits) {
    // `controls` is filled by position: main action, whether it can be pressed, remove slot,
    // whether that can be pressed, green tile. So {spinner, true, files, false, false} is a
    // spinner beside a remove button that is shown but can't be pressed, on a plain tile. Where
    // the slot is `none`, its flag is still expected to be true.
    struct Case {
        const char* name;
        RowFacts facts;
        RowControls controls;
    };
    // `facts` is taken by value, so a case changes its own copy and the shared starting points
    // below stay as they are.
    auto with = [](RowFacts facts, auto change) {
        change(facts);
        return facts;
    };
    const RowFacts writingOnDisk = rowFacts(true, true);
    const RowFacts writingMissing = rowFacts(true, false);
    const RowFacts toolOnDisk = rowFacts(false, true);
    // Several cases fix which fact wins. `loading` beats `ready` for the main action, though the
    // tile stays green; `failedCheck` beats `selected`. `loading` and `ready` count only on a
    // selected row: set without `selected`, they still give Use. Translation rows go by
    // `toolInUse` instead.
    const Case cases[] = {
        {"not on disk: Download, nothing to remove", writingMissing, {RowMain::download, true, RowRemove::none, true, false}},
        {"another model downloads: Download waits", with(writingMissing, [](RowFacts& f) { f.anyRunning = true; }),
         {RowMain::download, false, RowRemove::none, true, false}},
        {"part kept: Resume, and the unfinished download can go", with(writingMissing, [](RowFacts& f) { f.kept = true; }),
         {RowMain::resume, true, RowRemove::unfinished, true, false}},
        {"its download runs: Cancel, the remove slot empty",
         with(writingMissing, [](RowFacts& f) { f.running = f.anyRunning = f.kept = true; }),
         {RowMain::cancel, true, RowRemove::none, true, false}},
        {"on disk, not chosen: Use", writingOnDisk, {RowMain::use, true, RowRemove::files, true, false}},
        {"chosen and loading: the spinner, and it can't be removed under the load",
         with(writingOnDisk, [](RowFacts& f) { f.selected = f.loading = true; }),
         {RowMain::spinner, true, RowRemove::files, false, false}},
        {"chosen, loading while it answers: the spinner, not the pill as well",
         with(writingOnDisk, [](RowFacts& f) { f.selected = f.loading = f.ready = true; }),
         {RowMain::spinner, true, RowRemove::files, false, true}},
        {"chosen and ready: In use, green", with(writingOnDisk, [](RowFacts& f) { f.selected = f.ready = true; }),
         {RowMain::inUse, true, RowRemove::files, true, true}},
        {"chosen, neither loading nor ready (a failed load): Use again",
         with(writingOnDisk, [](RowFacts& f) { f.selected = true; }), {RowMain::use, true, RowRemove::files, true, false}},
        {"not chosen while another loads: Use, removable",
         with(writingOnDisk, [](RowFacts& f) { f.loading = f.ready = true; }),
         {RowMain::use, true, RowRemove::files, true, false}},
        {"on disk but failed its check: Download again", with(writingOnDisk, [](RowFacts& f) { f.failedCheck = f.selected = true; }),
         {RowMain::download, true, RowRemove::files, true, false}},
        {"translation model in use: In use, green", with(toolOnDisk, [](RowFacts& f) { f.toolInUse = true; }),
         {RowMain::inUse, true, RowRemove::files, true, true}},
        {"translation model on disk, not used: Use", toolOnDisk, {RowMain::use, true, RowRemove::files, true, false}},
        {"translation row while a model loads: never a spinner, removable",
         with(toolOnDisk, [](RowFacts& f) { f.loading = true; }), {RowMain::use, true, RowRemove::files, true, false}},
    };
    for (const Case& c : cases) {
        // The fields are compared one by one with EXPECT, so a wrong one doesn't hide the others,
        // and the case's name tells which state failed.
        const RowControls got = ModelPageModel::controls(c.facts);
        EXPECT_EQ(got.main, c.controls.main) << c.name;
        EXPECT_EQ(got.enabled, c.controls.enabled) << c.name;
        EXPECT_EQ(got.remove, c.controls.remove) << c.name;
        EXPECT_EQ(got.removeEnabled, c.controls.removeEnabled) << c.name;
        EXPECT_EQ(got.tileInUse, c.controls.tileInUse) << c.name;
    }
}

}  // namespace
}  // namespace moxel
