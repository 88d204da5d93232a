// The shared-files browser's list model taking a large list: 100 000 entries in 2 000 "FileList"
// texts of 50 (as an owner sends them, paths in sorted order, in folders three deep) through
// CSharedFileList, beside a plain split of the same texts into path and size at "|" and the last
// "*", kept in a vector. Each figure is the best of five runs, taken in turns; the goal is at most
// 4 times the plain split.
//
// Usage: shared_file_list_bench [entries]
#include "transfer/SharedFileList.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEntriesPerText = 50;
constexpr double kGoal = 4.0;
constexpr int kRounds = 5;

std::vector<std::string> MakeTexts(int entries)
{
    std::vector<std::string> paths;
    for (int i = 0; i < entries; ++i) {
        char path[160];
        std::snprintf(path, sizeof path, "/projects/area-%02d/topic-%03d/document-%06d.pdf*%d.%02d kB", i / 5000,
                      i / 100 % 50, i, 1 + i % 900, i % 100);
        paths.push_back(path);
    }
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < paths.size(); i += kEntriesPerText) {
        std::string text;
        for (std::size_t j = i; j < std::min(paths.size(), i + kEntriesPerText); ++j)
            text += (text.empty() ? "" : "|") + paths[j];
        texts.push_back(std::move(text));
    }
    texts.push_back("**");
    return texts;
}

// The floor: the texts cut into path and size, nothing else.
std::size_t PlainSplit(const std::vector<std::string>& texts)
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::string& text : texts) {
        if (text == "**")
            break;
        const std::string_view view(text);
        std::size_t start = 0;
        while (start <= view.size()) {
            std::size_t end = view.find('|', start);
            if (end == std::string_view::npos)
                end = view.size();
            const std::string_view entry = view.substr(start, end - start);
            const std::size_t star = entry.rfind('*');
            if (star != std::string_view::npos)
                entries.emplace_back(std::string(entry.substr(0, star)), std::string(entry.substr(star + 1)));
            start = end + 1;
        }
    }
    return entries.size();
}

std::size_t ThroughModel(const std::vector<std::string>& texts)
{
    CSharedFileList list("contact");
    for (const std::string& text : texts)
        list.Receive(text);
    return list.GetState() == CSharedFileList::EState::Complete ? list.GetCount() : 0;
}

template <class Run>
double Milliseconds(const Run& run, std::size_t expected)
{
    const auto start = Clock::now();
    const std::size_t count = run();
    const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (count != expected) {
        std::fprintf(stderr, "took %zu entries, not %zu\n", count, expected);
        std::exit(1);
    }
    return elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    const int entries = argc > 1 ? std::atoi(argv[1]) : 100000;
    if (entries <= 0 || static_cast<std::size_t>(entries) > CSharedFileList::MaxEntries) {
        std::fprintf(stderr, "usage: %s [entries, 1..%zu]\n", argv[0], CSharedFileList::MaxEntries);
        return 2;
    }
    const std::vector<std::string> texts = MakeTexts(entries);
    std::size_t bytes = 0;
    for (const std::string& text : texts)
        bytes += text.size();
    const auto expected = static_cast<std::size_t>(entries);
    // Taken in turns, so that a busy spell of the machine weighs on both.
    double plain = 1e30;
    double model = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        plain = std::min(plain, Milliseconds([&] { return PlainSplit(texts); }, expected));
        model = std::min(model, Milliseconds([&] { return ThroughModel(texts); }, expected));
    }
    std::printf("%d entries in %zu texts (%.1f MB), best of %d runs each\n", entries, texts.size(), bytes / 1e6,
                kRounds);
    std::printf("  plain split into path and size   %8.1f ms\n", plain);
    std::printf("  list model (folders, files)      %8.1f ms   %.2fx the plain split (goal <= %.0fx)\n", model,
                model / plain, kGoal);
    return model <= kGoal * plain ? 0 : 1;
}
