# Velmora widget theme: a light look with a blue accent for the themed widgets, and the same
# colours for the classic Tk widgets. Sourcing this file defines set_theme; "set_theme light"
# selects the look. An entry in the invalid state gets a red border and a pale red field.

namespace eval velmora::theme {
    variable light
    array set light {
        bg          "#ffffff"
        fg          "#1a1a1a"
        control     "#f3f5f8"
        hover       "#e4edfa"
        pressed     "#cfdff5"
        border      "#aab2bd"
        frameborder "#cccccc"
        accent      "#1f6fd1"
        accentlight "#7eaee8"
        disabledfg  "#9a9a9a"
        invalid     "#d32f2f"
        invalidbg   "#fdecea"
        trough      "#e3e6ea"
    }
}

proc velmora::theme::create_light {} {
    variable light
    array set c [array get light]

    ttk::style theme create velmora-light -parent clam -settings {
        ttk::style configure . \
            -background $c(bg) -foreground $c(fg) \
            -bordercolor $c(border) -lightcolor $c(control) -darkcolor $c(control) \
            -troughcolor $c(trough) -fieldbackground $c(bg) \
            -selectbackground $c(accent) -selectforeground "#ffffff" \
            -focuscolor $c(accent) -insertcolor $c(fg)
        # A selection left behind in an entry without the focus turns grey.
        ttk::style map . \
            -foreground [list disabled $c(disabledfg)] \
            -background [list disabled $c(bg)] \
            -selectbackground [list !focus $c(trough)] \
            -selectforeground [list !focus $c(fg)]

        # Buttons and option menus: flat light grey faces, the accent on hover and focus.
        foreach class {TButton TMenubutton} {
            ttk::style configure $class -background $c(control) -padding {8 4} -relief flat
            ttk::style map $class \
                -background [list disabled $c(bg) pressed $c(pressed) active $c(hover) \
                                 focus $c(hover)] \
                -lightcolor [list pressed $c(pressed) active $c(hover)] \
                -darkcolor [list pressed $c(pressed) active $c(hover)] \
                -bordercolor [list disabled $c(frameborder) focus $c(accent) active $c(accent)] \
                -arrowcolor [list disabled $c(disabledfg)]
        }
        ttk::style configure TButton -anchor center
        ttk::style configure TMenubutton -arrowcolor $c(fg) -anchor w

        # Entries: the border shows the state; invalid wins over focus so errors stay visible.
        ttk::style configure TEntry -padding {4 3} -lightcolor $c(bg) -darkcolor $c(bg)
        ttk::style map TEntry \
            -bordercolor [list invalid $c(invalid) focus $c(accent) disabled $c(frameborder)] \
            -lightcolor [list invalid $c(invalid) focus $c(accentlight)] \
            -darkcolor [list invalid $c(invalid) focus $c(accentlight)] \
            -fieldbackground [list invalid $c(invalidbg) disabled $c(bg)] \
            -foreground [list disabled $c(disabledfg)]

        # The setting list of the sweep: the entries' border, the accent when it has the focus.
        ttk::style configure TCombobox -padding {4 3} -arrowcolor $c(fg)
        ttk::style map TCombobox \
            -bordercolor [list focus $c(accent) disabled $c(frameborder)] \
            -lightcolor [list focus $c(accentlight)] \
            -darkcolor [list focus $c(accentlight)] \
            -fieldbackground [list readonly $c(bg)]

        # Two pixels of border: a grey line outside, a white one inside, so that the children
        # never cover the line.
        ttk::style configure TLabelframe -bordercolor $c(frameborder) \
            -lightcolor $c(bg) -darkcolor $c(bg) -relief solid -borderwidth 2
        ttk::style configure TLabelframe.Label -foreground $c(accent)

        ttk::style configure TScrollbar -background $c(control) -arrowcolor $c(fg) \
            -bordercolor $c(frameborder) -lightcolor $c(control) -darkcolor $c(control)
        ttk::style map TScrollbar -background [list pressed $c(pressed) active $c(hover)]

        # Progress bars: the accent on the trough, so the bar shows against the page.
        ttk::style configure TProgressbar -background $c(accent) -troughcolor $c(trough) \
            -bordercolor $c(frameborder) -lightcolor $c(accent) -darkcolor $c(accent)
    }
}

# tk_setPalette gives every widget that has a -foreground option an explicit colour, themed
# entries and labels included, and an explicit colour wins over the theme's grey for a
# disabled widget. Hand the themed widgets' text colour back to the theme.
proc velmora::theme::release_themed_foreground {w} {
    variable light
    set class [winfo class $w]
    if {![catch {$w cget -style}] && ![catch {$w cget -foreground} fg]} {
        if {$fg eq $light(fg)} {
            $w configure -foreground {}
        }
        # Widgets of this class made later take no colour from the option database either.
        option add *$class.foreground {} 61
    }
    foreach child [winfo children $w] {
        release_themed_foreground $child
    }
}

# Selects the look; "light" is the one variant.
proc set_theme {mode} {
    switch -- $mode {
        light {
            if {"velmora-light" ni [ttk::style theme names]} {
                velmora::theme::create_light
            }
            ttk::style theme use velmora-light
            # Classic widgets (frames, labels, menus, text) take the same colours; colours
            # given explicitly to a widget are kept.
            tk_setPalette \
                background $::velmora::theme::light(bg) \
                foreground $::velmora::theme::light(fg) \
                activeBackground $::velmora::theme::light(hover) \
                activeForeground $::velmora::theme::light(fg) \
                highlightColor $::velmora::theme::light(accent) \
                highlightBackground $::velmora::theme::light(bg) \
                selectBackground $::velmora::theme::light(accent) \
                selectForeground "#ffffff" \
                troughColor $::velmora::theme::light(trough) \
                disabledForeground $::velmora::theme::light(disabledfg) \
                insertBackground $::velmora::theme::light(fg)
            velmora::theme::release_themed_foreground .
        }
        default {
            error "unknown theme variant \"$mode\": use light"
        }
    }
}
