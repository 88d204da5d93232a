// Which request an offer on request answers, as a table of orders. Each step is a line of text:
//   "<who> asks <path>"           the browser asks bob (202) or carol (303) for report.pdf at path
//   "keep <download> <path> <size>" bob's download answered a request of path
//   "resume <download>"           the download's Resume asks again
//   "<who> answers <size>"        an offer of report.pdf on request
//   "<who> refuses <path>"        the owner refuses a request of path
//   "move <from> <to>"            the download's row shows a new run
//   "stop <download>"             the user stops the download
//   "forget <download>"           the download's row is removed
// and what the steps said, one line each, is compared with the case's trace.
#include "transfer/RequestedFiles.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Every name but carol counts as bob, so a misspelled name in a step acts for contact 202 and
// raises no error of its own.
std::int32_t ContactOf(const std::string& who)
{
    return who == "carol" ? 303 : 202;
}

// Runs the steps; what they said, and the requests still waiting for bob's report.pdf at the end.
std::string RunSteps(CRequestedFiles& requests, const std::vector<std::string>& steps)
{
    // Only resume, answers and refuses add lines here. The steps keep, move, stop, forget and asks
    // say nothing, so their effect shows only in what later steps report or in the closing list of
    // waiting paths.
    std::string trace;
    for (const std::string& step : steps) {
        std::istringstream words(step);
        std::string first, verb;
        words >> first;
        if (first == "keep") {
            int download = 0;
            std::string path;
            std::uint32_t size = 0;
            words >> download >> path >> size;
            // A kept download is always bob's report.pdf: the step has no word for the contact or
            // the name. The words come as path then size, while Keep takes the size before the
            // path.
            requests.Keep(download, 202, "report.pdf", size, path);
        } else if (first == "resume") {
            int download = 0;
            words >> download;
            // Null means the download has no path to ask for, as when it was never kept, was moved
            // to another number or was forgotten; the trace then reads "asks nothing". The text is
            // copied into the trace at once, so the pointer is not held across the next step.
            const std::string* path = requests.RequestAgain(download);
            trace += "asks " + (path ? *path : std::string("nothing")) + "\n";
        } else if (first == "move") {
            int from = 0, to = 0;
            words >> from >> to;
            requests.Move(from, to);
        } else if (first == "stop") {
            int download = 0;
            words >> download;
            requests.Detach(download);
        } else if (first == "forget") {
            int download = 0;
            words >> download;
            requests.Forget(download);
        } else {
            // Here the first word was no command, so it is taken as a contact and the second word
            // decides. A misspelled command ends up here too: "stpo 1" yields the verb "1" and
            // fails the test below instead of being skipped.
            words >> verb;
            if (verb == "asks") {
                std::string path;
                words >> path;
                requests.Request(ContactOf(first), "report.pdf", path);
            } else if (verb == "answers") {
                std::uint32_t size = 0;
                words >> size;
                // An offer carries no path, only contact, name and size, so the result has to say
                // which request was answered. Taking it uses the request up: repeating the same
                // step meets the next waiting request, or nothing.
                const CRequestedFiles::CAnswer answer = requests.TakeAnswer(ContactOf(first), "report.pdf", size);
                using EKind = CRequestedFiles::CAnswer::EKind;
                if (answer.m_Kind == EKind::Nothing)
                    trace += "answers nothing\n";
                else if (answer.m_Kind == EKind::Browsed)
                    trace += "answers the browser's " + answer.m_OwnerPath + "\n";
                else if (answer.m_Kind == EKind::Left)
                    trace += "answers a left " + answer.m_OwnerPath + "\n";
                else
                    trace += "answers " + std::to_string(answer.m_Download) + "'s " + answer.m_OwnerPath + "\n";
            } else if (verb == "refuses") {
                std::string path;
                words >> path;
                // The number is the download whose Resume was refused. Zero covers a browser
                // request, a left one and no matching request at all, so only the waiting list at
                // the end tells whether something was taken.
                trace += "refused for " + std::to_string(requests.TakeRefusal(ContactOf(first), path)) + "\n";
            } else {
                ADD_FAILURE() << "unknown step: " << step;
            }
        }
    }
    // The list is bob's alone, in the order asked, and a path asked for twice appears twice. With
    // nothing waiting the line is just "waiting:" with no space after it.
    trace += "waiting:";
    for (const std::string& path : requests.GetWaiting(202, "report.pdf"))
        trace += " " + path;
    return trace;
}

TEST(RequestedFilesTest, EachAnswerTakesTheRequestItAnswers)
{
    struct Case
    {
        const char* Name;
        std::vector<std::string> Steps;
        // The whole text must match: each step's line ends in a newline, the closing waiting line
        // does not.
        const char* Trace;
    };
    // The size decides first, age second. With download 1 kept at 1000 and resumed, then /2020
    // asked for by the browser, an answer of 1200 cannot be download 1's and takes /2020 although
    // that is younger. A second 1200 finds only the Resume's request and uses it up as left,
    // giving it to no download, so the 1000 that follows answers nothing.
    const Case kCases[] = {
        {"the browser's requests are answered oldest first",
         {"bob asks /2019", "bob asks /2020", "bob answers 1000", "bob answers 1000", "bob answers 1000"},
         "answers the browser's /2019\nanswers the browser's /2020\nanswers nothing\nwaiting:"},
        {"a Resume asks for its own download's path, whatever was asked since",
         {"keep 1 /2019 1000", "bob asks /2020", "resume 1", "resume 2"},
         "asks /2019\nasks nothing\nwaiting: /2020 /2019"},
        {"a Resume's answer of its size goes before an older browser request",
         {"keep 1 /2019 1000", "bob asks /2020", "resume 1", "bob answers 1000", "bob answers 1000"},
         "asks /2019\nanswers 1's /2019\nanswers the browser's /2020\nwaiting:"},
        {"an answer of another size is no Resume's, but still the answer to a request that waits",
         {"keep 1 /2019 1000", "resume 1", "bob asks /2020", "bob answers 1200", "bob answers 1200",
          "bob answers 1000"},
         "asks /2019\nanswers the browser's /2020\nanswers a left /2019\nanswers nothing\nwaiting:"},
        {"two Resumes of one download wait for two answers",
         {"keep 1 /2019 1000", "resume 1", "resume 1", "bob answers 1000", "bob answers 1000", "bob answers 1000"},
         "asks /2019\nasks /2019\nanswers 1's /2019\nanswers 1's /2019\nanswers nothing\nwaiting:"},
        {"the Resumes of two downloads of one size: the oldest first",
         {"keep 1 /2019 1000", "keep 2 /2020 1000", "resume 2", "resume 1", "bob answers 1000", "bob answers 1000"},
         "asks /2020\nasks /2019\nanswers 2's /2020\nanswers 1's /2019\nwaiting:"},
        {"another contact's answer takes nothing of bob's",
         {"bob asks /2019", "carol answers 1000", "keep 1 /2019 1000", "resume 1", "carol answers 1000"},
         "answers nothing\nasks /2019\nanswers nothing\nwaiting: /2019 /2019"},
        {"a refusal takes the oldest request of its path only",
         {"keep 1 /2019 1000", "bob asks /2020", "resume 1", "bob refuses /2020", "bob refuses /2019",
          "bob refuses /2019", "bob answers 1000"},
         "asks /2019\nrefused for 0\nrefused for 1\nrefused for 0\nanswers nothing\nwaiting:"},
        {"another contact's refusal takes nothing of bob's",
         {"bob asks /2019", "carol refuses /2019"}, "refused for 0\nwaiting: /2019"},
        {"a moved download keeps its path and its waiting Resume",
         {"keep 1 /2019 1000", "resume 1", "move 1 5", "resume 1", "resume 5", "bob answers 1000",
          "bob answers 1000"},
         "asks /2019\nasks nothing\nasks /2019\nanswers 5's /2019\nanswers 5's /2019\nwaiting:"},
        {"a removed download's Resume still waits for its answer, which no download takes",
         {"keep 1 /2019 1000", "bob asks /2020", "resume 1", "forget 1", "resume 1", "bob answers 1000",
          "bob answers 1000"},
         "asks /2019\nasks nothing\nanswers a left /2019\nanswers the browser's /2020\nwaiting:"},
        {"a stopped download's Resume is left; it may ask again, and that request is its own",
         {"keep 1 /2019 1000", "resume 1", "stop 1", "resume 1", "bob answers 1000", "bob answers 1000"},
         "asks /2019\nasks /2019\nanswers a left /2019\nanswers 1's /2019\nwaiting:"},
        {"a left request of another size takes no answer; the browser's does",
         {"keep 1 /2019 1000", "resume 1", "forget 1", "bob asks /2020", "bob answers 1200", "bob refuses /2019"},
         "asks /2019\nanswers the browser's /2020\nrefused for 0\nwaiting:"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // Each case needs its own object, because some end with requests still waiting that would
        // otherwise answer the next case's steps.
        CRequestedFiles requests;
        EXPECT_EQ(RunSteps(requests, c.Steps), c.Trace);
    }
}

TEST(RequestedFilesTest, ADownloadIsAwaitedWhileARequestMadeForItWaits)
{
    CRequestedFiles requests;
    requests.Keep(1, 202, "report.pdf", 1000, "/2019");
    // The browser asks for the very path download 1 has kept, so a match by path alone would
    // wrongly count this request as the download's.
    requests.Request(202, "report.pdf", "/2019");
    EXPECT_FALSE(requests.IsAwaited(1)) << "the browser's request is no download's";
    requests.RequestAgain(1);
    // Two requests are made for the download so that the check after the first is refused can show
    // that one left is enough to keep it awaited.
    requests.RequestAgain(1);
    EXPECT_TRUE(requests.IsAwaited(1));
    EXPECT_EQ(requests.TakeRefusal(202, "/2019"), 0); // the browser's, the oldest
    EXPECT_EQ(requests.TakeRefusal(202, "/2019"), 1);
    EXPECT_TRUE(requests.IsAwaited(1));
    // The size equals the 1000 kept for download 1, which is what lets its last waiting request be
    // answered as its own.
    EXPECT_EQ(requests.TakeAnswer(202, "report.pdf", 1000).m_Download, 1);
    EXPECT_FALSE(requests.IsAwaited(1));
    // The kept path outlives the requests made with it. This has to be an ASSERT, since the next
    // line dereferences the pointer.
    ASSERT_NE(requests.FindOwnerPath(1), nullptr);
    EXPECT_EQ(*requests.FindOwnerPath(1), "/2019");
    EXPECT_EQ(requests.FindOwnerPath(2), nullptr);
}

} // namespace
