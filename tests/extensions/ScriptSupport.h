#pragma once
// Script files for the runtime tests, and a clock the tests move by hand while a script runs.
#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "Errors/ExtensionError.h"
#include "Extensions/ExtensionScript.h"
#include "Platform/Clock.h"
#include "Completion/InferenceTiming.h"

namespace moxel::testing {

// A script file: the header line for `id` and the body.
inline std::string scriptFile(const std::string& body, nlohmann::json header = {}) {
    nlohmann::json fields = {{"id", "test.script"},
                             {"name", "Tester"},
                             {"version", "1.0.0"},
                             {"author", "Ana"},
                             {"description", "Tests."}};
    for (auto it = header.begin(); it != header.end(); ++it) fields[it.key()] = it.value();
    return "// moxel " + fields.dump() + "\n" + body;
}

// The `moxel.define` call matching scriptFile's header, with more members.
inline std::string define(const std::string& members) {
    return "moxel.define({ id: 'test.script', name: 'Tester', version: '1.0.0', author: 'Ana', "
           "description: 'Tests.', " +
           members + " });\n";
}

// The sentence of the ExtensionError that `f` throws, or "no error".
template <class F>
std::string sentenceOf(F&& f) {
    try {
        f();
        return "no error";
    } catch (const ExtensionError& e) {
        return e.what();
    }
}

}  // namespace moxel::testing
