#pragma once
// The products of DHL's online franking that a franking list can name, as
// the portal's CSV import spells their codes. The portal's list changes now
// and then; this table is the one place to follow it.

#include <array>
#include <string_view>

struct DhlProduct {
    std::string_view code;   // the column PRODUCT
    std::string_view label;  // as the dialog offers it
};

inline constexpr std::array<DhlProduct, 5> dhl_products = {{
    {"PAECK.DEU", "Päckchen"},
    {"PAK02.DEU", "Paket bis 2 kg"},
    {"PAK05.DEU", "Paket bis 5 kg"},
    {"PAK10.DEU", "Paket bis 10 kg"},
    {"PAK31.DEU", "Paket bis 31,5 kg"},
}};

// Whether the product goes only to addresses in Germany.
constexpr bool is_national(const DhlProduct& product) { return product.code.ends_with(".DEU"); }
