// One label's text: the size the recipient's block gets, what is refused,
// and that every line stays in the label's room for text.

#include "print/label_typesetter.h"

#include <gtest/gtest.h>

#include "print/label_content.h"

namespace {

// The reference points into the collection itself, so built_in_sheets() has to hand out a lasting
// collection and not a temporary. A misspelled name throws and ends the test instead of setting
// the text on some other sheet.
const LabelSheet& built_in(const std::string& name) {
    for (const LabelSheet& sheet : built_in_sheets()) {
        if (sheet.name == name) return sheet;
    }
    throw std::runtime_error("no sheet " + name);
}

// Each record gets id 7, which the refusal test looks for in the error to see that it carries the
// refused record. Only the four fields with text for the label are filled in.
AddressRecord address(const std::string& firma, const std::string& name, const std::string& strasse = "Weg 1",
                      const std::string& plzort = "12345 Ort") {
    AddressRecord record = AddressRecord::object();
    record["record_id"] = 7;
    record["firma"] = firma;
    record["name"] = name;
    record["strasse"] = strasse;
    record["plzort"] = plzort;
    return record;
}

const std::string sender = "Quendal GmbH, Postfach 12, 98765 Kleinstadt";

// Every box inside the room for text of every cell.
void expect_in_room(const LabelTypesetter& typesetter, const LabelSheet& sheet) {
    // The room is asked for anew per cell, since it depends on where the cell lies: the side
    // margin of the page can cut into a cell at the edge but not into one in the middle.
    for (const LabelCell& cell : sheet.cells) {
        const TextBox room = typesetter.text_area(cell.x, cell.y);
        EXPECT_GE(room.x, cell.x + min_label_padding - 1e-9);
        // The side margin of the page is demanded of sheets only; a label on a roll has to keep
        // just its own padding. The 1e-9 allows for rounding in the sums.
        if (!sheet.roll) {
            EXPECT_GE(room.x, page_side_margin - 1e-9);
            EXPECT_LE(room.x + room.width, sheet.page_width - page_side_margin + 1e-9);
        }
        for (const TextBox& box : typesetter.boxes(cell.x, cell.y)) {
            EXPECT_GE(box.x, room.x - 1e-9);
            EXPECT_LE(box.x + box.width, room.x + room.width + 1e-9);
            EXPECT_GE(box.y, room.y - 1e-9);
            EXPECT_LE(box.y + box.height, room.y + room.height + 1e-9);
        }
    }
}

TEST(LabelTypesetter, GivesTheBlockTheLargestSizeAtWhichEveryLineFits) {
    EXPECT_DOUBLE_EQ(comfortable_size(built_in("Zweckform 3475")), 11);
    struct Case {
        // The bounds are inclusive. Equal bounds of 11 demand the full size; 8 to 10.9 demands
        // that the long company name made the block smaller than 11 without going below 8.
        std::string sheet;
        AddressRecord record;
        double least, most;  // the size the recipient gets
    };
    const std::vector<Case> cases = {
        {"Zweckform 3475", address("", "Anna Ast"), 11, 11},
        {"Zweckform 3475", address("Müller GmbH", "Anna Ast"), 11, 11},
        {"Zweckform 3475", address("Internationale Speditionsgesellschaft mbH", "Olga Ost"), 8, 10.9},
        {"Igepa EA-1050x370", address("Internationale Speditionsgesellschaft mbH", "Olga Ost"), 10,
         comfortable_size(built_in("Igepa EA-1050x370"))},
        // Four lines and the sender on a small roll label: the height decides.
        {"Brother DK-11209", address("Firma", "Name", "Straße", "Ort"), 8,
         comfortable_size(built_in("Brother DK-11209"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet + ": " + address_in_message(c.record));
        const LabelSheet& sheet = built_in(c.sheet);
        LabelTypesetter typesetter(sheet);
        typesetter.set(sender, recipient_lines(c.record), c.record);
        // These bounds alone would also accept a block that runs over the edge, so
        // expect_in_room() checks the boxes as well.
        EXPECT_GE(typesetter.recipient_size(), c.least);
        EXPECT_LE(typesetter.recipient_size(), c.most);
        EXPECT_GE(typesetter.sender_size(), 5);
        EXPECT_LE(typesetter.sender_size(), 7);
        expect_in_room(typesetter, sheet);
    }
}

TEST(LabelTypesetter, RefusesWhatDoesNotFitInEightPointsWithoutShrinkingFurther) {
    const LabelSheet& sheet = built_in("Zweckform 3475");
    struct Case {
        std::string what;
        AddressRecord record;
    };
    const std::vector<Case> cases = {
        {"a long company",
         address("Süddeutsche Verpackungsmaschinen- und Anlagenbau Handelsgesellschaft mbH & Co. KG", "Olga Ost")},
        {"a 300,000-character line", address("", std::string(300000, 'i'))},
        {"a 200 KB name", address("", std::string(std::size_t{200} * 1024, 'W'))},
        {"a line of 1001 narrow characters", address("", std::string(1001, '.'))},
        {"100,000 combining marks",
         [] {
             // Each round adds two bytes that take no width of their own, so the name ends at
             // 200,001 bytes while looking like one letter. Width alone would not refuse it.
             std::string name = "a";
             for (int i = 0; i < 100000; ++i) name += "\xcc\x81";  // U+0301
             return address("", name);
         }()},
        {"too many lines for the height", address("Firma", "Name\n", "Straße", "Ort")},
    };
    LabelStyle tall;  // a sheet too low for four lines at eight points
    LabelSheet low = sheet;
    // 12 mm is about 34 pt. Four lines at 8 pt take 32 pt before any space between them, which
    // leaves too little for the padding and the sender.
    low.label_height = mm(12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The low sheet is picked by the text of the case, so renaming that case means changing
        // this line too; otherwise it would run on the normal sheet.
        const LabelSheet& on = c.what == "too many lines for the height" ? low : sheet;
        LabelTypesetter typesetter(on, tall);
        try {
            typesetter.set(sender, recipient_lines(c.record), c.record);
            // Reached only when set() returns. The size then shows whether it went below eight
            // points.
            ADD_FAILURE() << "set at " << typesetter.recipient_size();
        } catch (const LabelFitError& error) {
            // The caller gets the record along with the message, so it can lead the user to the
            // address that needs shortening.
            EXPECT_EQ(id_of(error.record()), 7);
            const std::string message = error.what();
            EXPECT_TRUE(message.ends_with("\", auch nicht in 8 pt.")) << message;
            // However long the address, the message names only its start.
            EXPECT_LT(message.size(), 600u);
        }
        // Nothing of it is left to be drawn.
        EXPECT_TRUE(typesetter.boxes(0, 0).empty());
    }
}

TEST(LabelTypesetter, ShrinksTheSenderToOneLineOrRefusesIt) {
    const LabelSheet& sheet = built_in("Zweckform 3475");
    const AddressRecord record = address("", "Anna Ast");
    LabelTypesetter typesetter(sheet);
    typesetter.set(sender, recipient_lines(record), record);
    // 7 pt is the upper limit for the sender. This one fits at that size and so is not shrunk.
    EXPECT_DOUBLE_EQ(typesetter.sender_size(), 7);
    const std::string longer = "Quendal Kaffeerösterei GmbH, Postfach 12 34 56, 98765 Kleinstadt";
    // Calling set() again replaces the text and works out both sizes anew; nothing is carried over
    // from the shorter sender.
    typesetter.set(longer, recipient_lines(record), record);
    EXPECT_LT(typesetter.sender_size(), 7);
    EXPECT_GE(typesetter.sender_size(), 5);
    expect_in_room(typesetter, sheet);
    // One line: the sender's box is as high as a line of its size.
    EXPECT_LT(typesetter.boxes(0, 0).front().height, 2 * typesetter.sender_size());

    try {
        // One copy already needs less than 7 pt. Three in a row would need less than a third of
        // that, under 2.4 pt, which is far below the limit of 5 pt.
        typesetter.set(longer + ", " + longer + ", " + longer, recipient_lines(record), record);
        ADD_FAILURE() << "set";
    } catch (const SenderFitError& error) {
        EXPECT_NE(std::string(error.what()).find("auch nicht in 5 pt"), std::string::npos) << error.what();
    }
    // Without the sender the same label is set again.
    typesetter.set("", recipient_lines(record), record);
    // Size 0 stands for no sender at all, not for a very small one.
    EXPECT_EQ(typesetter.sender_size(), 0);
    // Name, street and town make three boxes. The empty company takes no line, and neither does
    // the empty sender.
    EXPECT_EQ(typesetter.boxes(0, 0).size(), 3u);
}

TEST(LabelTypesetter, SetsAnyBytesWithoutFailing) {
    const LabelSheet& sheet = built_in("Zweckform 3475");
    // Broken UTF-8 and control characters are drawn as replacement characters or blanks.
    const AddressRecord record = address(std::string("\xff\xfe Firma \xc3\0", 11), std::string("N\0ame", 5));
    LabelTypesetter typesetter(sheet);
    // The lengths are given because a string made from a plain literal would end at the first zero
    // byte. The sender breaks off two bytes into a three-byte character.
    typesetter.set(std::string("Abs\xe2\x82", 5), recipient_lines(record), record);
    // Sender, company, name, street and town: a zero byte or a broken character neither drops a
    // line nor starts a new one.
    EXPECT_EQ(typesetter.boxes(0, 0).size(), 5u);
    expect_in_room(typesetter, sheet);
}

}  // namespace
