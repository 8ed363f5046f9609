// Printing labels: the PDF of 10000 labels (aim: under 2 s), the print
// dialog's preview of the first page (aim: under 200 ms), the same with a
// name of 100,000 combining marks among the addresses, and what opening the
// dialog does with every template of the collection loaded: reading the
// catalogue, checking which addresses fit, the preview. No display needed.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "print/label_printout.h"
#include "print/sheet_catalog.h"

namespace {

constexpr int preview_width = 270;
constexpr int preview_height = 382;

// 2000 addresses of 5 labels each, every text different.
LabelList ten_thousand_labels() {
    AddressList addresses;
    for (int i = 0; i < 2000; ++i) {
        AddressRecord record = AddressRecord::object();
        record["record_id"] = i;
        record["aktiv"] = "x";
        // Only every third address has a company, so labels with and without that line are both
        // measured.
        record["firma"] = i % 3 == 0 ? "Firma Nummer " + std::to_string(i) + " GmbH & Co. KG" : "";
        record["name"] = "Vorname Nachname " + std::to_string(i);
        record["strasse"] = "Lange Straße " + std::to_string(i % 200 + 1);
        // Evaluated as 10000 + ((i * 7) % 89999), which keeps five digits: i = 1999 gives 23993.
        record["plzort"] = std::to_string(10000 + i * 7 % 89999) + " Musterstadt";
        record["email"] = "";
        // 2000 addresses times 5 make the 10000 labels; change one and the other must follow.
        record["anzahl"] = "5";
        addresses.push_back(record);
    }
    return collect_labels(addresses);
}

LabelPrintOptions options() {
    LabelPrintOptions chosen;
    // The options hold a pointer to the sheet, not a copy, so the sheet must outlive them.
    chosen.sheet = &built_in_sheets().front();
    chosen.sender = {{"Quendal GmbH", "Postfach 12", "", "98765 Kleinstadt"}};
    return chosen;
}

void pdf_of_10000_labels(benchmark::State& state) {
    const LabelList labels = ten_thousand_labels();
    const LabelPrintOptions chosen = options();
    // The process id keeps two runs at the same time from writing the same file.
    const std::string path = "/tmp/quendal-print-bench-" + std::to_string(getpid()) + ".pdf";
    // Labels and options are made before the loop, so only the writing is timed; each pass writes
    // to the same path.
    for (auto _ : state) write_labels_pdf(labels, chosen, path);
    unlink(path.c_str());
}
BENCHMARK(pdf_of_10000_labels)->Unit(benchmark::kMillisecond)->MinTime(3);

void preview_of_the_first_page(benchmark::State& state) {
    const LabelList labels = ten_thousand_labels();
    const LabelPrintOptions chosen = options();
    for (auto _ : state) {
        // The preview gets the full list, not one page of it. DoNotOptimize keeps the compiler
        // from dropping the unused result.
        benchmark::DoNotOptimize(render_preview(labels, chosen, preview_width, preview_height));
    }
}
BENCHMARK(preview_of_the_first_page)->Unit(benchmark::kMillisecond);

// What the dialog shows first: which of the labels fit, and the preview of them.
void show_first_state(const LabelList& labels, const LabelPrintOptions& chosen) {
    const FitCheck fit = check_fit(labels, chosen);
    benchmark::DoNotOptimize(count_pages(fit.fitting, chosen));
    benchmark::DoNotOptimize(render_preview(fit.fitting, chosen, preview_width, preview_height));
}

void preview_with_100000_combining_marks(benchmark::State& state) {
    LabelList labels = ten_thousand_labels();
    AddressRecord marks = labels.runs.front().record;
    std::string name = "a";
    for (int i = 0; i < 100000; ++i) name += "\xcc\x81";  // U+0301 COMBINING ACUTE ACCENT
    marks["name"] = name;
    labels.runs.insert(labels.runs.begin(), {marks, 1});
    labels.total += 1;
    const LabelPrintOptions chosen = options();
    for (auto _ : state) show_first_state(labels, chosen);
}
BENCHMARK(preview_with_100000_combining_marks)->Unit(benchmark::kMillisecond);

void opening_the_dialog_with_every_template(benchmark::State& state) {
    const LabelList labels = ten_thousand_labels();
    for (auto _ : state) {
        const SheetCatalog catalog;
        LabelPrintOptions chosen = options();
        chosen.sheet = &catalog.default_sheet();
        benchmark::DoNotOptimize(catalog.search(""));
        show_first_state(labels, chosen);
    }
}
BENCHMARK(opening_the_dialog_with_every_template)->Unit(benchmark::kMillisecond);

// A click on a position in the dialog: everything it shows made anew for
// the same labels on the same sheet.
void change_in_the_dialog(benchmark::State& state) {
    const LabelList labels = ten_thousand_labels();
    LabelPrintOptions chosen = options();
    FitMemo fits;
    fits.check(labels, chosen);
    int position = 1;
    for (auto _ : state) {
        chosen.used_positions = {position};
        position = position % 24 + 1;
        const FitCheck fit = fits.check(labels, chosen);
        benchmark::DoNotOptimize(count_pages(fit.fitting, chosen));
        benchmark::DoNotOptimize(render_preview(fit.fitting, chosen, preview_width, preview_height));
    }
}
BENCHMARK(change_in_the_dialog)->Unit(benchmark::kMillisecond);

// One keystroke in the sheet search over every template.
void sheet_search_keystroke(benchmark::State& state) {
    const SheetCatalog catalog;
    for (auto _ : state) benchmark::DoNotOptimize(catalog.search("zweckform 70 x 3"));
}
BENCHMARK(sheet_search_keystroke)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
