/*
 * Runs the printing code against a PrivateCups service and checks which queues are listed, what
 * arrives at a queue and which message a refusal gives. The fixture sets up one service with four
 * queues for its whole suite and selects it with use() before a test body runs. Jobs therefore
 * pile up from test to test, so the tests about jobs compare the list before and after instead of
 * expecting it to be empty. Two tests outside the fixture cover a service without queues and a
 * socket that does not exist.
 */
#include "print/cups_printing.h"

#include <cups/cups.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "pdf_words.h"
#include "print/label_printout.h"
#include "private_cups.h"
#include "test_files.h"

namespace {

using namespace std::chrono_literals;

// The states of all jobs that the service knows, of every queue, by number.
std::map<int, ipp_jstate_t> all_jobs() {
    cups_job_t* jobs = nullptr;
    // A null name asks for the jobs of every queue and 0 for those of every user.
    // CUPS_WHICHJOBS_ALL adds finished and cancelled jobs, without which
    // CancelsAJobThatTheServiceRefuses could not find its job.
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    std::map<int, ipp_jstate_t> states;
    for (int k = 0; k < count; ++k) states[jobs[k].id] = jobs[k].state;
    cupsFreeJobs(count, jobs);
    return states;
}

// Makes 3 x 12 = 36 labels. The first built-in sheet has 24 cells, so they take two pages, the
// second half full, and the delivery test covers a page break too.
std::string some_labels_pdf() {
    AddressList addresses;
    for (int i = 0; i < 3; ++i) {
        AddressRecord record = AddressRecord::object();
        record["record_id"] = i;
        record["aktiv"] = "x";
        // Only record 0 has a company, and its umlaut shows in the delivery test that such text
        // arrives unharmed.
        record["firma"] = i == 0 ? "Druckerei Süd" : "";
        record["name"] = "Person " + std::to_string(i);
        record["strasse"] = "Papierweg " + std::to_string(i + 1);
        record["plzort"] = "12345 Druckstadt";
        record["anzahl"] = "12";
        addresses.push_back(record);
    }
    LabelPrintOptions options;
    options.sheet = &built_in_sheets()[0];
    options.sender = {{"Quendal GmbH", "Postfach 12", "", "98765 Kleinstadt"}};
    return labels_pdf(collect_labels(addresses), options);
}

class CupsPrinting : public testing::Test {
protected:
    // Runs once before the first test of the suite. Without cupsd, cups_ stays null, which SetUp()
    // turns into a skip.
    static void SetUpTestSuite() {
        if (!have_cupsd()) return;
        // The three flags stand for the default queue, a stopped one and one that accepts jobs.
        // The last queue takes nothing but PostScript.
        cups_ = new PrivateCups({{"abweisend", "", false, false, false},
                                 {"angehalten", "Im Keller", false, true, true},
                                 {"etiketten", "Etikettendrucker im Büro", true, false, true},
                                 {"nur-postscript", "", false, false, true, "application/postscript"}});
    }
    static void TearDownTestSuite() {
        delete cups_;
        cups_ = nullptr;
    }
    void SetUp() override {
        // A skip in SetUp() keeps the test body from running, so the bodies may use cups_ without
        // a null check.
        if (!cups_) GTEST_SKIP() << "cupsd is not installed (scripts/install-deps.sh)";
        // CupsUnreachable below leaves CUPS_SERVER set to its dead socket, so the right server
        // cannot be taken for granted.
        cups_->use();
    }
    static PrivateCups* cups_;
};
PrivateCups* CupsPrinting::cups_ = nullptr;

TEST_F(CupsPrinting, ListsTheQueuesWithTheDefaultMarked) {
    const auto printers = list_printers();
    std::vector<std::tuple<std::string, std::string, bool>> found;
    for (const PrinterInfo& printer : printers)
        found.emplace_back(printer.name, printer.description, printer.is_default);
    // Sorted by name, so that the order in which the service lists its queues does not matter.
    std::sort(found.begin(), found.end());
    // Without a description of its own, a queue is described by its name.
    EXPECT_EQ(found,
              (std::vector<std::tuple<std::string, std::string, bool>>{{"abweisend", "abweisend", false},
                                                                       {"angehalten", "Im Keller", false},
                                                                       {"etiketten", "Etikettendrucker im Büro", true},
                                                                       {"nur-postscript", "nur-postscript", false}}));
}

TEST_F(CupsPrinting, DeliversTheLabelsAsTheyWereMade) {
    const std::string pdf = some_labels_pdf();
    const int job = print_pdf("etiketten", pdf, "Etiketten");
    ASSERT_GT(job, 0);
    // The state comes before the output is read: the file is worth comparing only once the job has
    // completed.
    EXPECT_EQ(PrivateCups::final_state("etiketten", job), IPP_JSTATE_COMPLETED) << cups_->log();

    // Words and their places are compared, not bytes, so a PDF rewritten on its way passes if it
    // looks the same.
    const auto sent = read_pdf_words(pdf);
    const auto arrived = read_pdf_words(read_text_file(cups_->output("etiketten")));
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_EQ(arrived.size(), sent.size());
    for (std::size_t p = 0; p < sent.size(); ++p) {
        EXPECT_DOUBLE_EQ(arrived[p].width, sent[p].width);
        EXPECT_DOUBLE_EQ(arrived[p].height, sent[p].height);
        ASSERT_EQ(arrived[p].words.size(), sent[p].words.size());
        for (std::size_t w = 0; w < sent[p].words.size(); ++w) {
            const PdfWord& a = arrived[p].words[w];
            const PdfWord& s = sent[p].words[w];
            EXPECT_EQ(a.text, s.text);
            EXPECT_NEAR(a.x, s.x, 0.01);
            EXPECT_NEAR(a.y, s.y, 0.01);
            EXPECT_NEAR(a.width, s.width, 0.01);
            EXPECT_NEAR(a.height, s.height, 0.01);
        }
    }
    EXPECT_NE(page_text(arrived[0]).find("Druckerei Süd Person 0 Papierweg 1 12345 Druckstadt"), std::string::npos);
}

TEST_F(CupsPrinting, RefusesAPrinterThatCannotTakeTheJob) {
    const std::string pdf = some_labels_pdf();
    struct Case {
        const char* queue;
        const char* message;
    };
    const Case cases[] = {
        {"angehalten", "Der Drucker \"angehalten\" ist angehalten (Papierstau)."},
        {"abweisend", "Der Drucker \"abweisend\" nimmt keine Aufträge an."},
        {"fehlt", "Den Drucker \"fehlt\" gibt es nicht."},
    };
    // Compared again after the loop: a refusal must not create a job, not even one that is
    // cancelled at once.
    const auto jobs_before = all_jobs();
    for (const Case& c : cases) {
        try {
            print_pdf(c.queue, pdf, "Etiketten");
            ADD_FAILURE() << c.queue << " took the job";
        } catch (const PrintError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        EXPECT_FALSE(path_exists(cups_->output(c.queue))) << c.queue;
    }
    EXPECT_EQ(all_jobs(), jobs_before);
}

TEST_F(CupsPrinting, CancelsAJobThatTheServiceRefuses) {
    // The queue takes jobs, but no PDF: the job is created, then its document refused.
    const auto jobs_before = all_jobs();
    try {
        print_pdf("nur-postscript", some_labels_pdf(), "Etiketten");
        ADD_FAILURE() << "the job was taken";
    } catch (const PrintError& error) {
        const std::string message = error.what();
        // The reason after the colon comes from elsewhere and may vary, so the test only asks that
        // there is one.
        const std::string start = "Der Drucker \"nur-postscript\" hat den Auftrag abgelehnt: ";
        EXPECT_TRUE(message.starts_with(start)) << message;
        EXPECT_GT(message.size(), start.size()) << "no reason given";
    }
    const auto jobs_after = all_jobs();
    ASSERT_EQ(jobs_after.size(), jobs_before.size() + 1);
    // The map is ordered by job number, so rbegin() is the newest job. It is missing from the
    // earlier list, hence it is the one made here.
    EXPECT_FALSE(jobs_before.count(jobs_after.rbegin()->first));
    EXPECT_EQ(jobs_after.rbegin()->second, IPP_JSTATE_CANCELED);
    EXPECT_FALSE(path_exists(cups_->output("nur-postscript")));
}

TEST(CupsWithoutPrinters, ListsNoneAndRefusesToPrint) {
    if (!have_cupsd()) GTEST_SKIP() << "cupsd is not installed (scripts/install-deps.sh)";
    PrivateCups cups({});
    cups.use();
    EXPECT_TRUE(list_printers().empty());
    try {
        // A bare header will do as the document, since the missing queue is what must be reported.
        print_pdf("etiketten", "%PDF-1.5", "Etiketten");
        ADD_FAILURE() << "no error";
    } catch (const PrintError& error) {
        EXPECT_STREQ(error.what(), "Den Drucker \"etiketten\" gibt es nicht.");
    }
}

TEST(CupsUnreachable, ListsNoneAndSaysTheServiceIsNotThere) {
    TempDir dir;
    setenv("CUPS_SERVER", dir.file("kein-cupsd.sock").c_str(), 1);
    // Drops the server name that the library keeps, so that it looks at CUPS_SERVER again.
    cupsSetServer(nullptr);
    EXPECT_TRUE(list_printers().empty());
    try {
        print_pdf("etiketten", "%PDF-1.5", "Etiketten");
        ADD_FAILURE() << "no error";
    } catch (const PrintError& error) {
        EXPECT_EQ(error.what(),
                  "Der Druckdienst (CUPS) unter \"" + dir.file("kein-cupsd.sock") + "\" ist nicht erreichbar.");
    }
}

}  // namespace
