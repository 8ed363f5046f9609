#pragma once
// Franking lists: the labels of a choice of addresses in the files that the
// postal portals import, so that letters and parcels are franked there
// without typing an address.
//
// Deutsche Post's Internetmarke (letters with address): the header
// NAME;ZUSATZ;STRASSE;NUMMER;PLZ;STADT;LAND;ADRESS_TYP;REFERENZ, then the
// sender, then one row per label; no quotation marks at all (";" and '"'
// in a value are left out), at most 99 labels per file.
// DHL's online franking (parcels): SEND_... and RECV_... columns, the
// sender in every row, the product and an empty coupon; a value with ";"
// or '"' quoted, at most 100 labels per file.
// Both in Windows-1252 with ";" between the values and CR LF after each
// row; countries as ISO 3166-1 alpha-3 codes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "export/dhl_products.h"
#include "export/label_export.h"
#include "export/label_list.h"
#include "system/disk.h"

enum class FrankingFormat { internetmarke, dhl };

// One address as the portals take it apart.
struct FrankingAddress {
    std::string name1;     // the company, else the name
    std::string name2;     // the name beside a company; then the address extra
    std::string street;    // "Postfach" for a post office box
    std::string number;    // the house number, or the box's number
    std::string postcode;  // "75008"
    std::string city;      // "Paris"
    std::string country;   // alpha-3: "FRA"
    bool po_box = false;
    bool street_split = true;  // false: no house number found, the whole street in `street`
    bool has_postcode = true;
};

// An address as a label carries it: firma, name, strasse, plzort.
FrankingAddress franking_address(const AddressRecord& record);
// The sender: line 0 the name, line 1 the extra, line 2 street and number,
// line 3 postcode and town.
FrankingAddress franking_sender(const SenderLines& sender);

// What the user should know before the list is written, for one address.
struct FrankingProblem {
    std::string address;  // "Absender", or company and name
    std::string problem;
};

struct FrankingFile {
    std::string name;   // "frankierliste-internetmarke-1.csv"
    std::string bytes;  // the whole file, in Windows-1252
    std::size_t labels = 0;
};

struct FrankingList {
    std::vector<FrankingFile> files;
    std::vector<FrankingProblem> problems;  // each address once, in the labels' order
    std::size_t labels = 0;
};

inline constexpr std::size_t internetmarke_labels_per_file = 99;
inline constexpr std::size_t dhl_labels_per_file = 100;
// What the portals take: names and streets up to 50 characters, house
// numbers up to 10.
inline constexpr std::size_t longest_franking_name = 50;
inline constexpr std::size_t longest_franking_number = 10;

// "frankierliste-internetmarke-1.csv", "frankierliste-dhl-2.csv".
std::string franking_file_name(FrankingFormat format, std::size_t number);

// The files for `labels` (each address as often as its count), and what is
// amiss with the sender or an address: a street without house number, a
// missing postcode, characters the files cannot hold (written as "?"),
// values longer than the portal takes, characters left out; for DHL also a
// post office box and an address abroad for a product within Germany.
// `product` is only for DHL.
FrankingList make_franking_list(const LabelList& labels, const SenderLines& sender, FrankingFormat format,
                                const DhlProduct& product = dhl_products.front());

// Writes each file into `directory` through a temporary file, each complete
// or not at all; every file is written out before the first is put in
// place, so a write that fails (FileError: a full disk, say) changes none of
// them. Then removes the files of the same format with higher numbers
// that an earlier, longer list left, so that no old label is franked again.
// Returns the paths written, and then those removed.
struct FrankingWritten {
    std::vector<std::string> written;
    std::vector<std::string> removed;
};
FrankingWritten write_franking_list(const FrankingList& list, FrankingFormat format, const std::string& directory,
                                    Disk& disk = real_disk());
