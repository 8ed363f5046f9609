// The address file's own reader and writer against the JSON library they
// stand in for: on many generated records, the writer must give dump(4)'s
// bytes and the reader parse()'s values, down to the number types.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "config.h"
#include "connector.h"
#include "test_files.h"

namespace {

using Json = AddressRecord;

// Values and their types alike: 5 read as unsigned is not 5 read as signed.
::testing::AssertionResult same_tree(const Json& a, const Json& b, const std::string& where = "$") {
    // The library's == lets a signed 5, an unsigned 5 and 5.0 pass as equal, so the types are
    // compared before anything else. Below this check a and b are of one type.
    if (a.type() != b.type()) {
        return ::testing::AssertionFailure() << where << ": type " << a.type_name() << " vs " << b.type_name();
    }
    if (a.is_object()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << where << ": member count differs";
        // The second iterator moves in step with the first; the size check above keeps it from
        // running past the end. Members are paired by position, so the same members in another
        // order count as different.
        auto ib = b.items().begin();
        for (const auto& ia : a.items()) {
            if (ia.key() != ib.key()) return ::testing::AssertionFailure() << where << ": key " << ia.key() << " vs " << ib.key();
            auto inner = same_tree(ia.value(), ib.value(), where + "." + ia.key());
            if (!inner) return inner;
            ++ib;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << where << ": element count differs";
        for (std::size_t i = 0; i < a.size(); ++i) {
            auto inner = same_tree(a[i], b[i], where + "[" + std::to_string(i) + "]");
            if (!inner) return inner;
        }
        return ::testing::AssertionSuccess();
    }
    if (a != b) return ::testing::AssertionFailure() << where << ": " << a.dump() << " vs " << b.dump();
    return ::testing::AssertionSuccess();
}

// Records with everything the writer has to get right: escapes, control
// characters, DEL, non-ASCII of every length, and members of every JSON type.
class RecordMaker {
public:
    explicit RecordMaker(unsigned seed) : random_(seed) {}

    // Gives 0 to n - 1. n must not be 0, so a caller whose list or text could be empty has to
    // check that first.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(random_() % n); }

    std::string text() {
        // Each piece is complete UTF-8, so a sequence of them is valid too. Some sit on the limits
        // of the encoding: C2 80 is the first two-byte character, EF BF BF the last of three
        // bytes, F4 8F BF BF the last of all. The NUL needs the constructor with a length, since
        // "\0" as a plain literal would make an empty string.
        static const std::vector<std::string> pieces = {
            "a", "Z", " ", "0", "/", "\"", "\\", "\x7f", "ä", "ß", "Ö", "€", "\xF0\x9F\x98\x80", "\xEF\xBF\xBF",
            "Straße", "Müller & Söhne", "\n", "\r", "\t", "\b", "\f", std::string(1, '\0'), "\x01", "\x1f", "\x0b", "{", "]",
            ",", ":", "\xC2\x80", "\xF4\x8F\xBF\xBF"};
        std::string out;
        const std::size_t n = below(4) == 0 ? 0 : below(24);
        for (std::size_t i = 0; i < n; ++i) out += pieces[below(pieces.size())];
        return out;
    }

    Json value(int depth) {
        // Cases 9 and 10 (the default) are the ones that call value() again. From depth 3 on the
        // draw stops at 8, which ends the recursion: containers with members occur at depths 0, 1
        // and 2, and at depth 3 there are just single values and empty containers.
        switch (below(depth > 2 ? 9 : 11)) {
            case 7:
                // Not whole: the rare value that makes the reader hand over to the library.
                if (whole_numbers_only || below(20) != 0) return text();
                return std::vector<double>{3.25, -0.0, 1e300, 0.1}[below(4)];
            case 0: return text();
            // Gives -1000000 to 1000000, held as a signed number throughout. Parsing the text of
            // one that isn't negative gives an unsigned number, so the reader's tests compare with
            // the library's parse of the text and not with the generated value.
            case 1: return static_cast<std::int64_t>(random_() % 2000001) - 1000000;
            case 2: return static_cast<std::uint64_t>(random_()) << 32 | random_();
            case 3: return std::numeric_limits<std::int64_t>::min();
            case 4: return std::numeric_limits<std::uint64_t>::max();
            case 5: return below(2) == 0;
            case 6: return nullptr;
            case 8: return below(2) ? Json::object() : Json::array();
            case 9: {
                Json object = Json::object();
                for (std::size_t i = below(4); i > 0; --i) object[text()] = value(depth + 1);
                return object;
            }
            default: {
                Json array = Json::array();
                for (std::size_t i = below(4); i > 0; --i) array.push_back(value(depth + 1));
                return array;
            }
        }
    }

    // One address: the text keys in some order, the id somewhere, now and
    // then a key missing and members of other programs.
    Json record(RecordId id) {
        Json record = Json::object();
        const bool id_first = below(2) == 0;
        if (id_first) record["record_id"] = id;
        for (std::string_view key : text_keys) {
            // Leaves a gap that the reader has to fill with an empty text, as filled() does for
            // the expected value.
            if (below(10) == 0) continue;
            record[std::string(key)] = text();
        }
        for (std::size_t i = below(8) == 0 ? 1 + below(3) : 0; i > 0; --i) record["extra" + text()] = value(0);
        if (!id_first) record["record_id"] = id;
        return record;
    }

    AddressList records() {
        AddressList list;
        // Starts at -1, 0 or 1 and grows by 1 to 1000 per record, so the ids of a list are
        // distinct and rising, and negative ones occur too. With at most five records the largest
        // possible id is 1 + 4 * 1000 = 4001.
        RecordId id = static_cast<RecordId>(below(3)) - 1;
        for (std::size_t i = below(6); i > 0; --i) {
            list.push_back(record(id));
            id += 1 + static_cast<RecordId>(below(1000));
        }
        return list;
    }

    // No value that only the library reads (and so no record that takes the
    // way through the whole list).
    bool whole_numbers_only = false;

private:
    std::mt19937_64 random_;
};

std::string library_layout(const AddressList& records) {
    Json array = Json::array();
    array.get_ref<Json::array_t&>().assign(records.begin(), records.end());
    return array.dump(4);
}

// What the store keeps of a list it reads: the missing text keys filled in.
AddressList filled(AddressList records) {
    for (Json& record : records) {
        for (std::string_view key : text_keys) {
            // A missing key goes behind the members already there, in the order of text_keys; a
            // value that exists stays untouched, whatever its type.
            if (!record.contains(key)) record[std::string(key)] = "";
        }
    }
    return records;
}

// The same document written as a person or another program might: blanks
// anywhere between tokens, "\u" escapes for any character, "\/".
std::string hand_written(const Json& value, RecordMaker& random) {
    const auto blanks = [&] {
        static const char* const choices[] = {"", " ", "\n", "\r\n", "\t", "  \n    "};
        return std::string(choices[random.below(6)]);
    };
    const auto string = [&](const std::string& text) {
        std::string out = "\"";
        std::size_t i = 0;
        while (i < text.size()) {
            const auto c = static_cast<unsigned char>(text[i]);
            std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            // The mask drops the length bits of the first byte, and each following byte adds six
            // bits. For "€", the bytes E2 82 AC: E2 & 0F is 2, then 2 << 6 | 02 is 82, then 82 <<
            // 6 | 2C is 20AC, all in hex.
            std::uint32_t code = length == 1 ? c : c & (0xFF >> (length + 1));
            for (std::size_t k = 1; k < length; ++k) code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            const auto hex4 = [&](std::uint32_t u) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, random.below(2) ? "\\u%04X" : "\\u%04x", u);
                return std::string(buffer);
            };
            if (c == '/' && random.below(2)) {
                out += "\\/";
            } else if (c < 0x20 || c == '"' || c == '\\' || random.below(3) == 0) {
                if (code >= 0x10000) {
                    out += hex4(0xD800 + ((code - 0x10000) >> 10));
                    out += hex4(0xDC00 + ((code - 0x10000) & 0x3FF));
                } else {
                    out += hex4(code);
                }
            } else {
                // Just characters that JSON allows unescaped get here: control characters, quote
                // and backslash are escaped above without a draw.
                out.append(text, i, length);
            }
            i += length;
        }
        return out + "\"";
    };
    if (value.is_object()) {
        std::string out = "{" + blanks();
        bool first = true;
        for (const auto& item : value.items()) {
            if (!first) out += "," + blanks();
            first = false;
            out += string(item.key()) + blanks() + ":" + blanks() + hand_written(item.value(), random) + blanks();
        }
        return out + "}";
    }
    if (value.is_array()) {
        std::string out = "[" + blanks();
        bool first = true;
        for (const Json& element : value) {
            if (!first) out += "," + blanks();
            first = false;
            out += hand_written(element, random) + blanks();
        }
        return out + "]";
    }
    if (value.is_string()) return string(value.get<std::string>());
    return value.dump();
}

}  // namespace

TEST(AddressFileWriter, GivesTheBytesOfTheLibrarysLayout) {
    RecordMaker maker(7);
    for (int round = 0; round < 3000; ++round) {
        const AddressList records = maker.records();
        ASSERT_EQ(format_address_file(records), library_layout(records)) << "round " << round;
    }
}

TEST(AddressFileWriter, RefusesIllFormedUtf8AsTheLibraryDoes) {
    // One kind of damage each: a Latin-1 byte, a lead byte with nothing after it, the surrogate
    // D800, the code 110000 just past the last character, and an overlong form of "/".
    for (const std::string bad : {"M\xfcller", "\xc3", "\xed\xa0\x80", "\xf4\x90\x80\x80", "a\xc0\xaf"}) {
        for (const bool as_key : {false, true}) {
            Json record = {{"record_id", 1}, {"name", "ok"}};
            if (as_key) record[bad] = "x";
            else record["firma"] = bad;
            std::string expected;
            try {
                library_layout({record});
                ADD_FAILURE() << "the library accepted it";
            } catch (const Json::type_error& e) {
                // The library's message names the offending byte and its index, so equal messages
                // mean that both writers stopped at the same spot.
                expected = e.what();
            }
            try {
                format_address_file({record});
                ADD_FAILURE() << "written: " << bad;
            } catch (const Json::type_error& e) {
                EXPECT_EQ(std::string(e.what()), expected);
            }
        }
    }
}

TEST(AddressFileReader, ReadsWhatTheLibraryReads) {
    RecordMaker maker(11);
    for (int round = 0; round < 2000; ++round) {
        const AddressList records = maker.records();
        for (const std::string& text : {library_layout(records), hand_written(Json(records), maker)}) {
            const Json expected = Json::parse(text);
            const AddressList read = parse_address_file(text, "f");
            // The reader adds missing text keys and the library doesn't; filled() evens that out
            // before the comparison.
            ASSERT_TRUE(same_tree(Json(read), Json(filled(expected.get<AddressList>())))) << text;
        }
    }
}

TEST(AddressFileReader, RepeatedNamesNumbersAndLiteralsAsTheLibraryHasThem) {
    // A repeated name keeps its first place and takes its last value, so the first text gives name
    // "b" ahead of x. Its -0 becomes a signed number because of the sign, while the plain 0 in the
    // second text is unsigned.
    for (const std::string text : {
             "[{\"record_id\": 0, \"name\": \"a\", \"x\": 1, \"name\": \"b\", \"x\": -0}]",
             "[{\"record_id\": 0, \"y\": [true, false, null, 0, 18446744073709551615, -9223372036854775808, {}, []]}]",
             // Not whole: read as floating point. (Whole numbers beyond 64
             // bits would come back as other numbers and are refused.)
             "[{\"record_id\": 0, \"y\": [2.5e3, 1e2, -1E-2, 0.5]}]",
         }) {
        const Json expected = Json::parse(text);
        EXPECT_TRUE(same_tree(Json(parse_address_file(text, "f")), Json(filled(expected.get<AddressList>())))) << text;
    }
}

TEST(AddressFileReader, RefusesWhatTheLibraryRefuses) {
    // Numbers, punctuation, literals, strings, and last two blanks that JSON doesn't know. The
    // literal "a\x1f" "b" is split because the hex escape would otherwise take the b as one more
    // digit.
    for (const std::string text : {
             "[{\"record_id\": 01}]", "[{\"record_id\": -}]", "[{\"record_id\": -01}]", "[{\"record_id\": 1.}]",
             "[{\"record_id\": .5}]", "[{\"record_id\": +1}]", "[{\"record_id\": 1e}]", "[{\"record_id\": 1}]x",
             "[{\"record_id\": 1},]", "[{\"record_id\": 1} {\"record_id\": 2}]", "[{\"record_id\": 1, }]",
             "[{\"record_id\": 1}", "[{\"record_id\": 1}]]", "[{\"record_id\": 1 \"name\": \"x\"}]",
             "[{\"record_id\": tru}]", "[{\"record_id\": nul}]", "[{\"record_id\": True}]", "[{1: 2}]",
             "[{\"record_id\" 1}]", "[{\"record_id\": 1, \"name\": \"a\x1f" "b\"}]",
             "[{\"record_id\": 1, \"name\": \"\\ud800\"}]", "[{\"record_id\": 1, \"name\": \"\\udc00\"}]",
             "[{\"record_id\": 1, \"name\": \"\\ud800\\u0041\"}]", "[{\"record_id\": 1, \"name\": \"\\q\"}]",
             "[{\"record_id\": 1, \"name\": \"\\u12\"}]", "[{\"record_id\": 1, \"name\": \"\\u12g4\"}]",
             "[{\"record_id\": 1, \"name\": \"x}]", "[{\"record_id\": 1, \"name\": \"\xc3\"}]",
             "[{\"record_id\": 1, \"name\": \"\xe2\x82\"}]", "[{\"record_id\": 1, \"name\": \"\xf8\x88\x80\x80\x80\"}]",
             "[{\"record_id\": 1}]\f", "\v[{\"record_id\": 1}]",
         }) {
        EXPECT_THROW(Json::parse(text), Json::parse_error) << text;
        EXPECT_THROW(parse_address_file(text, "f"), AddressFileError) << text;
    }
}

TEST(AddressFileReader, EverySpoiltDocumentIsRefusedOrReadAsTheLibraryReadsIt) {
    // Bytes deleted, doubled or replaced at random in valid documents: the
    // store accepts exactly what the library accepts and reads it the same.
    RecordMaker maker(23);
    // Mostly bytes with a meaning in JSON, plus control characters and parts of multi-byte
    // characters, so that a single replacement can break the syntax as well as the UTF-8.
    static const std::string noise = "[]{}\",:\\/0-1eE.+ \n\x01\x7f\xc3\xa4\xe2\x82tfnu";
    for (int round = 0; round < 3000; ++round) {
        const AddressList records = maker.records();
        std::string text = round % 2 ? library_layout(records) : hand_written(Json(records), maker);
        if (text.empty()) continue;
        const std::size_t at = maker.below(text.size());
        switch (maker.below(3)) {
            case 0: text.erase(at, 1); break;
            case 1: text.insert(at, 1, text[at]); break;
            default: text[at] = noise[maker.below(noise.size())]; break;
        }
        // Stays null when the library refuses the text; it is compared only after the check that
        // the library accepted.
        Json expected;
        bool library_accepts = true;
        try {
            expected = Json::parse(text);
        } catch (const Json::parse_error&) {
            library_accepts = false;
        }
        try {
            const AddressList read = parse_address_file(text, "f");
            ASSERT_TRUE(library_accepts) << "accepted what the library refuses: " << text;
            if (read.empty() && text.find_first_not_of(" \t\r\n") == std::string::npos) continue;
            ASSERT_TRUE(same_tree(Json(read), Json(filled(expected.get<AddressList>())))) << text;
        } catch (const AddressFileError& e) {
            if (!library_accepts) {
                const std::string message = e.what();
                EXPECT_TRUE(message.find("kein gültiges JSON") != std::string::npos ||
                            message.find("kein gültiger UTF-8-Text") != std::string::npos)
                    << message;
            }
        }
    }
}

TEST(AddressFileChanges, WriteWhatTheWholeListWouldHold) {
    // Insert, update and delete rewrite the file in one pass over its text;
    // the result must be the list read, changed and written whole.
    TempDir home, data;
    ::setenv("HOME", home.path().c_str(), 1);
    // Made after HOME points to the temporary directory, so that what is looked up through HOME
    // from here on doesn't come from the user's own files.
    Config config;
    config.set("json", "path", data.path());
    const std::string file = data.file(address_file_name);
    RecordMaker maker(31);
    for (int round = 0; round < 600; ++round) {
        AddressList records = maker.records();
        // With falling ids the largest comes first, so a new id counted on from the last record
        // would be wrong.
        if (maker.below(4) == 0) std::reverse(records.begin(), records.end());  // ids falling
        const std::string text = maker.below(2) ? library_layout(records) : hand_written(Json(records), maker);
        // One file in eight starts with a byte order mark. The expected list is parsed from the
        // text without it, and the file written back must not have one either.
        write_text_file(file, (maker.below(8) == 0 ? "\xEF\xBB\xBF" : "") + text);
        AddressList expected = filled(Json::parse(text).get<AddressList>());
        // 123456789 is far above the 4001 that records() can reach, so an empty list and a quarter
        // of the others ask for an id that isn't there. Deleting or updating it leaves the list as
        // it is, but the file must still come out in the library's layout.
        const RecordId some_id = records.empty() || maker.below(4) == 0
                                     ? 123456789
                                     : id_of(records[maker.below(records.size())]);
        JSONConnector store(config);
        switch (maker.below(3)) {
            case 0: {
                store.delete_by_id(some_id);
                auto found = std::find_if(expected.begin(), expected.end(),
                                          [&](const Json& r) { return id_of(r) == some_id; });
                if (found != expected.end()) expected.erase(found);
                break;
            }
            case 1: {
                // May lack text keys. It is expected in the file just as passed, gaps included;
                // only the records loaded from the file are filled in.
                Json changed = maker.record(some_id);
                store.update_record(changed);
                for (Json& r : expected) {
                    if (id_of(r) == some_id) {
                        r = changed;
                        break;
                    }
                }
                break;
            }
            default: {
                // The 7 must not survive: create_new() has to replace it with the largest id plus
                // one, or with 0 for an empty list.
                Json added = maker.record(7);
                Json copy = added;
                const RecordId id = store.create_new(added);
                RecordId largest = -1;
                for (const Json& r : expected) largest = std::max(largest, id_of(r));
                ASSERT_EQ(id, expected.empty() ? 0 : largest + 1);
                // Erasing first makes the key go to the end when it is set again. create_new()
                // must leave the caller's record in that same order, wherever its id stood before.
                copy.erase("record_id");
                copy["record_id"] = id;
                ASSERT_TRUE(same_tree(added, copy));
                expected.push_back(copy);
            }
        }
        ASSERT_EQ(read_text_file(file), library_layout(expected)) << "round " << round << "\n" << text;
    }
}

TEST(AddressFileChanges, LargeFilesAreWrittenInPiecesAndWhole) {
    // Several megabytes: the new text goes to the temporary file in pieces.
    TempDir home, data;
    ::setenv("HOME", home.path().c_str(), 1);
    Config config;
    config.set("json", "path", data.path());
    const std::string file = data.file(address_file_name);
    RecordMaker maker(43);
    maker.whole_numbers_only = true;
    AddressList records;
    // The ids are three times the index, so 6000 * 3 is found at expected[6000], and the last id
    // is 11999 * 3 = 35997.
    for (RecordId id = 0; id < 12000; ++id) records.push_back(maker.record(id * 3));
    write_text_file(file, library_layout(records));
    ASSERT_GT(read_text_file(file).size(), 3u << 20);
    AddressList expected = filled(records);

    JSONConnector store(config);
    const Json changed = maker.record(6000 * 3);
    store.update_record(changed);
    expected[6000] = changed;
    // Each change stores what its load filled in, the updated record's gaps too.
    store.delete_by_id(0);
    expected = filled(expected);
    expected.erase(expected.begin());
    Json added = maker.record(1);
    store.create_new(added);
    // Filled before the new record is appended: loading fills the gaps of what is in the file,
    // while the new record is written with the gaps it came with.
    expected = filled(expected);
    expected.push_back(added);
    const std::string written = read_text_file(file), wanted = library_layout(expected);
    // This form with both ends stops at the end of the shorter text, where substr() below gives an
    // empty string instead of throwing.
    const auto differ = std::mismatch(written.begin(), written.end(), wanted.begin(), wanted.end());
    EXPECT_TRUE(written == wanted) << "first difference at byte " << (differ.first - written.begin()) << ": \""
                                   << written.substr(differ.first - written.begin(), 80) << "\" instead of \""
                                   << wanted.substr(differ.second - wanted.begin(), 80) << "\"";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data.path()), {}), 1);  // no temporary file left
}
