// The address file's reader and writer. Its own quick reader and writer
// against the JSON library they stand in for: on many generated records, the
// writer must give dump(4)'s bytes and the reader parse()'s values, down to
// the number types.

#include "store/address_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "address_file_samples.h"
#include "refused_address_files.h"

namespace {

// The parse alone, what it read let go of.
void parse_json(const std::string& text) { const Json parsed = Json::parse(text); }

}  // namespace

// Every list the maker yields goes through both writers and the two texts are compared whole, so a
// blank, a number format or a key order that differs counts as an error. The assertion ends the
// test at the first difference, and the round number tells which of the 3000 lists it was.
TEST(AddressFileWriter, GivesTheBytesOfTheLibrarysLayout) {
    RecordMaker maker(7);
    for (int round = 0; round < 3000; ++round) {
        const AddressList records = maker.records();
        ASSERT_EQ(format_address_file(records), library_layout(records)) << "round " << round;
    }
}

TEST(AddressFileWriter, RefusesIllFormedUtf8AsTheLibraryDoes) {
    // Each text breaks UTF-8 in another way: a Latin-1 byte that starts no sequence, a lead byte
    // with nothing after it, the surrogate U+D800, U+110000 just past the last code point, and the
    // overlong two-byte form of a slash.
    for (const std::string bad : {"M\xfcller", "\xc3", "\xed\xa0\x80", "\xf4\x90\x80\x80", "a\xc0\xaf"}) {
        for (const bool as_key : {false, true}) {
            Json record = {{"record_id", 1}, {"name", "ok"}};
            // A key takes the same path into the file as a value, so the bad bytes are tried in
            // both places; a check made on values alone would fail here.
            if (as_key)
                record[bad] = "x";
            else
                record["firma"] = bad;
            std::string expected;
            try {
                library_layout({record});
                ADD_FAILURE() << "the library accepted it";
            } catch (const Json::type_error& e) {
                // The library's wording is kept so that the store's writer must fail with the same
                // message, not merely with the same exception type.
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
        // Each list is read from two texts, the library's indented layout and a hand-written form,
        // so the reader cannot depend on the blanks its own writer puts in.
        for (const std::string& text : {library_layout(records), hand_written(Json(records), maker)}) {
            const Json expected = Json::parse(text);
            const AddressList read = parse_address_file(text, "f");
            // The library's records pass through filled() first, because the reader hands out
            // records already completed that way. same_tree stands in for ==, which in the library
            // takes 1 and 1.0 as equal and would hide a wrong number type.
            ASSERT_TRUE(same_tree(Json(read), Json(filled(expected.get<AddressList>())))) << text;
        }
    }
}

TEST(AddressFileReader, RepeatedNamesNumbersAndLiteralsAsTheLibraryHasThem) {
    // A repeated name keeps its last value, so the first text ends with name "b" and x -0, which
    // the library holds as a signed integer although a plain 0 is unsigned. The second text has
    // the ends of the 64-bit ranges: 2^64-1 as the largest unsigned number and -2^63 as the
    // smallest signed one.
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
    for (const std::string text : {
             "[{\"record_id\": 01}]",
             "[{\"record_id\": -}]",
             "[{\"record_id\": -01}]",
             "[{\"record_id\": 1.}]",
             "[{\"record_id\": .5}]",
             "[{\"record_id\": +1}]",
             "[{\"record_id\": 1e}]",
             "[{\"record_id\": 1}]x",
             "[{\"record_id\": 1},]",
             "[{\"record_id\": 1} {\"record_id\": 2}]",
             "[{\"record_id\": 1, }]",
             "[{\"record_id\": 1}",
             "[{\"record_id\": 1}]]",
             "[{\"record_id\": 1 \"name\": \"x\"}]",
             "[{\"record_id\": tru}]",
             "[{\"record_id\": nul}]",
             "[{\"record_id\": True}]",
             "[{1: 2}]",
             "[{\"record_id\" 1}]",
             // Two literals: the escape \x1f would take the "b" as a digit.
             "[{\"record_id\": 1, \"name\": \"a\x1f"  // NOLINT(bugprone-suspicious-missing-comma)
             "b\"}]",
             "[{\"record_id\": 1, \"name\": \"\\ud800\"}]",
             "[{\"record_id\": 1, \"name\": \"\\udc00\"}]",
             "[{\"record_id\": 1, \"name\": \"\\ud800\\u0041\"}]",
             "[{\"record_id\": 1, \"name\": \"\\q\"}]",
             "[{\"record_id\": 1, \"name\": \"\\u12\"}]",
             "[{\"record_id\": 1, \"name\": \"\\u12g4\"}]",
             "[{\"record_id\": 1, \"name\": \"x}]",
             "[{\"record_id\": 1, \"name\": \"\xc3\"}]",
             "[{\"record_id\": 1, \"name\": \"\xe2\x82\"}]",
             "[{\"record_id\": 1, \"name\": \"\xf8\x88\x80\x80\x80\"}]",
             "[{\"record_id\": 1}]\f",
             "\v[{\"record_id\": 1}]",
         }) {
        // The library is asked first, and for its syntax error in particular: a sample it began to
        // accept would belong in another test, and this line would say so.
        EXPECT_THROW(parse_json(text), Json::parse_error) << text;
        EXPECT_THROW(parse_address_file(text, "f"), AddressFileError) << text;
    }
}

TEST(AddressFileReader, RefusesWhatTheLibraryReadsByItsOwnRules) {
    for (const RefusedFile& c : refused_files_the_library_reads()) {
        SCOPED_TRACE(c.what);
        // Proves that the sample is valid JSON for the library, so that the refusal below can come
        // only from a rule of the store.
        EXPECT_NO_THROW(parse_json(c.text));
        try {
            parse_address_file(c.text, "f");
            // Reached only when nothing was thrown; without it a file that is wrongly read would
            // pass the test unnoticed.
            ADD_FAILURE() << "read";
        } catch (const AddressFileError& e) {
            // The whole message is compared, with the name "f" handed to the reader in it, so a
            // changed wording must be changed in the samples too.
            EXPECT_EQ(std::string(e.what()), "Die Adressdatei f ist beschädigt: " + c.problem);
        }
    }
}

TEST(AddressFileReader, NamesWhereTheLibraryWouldFailToo) {
    for (const RefusedFile& c : refused_files_the_library_refuses()) {
        SCOPED_TRACE(c.what);
        // Any exception will do here, because the library does not report every bad text as a
        // parse_error: a number too large for a double, such as 1e999, gives out_of_range.
        EXPECT_ANY_THROW(parse_json(c.text));
        try {
            parse_address_file(c.text, "f");
            ADD_FAILURE() << "read";
        } catch (const AddressFileError& e) {
            EXPECT_EQ(std::string(e.what()), "Die Adressdatei f ist beschädigt: " + c.problem);
        }
    }
}

namespace {

// The problems of files the library reads that the store refuses (see
// refused_files_the_library_reads).
bool names_a_rule_of_the_store(const std::string& message) {
    // Fragments are searched for, as the words around them may differ from file to file. A new
    // rule of the store needs its fragment here, or the random test below fails as soon as a
    // spoilt document breaks that rule.
    for (const char* rule : {"keine Liste von Adressen", "ist kein JSON-Objekt", "hat keine record_id",
                             "ist keine ganze Zahl", "ist zu groß.", "hat dieselbe record_id", "ist kein Text",
                             "eine zu große Zahl", "nicht genau speichern", "zu tief verschachtelt"}) {
        if (message.find(rule) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

TEST(AddressFileReader, EverySpoiltDocumentIsRefusedOrReadAsTheLibraryReadsIt) {
    // Bytes deleted, doubled or replaced at random in valid documents: the
    // store accepts exactly what the library accepts and reads it the same.
    RecordMaker maker(23);
    // The bytes are chosen to hit the grammar: brackets and separators, the parts of numbers,
    // letters of the literals, control bytes and pieces of UTF-8 sequences. Most random bytes
    // would only change a letter inside a text.
    static const std::string noise = "[]{}\",:\\/0-1eE.+ \n\x01\x7f\xc3\xa4\xe2\x82tfnu";
    for (int round = 0; round < 3000; ++round) {
        const AddressList records = maker.records();
        // Odd rounds spoil the library's layout, even rounds a hand-written text.
        std::string text = round % 2 ? library_layout(records) : hand_written(Json(records), maker);
        if (text.empty()) continue;
        const std::size_t at = maker.below(text.size());
        // Deleting shortens the text by a byte, doubling lengthens it by one, and replacing keeps
        // the length. The replacement may happen to be the byte already there; the document is
        // then still valid and must simply be read.
        switch (maker.below(3)) {
            case 0:
                text.erase(at, 1);
                break;
            case 1:
                text.insert(at, 1, text[at]);
                break;
            default:
                text[at] = noise[maker.below(noise.size())];
                break;
        }
        Json expected;
        // The library's verdict is settled before the store reads, since both outcomes below are
        // judged by it.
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
            const std::string message = e.what();
            if (library_accepts) {
                // Read by the library: refused only by a rule of the store's.
                EXPECT_TRUE(names_a_rule_of_the_store(message)) << message << "\n" << text;
            } else {
                // For a text the library refuses, the store must blame the JSON or the UTF-8.
                // Naming one of its own rules instead would fail, even where the text breaks such
                // a rule as well.
                EXPECT_TRUE(message.find("kein gültiges JSON") != std::string::npos ||
                            message.find("kein gültiger UTF-8-Text") != std::string::npos)
                    << message;
            }
        }
    }
}

TEST(FormatAddressFile, HasTheExactLayoutAndEscapesOnlyWhatJsonNeeds) {
    // An empty list is two characters, with no line break inside or after them.
    EXPECT_EQ(format_address_file({}), "[]");

    AddressRecord first = {{"aktiv", "x"}, {"name", "Jürg \"Jöggi\" Müller"}, {"record_id", 0}};
    AddressRecord second = AddressRecord::object();
    second["record_id"] = -7;
    // The length must be given because the text holds a zero byte, at which a plain literal would
    // end. It counts bytes: 11 up to and including the zero, a space, 4 for the emoji, a space and
    // 2 for é make 19.
    second["firma"] = std::string("\x01\x1f\b\f\n\r\t\\/\x7f\0 \xf0\x9f\x98\x80 é", 19);
    second["leer"] = AddressRecord::object();
    // The library makes an object of a braced list only if each element is a pair that starts with
    // a text. So the outer list becomes an array and the inner one an object with the key "drei".
    second["liste"] = {1, "zwei", {{"drei", 3.25}}};
    // Keys come out in the order they were set, not sorted: record_id stands before firma in the
    // second record. Of the characters in firma, the slash, the byte 0x7f and the non-ASCII ones
    // stay as they are.
    EXPECT_EQ(format_address_file({first, second}),
              "[\n"
              "    {\n"
              "        \"aktiv\": \"x\",\n"
              "        \"name\": \"Jürg \\\"Jöggi\\\" Müller\",\n"
              "        \"record_id\": 0\n"
              "    },\n"
              "    {\n"
              "        \"record_id\": -7,\n"
              "        \"firma\": \"\\u0001\\u001f\\b\\f\\n\\r\\t\\\\/\x7f\\u0000 \xf0\x9f\x98\x80 é\",\n"
              "        \"leer\": {},\n"
              "        \"liste\": [\n"
              "            1,\n"
              "            \"zwei\",\n"
              "            {\n"
              "                \"drei\": 3.25\n"
              "            }\n"
              "        ]\n"
              "    }\n"
              "]");
}

TEST(FormatAddressFile, ReadsBackWhatItWrote) {
    // The record has all the usual text keys, some of them empty, because the reader may add those
    // that are absent and the list read back would then differ from the one written.
    AddressList records = {{{"record_id", 3},
                            {"aktiv", "x"},
                            {"firma", "Ä\"\\\n"},
                            {"name", "n"},
                            {"strasse", ""},
                            {"plzort", ""},
                            {"email", ""},
                            {"anzahl", "1"},
                            {"zusatz", {1, 2}}}};
    EXPECT_EQ(parse_address_file(format_address_file(records), "f"), records);
}

// The count of the list of former states, taken without reading the records:
// what a parse finds, for every text that parses; nullopt for a text that
// holds no list or ends before it does.
TEST(CountAddressRecords, CountsWhatAParseFinds) {
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::size_t> expected;
    };
    RecordMaker maker(3);
    const std::string generated = format_address_file(maker.records());
    // Only the outer list's elements count: the {} and [] inside "liste" add nothing to the 2. In
    // "\\" the second backslash is escaped, so the quote after it does end the text. A list cut
    // off in its second record gives nullopt, not 1.
    for (const Case& c : {
             Case{"blanks alone", " \n", 0},
             Case{"an empty list", "[]", 0},
             Case{"as the store writes it", generated, parse_address_file(generated, "f").size()},
             Case{"on one line, behind a byte-order mark",
                  "\xEF\xBB\xBF[{\"record_id\": 1}, {\"record_id\": 2, \"liste\": [{}, []]}]\n", 2},
             Case{"brackets and quotes inside texts",
                  R"([{"record_id": 1, "name": "{[\"]}"}, {"record_id": 2, "name": "\\"}])", 2},
             Case{"an object, not a list", R"({"record_id": 1})", std::nullopt},
             Case{"cut off", R"([{"record_id": 1}, {"record_id": 2)", std::nullopt},
             Case{"something after the list", R"([{"record_id": 1}] x)", std::nullopt},
         }) {
        EXPECT_EQ(count_address_records(c.text), c.expected) << c.what;
    }
}
