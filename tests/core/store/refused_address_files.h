#pragma once
// Address files the store refuses, and the problem its message names after
// "Die Adressdatei <Datei> ist beschädigt: ". One table for the format's
// tests and the store's alike.

#include <string>
#include <vector>

struct RefusedFile {
    const char* what;
    std::string text;
    std::string problem;
};

namespace refused_files_detail {

inline std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// The address file's text from its records, one JSON object each, on one line.
inline std::string compact_file(int count) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) {
        if (i) text += ",";
        text += R"({"record_id":)" + std::to_string(i) + R"(,"aktiv":"x","firma":"","name":"Muster)" +
                std::to_string(i) + R"(","strasse":"Weg 1","plzort":"8000 Zürich","email":"","anzahl":"1"})";
    }
    return text + "]";
}

}  // namespace refused_files_detail

// Files the JSON library reads that the store refuses all the same: each
// case names the rule of the store's that it breaks.
inline std::vector<RefusedFile> refused_files_the_library_reads() {
    using refused_files_detail::repeated;
    return {
        // The file is a list of addresses.
        {"an object", "{}", "sie enthält keine Liste von Adressen."},
        {"a string, after a byte-order mark", "\xEF\xBB\xBF\"[]\"", "sie enthält keine Liste von Adressen."},
        // Every address is a JSON object.
        {"a number in the list", "[{\"record_id\": 0}, 1]", "Eintrag 2 ist kein JSON-Objekt."},
        // Every address has a record_id, a whole number of 64 bits signed.
        {"no record_id", "[{\"record_id\": 0}, {\"record_id\": 1}, {\"name\": \"x\"}]",
         "Eintrag 3 hat keine record_id."},
        {"an id with a decimal point", "[{\"record_id\": 1.0}]", "die record_id von Eintrag 1 ist keine ganze Zahl."},
        {"an id as text", "[{\"record_id\": \"1\"}]", "die record_id von Eintrag 1 ist keine ganze Zahl."},
        {"a null id", "[{\"record_id\": null}]", "die record_id von Eintrag 1 ist keine ganze Zahl."},
        {"an id of 2^64", "[{\"record_id\": 18446744073709551616}]",
         "die record_id von Eintrag 1 ist keine ganze Zahl."},
        {"an id below the 64-bit range", R"([{"record_id": -9223372036854775809}])",
         "die record_id von Eintrag 1 ist keine ganze Zahl."},
        {"an id written as a huge decimal", R"([{"record_id": 1e30}])",
         "die record_id von Eintrag 1 ist keine ganze Zahl."},
        {"an id beyond 64 bits", R"([{"record_id": 123456789012345678901234}])",
         "die record_id von Eintrag 1 ist keine ganze Zahl."},
        {"an id of 2^63", "[{\"record_id\": 9223372036854775808}]", "die record_id von Eintrag 1 ist zu groß."},
        // No two addresses share an id.
        {"an id twice", "[{\"record_id\": 0}, {\"record_id\": 5}, {\"record_id\": 0}]",
         "Eintrag 3 hat dieselbe record_id 0 wie Eintrag 1."},
        // The program's own keys hold text.
        {"a number as name", "[{\"record_id\": 0, \"name\": 5}]", "der Wert von \"name\" in Eintrag 1 ist kein Text."},
        {"true as aktiv", "[{\"record_id\": 0, \"aktiv\": true}]",
         "der Wert von \"aktiv\" in Eintrag 1 ist kein Text."},
        {"null as anzahl", "[{\"record_id\": 0}, {\"record_id\": 1, \"anzahl\": null}]",
         "der Wert von \"anzahl\" in Eintrag 2 ist kein Text."},
        // Members the program does not know come back with their value: a
        // whole number beyond 64 bits, read as a double, would come back as
        // another number.
        {"a whole number beyond 64 bits in a member the program does not know",
         R"([{"record_id": 0, "extra": 123456789012345678901234}])",
         "sie enthält eine zu große Zahl (123456789012345678901234 in Zeile 1, Spalte 28)."},
        {"one more than the largest unsigned 64-bit number",
         R"([{"record_id": 0, "extra": {"x": [18446744073709551615, 18446744073709551616]}}])",
         "sie enthält eine zu große Zahl (18446744073709551616 in Zeile 1, Spalte 57)."},
        {"a whole number below the 64-bit range, its digits in a string before it",
         "[{\"record_id\": 0, \"notiz\": \"-9223372036854775809\",\n \"extra\": [-9223372036854775808, "
         "-9223372036854775809]}]",
         "sie enthält eine zu große Zahl (-9223372036854775809 in Zeile 2, Spalte 34)."},
        // ... and so would a number with more digits than a double keeps, or
        // one too close to zero for it.
        {"more digits than a double keeps", R"([{"record_id": 0, "pi": 3.14159265358979323846}])",
         "sie enthält eine Zahl, die sich nicht genau speichern lässt (3.14159265358979323846 in Zeile 1, "
         "Spalte 25)."},
        {"a number too close to zero for a double", R"([{"record_id": 0, "winzig": 1e-400}])",
         "sie enthält eine Zahl, die sich nicht genau speichern lässt (1e-400 in Zeile 1, Spalte 29)."},
        // The whole file is read: the library stops at a NUL byte as at the
        // end of the text, which would hide the records after it.
        {"a raw NUL byte after a list", std::string("[]\0[{\"record_id\": 0}]", 21),
         "sie enthält kein gültiges JSON (Fehler in Zeile 1, Spalte 3)."},
        // The reader and the writer go at most 256 levels deep.
        {"nesting 100000 levels deep",
         R"([{"record_id": 0, "x": )" + repeated("[", 100000) + repeated("]", 100000) + "}]",
         "sie ist zu tief verschachtelt (mehr als 256 Ebenen, in Zeile 1, Spalte 279)."},
    };
}

// Files that are no JSON, or no UTF-8 text, or hold a number beyond a
// double: the library refuses them too.
inline std::vector<RefusedFile> refused_files_the_library_refuses() {
    using refused_files_detail::compact_file;
    return {
        {"junk after a comma", "[{\"record_id\": 0},\n  x]",
         "sie enthält kein gültiges JSON (Fehler in Zeile 2, Spalte 3)."},
        {"junk in an object", "[{\"record_id\": 0, \"name\": \"ä\"},\n{\"name\": \"ö\" x}]",
         "sie enthält kein gültiges JSON (Fehler in Zeile 2, Spalte 14)."},
        {"the end missing", "[{\"record_id\": 0}", "sie enthält kein gültiges JSON (Fehler in Zeile 1, Spalte 18)."},
        {"a truncated file of 1000 records", compact_file(1000).substr(0, 50000),
         "sie enthält kein gültiges JSON (Fehler in Zeile 1, Spalte 49603)."},
        {"two lists", "[] []", "sie enthält kein gültiges JSON (Fehler in Zeile 1, Spalte 4)."},
        {"a comment", "// Adressen\n[]", "sie enthält kein gültiges JSON (Fehler in Zeile 1, Spalte 1)."},
        {"a lone surrogate escaped", "[{\"record_id\": 0, \"name\": \"\\ud800\"}]",
         "sie enthält kein gültiges JSON (Fehler in Zeile 1, Spalte 34)."},
        {"a number beyond what a double holds", "[{\"record_id\": 0,\n \"extra\": 1e400}]",
         "sie enthält eine zu große Zahl (1e400 in Zeile 2, Spalte 11)."},
        {"a number beyond a double, its text in a string before it",
         "[{\"record_id\": 0, \"notiz\": \"1e400\",\n \"extra\": 1e400}]",
         "sie enthält eine zu große Zahl (1e400 in Zeile 2, Spalte 11)."},
        {"Latin-1", "[{\"record_id\": 0, \"name\": \"M\xfcller\"}]",
         "sie ist kein gültiger UTF-8-Text (ungültiges Byte in Zeile 1, Spalte 29)."},
        {"an overlong encoding after a byte-order mark", "\xEF\xBB\xBF[\n\"\xc3\xa4\xc0\xaf\"]",
         "sie ist kein gültiger UTF-8-Text (ungültiges Byte in Zeile 2, Spalte 3)."},
        {"an encoded surrogate", "[\"\xed\xa0\x80\"]",
         "sie ist kein gültiger UTF-8-Text (ungültiges Byte in Zeile 1, Spalte 3)."},
        {"a code point beyond U+10FFFF", "[\"\xf4\x90\x80\x80\"]",
         "sie ist kein gültiger UTF-8-Text (ungültiges Byte in Zeile 1, Spalte 3)."},
        {"a character cut off at the end", "[] \xe2\x82",
         "sie ist kein gültiger UTF-8-Text (ungültiges Byte in Zeile 1, Spalte 4)."},
    };
}
