# The toolkit's own cost: a bare Tk script that fills a ttk::treeview of seven
# columns with the same rows as the program's table, and nothing else.
#
# Run by tclsh:  tclsh8.6 tk_floor.tcl ROWS_FILE REPEATS
#   ROWS_FILE holds one Tcl list of rows {id aktiv firma name strasse plzort email anzahl}.
#   Prints "name microseconds" lines, the fills the best of REPEATS runs. The
#   benchmark takes this process's peak memory as the toolkit's.
# Sourced by the benchmark into a fresh interpreter of its own process (with
# ::quendal_floor_embedded set): only defines the procedures, so that the
# floor is measured in turn with the program, under the same load.

proc floor_build {} {
    wm geometry . 1050x700+700+200
    ttk::treeview .t -columns {0 1 2 3 4 5 6} -show headings
    foreach column {0 1 2 3 4 5 6} label {Aktiv Firma Name Strasse Plz/Ort E-Mail Anzahl} {
        .t heading $column -text $label
    }
    pack .t -side left -fill both -expand 1
    update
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

# Delete every row, insert the rows (only the active ones when asked), draw.
proc floor_fill {rows only_active} {
    .t delete [.t children {}]
    foreach row $rows {
        set values [lrange $row 1 end]
        if {$only_active && [lindex $values 0] ne "x"} continue
        .t insert {} end -id [lindex $row 0] -values $values
    }
    update
}

proc floor_timed {script} {
    set t0 [clock microseconds]
    uplevel 1 $script
    return [expr {[clock microseconds] - $t0}]
}

if {[info exists ::quendal_floor_embedded]} return

lassign $argv rows_file repeats
set rows_read [floor_timed {
    set f [open $rows_file r]
    fconfigure $f -encoding utf-8
    set rows [read $f]
    close $f
    set rows [lrange $rows 0 end]  ;# parsed as a list
}]

set tk_start [floor_timed {
    package require Tk
    floor_build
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
exit 0
