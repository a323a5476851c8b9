// Dialogs that no test expects: each fails the test it shows up in and is
// answered at once, inside a wxTEST_DIALOG or outside any, so that the test
// program goes on instead of waiting for a click.
//
// The cases below fail on purpose, so they are disabled: the test at the end
// runs them in a child copy of this program (on the same display) and checks
// how each one ended.
#include <wx/dirdlg.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "drive_folder.h"
#include "gui_test.h"

namespace {

// What a case got back from the dialog, for the test that runs it.
void print_answer(int answer) {
    std::printf("answer %d\n", answer);
    std::fflush(stdout);
}

}  // namespace

TEST(DISABLED_Unexpected, YesNoBox) { print_answer(wxMessageBox("Delete everything?", "Question", wxYES_NO)); }

TEST(DISABLED_Unexpected, YesNoCancelBox) {
    print_answer(wxMessageBox("Save the changes?", "Question", wxYES_NO | wxCANCEL));
}

TEST(DISABLED_Unexpected, OkBox) { print_answer(wxMessageBox("Something happened", "Note", wxOK)); }

TEST(DISABLED_Unexpected, FolderChooser) {
    wxDirDialog chooser(nullptr, "Pick a folder");
    print_answer(chooser.ShowModal());
}

TEST(DISABLED_Unexpected, DialogOfItsOwn) {
    wxDialog dlg(nullptr, wxID_ANY, "Settings");
    print_answer(dlg.ShowModal());
}

TEST(DISABLED_Unexpected, BoxWhereAFileChooserWasExpected) {
    int answer = 0;
    wxTEST_DIALOG(answer = wxMessageBox("Overwrite the file?", "Question", wxYES_NO),
                  ExpectFileDialog("/tmp/chosen", "Open", 0, nullptr));
    print_answer(answer);
}

TEST(DISABLED_Unexpected, BoxAfterTheExpectedOnes) {
    int first = 0;
    int second = 0;
    wxTEST_DIALOG(
        {
            first = wxMessageBox("Go on?", "Question", wxYES_NO);
            second = wxMessageBox("Really go on?", "Question", wxYES_NO | wxCANCEL);
        },
        ExpectBox(wxYES, "Go on?", "Question"));
    EXPECT_EQ(wxYES, first) << "the expected box got another answer";
    print_answer(second);
}

// Blocks inside one another: the inner one fails the test, as it expected
// no box there, and the outer one answers the box it expected.
TEST(DISABLED_Unexpected, BoxThatOnlyTheOuterBlockExpects) {
    int answer = 0;
    wxTEST_DIALOG(
        {
            wxTEST_DIALOG(answer = wxMessageBox("Go on?", "Question", wxYES_NO),
                          ExpectFileDialog("/tmp/chosen", "Open", 0, nullptr).Optional());
        },
        ExpectBox(wxYES, "Go on?", "Question"));
    print_answer(answer);
}

// Not about unexpected boxes, but the same hook: an expected box that never
// came fails the test, and one that came as expected passes it.
TEST(DISABLED_Unexpected, ExpectedBoxThatNeverCame) {
    wxTEST_DIALOG(print_answer(0), ExpectBox(wxYES, "Go on?", "Question"));
}

TEST(DISABLED_Unexpected, ExpectedBoxThatCame) {
    wxTEST_DIALOG(print_answer(wxMessageBox("Go on?", "Question", wxYES_NO)), ExpectBox(wxYES, "Go on?", "Question"));
}

TEST(UnexpectedDialogs, FailTheirTestAndAreAnsweredAtOnce) {
    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(len, 0);
    self[len] = '\0';
    // A box shown for real would wait for a click until the timeout ends
    // the child.
    std::string out;
    const int rc = fixtures::run(std::string("timeout 300 '") + self +
                                     "' --gtest_also_run_disabled_tests --gtest_color=no"
                                     " --gtest_filter='DISABLED_Unexpected.*'",
                                 &out);
    ASSERT_NE(124, rc) << "a dialog waited on the screen:\n" << out;
    ASSERT_EQ(1, rc) << "the cases did not end as failing tests:\n" << out;

    struct Case {
        const char* name;
        bool passes;
        int answer;               // printed by the case
        const char* failure;      // the one failure it reports (empty when it passes)
    } cases[] = {
        {"YesNoBox", false, wxNO,
         "A message box \"Delete everything?\" (caption \"Question\") was shown unexpectedly. It was answered with No."},
        {"YesNoCancelBox", false, wxCANCEL,
         "A message box \"Save the changes?\" (caption \"Question\") was shown unexpectedly. It was answered with "
         "Cancel."},
        {"OkBox", false, wxOK,
         "A message box \"Something happened\" (caption \"Note\") was shown unexpectedly. It was answered with OK."},
        {"FolderChooser", false, wxID_CANCEL,
         "A wxDirDialog titled \"Pick a folder\" was shown unexpectedly. It was answered with Cancel."},
        {"DialogOfItsOwn", false, wxID_CANCEL,
         "A wxDialog titled \"Settings\" was shown unexpectedly. It was answered with Cancel."},
        // Inside a wxTEST_DIALOG, the failure names what was expected instead.
        {"BoxWhereAFileChooserWasExpected", false, wxNO,
         "A message box \"Overwrite the file?\" (caption \"Question\") was shown unexpectedly, expected file dialog \"Open\". It was answered "
         "with No."},
        {"BoxAfterTheExpectedOnes", false, wxCANCEL,
         "A message box \"Really go on?\" (caption \"Question\") was shown unexpectedly. It was answered with Cancel."},
        {"BoxThatOnlyTheOuterBlockExpects", false, wxYES,
         "A message box \"Go on?\" (caption \"Question\") was shown unexpectedly."},
        {"ExpectedBoxThatNeverCame", false, 0, "Expected message box \"Go on?\" (caption \"Question\") was not shown."},
        {"ExpectedBoxThatCame", true, wxYES, ""},
    };
    for (const Case& c : cases) {
        const std::string name = std::string("DISABLED_Unexpected.") + c.name;
        const size_t begin = out.find("[ RUN      ] " + name + "\n");
        ASSERT_NE(std::string::npos, begin) << name << " did not run:\n" << out;
        const std::string end_line = (c.passes ? "[       OK ] " : "[  FAILED  ] ") + name + " (";
        const size_t end = out.find(end_line, begin);
        ASSERT_NE(std::string::npos, end) << name << " did not end with " << end_line << ":\n" << out.substr(begin);
        // The case's own lines: "answer N", and each failure as a line
        // "file:line: Failure" followed by its message (after "Failed", the
        // line gtest puts first for a failure that is no comparison).
        std::istringstream lines(out.substr(begin, end - begin));
        std::string line;
        std::getline(lines, line);
        int answer = -1;
        std::vector<std::string> failures;
        while (std::getline(lines, line)) {
            if (line.rfind("answer ", 0) == 0) {
                answer = std::stoi(line.substr(7));
            } else if (line.size() > 9 && line.compare(line.size() - 9, 9, ": Failure") == 0) {
                failures.emplace_back();
            } else if (!failures.empty() && !(failures.back().empty() && line == "Failed")) {
                failures.back() += (failures.back().empty() ? "" : "\n") + line;
            }
        }
        EXPECT_EQ(c.answer, answer) << name;
        const std::vector<std::string> expected =
            *c.failure ? std::vector<std::string>{c.failure} : std::vector<std::string>{};
        EXPECT_EQ(expected, failures) << name;
    }
}
