// The log viewer's root-level search over 100 MB of conversation logs (half text logs, half XML
// logs, as the writers lay them out), beside `grep -E -i -r` on the same files in the same run.
// Each figure is the best of three runs with the files in the page cache. Also shown:
// `grep -E -i -r -l`, which like the viewer stops reading a file at its first match.
//
// Usage: log_search_bench [megabytes [expression...]]   (default 100 MB and six expressions)
#include "conversations/LogFormat.h"
#include "conversations/LogScanThread.h"
#include "conversations/LogSearch.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const char* const kWords[] = {"the", "message", "was", "sent", "to", "you", "and", "me", "over", "a", "direct",
                              "connection", "with", "some", "text", "in", "it", "hello,", "thanks!", "see", "later",
                              "file", "voice", "board", "lunch", "tomorrow", "colour", "meeting", "agenda", "ok"};

std::string Sentence(std::mt19937& random)
{
    std::string text;
    const int words = 4 + static_cast<int>(random() % 14);
    for (int i = 0; i < words; ++i) {
        if (i)
            text += ' ';
        text += kWords[random() % (sizeof kWords / sizeof *kWords)];
    }
    // A rare word in about one message of 20000.
    if (random() % 20000 == 0)
        text += " xylophone";
    return text;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fclose(file);
}

// alice/user/<contact>.txt and alice/user/<contact>/<day>.xml, about `total` bytes in all.
std::vector<std::string> Generate(const std::string& root, std::size_t total)
{
    std::mt19937 random(2009);
    std::vector<std::string> files;
    const std::string user = root + "/alice/user/";
    ::mkdir((root + "/alice").c_str(), 0700);
    ::mkdir(user.c_str(), 0700);
    const int contacts = 200;
    const std::size_t textPerContact = total / 2 / contacts;
    const int days = 20;
    const std::size_t xmlPerDay = total / 2 / contacts / days;
    int number = 0;
    for (int c = 0; c < contacts; ++c) {
        const std::string name = "contact" + std::to_string(c);
        std::string text;
        while (text.size() < textPerContact)
            text += FormatTextLogLine("[10/27/09, 03:15:42 pm] ", random() % 2 ? "alice" : name, Sentence(random));
        files.push_back(user + name + ".txt");
        WriteFile(files.back(), text);
        ::mkdir((user + name).c_str(), 0700);
        for (int d = 0; d < days; ++d) {
            std::string xml = "<Log>\n";
            while (xml.size() < xmlPerDay) {
                CLogRecord record;
                record.m_Name = random() % 2 ? "alice" : name;
                record.m_Time = 1256656542 + number;
                record.m_Number = std::to_string(++number);
                record.m_Text = Sentence(random);
                xml += FormatXmlLogRecord(record);
            }
            xml += "</Log>";
            files.push_back(user + name + "/" + FormatLogDay(2009, 10, d + 1) + ".xml");
            WriteFile(files.back(), xml);
        }
    }
    return files;
}

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

template <class Work>
double Best(Work work)
{
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        work();
        best = std::min(best, Seconds(Clock::now() - start));
    }
    return best;
}

// A program (grep) with its output thrown away; the argument vector goes to it as it is.
void RunProgram(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    if (posix_spawnp(&child, "grep", &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(child, &status, 0);
}

std::size_t SearchTree(const std::string& folder, const std::string& expression)
{
    // As the viewer walks a filtered tree: per-contact text logs, then every contact folder.
    const CLogSearchPattern pattern(expression);
    std::size_t matches = 0;
    for (const char* extension : {".txt", ".xml"}) {
        CLogScanRequest request;
        request.m_Folder = folder;
        request.m_Extension = extension;
        request.m_PerContactFolders = std::string(extension) == ".xml";
        ScanLogFolder(request, [&](bool isFolder, const std::string& path) {
            if (!isFolder && SearchLogFile(path, pattern))
                ++matches;
            return true;
        });
    }
    return matches;
}

} // namespace

int main(int argc, char** argv)
{
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 100.0;
    std::string root = "/tmp/talvera-log-bench-XXXXXX";
    if (!::mkdtemp(&root[0])) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::vector<std::string> files = Generate(root, static_cast<std::size_t>(megabytes * 1024 * 1024));
    std::size_t bytes = 0;
    for (const std::string& file : files) {
        struct stat info {};
        ::stat(file.c_str(), &info);
        bytes += static_cast<std::size_t>(info.st_size);
    }
    const std::string folder = root + "/alice/user";
    std::printf("%zu log files, %.1f MB in %s\n", files.size(), bytes / 1048576.0, folder.c_str());
    // Into the page cache.
    RunProgram({"grep", "-r", "-c", "zzzz", folder});

    std::printf("%-22s %9s %11s %12s %7s %9s\n", "expression", "engine s", "grep -r s", "grep -rl s", "ratio",
                "matches");
    std::vector<std::string> expressions{"hello", "xylophone", "colou?r", "meet(ing)?s", "lunch|dinner", "a.c"};
    if (argc > 2)
        expressions.assign(argv + 2, argv + argc);
    double worst = 0;
    for (const std::string& expression : expressions) {
        std::size_t matches = 0;
        const double engine = Best([&] { matches = SearchTree(folder, expression); });
        const double grep = Best([&] { RunProgram({"grep", "-E", "-i", "-r", expression, folder}); });
        const double grepFiles = Best([&] { RunProgram({"grep", "-E", "-i", "-r", "-l", expression, folder}); });
        worst = std::max(worst, engine / grep);
        std::printf("%-22s %9.3f %11.3f %12.3f %6.2fx %9zu\n", expression.c_str(), engine, grep, grepFiles, engine / grep,
                    matches);
    }
    std::printf("worst ratio engine / grep -E -i -r: %.2fx (goal: at most 3x)\n", worst);

    std::filesystem::remove_all(root);
    return 0;
}
