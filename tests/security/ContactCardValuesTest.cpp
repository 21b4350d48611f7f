// A contact card whose structured values hold millions of ";" separators: reading it costs what
// its bytes cost, not a string for every empty component. The reading runs in a child process
// whose address space may grow only a little past the card itself.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "Linux/VCardContactCards.h"

namespace moxel {
namespace {

// Runs `work` in a child process allowed `bytes` of address space beyond what it has at the
// start; true when the work answered true within it.
bool contactCardWorkFits(std::size_t bytes, const std::function<bool()>& work) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        unsigned long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t most = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + bytes;
        const rlimit limit{most, most};
        bool fine = false;
        if (pages > 0 && ::setrlimit(RLIMIT_AS, &limit) == 0) {
            try {
                fine = work();
            } catch (...) {
            }
        }
        ::_exit(fine ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ContactCardValues, MillionsOfSeparatorsCostOnlyTheirBytes) {
    const std::string separators(4u << 20, ';');
    const std::string card = "BEGIN:VCARD\nVERSION:4.0\nN:Quill;Ned" + separators + "\nORG:Fernhill" + separators +
                             "\nADR:;;1 Lane;Town;;AB1;UK" + separators + "\nEND:VCARD\n";
    const std::map<std::string, std::string> expected = {
        {"name", "Ned Quill"}, {"first", "Ned"}, {"company", "Fernhill"}, {"address", "1 Lane\nTown AB1\nUK"}};
    // About three copies of the card; a string for every separator would take ten times more.
    EXPECT_TRUE(contactCardWorkFits(96u << 20, [&] { return VCardContactCards::read(card) == expected; }));
}

}  // namespace
}  // namespace moxel
