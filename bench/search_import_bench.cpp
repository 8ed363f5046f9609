// The search field and the import at 10000 addresses, with the real main
// window on an X display: one keystroke in "Suche:" until the window is idle
// again (aim: at most 30 ms); an import of 10000 new addresses from a CSV
// file and from a vCard file, from reading the file to the refreshed table
// (aim: under 1 s); and the files of 10 MB that once froze the import, each
// previewed (the file read and the dialog shown: aim under 5 s) and
// imported (aim under 10 s).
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
#include "import/import_builder.h"
#include "import/import_source.h"
#include "import_dialog.h"
#include "search_field.h"
#include "settings/file_names.h"

namespace fs = std::filesystem;

namespace {

std::size_t address_count = 10000;
std::string work, data_dir, csv_file, vcard_file;
// The shapes of 10 MB that once hung the import or took gigabytes.
constexpr std::size_t hostile_size = std::size_t{10} * 1024 * 1024;
const std::vector<std::string> hostile_names = {"vCard lines ending in \"=\"", "CSV header of 2.4 million columns",
                                                "CSV of 10 million separators"};
std::vector<std::string> hostile_files;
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

std::string vcard_text(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + pick(last_names, i / 3) + " " + std::to_string(i) + ";" +
                pick(first_names, i) + "\r\nORG:" + pick(companies, i) + "\r\nADR;TYPE=WORK:;;" + pick(streets, i / 7) +
                " " + std::to_string(i % 97) + ";" + pick(towns, i / 5) + ";;" + std::to_string(30000 + i) +
                ";Deutschland\r\nEMAIL:karte" + std::to_string(i) + "@beispiel.de\r\nEND:VCARD\r\n";
    }
    return text;
}

// A card whose note goes on over 10 MB of quoted-printable soft line breaks.
std::string soft_breaks_vcard() {
    std::string text =
        "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Anna Muster\r\nADR:;;Weg 1;Dresden;;01067;\r\n"
        "NOTE;ENCODING=QUOTED-PRINTABLE:";
    while (text.size() < hostile_size) text += "abcdefghijklmnopqrstuvwxyz=\r\n";
    return text + "Ende\r\nEND:VCARD\r\n";
}

// A header of 2.4 million short headings, then short rows.
std::string wide_header_csv() {
    std::string text =
        "Name;Stra\xC3\x9F"
        "e;PLZ;Ort";
    for (std::size_t i = 0; i < 2'400'000; ++i) text += ";PLZ";
    text += "\n";
    for (std::size_t i = 0; text.size() < hostile_size; ++i) {
        text += "Anna " + std::to_string(i) + ";Weg " + std::to_string(i) + ";01067;Dresden\n";
    }
    return text;
}

// One row of ten million separators among rows of addresses.
std::string separators_csv() {
    // NOLINTNEXTLINE(bugprone-string-constructor): ten million are the point
    std::string text = "Name;Ort\nAnna Muster;Dresden" + std::string(10'000'000, ';') + "\n";
    for (std::size_t i = 0; text.size() < hostile_size; ++i) text += "Bert " + std::to_string(i) + ";Leipzig\n";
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
    vcard_file = work + "/import.vcf";
    write_text(vcard_file, vcard_text(address_count));
    const std::vector<std::string> texts = {soft_breaks_vcard(), wide_header_csv(), separators_csv()};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        hostile_files.push_back(work + "/hostile-" + std::to_string(i) + (i == 0 ? ".vcf" : ".csv"));
        write_text(hostile_files.back(), texts[i]);
    }
}

// The program's list, in file order.
const AddressList& addresses() { return *app->address_book().snapshot().list; }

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
        for (const AddressRecord& record : addresses()) found += search.matches(record) ? 1 : 0;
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
        app->import_records(source.addresses(), {});
        app->populate_table();
        app->interp().update();
        state.PauseTiming();
        if (addresses().size() != 2 * address_count) {
            state.SkipWithError("not every address was imported");
        }
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(address_count) + " addresses into " + std::to_string(address_count));
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same from a file of as many vCards.
void BM_ImportVcards(benchmark::State& state) {
    const std::string existing = address_file_text(address_count);
    for (auto _ : state) {
        state.PauseTiming();
        start_with(existing);
        state.ResumeTiming();
        const ImportSource source = read_import_source(vcard_file);
        app->import_records(source.addresses(), {});
        app->populate_table();
        app->interp().update();
        state.PauseTiming();
        if (addresses().size() != 2 * address_count) state.SkipWithError("not every card was imported");
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(address_count) + " vCards into " + std::to_string(address_count));
}
BENCHMARK(BM_ImportVcards)->Unit(benchmark::kMillisecond)->Iterations(5);

// A file as the user chooses it: read, and the dialog "Adressen importieren"
// shown with its preview, until the window is idle.
void BM_PreviewHostile(benchmark::State& state) {
    const auto shape = static_cast<std::size_t>(state.range(0));
    start_with(address_file_text(1000));
    for (auto _ : state) {
        ImportDialog* dialog = app->open_import_dialog(hostile_files[shape]);
        app->interp().update();
        state.PauseTiming();
        if (!dialog) {
            state.SkipWithError("the file was refused");
            break;
        }
        app->interp().call(dialog->cancel_button_path(), "invoke");
        app->interp().update();
        state.ResumeTiming();
    }
    state.SetLabel(hostile_names[shape] + ", 10 MB (aim: under 5 s)");
}
BENCHMARK(BM_PreviewHostile)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

// Its addresses read and added to the list, the table refreshed.
void BM_ImportHostile(benchmark::State& state) {
    const auto shape = static_cast<std::size_t>(state.range(0));
    const std::string existing = address_file_text(1000);
    for (auto _ : state) {
        state.PauseTiming();
        start_with(existing);
        state.ResumeTiming();
        const ImportSource source = read_import_source(hostile_files[shape]);
        const std::string message = app->import_records(source.addresses(), {});
        app->populate_table();
        app->interp().update();
        state.PauseTiming();
        if (addresses().size() <= 1000) state.SkipWithError("nothing was imported");
        state.SetLabel(hostile_names[shape] + ", 10 MB (aim: under 10 s): " + message);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportHostile)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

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
