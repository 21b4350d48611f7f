#pragma once
// The model behind the extensions gallery: installed packages, files that cannot run and the
// library's entries merged into one list of tiles, split into what the assistant knows and what
// it can still learn, searched, filtered by chips, with the demo lines of the spotlight. Pure
// functions over values; any thread.
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Library/ExtensionRegistry.h"
#include "Extensions/ExtensionPackage.h"
#include "Extensions/ExtensionUses.h"
#include "Platform/UnloadableFile.h"

namespace moxel {

class ExtensionShelf {
public:
    ExtensionShelf() = delete;

    // The library's entries, held once: tiles refer to them instead of copying them, so a shelf
    // made again for every key costs no copies of the entries.
    class Library {
    public:
        Library() = default;
        Library(std::vector<ExtensionRegistry::Entry> entries)
            : entries_(std::make_shared<const std::vector<ExtensionRegistry::Entry>>(std::move(entries))) {}
        Library(std::initializer_list<ExtensionRegistry::Entry> entries)
            : Library(std::vector<ExtensionRegistry::Entry>(entries)) {}
        const std::vector<ExtensionRegistry::Entry>& entries() const;
        // The entry at `index`, sharing the library's storage.
        std::shared_ptr<const ExtensionRegistry::Entry> at(std::size_t index) const {
            return {entries_, &(*entries_)[index]};
        }

    private:
        std::shared_ptr<const std::vector<ExtensionRegistry::Entry>> entries_;
    };

    // One library entry a tile refers to; equal when the entries are.
    class EntryRef {
    public:
        EntryRef() = default;
        EntryRef(std::shared_ptr<const ExtensionRegistry::Entry> entry) : entry_(std::move(entry)) {}
        explicit operator bool() const { return entry_ != nullptr; }
        const ExtensionRegistry::Entry& operator*() const { return *entry_; }
        const ExtensionRegistry::Entry* operator->() const { return entry_.get(); }
        bool operator==(const EntryRef& other) const {
            return entry_ == other.entry_ || (entry_ && other.entry_ && *entry_ == *other.entry_);
        }

    private:
        std::shared_ptr<const ExtensionRegistry::Entry> entry_;
    };

    struct Item {
        // knows(update:): installed and switched on, with a newer library version when there
        // is one; otherwise the tile can be learned.
        struct Knows {
            EntryRef update;
            bool operator==(const Knows&) const = default;
        };
        struct CanLearn {
            bool operator==(const CanLearn&) const = default;
        };
        using State = std::variant<Knows, CanLearn>;

        std::string id;
        std::string name;
        std::string summary;
        std::string symbol;
        std::string author;
        std::string version;
        std::optional<std::string> command;
        std::optional<std::string> capability;
        std::vector<std::string> tags;
        State state = CanLearn{};
        bool local = false;
        bool builtIn = false;
        EntryRef entry;
        bool fromLibrary = false;
        bool network = false;
        std::optional<std::string> broken;
        bool byOthers = false;

        bool knows() const { return std::holds_alternative<Knows>(state); }
        EntryRef update() const;
        // The tile's second line.
        std::string line() const;
        bool operator==(const Item&) const = default;
    };

    struct Shelf {
        std::vector<Item> knows;
        std::vector<Item> canLearn;
        std::vector<Item> items() const;
        bool operator==(const Shelf&) const = default;
    };

    struct Inputs {
        std::vector<ExtensionPackage> installed;
        std::set<std::string> off;
        Library library;
        std::set<std::string> fromLibrary;
        std::set<std::string> builtIn;
        std::function<std::optional<std::string>(const ExtensionPackage&)> command;
        std::function<std::optional<std::string>(const ExtensionPackage&)> capability;
        std::function<std::optional<std::string>(const ExtensionRegistry::Entry&)> libraryLine;
        std::map<std::string, ExtensionUses> uses;
        std::vector<UnloadableFile> broken;
        std::set<std::string> fromCommunity;
    };

    struct Filter {
        enum class Kind { kind, all, knows, canLearn };
        Kind which = Kind::all;
        std::string tag;  // for Kind::kind
        static Filter ofKind(std::string tag) { return {Kind::kind, std::move(tag)}; }
        static Filter all() { return {Kind::all, {}}; }
        static Filter knowing() { return {Kind::knows, {}}; }
        static Filter learnable() { return {Kind::canLearn, {}}; }
        bool operator==(const Filter&) const = default;
        auto operator<=>(const Filter&) const = default;
    };

    struct Chip {
        Filter filter;
        std::string title;
        int count = 0;
        bool operator==(const Chip&) const = default;
    };

    struct Demo {
        std::string command;
        std::string argument;
        std::string result;
        std::optional<std::string> menubar;
        std::string typed() const { return argument.empty() ? command : command + " " + argument; }
        bool operator==(const Demo&) const = default;
    };

    static Shelf make(const Inputs& inputs, std::string_view query);
    static std::vector<Chip> chips(const Shelf& shelf, const Filter& chosen);
    static std::vector<Item> filtered(const Shelf& shelf, const Filter& filter);
    static Filter effective(const Filter& chosen, const Shelf& shelf);
    static bool matches(std::string_view query, const std::vector<std::string>& texts);
    static std::vector<Demo> demos(const std::string& id, const std::map<std::string, ExtensionUses>& uses);
    static std::optional<Demo> demo(const ExtensionUse& use);
    static std::optional<std::string> command(const std::optional<ExtensionUses>& uses);
    static std::optional<std::string> command(const ExtensionPackage& package,
                                              const std::map<std::string, SettingValue>& values);
};

}  // namespace moxel
