#pragma once
// "Adresse bearbeiten": all fields of one address in a row of inputs.

#include <array>
#include <stdexcept>

#include "dialog.h"
#include "record/address_record.h"
#include "store/connector.h"
#include "toolkit.h"

class Config;

// The edit dialog's store has no address with the id asked for.
class RecordNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EditRecord : public Window {
public:
    // Throws RecordNotFound (with its window already gone) when the address
    // file of the data directory saved now has no address with this id.
    EditRecord(DialogOwner& parent, tk::Interp& root, RecordId record_id, Config& config);
    ~EditRecord() override;

    // Saves the inputs as the address and closes the dialog.
    void _update();

private:
    void build_layout();
    void place();
    // The variables of the seven texts, in the order of text_keys.
    std::array<tk::TextVar*, 7> texts();

    // The dialog's own store, over the data directory saved when it opened.
    JSONConnector model;
    tk::IntVar record_id;
    tk::TextVar aktiv, firma, name, strasse, plz_ort, email, anzahl;
};
