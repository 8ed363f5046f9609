# The toolkit's own cost: a bare Tk script that fills a ttk::treeview of seven
# columns with the same rows as the program's table, and nothing else (or,
# when asked, builds the rest of the program's window around it).
#
# Run by tclsh:  tclsh8.6 tk_floor.tcl ROWS_FILE REPEATS ?whole?
#   ROWS_FILE holds one Tcl list of rows {id aktiv firma name strasse plzort email anzahl}.
#   With "whole", the table stands in the program's whole window (menu bar,
#   buttons, search field, scroll bar, status line) instead of alone.
#   Prints "name microseconds" lines, the fills the best of REPEATS runs, and
#   last "peak_kib" with this process's peak memory in KiB, which the
#   benchmark takes as the toolkit's.
# Sourced by the benchmark into a fresh interpreter of its own process (with
# ::quendal_floor_embedded set): only defines the procedures, so that the
# floor is measured in turn with the program, under the same load.

proc floor_build {{window table}} {
    wm geometry . 1050x700+700+200
    if {$window eq "whole"} floor_build_window_parts
    ttk::treeview .t -columns {0 1 2 3 4 5 6} -show headings
    foreach column {0 1 2 3 4 5 6} label {Aktiv Firma Name Strasse Plz/Ort E-Mail Anzahl} {
        .t heading $column -text $label
    }
    if {$window eq "whole"} {
        pack .t -in .data -side left -fill both -expand 1
    } else {
        pack .t -side left -fill both -expand 1
    }
    update
}

# The rest of the program's main window around the table, as a bare script
# builds it: the menu bar with its two menus, the row of buttons with the
# filter's check button and the search field, the vertical scroll bar (the
# program shows its horizontal one only when the columns do not fit), the
# status line. The toolkit's first menu and the window's first map with a menu bar
# cost time that a window of the table alone does not pay.
proc floor_build_window_parts {} {
    menu .menu -tearoff 0
    menu .menu.file -tearoff 0
    menu .menu.help -tearoff 0
    .menu add cascade -label Datei -menu .menu.file
    .menu add cascade -label Hilfe -menu .menu.help
    .menu.file add command -label "Etiketten drucken…" -accelerator Ctrl+P
    .menu.file add command -label "Adressen importieren…"
    .menu.file add separator
    .menu.file add command -label Beenden -accelerator Ctrl+Q
    .menu.help add command -label "Über"
    . configure -menu .menu
    frame .top
    pack .top -side top -fill x
    frame .data -background teal
    pack .data -side top -fill both -expand 1
    frame .bottom
    pack .bottom -side bottom -fill x
    foreach {name text side} {
        insert Insert left delete Delete left export "Export CSV" left toggle "Toggle Aktiv" left
    } {
        button .top.$name -text $text -width 8
        pack .top.$name -side $side
    }
    checkbutton .top.filter -text "Filter aktiv" -variable ::floor_filter
    pack .top.filter -side left
    foreach {name text} {quit Quit settings Settings} {
        button .top.$name -text $text -width 8
        pack .top.$name -side right
    }
    frame .top.search
    label .top.search.label -text "Suche:"
    pack .top.search.label -side left -padx {8 2}
    entry .top.search.entry -width 20 -textvariable ::floor_search
    pack .top.search.entry -side left -fill x -expand 1 -padx {0 4}
    pack .top.search -side left -fill x -expand 1
    ttk::scrollbar .data.scroll -orient vertical
    pack .data.scroll -side right -fill y
    label .bottom.status -textvariable ::floor_status
    pack .bottom.status -side left
}

# One cell of the first row changed and the table drawn again: what any
# change of the rows shown costs the toolkit, whatever the number of rows.
proc floor_redraw {} {
    set row [lindex [.t children {}] 0]
    .t set $row 0 [expr {[.t set $row 0] eq "x" ? "" : "x"}]
    update
}

# A click on a heading, as the program's benchmark makes it, whose binding
# shows the rows in another order with an arrow in that heading: what the
# toolkit alone costs a sort (the orders are made beforehand by
# floor_sort_orders). The toolkit's own bindings look up the row under the
# pointer on each event, and above the rows that walks every row.
proc floor_heading_click {} {
    set x [expr {[.t column 0 -width] + 10}]
    event generate .t <Motion> -x $x -y 8
    event generate .t <ButtonPress-1> -x $x -y 8
    event generate .t <ButtonRelease-1> -x $x -y 8
    update
}

# The two orders floor_heading_click shows in turn: the rows by the second
# column's text, up and down.
proc floor_sort_orders {} {
    set rows {}
    foreach id [.t children {}] { lappend rows [list $id [.t set $id 1]] }
    set up {}
    foreach row [lsort -index 1 $rows] { lappend up [lindex $row 0] }
    set ::floor_orders [list $up [lreverse $up]]
    set ::floor_turn 0
    if {"floor_arrow" ni [image names]} { image create photo floor_arrow -width 9 -height 5 }
    bind .t <ButtonRelease-1> {
        .t selection set {}
        .t focus {}
        .t children {} [lindex $::floor_orders $::floor_turn]
        set ::floor_turn [expr {1 - $::floor_turn}]
        foreach column {0 1 2 3 4 5 6} {
            .t heading $column -image [expr {$column == 1 ? "floor_arrow" : ""}]
        }
    }
}

# The question that "Delete" asks, answered "yes" as soon as it shows, and
# the table drawn again once it has gone: what the toolkit costs the asking.
proc floor_question {} {
    after 1 floor_answer_yes
    set answer [tk_messageBox -icon question -type yesno -default yes -title "Eintrag löschen?" \
        -message "Willst du diesen Eintrag wirklich löschen?\nDies kann nicht rückgängig gemacht werden" -parent .]
    update
    if {$answer ne "yes"} { error "the question was answered $answer" }
}
proc floor_answer_yes {} {
    set box .__tk__messagebox
    if {[winfo exists $box] && [winfo viewable $box]} {
        $box.yes invoke
    } else {
        after 1 floor_answer_yes
    }
}

# Deletes every row in one call, so that their memory is freed in order.
proc floor_clear {} {
    .t delete [.t children {}]
}

# Delete every row, insert the rows (only the active ones when asked), draw.
proc floor_fill {rows only_active} {
    floor_clear
    foreach row $rows {
        set values [lrange $row 1 end]
        if {$only_active && [lindex $values 0] ne "x"} continue
        .t insert {} end -id [lindex $row 0] -values $values
    }
    update
}

# The rows from ROWS_FILE, parsed as a list.
proc floor_read_rows {rows_file} {
    set f [open $rows_file r]
    fconfigure $f -encoding utf-8
    set rows [read $f]
    close $f
    return [lrange $rows 0 end]
}

proc floor_timed {script} {
    set t0 [clock microseconds]
    uplevel 1 $script
    return [expr {[clock microseconds] - $t0}]
}

if {[info exists ::quendal_floor_embedded]} return

# This process's peak memory in KiB, as the kernel counts it since the
# process began running tclsh (a parent's memory before the exec not counted).
proc floor_peak_kib {} {
    set status [open /proc/self/status]
    set text [read $status]
    close $status
    regexp {VmHWM:\s*(\d+)} $text -> kib
    return $kib
}

lassign $argv rows_file repeats window
if {$window eq ""} { set window table }
set rows_read [floor_timed {set rows [floor_read_rows $rows_file]}]

set tk_start [floor_timed {
    package require Tk
    floor_build $window
}]
set fill_cold [floor_timed {floor_fill $rows 0}]
set all {}
for {set i 0} {$i < $repeats} {incr i} {
    lappend all [floor_timed {floor_fill $rows 0}]
}
puts "rows_read $rows_read"
puts "tk_start $tk_start"
puts "fill_cold $fill_cold"
puts "fill_all [lindex [lsort -integer $all] 0]"
puts "rows [llength [.t children {}]]"
puts "peak_kib [floor_peak_kib]"
exit 0
