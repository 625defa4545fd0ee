# fish completion for tolvarenctl: subcommands, options, lighting fields and
# their values, profile numbers and profile files.

set -l commands info profile backup restore resend show keymap macros keys assign macro lighting keycolors rules watch doctor

complete -c tolvarenctl -f
complete -c tolvarenctl -l simulate -d 'Use the simulated keyboard (=STATEFILE keeps its memory)'
complete -c tolvarenctl -l trace -r -F -d 'Append every report exchanged to FILE'
complete -c tolvarenctl -s h -l help -d 'Show the help and exit'
complete -c tolvarenctl -n "not __fish_seen_subcommand_from $commands" -l version -d 'Show the version and exit'

complete -c tolvarenctl -n "not __fish_seen_subcommand_from $commands" -a info -d 'Print the active profile, macro capacity and lighting modes'
complete -c tolvarenctl -n "not __fish_seen_subcommand_from $commands" -a profile -d 'Print the active onboard profile, or set it'
complete -c tolvarenctl -n "not __fish_seen_subcommand_from $commands" -a backup -d "Save the keyboard's key maps and macros to a profile file"
complete -c tolvarenctl -n "not __fish_seen_subcommand_from $commands" -a restore -d "Send a profile file to the keyboard's three profiles"
complete -c tolvarenctl -n "not __fish_seen_subcommand_from $commands" -a resend -d 'Send again a configuration whose send did not finish'
complete -c tolvarenctl -n "not __fish_seen_subcommand_from $commands" -a show -d "Print a profile file's key maps and macros"
complete -c tolvarenctl -n "not __fish_seen_subcommand_from $commands" -a keymap -d 'Print the key map of an onboard profile'
complete -c tolvarenctl -n "not __fish_seen_subcommand_from $commands" -a macros -d 'Print the macros the keyboard holds'
complete -c tolvarenctl -n "not __fish_seen_subcommand_from $commands" -a keys -d 'Print the stable key names'
complete -c tolvarenctl -n "not __fish_seen_subcommand_from $commands" -a assign -d 'Give keys new actions (KEY=ACTION...)'
complete -c tolvarenctl -n "not __fish_seen_subcommand_from $commands" -a macro -d 'Add, rename or delete a macro'
complete -c tolvarenctl -n "not __fish_seen_subcommand_from $commands" -a doctor -d 'Check what the keyboard and the program need'
complete -c tolvarenctl -n "not __fish_seen_subcommand_from $commands" -a lighting -d "Show or change a profile's lighting"
complete -c tolvarenctl -n "not __fish_seen_subcommand_from $commands" -a keycolors -d "Send a profile's per-key colours"
complete -c tolvarenctl -n "not __fish_seen_subcommand_from $commands" -a watch -d 'Print connections and events until interrupted'
complete -c tolvarenctl -n "not __fish_seen_subcommand_from $commands" -a rules -d "Make the keyboard's profile follow the application in front"

complete -c tolvarenctl -n '__fish_seen_subcommand_from profile' -a '1 2 3' -d 'Onboard profile'
complete -c tolvarenctl -n '__fish_seen_subcommand_from backup' -F
complete -c tolvarenctl -n '__fish_seen_subcommand_from restore show' -k -a '(__fish_complete_suffix .fwc)'
complete -c tolvarenctl -n '__fish_seen_subcommand_from keymap lighting keycolors' -l profile -x -a '1 2 3' -d 'Onboard profile'
complete -c tolvarenctl -n '__fish_seen_subcommand_from keycolors' -l user-mode -x -a '1 2 3 4 5 6 7 8 9 10' -d 'User mode'
complete -c tolvarenctl -n '__fish_seen_subcommand_from info profile show keymap macros keys lighting watch doctor' -l json -d 'Print JSON'
complete -c tolvarenctl -n '__fish_seen_subcommand_from assign' -l profile -x -a '1 2 3' -d 'Onboard profile'
complete -c tolvarenctl -n '__fish_seen_subcommand_from macro; and not __fish_seen_subcommand_from add rename delete' -a 'add rename delete'
complete -c tolvarenctl -n '__fish_seen_subcommand_from macro' -l name -x -d 'Name of the new macro'
complete -c tolvarenctl -n '__fish_seen_subcommand_from macro' -l cycles -x -d 'How often it plays, 1 to 255'
complete -c tolvarenctl -n '__fish_seen_subcommand_from macro' -l type -x -d 'Steps that type TEXT'
complete -c tolvarenctl -n '__fish_seen_subcommand_from macro' -l pause -x -d 'Pause after each typed step'
complete -c tolvarenctl -n '__fish_seen_subcommand_from rules; and not __fish_seen_subcommand_from add remove default list' -a 'add remove default list'
complete -c tolvarenctl -n '__fish_seen_subcommand_from rules; and __fish_seen_subcommand_from default' -a '1 2 3 none' -d 'Profile of other applications'
complete -c tolvarenctl -n '__fish_seen_subcommand_from rules; and __fish_seen_subcommand_from add; and test (count (commandline -opc)) -ge 4' -a '1 2 3' -d 'Profile'
complete -c tolvarenctl -n '__fish_seen_subcommand_from rules' -l json -d 'Print JSON (list)'
complete -c tolvarenctl -n '__fish_seen_subcommand_from watch' -l sim-script -x -d 'Drive the simulated keyboard (- reads standard input)'

# lighting: FIELD VALUE pairs. The last word names the field a value is for.
function __tolvarenctl_lighting_wants
    set -l words (commandline -opc)
    set -l args
    set -l skip 0
    set -l seen 0
    for word in $words[2..-1]
        if test $skip = 1
            set skip 0
            continue
        end
        switch $word
            case --profile --trace
                set skip 1
            case '-*'
            case '*'
                if test $seen = 0
                    set seen 1
                else
                    set -a args $word
                end
        end
    end
    if test (math (count $args) % 2) = 0
        test "$argv[1]" = field
    else
        test "$argv[1]" = $args[-1]
    end
end

complete -c tolvarenctl -n '__fish_seen_subcommand_from lighting; and __tolvarenctl_lighting_wants field' \
    -a 'mode brightness speed direction color multicolor four-color report-rate'
complete -c tolvarenctl -n '__fish_seen_subcommand_from lighting; and __tolvarenctl_lighting_wants brightness' -a '0 1 2 3 4'
complete -c tolvarenctl -n '__fish_seen_subcommand_from lighting; and __tolvarenctl_lighting_wants speed' -a '0 1 2 3 4'
complete -c tolvarenctl -n '__fish_seen_subcommand_from lighting; and __tolvarenctl_lighting_wants direction' -a 'forward back'
complete -c tolvarenctl -n '__fish_seen_subcommand_from lighting; and __tolvarenctl_lighting_wants multicolor' -a 'on off'
complete -c tolvarenctl -n '__fish_seen_subcommand_from lighting; and __tolvarenctl_lighting_wants four-color' -a 'red yellow green blue'
complete -c tolvarenctl -n '__fish_seen_subcommand_from lighting; and __tolvarenctl_lighting_wants report-rate' -a '0 1 2 3'

# assign: KEY= first, then after the '=' a key name or an action word.
set -g __tolvarenctl_keys Esc 1 2 3 4 5 6 7 8 9 0 Minus Equal Backspace Tab Q W E R T Y U I O P LeftBracket RightBracket Enter LCtrl A S D F G H J K L Semicolon Quote Grave LShift Backslash Z X C V B N M Comma Period Slash RShift NumMultiply LAlt Space CapsLock F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 Pause ScrollLock Num7 Num8 Num9 NumMinus Num4 Num5 Num6 NumPlus Num1 Num2 Num3 Num0 NumDecimal SysReq K45 F11 F12 F13 Roma KL KR K56 Chg NChg K14 K107 PrevTrack NextTrack NumEnter RCtrl Mute Calc PlayPause StopPlay VolumeDown VolumeUp WWWHome NumDivide PrintScreen RAlt NumLock Break Home Up PageUp Left Right End Down PageDown Insert Delete LWin RWin App Power Sleep WheelUp WheelDown Wake WWWSearch WWWFavorite WWWRefresh WWWStop WWWForward WWWBack MyPC Mail MediaPlayer PanLeft PanRight DoubleClick MouseLeft MouseRight MouseMiddle ZoomOut ZoomIn Copy Cut Paste Minimize Maximize Word Excel PowerPoint Calendar G1 G2 G3 G4 G5 G6 G7 G8 G9 B:G1 B:G2 B:G3 B:G4 B:G5 B:G6 B:G7 B:G8 B:G9
set -g __tolvarenctl_actions default disabled mod:lctrl mod:lshift mod:lalt mod:lwin mod:rctrl mod:rshift mod:ralt mod:rwin mouse:left mouse:right mouse:middle wheel:up wheel:down media:play media:stop media:prev media:next media:mute media:volume-up media:volume-down media:player media:mail media:calc media:my-pc media:home media:search media:back media:forward media:refresh media:web-stop media:favorites fn:1 fn:2 fn:3 fn:4 fn:5 fn:6 fn:7 fn:8 fn:9 fn:10 fn:11 macro:
function __tolvarenctl_assignments
    set -l word (commandline -ct)
    if string match -q -- '*=*' $word
        set -l key (string split -m 1 = -- $word)[1]
        for name in $__tolvarenctl_keys $__tolvarenctl_actions
            echo $key=$name
        end
    else
        printf '%s=\n' $__tolvarenctl_keys
    end
end
complete -c tolvarenctl -n '__fish_seen_subcommand_from assign' -a '(__tolvarenctl_assignments)'
