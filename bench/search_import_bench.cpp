// The search field and the import at 10000 addresses, with the real main
// window on an X display: one keystroke in "Suche:" until the window is idle
// again (aim: at most 30 ms), and an import of 10000 new addresses from a CSV
// file, from reading the file to the refreshed table (aim: under 1 s).
//
// Usage: quendal_search_import_bench [--addresses N] [benchmark flags]

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "application.h"
#include "import/import_source.h"
#include "search_field.h"
#include "settings/file_names.h"

namespace fs = std::filesystem;

namespace {

std::size_t address_count = 10000;
std::string work, data_dir, csv_file;
std::unique_ptr<Application> app;

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        std::cerr << "cannot write " << path << "\n";
        std::exit(1);
    }
}

// Varied, partly non-ASCII texts, so that a search has something to tell apart.
std::string pick(const std::vector<std::string>& words, std::size_t i) { return words[i % words.size()]; }
const std::vector<std::string> companies = {"", "Bäckerei", "Weingut", "Café", "Atelier", "Müller & Söhne", "", "GmbH"};
const std::vector<std::string> first_names = {"Jürgen", "Anna", "Zoë", "Klaus", "Émile", "Ute", "Hans", "Özlem"};
const std::vector<std::string> last_names = {"Müller", "Schröder", "Weiß", "Fuchs", "Öztürk", "Meier", "Zola"};
const std::vector<std::string> streets = {"Hauptstraße", "Am Markt", "Gartenweg", "Kastanienallee", "Ringstrasse"};
const std::vector<std::string> towns = {"Dresden", "Leipzig", "München", "Berlin", "Köln", "Görlitz", "Essen"};

std::string address_file_text(std::size_t count) {
    std::string text = "[\n";
    for (std::size_t i = 0; i < count; ++i) {
        text += "    {\n        \"record_id\": " + std::to_string(i) + ",\n        \"aktiv\": \"" + (i % 3 ? "x" : "") +
                "\",\n        \"firma\": \"" + pick(companies, i) + "\",\n        \"name\": \"" + pick(first_names, i) +
                " " + pick(last_names, i / 3) + "\",\n        \"strasse\": \"" + pick(streets, i / 7) + " " +
                std::to_string(i % 97) + "\",\n        \"plzort\": \"" + std::to_string(10000 + i) + " " +
                pick(towns, i / 5) + "\",\n        \"email\": \"p" + std::to_string(i) +
                "@beispiel.de\",\n        \"anzahl\": \"" + std::to_string(i % 4) + "\"\n    }" +
                (i + 1 < count ? ",\n" : "\n");
    }
    return text + "]\n";
}

std::string csv_text(std::size_t count) {
    std::string text = "Firma;Vorname;Nachname;Straße;PLZ;Ort;E-Mail;Anzahl\r\n";
    for (std::size_t i = 0; i < count; ++i) {
        text += pick(companies, i) + ";" + pick(first_names, i) + ";" + pick(last_names, i / 3) + " " +
                std::to_string(i) + ";" + pick(streets, i / 7) + " " + std::to_string(i % 97) + ";" +
                std::to_string(20000 + i) + ";" + pick(towns, i / 5) + ";neu" + std::to_string(i) +
                "@beispiel.de;2\r\n";
    }
    return text;
}

void prepare() {
    char pattern[] = "/tmp/quendal-bench-XXXXXX";
    if (!::mkdtemp(pattern)) std::exit(1);
    work = pattern;
    data_dir = work + "/daten";
    fs::create_directories(data_dir);
    fs::create_directories(work + "/export");
    fs::create_directories(work + "/.config/quendal-adress-etiketten");
    write_text(work + "/.config/quendal-adress-etiketten/config.ini",
               "[json]\npath = " + data_dir + "\n\n[csv]\npath = " + work + "/export\n\n");
    ::setenv("HOME", work.c_str(), 1);
    csv_file = work + "/import.csv";
    write_text(csv_file, csv_text(address_count));
}

void start_with(const std::string& address_file) {
    app.reset();
    write_text(data_dir + "/" + std::string(address_file_name), address_file);
    app = std::make_unique<Application>(Application::StartMode::build_only);
    app->interp().update();
}

void set_search(const std::string& text) {
    tk::Interp& tcl = app->interp();
    tcl.call(SearchField::entry_path, "delete", 0, "end");
    if (!text.empty()) tcl.call(SearchField::entry_path, "insert", 0, text);
    tcl.update();
}

// A keystroke that narrows ("Mü" to "Mül"), and one that widens the table
// again (back to "Mü"); then one that brings every row back, and one that
// goes from all rows to a few.
void BM_SearchKeystroke(benchmark::State& state) {
    start_with(address_file_text(address_count));
    const std::vector<std::pair<std::string, std::string>> steps = {{"mü", "mül"}, {"mül", "mü"}, {"m", ""}, {"", "m"}};
    const auto& [from, to] = steps[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) {
        state.PauseTiming();
        set_search(from);
        state.ResumeTiming();
        set_search(to);
    }
    state.SetLabel("\"" + from + "\" to \"" + to + "\", " + std::to_string(address_count) + " addresses");
}
BENCHMARK(BM_SearchKeystroke)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(20);

// The matching alone, over the whole list, as each keystroke does it.
void BM_SearchMatching(benchmark::State& state) {
    start_with(address_file_text(address_count));
    const AddressSearch search("mül");
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const AddressRecord& record : app->addresses()) found += search.matches(record) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(std::to_string(found) + " of " + std::to_string(address_count) + " match");
}
BENCHMARK(BM_SearchMatching)->Unit(benchmark::kMillisecond)->Iterations(20);

// Reading the file, building the addresses against the list, the one
// rewrite and the refreshed table, into a list of as many addresses.
void BM_Import(benchmark::State& state) {
    const std::string existing = address_file_text(address_count);
    for (auto _ : state) {
        state.PauseTiming();
        start_with(existing);
        state.ResumeTiming();
        const ImportSource source = read_import_source(csv_file);
        app->import_records(source.addresses());
        app->populate_table();
        app->interp().update();
        state.PauseTiming();
        if (app->addresses().size() != 2 * address_count) {
            state.SkipWithError("not every address was imported");
        }
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(address_count) + " addresses into " + std::to_string(address_count));
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--addresses" && i + 1 < argc) {
            address_count = std::stoul(argv[++i]);
        } else {
            rest.push_back(argv[i]);
        }
    }
    int rest_count = static_cast<int>(rest.size());
    benchmark::Initialize(&rest_count, rest.data());
    prepare();
    benchmark::RunSpecifiedBenchmarks();
    app.reset();
    fs::remove_all(work);
    return 0;
}
