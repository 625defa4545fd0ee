# bash completion for tolvarenctl                          -*- shell-script -*-
# Subcommands, options, lighting fields and their values, profile numbers and
# profile files. Needs nothing of the bash-completion package.

_tolvarenctl_commands="info profile backup restore resend show keymap macros keys assign macro lighting keycolors rules watch doctor"
_tolvarenctl_lighting_fields="mode brightness speed direction color multicolor four-color report-rate"

# The stable key names, as 'tolvarenctl keys' prints them.
_tolvarenctl_keys="Esc 1 2 3 4 5 6 7 8 9 0 Minus Equal Backspace Tab Q W E R T Y U I O P
LeftBracket RightBracket Enter LCtrl A S D F G H J K L Semicolon Quote Grave
LShift Backslash Z X C V B N M Comma Period Slash RShift NumMultiply LAlt
Space CapsLock F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 Pause ScrollLock Num7 Num8
Num9 NumMinus Num4 Num5 Num6 NumPlus Num1 Num2 Num3 Num0 NumDecimal SysReq
K45 F11 F12 F13 Roma KL KR K56 Chg NChg K14 K107 PrevTrack NextTrack
NumEnter RCtrl Mute Calc PlayPause StopPlay VolumeDown VolumeUp WWWHome
NumDivide PrintScreen RAlt NumLock Break Home Up PageUp Left Right End Down
PageDown Insert Delete LWin RWin App Power Sleep WheelUp WheelDown Wake
WWWSearch WWWFavorite WWWRefresh WWWStop WWWForward WWWBack MyPC Mail
MediaPlayer PanLeft PanRight DoubleClick MouseLeft MouseRight MouseMiddle
ZoomOut ZoomIn Copy Cut Paste Minimize Maximize Word Excel PowerPoint
Calendar G1 G2 G3 G4 G5 G6 G7 G8 G9 B:G1 B:G2 B:G3 B:G4 B:G5 B:G6 B:G7 B:G8
B:G9"
# The typed action words of assign (KEY=ACTION).
_tolvarenctl_action_words="default disabled mod:lctrl mod:lshift mod:lalt mod:lwin mod:rctrl mod:rshift
mod:ralt mod:rwin mouse:left mouse:right mouse:middle wheel:up wheel:down media:play media:stop
media:prev media:next media:mute media:volume-up media:volume-down media:player media:mail media:calc
media:my-pc media:home media:search media:back media:forward media:refresh media:web-stop
media:favorites fn:1 fn:2 fn:3 fn:4 fn:5 fn:6 fn:7 fn:8 fn:9 fn:10 fn:11 macro:"

# KEY=ACTION of assign: a key name and '=', then the actions after it. bash
# splits words at '=' and ':', so the whole word is taken from the line and
# each candidate given from the last of those on.
_tolvarenctl_assign() {
  local line=${COMP_LINE:0:COMP_POINT}
  local word=${line##*[[:space:]]} candidates= name
  if [[ $word == *=* ]]; then
    local key=${word%%=*}
    for name in $_tolvarenctl_keys $_tolvarenctl_action_words; do candidates+=" $key=$name"; done
  else
    for name in $_tolvarenctl_keys; do candidates+=" $name="; done
  fi
  local IFS=$'\n'
  COMPREPLY=($(compgen -W "${candidates// /$'\n'}" -- "$word"))
  local head=${word%"${word##*[=:]}"}
  [ -n "$head" ] && COMPREPLY=("${COMPREPLY[@]#"$head"}")
  compopt -o nospace 2>/dev/null
}

# The values of a lighting field, when there is a fixed set.
_tolvarenctl_lighting_values() {
  case $1 in
    brightness | speed) echo "0 1 2 3 4" ;;
    direction) echo "forward back" ;;
    multicolor) echo "on off" ;;
    four-color) echo "red yellow green blue" ;;
    report-rate) echo "0 1 2 3" ;;
  esac
}

# Profile files (.fwc) and the folders that may hold them.
_tolvarenctl_profile_files() {
  compopt -o filenames 2>/dev/null
  local IFS=$'\n'
  COMPREPLY=($(compgen -d -- "$1") $(compgen -f -X '!*.[fF][wW][cC]' -- "$1"))
}

_tolvarenctl() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()

  # The word before names what this one is the value of.
  case $prev in
    --trace)
      compopt -o filenames 2>/dev/null
      local IFS=$'\n'
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
    --profile)
      COMPREPLY=($(compgen -W "1 2 3" -- "$cur"))
      return
      ;;
    --user-mode)
      COMPREPLY=($(compgen -W "1 2 3 4 5 6 7 8 9 10" -- "$cur"))
      return
      ;;
    --sim-script)
      COMPREPLY=($(compgen -W "- 'wait ' unplug plug deny allow 'event '" -- "$cur"))
      return
      ;;
  esac

  # The command, and the words after it that are not options or their values.
  local command= i word
  local -a args=()
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      --trace | --profile | --user-mode | --sim-script | --name | --cycles | --type | --pause) ((i++)) ;;
      -*) ;;
      *) if [ -z "$command" ]; then command=$word; else args+=("$word"); fi ;;
    esac
  done

  local common="--simulate --simulate= --trace --help"
  if [[ $cur == -* ]]; then
    local own=
    case $command in
      "") own="--version" ;;
      keymap | lighting) own="--profile --json" ;;
      assign) own="--profile" ;;
      info | profile | show | macros | keys | doctor | rules) own="--json" ;;
      macro) own="--name --cycles --type --pause" ;;
      keycolors) own="--profile --user-mode" ;;
      watch) own="--sim-script --json" ;;
    esac
    COMPREPLY=($(compgen -W "$common $own" -- "$cur"))
    [[ ${COMPREPLY[0]:-} == *= ]] && compopt -o nospace 2>/dev/null
    return
  fi

  case $command in
    "") COMPREPLY=($(compgen -W "$_tolvarenctl_commands" -- "$cur")) ;;
    profile) ((${#args[@]} == 0)) && COMPREPLY=($(compgen -W "1 2 3" -- "$cur")) ;;
    restore | show) ((${#args[@]} == 0)) && _tolvarenctl_profile_files "$cur" ;;
    assign) _tolvarenctl_assign ;;
    macro) ((${#args[@]} == 0)) && COMPREPLY=($(compgen -W "add rename delete" -- "$cur")) ;;
    rules)
      # rules add APP PROFILE | remove APP | default 1|2|3|none | list
      case ${#args[@]}:${args[0]:-} in
        0:) COMPREPLY=($(compgen -W "add remove default list" -- "$cur")) ;;
        1:default) COMPREPLY=($(compgen -W "1 2 3 none" -- "$cur")) ;;
        2:add) COMPREPLY=($(compgen -W "1 2 3" -- "$cur")) ;;
      esac
      ;;
    backup)
      if ((${#args[@]} == 0)); then
        compopt -o filenames 2>/dev/null
        local IFS=$'\n'
        COMPREPLY=($(compgen -f -- "$cur"))
      fi
      ;;
    lighting)
      # FIELD VALUE pairs: an even count of words before this one asks for a field.
      if ((${#args[@]} % 2 == 0)); then
        COMPREPLY=($(compgen -W "$_tolvarenctl_lighting_fields" -- "$cur"))
      else
        COMPREPLY=($(compgen -W "$(_tolvarenctl_lighting_values "${args[-1]}")" -- "$cur"))
      fi
      ;;
  esac
}
complete -F _tolvarenctl tolvarenctl
