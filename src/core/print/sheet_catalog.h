#pragma once
// Every label sheet the print dialog offers: the built-in sheets first, then
// the user's own templates, then the template collection's, each name once.

#include <iosfwd>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "print/glabels_templates.h"
#include "print/label_sheet.h"

class SheetCatalog {
public:
    // The built-in sheets, the templates in `user_directories` (broken ones
    // noted on `notes`) and those in `template_directory` (none when it does
    // not exist), each group sorted by maker and then by article, numbers by
    // their value ("Avery 5160" before "Avery 22805").
    explicit SheetCatalog(const std::string& template_directory = glabels_template_directory,
                          const std::vector<std::string>& user_directories = {}, std::ostream* notes = nullptr);

    // A list, so that a sheet added later moves none of the others.
    const std::list<LabelSheet>& sheets() const { return sheets_; }

    // The sheet of exactly this name, or nullptr.
    const LabelSheet* find(std::string_view name) const;

    // The built-in 3 x 8 sheet, the default choice.
    const LabelSheet& default_sheet() const { return sheets_.front(); }

    // The sheets that match every word of `text`, in catalog order; all of
    // them for "". A word matches a part of the name or of the description,
    // without regard to case; "70x36", "70 x 36" and "70 X 36" are the same
    // size, and "42.3" is "42,3".
    std::vector<const LabelSheet*> search(std::string_view text) const;

    // For the command line: the sheet of this name (case aside), else the one
    // sheet the search finds. Otherwise `error` says why, with the names of
    // what was meant.
    struct Lookup {
        const LabelSheet* sheet = nullptr;
        std::string error;
    };
    Lookup look_up(std::string_view text) const;

    // Adds a sheet (a template just saved) after the built-in ones, or
    // gives the one of its name these measures.
    const LabelSheet& add(LabelSheet sheet);

private:
    std::list<LabelSheet> sheets_;
};

// "Zweckform 3475 – Adress-Etiketten 70 x 36 mm, 3 x 8 auf A4": a sheet as the
// dialog's list and --bogen-liste show it.
std::string sheet_list_line(const LabelSheet& sheet);

// Orders names as a person reads them: letters without regard to case, runs
// of digits by their value. True when `a` comes before `b`.
bool natural_less(std::string_view a, std::string_view b);
