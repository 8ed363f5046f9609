#include "print/print_settings.h"

#include "settings/config.h"

namespace {
constexpr const char* section = "etiketten";
constexpr const char* sheet_key = "bogen";
constexpr const char* sender_key = "absender";
}  // namespace

PrintSettings read_print_settings(Config& config) {
    PrintSettings settings;
    settings.sheet_name = config.get(section, sheet_key);
    settings.print_sender = config.get(section, sender_key) != "0";
    return settings;
}

void write_print_settings(Config& config, const PrintSettings& settings) {
    config.set(section, sheet_key, settings.sheet_name);
    config.set(section, sender_key, settings.print_sender ? "1" : "0");
}

SheetChoice choose_sheet(const SheetCatalog& catalog, const std::string& saved_name) {
    if (const LabelSheet* sheet = catalog.find(saved_name)) return {sheet, false};
    return {&catalog.default_sheet(), !saved_name.empty()};
}
