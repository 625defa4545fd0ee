# fish completion for tolvarenctl: subcommands, options, lighting fields and
# their values, profile numbers and profile files.

set -l commands info profile backup restore resend show keymap macros lighting keycolors watch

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
complete -c tolvarenctl -n "not __fish_seen_subcommand_from $commands" -a lighting -d "Show or change a profile's lighting"
complete -c tolvarenctl -n "not __fish_seen_subcommand_from $commands" -a keycolors -d "Send a profile's per-key colours"
complete -c tolvarenctl -n "not __fish_seen_subcommand_from $commands" -a watch -d 'Print connections and events until interrupted'

complete -c tolvarenctl -n '__fish_seen_subcommand_from profile' -a '1 2 3' -d 'Onboard profile'
complete -c tolvarenctl -n '__fish_seen_subcommand_from backup' -F
complete -c tolvarenctl -n '__fish_seen_subcommand_from restore show' -k -a '(__fish_complete_suffix .fwc)'
complete -c tolvarenctl -n '__fish_seen_subcommand_from keymap lighting keycolors' -l profile -x -a '1 2 3' -d 'Onboard profile'
complete -c tolvarenctl -n '__fish_seen_subcommand_from keycolors' -l user-mode -x -a '1 2 3 4 5 6 7 8 9 10' -d 'User mode'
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
