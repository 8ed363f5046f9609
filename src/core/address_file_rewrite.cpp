// The new text of an edited address file, written in one pass over the new
// list: unchanged records copied from the old text where it is laid out as
// the writer lays it out, every other record written anew.

#include <utility>
#include <vector>

#include "address_file.h"
#include "edit_pass.h"
#include "json_layout_writer.h"

namespace {

// Before each record: "[\n    " for the first, ",\n    " for the others.
constexpr std::size_t record_lead = 6;

// A record of the new list: what is written for it, and where it stood in
// the old list, if it is one of it unchanged.
struct Piece {
    static constexpr std::size_t changed = static_cast<std::size_t>(-1);
    const AddressRecord* written;
    std::size_t old_index;
};

}  // namespace

std::optional<RewrittenList> rewrite_edited(const AddressList& records, const LaidOutText* laid_out,
                                            const AddressFileEdit& edit, const std::string& source,
                                            const TextSink& sink) {
    EditPass pass(edit, source);
    if (!pass.written_by_layout_writer()) return std::nullopt;

    // The new list first, so that an id that cannot be given stops the
    // edit before anything is written.
    RewrittenList result;
    std::vector<Piece> pieces;
    result.records.reserve(records.size() + pass.appended_count());
    pieces.reserve(records.size() + pass.appended_count());
    bool as_written = true;  // whether each record reads back as the list holds it
    for (std::size_t i = 0; i < records.size(); ++i) {
        const AddressRecord* kept = pass.take(records[i], id_of(records[i]));
        if (!kept) continue;
        result.records.push_back(*kept);
        if (kept == &records[i]) {
            pieces.push_back({kept, i});
        } else {
            pieces.push_back({kept, Piece::changed});
            if (fill_text_keys(result.records.back())) as_written = false;
        }
    }
    result.added = pass.appended();
    for (const AddressRecord& record : result.added) {
        result.records.push_back(record);
        pieces.push_back({&record, Piece::changed});
        if (fill_text_keys(result.records.back())) as_written = false;
    }

    ListWriter out(laid_out ? laid_out->text.size() + 1024 : records.size() * 320, [&](std::string_view chunk) {
        sink(chunk);
        return true;
    });
    RecordEnds ends;
    ends.reserve(pieces.size());
    for (const Piece& piece : pieces) {
        if (laid_out && piece.old_index != Piece::changed) {
            const std::size_t begin = (piece.old_index ? laid_out->ends[piece.old_index - 1] : 0) + record_lead;
            out.add_text(laid_out->text.substr(begin, laid_out->ends[piece.old_index] - begin));
        } else if (!out.add(*piece.written)) {
            return std::nullopt;
        }
        ends.push_back(out.size());
    }
    sink(out.finish());
    if (as_written) result.ends = std::move(ends);
    return result;
}
