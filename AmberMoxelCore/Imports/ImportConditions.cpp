// If-blocks of Text Blaze and Snippety snippets that test a menu's choice become sections that
// follow that choice; any other block stays as text.
#include <unordered_set>

#include "Imports/TemplateImport.h"

namespace moxel::TemplateImport {

namespace {

// marks and conditions run in parallel: conditions[i] belongs to the token at index marks[i]. Both
// grow together, and resolve relies on equal lengths.
struct Block {
    std::vector<std::size_t> marks;
    std::vector<Condition> conditions;
    bool inner = false;
};

// Writes to result after the last check, so a block is followed whole or not at all. With a menu
// of S, M, L, the branches "S", "S or M" and else get S, M and L, because a choice goes to the
// first branch that tests it.
void resolve(const Block& block, std::size_t endif, const Menus& menus, Branches& result) {
    if (block.inner) return;
    std::optional<std::string> menu;
    // The menu's choices and the ones branches took, as sets: a menu of many choices tested
    // against many values stays quick.
    std::unordered_set<std::string> choices;
    std::unordered_set<std::string> used;
    std::vector<std::vector<std::string>> names;
    for (std::size_t i = 0; i < block.conditions.size(); ++i) {
        const Condition& condition = block.conditions[i];
        std::vector<std::string> branch;
        if (condition.kind == Condition::Case::when) {
            if (menu && *menu != condition.menu) return;
            auto found = menus.find(condition.menu);
            if (found == menus.end()) return;
            if (!menu) choices = std::unordered_set<std::string>(found->second.begin(), found->second.end());
            for (const auto& value : condition.values)
                if (!choices.count(value)) return;
            for (const auto& value : condition.values)
                if (used.insert(value).second) branch.push_back(value);
            menu = condition.menu;
        } else if (condition.kind == Condition::Case::otherwise) {
            // An else needs a tested menu before it and must come last; it takes the choices no
            // branch has used.
            if (!menu || i + 1 != block.conditions.size()) return;
            for (const auto& choice : menus.at(*menu))
                if (!used.count(choice)) branch.push_back(choice);
        } else {
            return;
        }
        names.push_back(std::move(branch));
    }
    if (!menu) return;
    for (std::size_t i = 0; i < block.marks.size(); ++i) result[block.marks[i]] = {*menu, names[i]};
    result[endif] = {*menu, {}};
}

}  // namespace

// Keys are positions in tokens. Open blocks wait on a stack until their endif; stray marks and
// blocks that are not closed get no entry and so stay text.
Branches followed(const std::vector<Token>& tokens, const Menus& menus,
                  const std::function<Condition(const std::string&)>& condition) {
    Branches result;
    std::vector<Block> open;
    for (std::size_t index = 0; index < tokens.size(); ++index) {
        const Token& token = tokens[index];
        if (token.kind != Token::Case::mark) continue;
        if (token.mark == "if") {
            // A block with another inside it is given up, while the inner one may still be
            // followed.
            if (!open.empty()) open.back().inner = true;
            open.push_back(Block{{index}, {condition(token.body)}, false});
        } else if (token.mark == "elseif" || token.mark == "else") {
            if (open.empty()) continue;
            open.back().marks.push_back(index);
            open.back().conditions.push_back(token.mark == "else" ? Condition::otherwise() : condition(token.body));
        } else if (token.mark == "endif") {
            if (open.empty()) continue;
            Block block = std::move(open.back());
            open.pop_back();
            resolve(block, index, menus, result);
        }
    }
    return result;
}

// index must be the position the token had when followed built branches. Without an entry the mark
// is written as in the source, and just the opening if is listed, so one block counts once.
void writeCondition(const Token& mark, std::size_t index, const Branches& branches, Writer& writer) {
    auto found = branches.find(index);
    if (found == branches.end()) {
        writer.text(mark.written);
        if (mark.mark == "if") writer.listCondition(mark.written);
        return;
    }
    if (mark.mark == "endif") {
        writer.endFollowing();
        return;
    }
    int64_t number = writer.choiceNumber(found->second.first, false);
    writer.follow(number, found->second.second);
}

}  // namespace moxel::TemplateImport
