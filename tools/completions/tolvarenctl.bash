# bash completion for tolvarenctl                          -*- shell-script -*-
# Subcommands, options, lighting fields and their values, profile numbers and
# profile files. Needs nothing of the bash-completion package.

_tolvarenctl_commands="info profile backup restore resend show keymap macros lighting keycolors watch"
_tolvarenctl_lighting_fields="mode brightness speed direction color multicolor four-color report-rate"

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
      --trace | --profile | --user-mode | --sim-script) ((i++)) ;;
      -*) ;;
      *) if [ -z "$command" ]; then command=$word; else args+=("$word"); fi ;;
    esac
  done

  local common="--simulate --simulate= --trace --help"
  if [[ $cur == -* ]]; then
    local own=
    case $command in
      "") own="--version" ;;
      keymap | lighting) own="--profile" ;;
      keycolors) own="--profile --user-mode" ;;
      watch) own="--sim-script" ;;
    esac
    COMPREPLY=($(compgen -W "$common $own" -- "$cur"))
    [[ ${COMPREPLY[0]:-} == *= ]] && compopt -o nospace 2>/dev/null
    return
  fi

  case $command in
    "") COMPREPLY=($(compgen -W "$_tolvarenctl_commands" -- "$cur")) ;;
    profile) ((${#args[@]} == 0)) && COMPREPLY=($(compgen -W "1 2 3" -- "$cur")) ;;
    restore | show) ((${#args[@]} == 0)) && _tolvarenctl_profile_files "$cur" ;;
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
