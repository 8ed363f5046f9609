#include "table_keys.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

enum class Move { first, last, page_up, page_down };

// How many rows the view shows, and the place of the first of them: the
// part of the rows it shows, as the tree view reports it, times their number
// (reckoned by Tcl, which reads its numbers whatever the locale).
long rows_in_view(tk::Interp& interp, const std::string& table, std::size_t rows, long& first_in_view) {
    const std::vector<tk::Obj> view = interp.call(table, "yview").elements(interp.get());
    if (view.size() != 2) return 1;
    const tk::Obj count(static_cast<long long>(rows));
    const auto rounded = [&](const tk::Obj& part) {
        return static_cast<long>(
            interp.call("::tcl::mathfunc::round", interp.call("::tcl::mathop::*", part, count)).to_int(interp.get()));
    };
    first_in_view = rounded(view[0]);
    return std::max(1L, rounded(interp.call("::tcl::mathop::-", view[1], view[0])));
}

// The row that `move` makes the focus row, of the rows shown.
std::size_t target_of(tk::Interp& interp, const std::string& table, const std::vector<tk::Obj>& rows, Move move) {
    const std::size_t last = rows.size() - 1;
    if (move == Move::first) return 0;
    if (move == Move::last) return last;
    long first_in_view = 0;
    const long page = rows_in_view(interp, table, rows.size(), first_in_view);
    const std::string focus = interp.call(table, "focus").str();
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const tk::Obj& row) { return row.str() == focus; });
    if (focus.empty() || found == rows.end()) return std::min(static_cast<std::size_t>(first_in_view), last);
    const long at = found - rows.begin();
    const long to = move == Move::page_down ? at + page : at - page;
    return static_cast<std::size_t>(std::clamp(to, 0L, static_cast<long>(last)));
}

void move_focus(tk::Interp& interp, const std::string& table, Move move) {
    const std::vector<tk::Obj> rows = interp.call(table, "children", "").elements(interp.get());
    if (rows.empty()) return;
    const tk::Obj& target = rows[target_of(interp, table, rows, move)];
    interp.call(table, "focus", target);
    interp.call(table, "selection", "set", tk::list({target}));
    interp.call(table, "see", target);
}

// Each key's script ends in "break": the tree view's own Page Up and Page
// Down scroll the view without moving the focus row.
void bind_key(tk::Interp& interp, const std::string& table, const std::string& command,
              const std::vector<const char*>& keys) {
    const std::string script = tk::list({command}).str() + "\nbreak";
    for (const char* key : keys) interp.call("bind", table, key, script);
}

}  // namespace

void bind_table_keys(tk::Interp& interp, const std::string& table) {
    const auto command = [&](const char* what, tk::Handler handler) {
        std::string name = interp.unique_name("table_key");
        interp.command(name, what, std::move(handler));
        return name;
    };
    bind_key(interp, table,
             command("Alle Zeilen auswählen",
                     [&interp, table](tk::Args) {
                         interp.call(table, "selection", "set", interp.call(table, "children", ""));
                     }),
             {"<Control-a>", "<Control-A>"});
    const struct {
        Move move;
        const char* what;
        std::vector<const char*> keys;
    } moves[] = {
        {Move::first, "Erste Zeile", {"<Home>", "<Control-Home>", "<KP_Home>", "<Control-KP_Home>"}},
        {Move::last, "Letzte Zeile", {"<End>", "<Control-End>", "<KP_End>", "<Control-KP_End>"}},
        {Move::page_up, "Seite zurück", {"<Prior>", "<KP_Prior>"}},
        {Move::page_down, "Seite vor", {"<Next>", "<KP_Next>"}},
    };
    for (const auto& m : moves) {
        const Move move = m.move;
        bind_key(interp, table, command(m.what, [&interp, table, move](tk::Args) { move_focus(interp, table, move); }),
                 m.keys);
    }
}
