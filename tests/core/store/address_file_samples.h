#pragma once
// Address files for the tests of the address file unit: random records with
// everything the reader and the writer have to get right, the same list as
// the JSON library writes it and as a person might, and a comparison of
// values down to their number types.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "record/address_record.h"

using Json = AddressRecord;

// Values and their types alike: 5 read as unsigned is not 5 read as signed.
inline ::testing::AssertionResult same_tree(const Json& a, const Json& b, const std::string& where = "$") {
    if (a.type() != b.type()) {
        return ::testing::AssertionFailure() << where << ": type " << a.type_name() << " vs " << b.type_name();
    }
    if (a.is_object()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << where << ": member count differs";
        auto ib = b.items().begin();
        for (const auto& ia : a.items()) {
            if (ia.key() != ib.key())
                return ::testing::AssertionFailure() << where << ": key " << ia.key() << " vs " << ib.key();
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

    std::size_t below(std::size_t n) { return static_cast<std::size_t>(random_() % n); }

    std::string text() {
        static const std::vector<std::string> pieces = {"a",
                                                        "Z",
                                                        " ",
                                                        "0",
                                                        "/",
                                                        "\"",
                                                        "\\",
                                                        "\x7f",
                                                        "ä",
                                                        "ß",
                                                        "Ö",
                                                        "€",
                                                        "\xF0\x9F\x98\x80",
                                                        "\xEF\xBF\xBF",
                                                        "Straße",
                                                        "Müller & Söhne",
                                                        "\n",
                                                        "\r",
                                                        "\t",
                                                        "\b",
                                                        "\f",
                                                        std::string(1, '\0'),
                                                        "\x01",
                                                        "\x1f",
                                                        "\x0b",
                                                        "{",
                                                        "]",
                                                        ",",
                                                        ":",
                                                        "\xC2\x80",
                                                        "\xF4\x8F\xBF\xBF"};
        std::string out;
        const std::size_t n = below(4) == 0 ? 0 : below(24);
        for (std::size_t i = 0; i < n; ++i) out += pieces[below(pieces.size())];
        return out;
    }

    Json value(int depth) {
        switch (below(depth > 2 ? 9 : 11)) {
            case 7:
                // Not whole: the rare value that makes the reader hand over to the library.
                if (whole_numbers_only || below(20) != 0) return text();
                return std::vector<double>{3.25, -0.0, 1e300, 0.1}[below(4)];
            case 0:
                return text();
            case 1:
                return static_cast<std::int64_t>(random_() % 2000001) - 1000000;
            case 2:
                return static_cast<std::uint64_t>(random_()) << 32 | random_();
            case 3:
                return std::numeric_limits<std::int64_t>::min();
            case 4:
                return std::numeric_limits<std::uint64_t>::max();
            case 5:
                return below(2) == 0;
            case 6:
                return nullptr;
            case 8:
                return below(2) ? Json::object() : Json::array();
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
            if (below(10) == 0) continue;
            record[std::string(key)] = text();
        }
        for (std::size_t i = below(8) == 0 ? 1 + below(3) : 0; i > 0; --i) record["extra" + text()] = value(0);
        if (!id_first) record["record_id"] = id;
        return record;
    }

    AddressList records() {
        AddressList list;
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

inline std::string library_layout(const AddressList& records) {
    Json array = Json::array();
    array.get_ref<Json::array_t&>().assign(records.begin(), records.end());
    return array.dump(4);
}

// What the store keeps of a list it reads: the missing text keys filled in.
inline AddressList filled(AddressList records) {
    for (Json& record : records) {
        for (std::string_view key : text_keys) {
            if (!record.contains(key)) record[std::string(key)] = "";
        }
    }
    return records;
}

// The same document written as a person or another program might: blanks
// anywhere between tokens, "\u" escapes for any character, "\/".
// NOLINTNEXTLINE(readability-function-cognitive-complexity): one case per kind of JSON value
inline std::string hand_written(const Json& value, RecordMaker& random) {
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
            std::uint32_t code = length == 1 ? c : c & (0xFF >> (length + 1));
            for (std::size_t k = 1; k < length; ++k)
                code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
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
