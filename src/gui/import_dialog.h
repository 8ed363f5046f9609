#pragma once
// "Adressen importieren": the file's addresses as they will be treated
// (imported, already there, without name or address), the column each
// field is taken from (for a CSV file), whether entries without address
// come in, and the buttons "Importieren" and "Abbrechen".

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialog.h"
#include "import/csv_import.h"
#include "import/import_builder.h"
#include "import/import_source.h"
#include "import/imported_address.h"
#include "toolkit.h"

class ImportDialog final : public Window {
public:
    // Adds the addresses to the address list and returns what the user is
    // told about it; throws ImportError when none of them can be imported.
    using ImportAddresses = std::function<std::string(const std::vector<ImportedAddress>&, ImportOptions)>;

    // How many of the file's addresses the preview lists; its heading
    // counts them all.
    static constexpr std::size_t preview_rows = 100;

    // `existing`: the address list, against which the preview tells the
    // addresses already there.
    ImportDialog(DialogOwner& parent, tk::Interp& root, ImportSource source,
                 std::shared_ptr<const AddressList> existing, ImportAddresses import_addresses);
    ~ImportDialog() override;

    // The widgets a user works with, for tests among others.
    std::string preview_path() const { return top + ".preview"; }
    std::string summary_path() const { return top + ".summary"; }
    std::string note_path() const { return top + ".note"; }
    std::string without_address_path() const { return top + ".without_address"; }
    // The column chooser of a field; only for a CSV file.
    std::string chooser_path(ImportField field) const;
    std::string import_button_path() const { return top + ".buttons.import"; }
    std::string cancel_button_path() const { return top + ".buttons.cancel"; }

    void import();

private:
    void build_layout();
    void build_preview();
    void build_column_choosers();
    void column_chosen(ImportField field);
    void show_preview();
    std::string column_label(std::size_t column) const;
    std::string pair_label(std::size_t first, std::size_t second) const;
    ImportOptions options() const { return {include_without_address_.get()}; }

    ImportSource source_;
    std::shared_ptr<const AddressList> existing_;
    ImportAddresses import_addresses_;
    tk::BoolVar include_without_address_;
    // For each field, the column sets its chooser offers, in the chooser's order.
    std::vector<std::vector<FieldColumns>> choices_;
};
