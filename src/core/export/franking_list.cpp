/*
 * Turns address records and the sender's lines into semicolon-separated files for two postal
 * portals and puts them on disk. make_franking_list splits each address into its parts, formats it
 * once through a RowWriter, which also collects the problems found, and repeats the finished row
 * for each label, starting a new file when one is full. write_franking_list takes that result,
 * writes all files before committing the first, and then removes higher-numbered files of the same
 * format.
 */
#include "export/franking_list.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "export/street_split.h"
#include "record/country.h"
#include "system/atomic_file.h"
#include "system/utf8.h"
#include "system/windows1252.h"

namespace {

// The columns stand in the order in which address_values and make_franking_list append the values.
// Nothing checks that they agree, so a header and those calls must change together.
constexpr std::string_view internetmarke_header = "NAME;ZUSATZ;STRASSE;NUMMER;PLZ;STADT;LAND;ADRESS_TYP;REFERENZ";
constexpr std::string_view dhl_header =
    "SEND_NAME1;SEND_NAME2;SEND_STREET;SEND_HOUSENUMBER;SEND_PLZ;SEND_CITY;SEND_COUNTRY;RECV_NAME1;RECV_NAME2;"
    "RECV_STREET;RECV_HOUSENUMBER;RECV_PLZ;RECV_CITY;RECV_COUNTRY;PRODUCT;COUPON";
constexpr std::string_view line_end = "\r\n";

// Drops spaces and tabs at both ends; text of nothing else becomes empty. The result is a view
// into the caller's text and must not outlive it.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool has_digit(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_two_capitals(std::string_view text) {
    return text.size() == 2 && std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "Straße" has 7 bytes but
// counts as 6.
std::size_t characters(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

std::string in_quotes(std::string_view text) { return "„" + std::string(text) + "“"; }

// "01067 Dresden": the postcode is the first word when it holds a digit;
// abroad also the words after it that hold one ("SW1A 1AA London") and the
// two letters of a Dutch postcode ("1011 AB Amsterdam").
void split_place(std::string_view place, const CountryNames& country, FrankingAddress& out) {
    place = trim(place);
    std::size_t end = 0;
    // Finds the next word after the spaces at `from`, as its start and one past its end. At the
    // end of the text both are place.size(), an empty word.
    const auto next_word = [&](std::size_t from) {
        std::size_t start = from;
        while (start < place.size() && place[start] == ' ') ++start;
        std::size_t stop = place.find(' ', start);
        if (stop == std::string_view::npos) stop = place.size();
        return std::pair(start, stop);
    };
    auto [start, stop] = next_word(0);
    if (stop > start && has_digit(place.substr(start, stop - start))) {
        end = stop;
        while (!is_germany(country)) {
            const auto [s, e] = next_word(end);
            const std::string_view word = place.substr(s, e - s);
            // A word that reaches the end of the text is never taken, so a town remains. In "SW1A
            // 1AA London", end moves from 4 to 8 and stops there, because "London" ends the text.
            const bool more =
                e > s && e < place.size() && (has_digit(word) || (country.alpha3 == "NLD" && is_two_capitals(word)));
            if (!more) break;
            end = e;
        }
    }
    out.postcode = std::string(trim(place.substr(0, end)));
    out.city = std::string(trim(place.substr(end)));
    out.has_postcode = !out.postcode.empty();
}

// Fills the street fields and may append to name2, so name2 must be set before this is called.
void take_street(std::string_view strasse, FrankingAddress& out) {
    StreetParts parts = split_street(strasse);
    out.street = std::move(parts.street);
    out.number = std::move(parts.number);
    out.po_box = parts.po_box;
    // An empty street counts as split, so that it is not reported as one that cannot be separated.
    out.street_split = parts.split || trim(strasse).empty();
    if (!parts.extra.empty()) out.name2 += (out.name2.empty() ? "" : ", ") + parts.extra;
}

void take_place(std::string_view plzort, FrankingAddress& out) {
    const PlaceAndCountry place = split_country(plzort);
    out.country = std::string(place.country->alpha3);
    split_place(place.postcode_town, *place.country, out);
}

// The values of one row as a format writes them, and what is amiss with them.
class RowWriter {
public:
    RowWriter(FrankingFormat format, std::vector<FrankingProblem>* problems, std::string who)
        : format_(format), problems_(problems), who_(std::move(who)) {}

    // A value that the portal takes up to `longest` characters (0: any length).
    void value(std::string_view text, std::string_view what = {}, std::size_t longest = 0) {
        // The checks run in a fixed order: line breaks become spaces, the length is measured,
        // characters are dropped, then the text is encoded. A value that is too long is only noted
        // and still written in full.
        std::string clean(text);
        std::replace(clean.begin(), clean.end(), '\r', ' ');
        std::replace(clean.begin(), clean.end(), '\n', ' ');
        if (longest > 0 && characters(clean) > longest) {
            note(std::string(what) + " länger als " + std::to_string(longest) + " Zeichen: " + in_quotes(clean));
        }
        if (format_ == FrankingFormat::internetmarke && clean.find_first_of(";\"") != std::string::npos) {
            // Noted before the characters are erased, so that the message shows the value as it
            // was.
            note("„;“ und „\"“ werden weggelassen: " + in_quotes(clean));
            std::erase_if(clean, [](char c) { return c == ';' || c == '"'; });
        }
        const Windows1252Text encoded = to_windows1252(clean);
        if (encoded.lost) note("Zeichen, die die Liste nicht schreiben kann, werden zu „?“: " + in_quotes(clean));
        // values_ is needed because row_ stays empty after an empty first value: "" and then "X"
        // must give ";X", not "X".
        if (!row_.empty() || values_ > 0) row_ += ';';
        ++values_;
        // Marks inside are doubled: a;"b" is written as "a;""b""".
        if (format_ == FrankingFormat::dhl && encoded.bytes.find_first_of(";\"") != std::string::npos) {
            row_ += '"';
            for (char c : encoded.bytes) row_ += c == '"' ? std::string("\"\"") : std::string(1, c);
            row_ += '"';
        } else {
            row_ += encoded.bytes;
        }
    }

    void note(std::string problem) {
        if (problems_) problems_->push_back({who_, std::move(problem)});
    }

    // Ends the row and moves it out, so it is called once, after the last value.
    std::string take() {
        row_ += line_end;
        return std::move(row_);
    }

private:
    FrankingFormat format_;
    std::vector<FrankingProblem>* problems_;  // null: already listed
    std::string who_;
    std::string row_;
    std::size_t values_ = 0;
};

// Appends seven values, or eight with the address type. A DHL row has these seven twice, then
// product and coupon: 16 columns. An Internetmarke row has the eight and an empty REFERENZ: 9.
void address_values(RowWriter& row, const FrankingAddress& address, bool with_type) {
    row.value(address.name1, "Name", longest_franking_name);
    row.value(address.name2, "Zusatz", longest_franking_name);
    row.value(address.street, "Straße", longest_franking_name);
    row.value(address.number, "Hausnummer", longest_franking_number);
    row.value(address.postcode);
    row.value(address.city, "Ort", longest_franking_name);
    row.value(address.country);
    if (with_type) row.value(address.po_box ? "POBOX" : "HOUSE");
}

void note_address(RowWriter& row, const FrankingAddress& address, std::string_view strasse, std::string_view plzort,
                  FrankingFormat format, const DhlProduct& product) {
    if (!address.street_split) row.note("Straße und Hausnummer lassen sich nicht trennen: " + in_quotes(strasse));
    if (!address.has_postcode) row.note("Keine Postleitzahl: " + in_quotes(plzort));
    // What follows concerns parcel delivery to a recipient, so other formats stop here.
    if (format != FrankingFormat::dhl) return;
    if (address.po_box) row.note("Postfach: Pakete und Päckchen stellt DHL nicht an Postfächer zu");
    if (is_national(product) && address.country != "DEU") {
        row.note("Anschrift im Ausland (" + address.country + "): " + std::string(product.label) +
                 " gilt nur innerhalb Deutschlands");
    }
}

}  // namespace

FrankingAddress franking_address(const AddressRecord& record) {
    FrankingAddress out;
    const std::string firma(trim(text_of(record, record_key::firma)));
    const std::string name(trim(text_of(record, record_key::name)));
    // Without a company the name moves up to name1 and name2 starts empty. Both are set before
    // take_street, which may add to name2.
    out.name1 = firma.empty() ? name : firma;
    out.name2 = firma.empty() ? "" : name;
    take_street(text_of(record, record_key::strasse), out);
    take_place(text_of(record, record_key::plzort), out);
    return out;
}

FrankingAddress franking_sender(const SenderLines& sender) {
    FrankingAddress out;
    out.name1 = std::string(trim(sender.lines[0]));
    out.name2 = std::string(trim(sender.lines[1]));
    take_street(sender.lines[2], out);
    take_place(sender.lines[3], out);
    return out;
}

std::string franking_file_name(FrankingFormat format, std::size_t number) {
    return std::string(format == FrankingFormat::dhl ? "frankierliste-dhl-" : "frankierliste-internetmarke-") +
           std::to_string(number) + ".csv";
}

FrankingList make_franking_list(const LabelList& labels, const SenderLines& sender, FrankingFormat format,
                                const DhlProduct& product) {
    FrankingList list;
    const bool dhl = format == FrankingFormat::dhl;
    const std::size_t per_file = dhl ? dhl_labels_per_file : internetmarke_labels_per_file;

    const FrankingAddress from = franking_sender(sender);
    RowWriter sender_row(format, &list.problems, "Absender");
    // Passes internetmarke even for a DHL list, so that the sender is checked for street and
    // postcode but not for a post office box or a country abroad.
    note_address(sender_row, from, sender.lines[2], sender.lines[3], FrankingFormat::internetmarke, product);
    address_values(sender_row, from, !dhl);
    if (!dhl) sender_row.value("");  // REFERENZ
    const std::string sender_values = sender_row.take();
    // DHL's rows begin with the sender's values, without the row's end.
    const std::string sender_prefix = sender_values.substr(0, sender_values.size() - line_end.size()) + ";";

    FrankingFile* file = nullptr;
    for (const LabelRun& run : labels.runs) {
        const FrankingAddress to = franking_address(run.record);
        RowWriter row(format, &list.problems, address_in_message(run.record));
        note_address(row, to, text_of(run.record, record_key::strasse), text_of(run.record, record_key::plzort), format,
                     product);
        address_values(row, to, !dhl);
        if (dhl) {
            row.value(product.code);
            row.value("");  // COUPON
        } else {
            row.value("");  // REFERENZ
        }
        // Formatted once per run, outside the loop over the copies, so an address with 30 labels
        // has its problems listed once.
        const std::string values = row.take();
        for (std::int64_t copy = 0; copy < run.count; ++copy) {
            // One run may go on into the next file: 250 DHL labels make files of 100, 100 and 50.
            // Without labels no file is made.
            if (!file || file->labels == per_file) {
                // emplace_back may move the earlier files, so `file` is set anew here and points
                // to the last one. Numbering starts at 1, as the size is read after the insertion.
                file = &list.files.emplace_back();
                file->name = franking_file_name(format, list.files.size());
                file->bytes = std::string(dhl ? dhl_header : internetmarke_header) + std::string(line_end);
                // The sender's row does not count as a label: a full file has the header, the
                // sender and 99 labels, 101 rows.
                if (!dhl) file->bytes += sender_values;
            }
            if (dhl) file->bytes += sender_prefix;
            file->bytes += values;
            ++file->labels;
            ++list.labels;
        }
    }
    return list;
}

FrankingWritten write_franking_list(const FrankingList& list, FrankingFormat format, const std::string& directory,
                                    Disk& disk) {
    FrankingWritten done;
    std::vector<std::unique_ptr<AtomicFileWriter>> writers;
    for (const FrankingFile& file : list.files) {
        const std::string path = join_path(directory, file.name);
        // Private, as the address file: they hold the same addresses.
        writers.push_back(std::make_unique<AtomicFileWriter>(path, 0600, disk));
        writers.back()->write(file.bytes);
        done.written.push_back(path);
    }
    for (auto& writer : writers) writer->commit();

    // The files of an earlier, longer list: "...-3.csv" after two files now.
    std::vector<std::string> names;
    // The new files are already in place here, so a directory that cannot be read only skips the
    // removal.
    if (disk.read_directory(directory.empty() ? "." : directory, names) != 0) return done;
    // Cuts the five characters "0.csv" off the name for number 0, which leaves
    // "frankierliste-dhl-", for instance.
    const std::string prefix = franking_file_name(format, 0).substr(0, franking_file_name(format, 0).size() - 5);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (!name.starts_with(prefix) || !name.ends_with(".csv")) continue;
        // The subtraction cannot wrap: the prefix ends in "-", so it cannot overlap with ".csv".
        const std::string_view digits = std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - 4);
        // Accepts only numbers spelled as franking_file_name spells them, from 1 up: "03" or "3a"
        // is left alone. The limit of six digits also keeps std::stoul from overflowing.
        if (digits.empty() || digits.size() > 6 || digits.front() == '0' ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        // Numbers up to the count of files were just written and stay. With an empty list the
        // count is 0, so every file matched above goes.
        if (std::stoul(std::string(digits)) <= list.files.size()) continue;
        const std::string path = join_path(directory, name);
        // A failed removal does not throw; the path is just not listed in `removed`.
        if (disk.unlink(path) == 0) done.removed.push_back(path);
    }
    return done;
}
