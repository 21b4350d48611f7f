#pragma once
// The live results of the open extension page: every recipe (a command with a name the user may
// change and one of its examples) run in the extension's loaded script with the user's options.
// A run starts when the page opens, when the options change and when the user asks again; it
// waits 0.12 s on the app's continuous clock (quick changes run nothing), runs the samples one by
// one off the main thread under the script's own limits and publishes the whole map at once; a
// newer run drops an older one's results. A package that uses the network is not run until the
// user asks. Main thread.
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Extensions/ExtensionPackage.h"
#include "Library/BackgroundWork.h"

namespace moxel {

class AppModel;
class ExtensionScript;

class ExtensionSamples : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList recipes READ recipeRows NOTIFY changed)
    Q_PROPERTY(QVariantMap strip READ strip NOTIFY changed)
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
    Q_PROPERTY(int generation READ generationNumber NOTIFY changed)

public:
    struct Sample {
        std::string text;
        bool failed = false;
        bool operator==(const Sample&) const = default;
    };
    struct Recipe {
        std::string command;  // the command's own name
        std::string name;     // the slash name it answers to now
        std::string example;
        bool operator==(const Recipe&) const = default;
    };

    explicit ExtensionSamples(AppModel& app);
    ~ExtensionSamples() override;

    // The command's own name, U+0000 and the example.
    static std::string key(const std::string& command, const std::string& example);
    // Commands with a changeable name and no written examples, one recipe per example.
    static std::vector<Recipe> recipes(const ExtensionPackage& package, const ExtensionPackage::Values& values);
    // One command run on one example in the user's writing language; never throws. Call off the
    // main thread.
    static Sample sample(ExtensionScript& script, const std::string& name, const std::string& example,
                         const ExtensionPackage::Values& values, const std::string& language,
                         const std::string& acceptLabel, std::stop_token stop = {});

    const std::map<std::string, Sample>& results() const { return results_; }
    long long generation() const { return generation_; }
    // Runs the samples again (also those of a package that uses the network).
    Q_INVOKABLE void again();

    QVariantList recipeRows() const;
    QVariantMap strip() const;
    bool waiting() const;
    int generationNumber() const { return int(generation_); }

signals:
    void changed();

private:
    struct Shown;
    std::optional<Shown> shown() const;
    void follow();
    void start(const Shown& shown);

    AppModel& app_;
    std::optional<std::string> page_;
    std::map<std::string, Sample> results_;
    long long generation_ = 0;
    bool asked_ = false;  // the user asked for the samples of this page
    std::optional<std::string> runKey_;
    long long run_ = 0;
    std::stop_source running_;
    BackgroundWork work_;
};

}  // namespace moxel
