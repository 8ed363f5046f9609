// The new text of an edited address file, written in one pass over the new
// list: unchanged records copied from the old text where it is laid out as
// the writer lays it out, every other record written anew.

#include <utility>
#include <vector>

#include "store/address_file.h"
#include "store/edit_pass.h"
#include "store/json_layout_writer.h"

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

void give_back(RewrittenList& rewritten, AddressList& records) noexcept {
    for (std::size_t i = 0; i < rewritten.taken_from.size(); ++i) {
        const std::size_t from = rewritten.taken_from[i];
        if (from != RewrittenList::not_taken) records[from] = std::move(rewritten.records[i]);
    }
    rewritten.taken_from.clear();
}

namespace {

// Gives the records taken from the old list back when the rewrite fails.
class Loan {
public:
    Loan(RewrittenList& rewritten, AddressList& records) : rewritten_(rewritten), records_(records) {}
    ~Loan() {
        if (!settled_) give_back(rewritten_, records_);
    }
    Loan(const Loan&) = delete;
    Loan& operator=(const Loan&) = delete;
    void settle() { settled_ = true; }

private:
    RewrittenList& rewritten_;
    AddressList& records_;
    bool settled_ = false;
};

}  // namespace

// NOLINTNEXTLINE(readability-function-cognitive-complexity): the one pass over the records, copied or written
std::optional<RewrittenList> rewrite_edited(AddressList& records, RecordTransfer transfer, const LaidOutText* laid_out,
                                            const AddressFileEdit& edit, const std::string& source,
                                            const TextSink& sink) {
    EditPass pass(edit, source);
    if (!pass.written_by_layout_writer()) return std::nullopt;

    // The new list first, so that an id that cannot be given stops the
    // edit before anything is written.
    RewrittenList result;
    std::vector<Piece> pieces;
    const bool taking = transfer == RecordTransfer::move;
    result.records.reserve(records.size() + pass.appended_count());
    pieces.reserve(records.size() + pass.appended_count());
    if (taking) result.taken_from.reserve(records.size() + pass.appended_count());
    Loan loan(result, records);
    bool as_written = true;  // whether each record reads back as the list holds it
    pass.check_expected(records);
    const std::optional<std::vector<EditPass::Placed>> placed = pass.changes_by_rising_ids(records);
    std::size_t next_placed = 0;
    // The records put back, each before the record that would take its place.
    const auto& inserted = pass.inserted();
    std::size_t next_inserted = 0;
    const auto insert_due = [&](std::size_t up_to) {
        for (; next_inserted < inserted.size() && inserted[next_inserted].first <= up_to; ++next_inserted) {
            result.records.push_back(inserted[next_inserted].second);
            if (taking) result.taken_from.push_back(RewrittenList::not_taken);
            pieces.push_back({&inserted[next_inserted].second, Piece::changed});
            if (fill_text_keys(result.records.back())) as_written = false;
        }
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        const AddressRecord* kept = &records[i];
        if (!placed) {
            kept = pass.take(records[i], id_of(records[i]));
        } else if (next_placed < placed->size() && (*placed)[next_placed].place == i) {
            kept = (*placed)[next_placed++].kept;
        }
        if (!kept) continue;
        insert_due(result.records.size());
        if (kept == &records[i]) {
            // No allocation after the reserve: the records move without a copy.
            if (taking) {
                result.records.push_back(std::move(records[i]));
                result.taken_from.push_back(i);
            } else {
                result.records.push_back(records[i]);
            }
            pieces.push_back({&result.records.back(), i});
        } else {
            result.records.push_back(*kept);
            if (taking) result.taken_from.push_back(RewrittenList::not_taken);
            pieces.push_back({kept, Piece::changed});
            if (fill_text_keys(result.records.back())) as_written = false;
        }
    }
    insert_due(RewrittenList::not_taken);
    result.added = pass.appended();
    for (const AddressRecord& record : result.added) {
        result.records.push_back(record);
        if (taking) result.taken_from.push_back(RewrittenList::not_taken);
        pieces.push_back({&record, Piece::changed});
        if (fill_text_keys(result.records.back())) as_written = false;
    }

    ListWriter out(records.size() * 320, [&](std::string_view chunk) {
        sink(chunk);
        return true;
    });
    RecordEnds ends;
    ends.reserve(pieces.size());
    for (const Piece& piece : pieces) {
        if (laid_out && piece.old_index != Piece::changed) {
            const std::size_t begin = (piece.old_index ? laid_out->ends[piece.old_index - 1] : 0) + record_lead;
            out.add_text(laid_out->text_between(begin, laid_out->ends[piece.old_index]));
        } else if (!out.add(*piece.written)) {
            return std::nullopt;
        }
        ends.push_back(out.size());
    }
    sink(out.finish());
    if (as_written) result.ends = std::move(ends);
    loan.settle();
    return result;
}
