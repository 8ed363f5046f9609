// A saved PDF holds people's addresses: a new one is the user's alone,
// whatever the umask lets through; one the user opened to others keeps its
// mode when it is saved over.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "print/label_printout.h"
#include "print/label_sheet.h"
#include "test_files.h"

TEST(PdfFileMode, ANewPdfIsPrivateAndAReplacedOneKeepsItsMode) {
    AddressRecord record = {{"record_id", 0}, {"aktiv", "x"},       {"firma", ""},
                            {"name", "Anna"}, {"strasse", "Weg 1"}, {"plzort", "8000 Zürich"},
                            {"email", ""},    {"anzahl", "1"}};
    const LabelList labels = collect_labels(AddressList{record});
    LabelPrintOptions options;
    options.sheet = &built_in_sheets().front();
    TempDir dir;
    const std::string path = dir.file("etiketten.pdf");
    UmaskGuard mask(0);
    write_labels_pdf(labels, options, path);
    EXPECT_EQ(mode_of(path), 0600u);
    std::filesystem::permissions(path, std::filesystem::perms(0644));
    write_labels_pdf(labels, options, path);
    EXPECT_EQ(mode_of(path), 0644u);
}
