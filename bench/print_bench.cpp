// Printing labels: the PDF of 10000 labels (aim: under 2 s) and the print
// dialog's preview of the first page (aim: under 200 ms), on the built-in
// 3 x 8 sheet. No display needed.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "print/label_printout.h"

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
        record["firma"] = i % 3 == 0 ? "Firma Nummer " + std::to_string(i) + " GmbH & Co. KG" : "";
        record["name"] = "Vorname Nachname " + std::to_string(i);
        record["strasse"] = "Lange Straße " + std::to_string(i % 200 + 1);
        record["plzort"] = std::to_string(10000 + i * 7 % 89999) + " Musterstadt";
        record["email"] = "";
        record["anzahl"] = "5";
        addresses.push_back(record);
    }
    return collect_labels(addresses);
}

LabelPrintOptions options() {
    LabelPrintOptions chosen;
    chosen.sheet = &built_in_sheets().front();
    chosen.sender = {{"Quendal GmbH", "Postfach 12", "", "98765 Kleinstadt"}};
    return chosen;
}

void pdf_of_10000_labels(benchmark::State& state) {
    const LabelList labels = ten_thousand_labels();
    const LabelPrintOptions chosen = options();
    const std::string path = "/tmp/quendal-print-bench-" + std::to_string(getpid()) + ".pdf";
    for (auto _ : state) write_labels_pdf(labels, chosen, path);
    unlink(path.c_str());
}
BENCHMARK(pdf_of_10000_labels)->Unit(benchmark::kMillisecond)->MinTime(3);

void preview_of_the_first_page(benchmark::State& state) {
    const LabelList labels = ten_thousand_labels();
    const LabelPrintOptions chosen = options();
    for (auto _ : state) {
        benchmark::DoNotOptimize(render_preview(labels, chosen, preview_width, preview_height));
    }
}
BENCHMARK(preview_of_the_first_page)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
