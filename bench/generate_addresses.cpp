// Writes a realistic address file for the benchmarks: German companies and
// people, streets with "ß" and umlauts, postcodes, e-mails, some inactive
// addresses, counts 0 to 5, and a few records with members the program does
// not know. The seed is fixed, so every run measures the same file.
//
// Usage: quendal_bench_data COUNT FILE

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace {

// splitmix64: the same numbers with every compiler and library, unlike the
// standard distributions.
class Random {
public:
    // Equal seeds give equal sequences, since the seed is the whole starting state and nothing
    // else feeds the generator.
    explicit Random(std::uint64_t seed) : state_(seed) {}
    // The state moves on by a fixed odd step, so it passes through all 2^64 values before it
    // repeats; the shifts and multiplications only scramble a copy of it. The arithmetic is
    // unsigned on purpose, because it overflows constantly and has to wrap.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. n must not be 0, as the remainder would then be undefined. The bias of the
    // remainder is negligible for the small n used here.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    // below(100) gives 0 to 99, so chance(70) holds for 0 to 69: 0 is never true, 100 always. One
    // number is drawn whatever the outcome.
    bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
    // N is deduced from the array, so a table can grow or shrink without a change at the calls.
    // The result refers into the array itself and lives as long as that does.
    template <class T, std::size_t N>
    const T& pick(const std::array<T, N>& items) {
        return items[below(N)];
    }

private:
    // Each draw advances this, so adding or removing a draw anywhere changes every value drawn
    // after it.
    std::uint64_t state_;
};

using Words = std::string_view;

// The size must match the number of entries. Too many do not compile, but too few leave empty
// views at the end, which pick() would hand out as empty names. The same holds for the tables
// below.
constexpr std::array<Words, 40> first_names = {
    "Anna",   "Jürgen",  "Käthe",  "Björn", "Sören",  "Günther",  "Lena",    "Maximilian", "Zoë",    "Jörg",
    "Sabine", "Thomas",  "Ursula", "Heinz", "Mia",    "Lukas",    "Renée",   "Michael",    "Sophie", "Klaus",
    "Petra",  "Andreas", "Gisela", "Jonas", "Hannah", "Wolfgang", "Leonie",  "Matthias",   "Emma",   "Dieter",
    "Birgit", "Stefan",  "Monika", "Felix", "Ingrid", "Tobias",   "Marlene", "Uwe",        "Greta",  "Ömer"};

constexpr std::array<Words, 40> last_names = {
    "Müller",  "Schmidt", "Schneider", "Fischer",  "Weber",  "Meyer",    "Wagner",   "Becker",  "Schulz",  "Hoffmann",
    "Schäfer", "Koch",    "Bauer",     "Richter",  "Klein",  "Wolf",     "Schröder", "Neumann", "Schwarz", "Zimmermann",
    "Braun",   "Krüger",  "Hofmann",   "Hartmann", "Lange",  "Schmitt",  "Werner",   "Schmitz", "Krause",  "Meier",
    "Lehmann", "Schmid",  "Schulze",   "Maier",    "Köhler", "Herrmann", "König",    "Weiß",    "Groß",    "Jäger"};

constexpr std::array<Words, 24> company_stems = {
    "Bäckerei",     "Rösterei",   "Kaffeehaus", "Autohaus",   "Gärtnerei", "Metzgerei",  "Buchhandlung", "Schreinerei",
    "Elektro",      "Sanitär",    "Brauerei",   "Weinhandel", "Apotheke",  "Druckerei",  "Möbelhaus",    "Blumenladen",
    "Fahrradladen", "Steuerbüro", "Kanzlei",    "Praxis",     "Reisebüro", "Konditorei", "Hofladen",     "Teehaus"};

constexpr std::array<Words, 10> company_forms = {"GmbH", "GmbH & Co. KG",           "KG",  "e.K.",    "AG",
                                                 "OHG",  "UG (haftungsbeschränkt)", "GbR", "& Söhne", "e.V."};

constexpr std::array<Words, 30> street_names = {
    "Hauptstraße",       "Bahnhofstraße", "Schulstraße",         "Gartenstraße",  "Dorfstraße",     "Bergstraße",
    "Lindenstraße",      "Kirchstraße",   "Mühlenweg",           "Am Mühlbach",   "Schloßallee",    "Große Gasse",
    "Süderstraße",       "Königsallee",   "Fußgängerzone",       "Rosenstraße",   "Birkenweg",      "Tannenstraße",
    "Waldstraße",        "Am Anger",      "Grüner Weg",          "Goethestraße",  "Schillerstraße", "Marktplatz",
    "Äußere Ringstraße", "Lößweg",        "Weißenburger Straße", "Brückenstraße", "Jahnstraße",     "Uferstraße"};

struct Town {
    // Text, not a number: "01067" would lose its leading zero.
    Words postcode;
    Words name;
};
// The additional pair of braces is for the plain array inside std::array.
constexpr std::array<Town, 24> towns = {{{"80331", "München"},
                                         {"50667", "Köln"},
                                         {"20095", "Hamburg"},
                                         {"10115", "Berlin"},
                                         {"01067", "Dresden"},
                                         {"97070", "Würzburg"},
                                         {"90402", "Nürnberg"},
                                         {"70173", "Stuttgart"},
                                         {"60311", "Frankfurt am Main"},
                                         {"04109", "Leipzig"},
                                         {"28195", "Bremen"},
                                         {"30159", "Hannover"},
                                         {"40213", "Düsseldorf"},
                                         {"44135", "Dortmund"},
                                         {"45127", "Essen"},
                                         {"48143", "Münster"},
                                         {"37073", "Göttingen"},
                                         {"89073", "Ulm"},
                                         {"79098", "Freiburg im Breisgau"},
                                         {"23552", "Lübeck"},
                                         {"99084", "Erfurt"},
                                         {"66111", "Saarbrücken"},
                                         {"94032", "Passau"},
                                         {"18055", "Rostock"}}};

constexpr std::array<Words, 8> mail_domains = {"web.de",  "gmx.de",      "t-online.de", "posteo.de",
                                               "mail.de", "example.com", "firma.de",    "online.de"};

// The local part of an e-mail address: lower case ASCII, umlauts spelled out.
std::string mail_name(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Plain char may be signed, and 0xC3 would then compare as a negative number and never
        // match.
        const auto c = static_cast<unsigned char>(text[i]);
        // In UTF-8, 0xC3 leads the two-byte characters U+00C0 to U+00FF, which include the German
        // umlauts and "ß". The length test keeps the read of the second byte inside the text, and
        // the ++i there stops the loop from visiting that byte again.
        if (c == 0xC3 && i + 1 < text.size()) {
            const auto d = static_cast<unsigned char>(text[++i]);
            switch (d) {
                case 0xA4:
                case 0x84:
                    out += "ae";
                    break;  // ä Ä
                case 0xB6:
                case 0x96:
                    out += "oe";
                    break;  // ö Ö
                case 0xBC:
                case 0x9C:
                    out += "ue";
                    break;  // ü Ü
                case 0x9F:
                    out += "ss";
                    break;  // ß
                default:
                    out += 'e';
                    break;  // é ë and the like
            }
        } else if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c - 'A' + 'a');
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else if (c == ' ' || c == '-') {
            out += '.';
        }
    }
    // Bytes that match no branch are dropped, so the result is pure ASCII: "Weiß" gives "weiss",
    // "Zoë" gives "zoe".
    return out;
}

nlohmann::ordered_json make_record(Random& random, long long id) {
    const std::string first(random.pick(first_names));
    const std::string last(random.pick(last_names));
    std::string firma;
    // The other 30 percent keep an empty firma, which also decides the kind of e-mail domain
    // below.
    if (random.chance(70)) {
        firma = std::string(random.pick(company_stems)) + " " +
                (random.chance(50) ? last : std::string(random.pick(last_names))) + " " +
                std::string(random.pick(company_forms));
    }
    // House numbers run from 1 to 180; one in ten gets a letter from a to d, as in "Mühlenweg
    // 17c".
    std::string strasse = std::string(random.pick(street_names)) + " " + std::to_string(1 + random.below(180));
    if (random.chance(10)) strasse += static_cast<char>('a' + random.below(4));
    const Town& town = random.pick(towns);
    const std::string plzort = std::string(town.postcode) + " " + std::string(town.name);
    // With a company, the domain is built from the person's last name and the id: "Jürgen Müller"
    // with id 200 gets "juergen.mueller@mueller-6.de", as 200 % 97 is 6. Without one, a domain is
    // drawn from mail_domains.
    const std::string email = mail_name(first) + "." + mail_name(last) + "@" +
                              (firma.empty() ? std::string(random.pick(mail_domains))
                                             : mail_name(last) + "-" + std::to_string(id % 97) + ".de");
    const std::string aktiv = random.chance(85) ? "x" : "";
    // Stored as a string, "0" to "5", not as a JSON number.
    const std::string anzahl = std::to_string(random.below(6));

    // ordered_json writes members in the order they were added, so the assignments below fix the
    // layout of the file; plain nlohmann::json would sort them by key.
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    // Saved by the edit dialog: the id first; made by "Insert": the id last.
    const bool edited = random.chance(40);
    if (edited) record["record_id"] = id;
    record["aktiv"] = aktiv;
    record["firma"] = firma;
    record["name"] = first + " " + last;
    record["strasse"] = strasse;
    record["plzort"] = plzort;
    record["email"] = email;
    record["anzahl"] = anzahl;
    // Tests the same flag as above, so each record gets its id exactly once.
    if (!edited) record["record_id"] = id;
    // A few files were extended by other tools.
    if (random.chance(1))
        record["telefon"] =
            "+49 " + std::to_string(100 + random.below(900)) + " " + std::to_string(100000 + random.below(900000));
    // Drawn independently of "telefon", so about one record in 10000 has both.
    if (random.chance(1)) {
        // nlohmann turns a braced list into an object when each element is a pair starting with a
        // string, so this becomes an object, while the two plain strings of "schlagworte" stay an
        // array.
        record["kunde"] = {{"nummer", 10000 + static_cast<long long>(random.below(90000))},
                           {"seit", 1990 + static_cast<long long>(random.below(35))},
                           {"schlagworte", {"Stammkunde", "Großabnehmer"}}};
    }
    return record;
}

}  // namespace

// An exception ends the run with its report.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " COUNT FILE\n";
        return 2;
    }
    // Text that does not start with a number gives 0; the loop then does not run and the file
    // holds an empty array.
    const long long count = std::atoll(argv[1]);
    // One generator serves the whole run, so a smaller COUNT yields the same records as the
    // beginning of a larger one.
    Random random(20240601);
    // Made an array explicitly: a default value would be written as null when no record is added.
    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    // Ids rise strictly but are not positions: after 0 and 1 may come 3.
    long long id = 0;
    for (long long i = 0; i < count; ++i) {
        records.push_back(make_record(random, id));
        // Deleted addresses leave gaps in the ids.
        id += random.chance(5) ? 2 : 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << records.dump(4);
    // Closing flushes the buffer, so a full disk may show only here. The test has to come after
    // it; it also catches a failed open or write, since the stream keeps its error state.
    out.close();
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
