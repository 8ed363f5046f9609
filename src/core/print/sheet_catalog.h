#pragma once
// Every label sheet the print dialog offers: the built-in sheets first, then
// the template collection's, each name once.

#include <string>
#include <string_view>
#include <vector>

#include "print/glabels_templates.h"
#include "print/label_sheet.h"

class SheetCatalog {
public:
    // The built-in sheets and the templates in `template_directory` (none
    // when it does not exist), the templates sorted by maker and then by
    // article, numbers by their value ("Avery 5160" before "Avery 22805").
    explicit SheetCatalog(const std::string& template_directory = glabels_template_directory);

    const std::vector<LabelSheet>& sheets() const { return sheets_; }

    // The sheet of exactly this name, or nullptr.
    const LabelSheet* find(std::string_view name) const;

    // The built-in 3 x 8 sheet, the default choice.
    const LabelSheet& default_sheet() const { return sheets_.front(); }

    // The sheets whose name contains `text`, ignoring case, in catalog order;
    // all of them for "".
    std::vector<const LabelSheet*> search(std::string_view text) const;

private:
    std::vector<LabelSheet> sheets_;
};

// Orders names as a person reads them: letters without regard to case, runs
// of digits by their value. True when `a` comes before `b`.
bool natural_less(std::string_view a, std::string_view b);
