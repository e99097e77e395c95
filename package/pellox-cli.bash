# bash completion for pellox-cli. The commands, their arguments and the
# options come from the program's own --help, so they never fall behind it;
# a PORT completes to "auto" and the ports of "pellox-cli ports".

# Folders and the files *.$1 (all files without $1) that begin with the
# word being typed, as the shell would read it: without its quotes.
_pellox_cli_files() {
  local IFS=$'\n' word=${cur#[\"\']}
  word=$(sed 's/\\\(.\)/\1/g' <<<"$word")
  compopt -o filenames 2>/dev/null
  if [[ -n ${1-} ]]; then
    COMPREPLY=($(compgen -d -- "$word") $(compgen -f -X "!*.$1" -- "$word"))
  else
    COMPREPLY=($(compgen -f -- "$word"))
  fi
}

_pellox_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  local cli=${COMP_WORDS[0]}
  local usage
  usage=$("$cli" --help 2>/dev/null) || return 0
  COMPREPLY=()

  case $prev in
    --log) _pellox_cli_files; return 0 ;;
    --lang) _pellox_cli_files lng; return 0 ;;
    -o) _pellox_cli_files rcf; return 0 ;;
  esac

  # "  name ARGS   text" under "Commands:"; "  --option [VALUE]   text" under "Options:".
  local commands options
  commands=$(sed -n '/^Commands:/,/^$/{s/^  \([a-z][a-z-]*\).*/\1/p}' <<<"$usage")
  options=$(sed -n '/^Options:/,/^$/{s/^  \(-[-a-z]*\).*/\1/p}' <<<"$usage")

  # The command is the first word that is neither an option nor an option's value.
  local i word command= args=0
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      --log | --lang | -o) ((i++)) ;;
      -*) ;;
      *) if [[ -z $command ]]; then command=$word; else ((args++)); fi ;;
    esac
  done

  if [[ $cur == -* ]]; then
    [[ $command == read ]] && options+=$'\n-o'
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return 0
  fi
  if [[ -z $command ]]; then
    COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    return 0
  fi
  grep -qxF -- "$command" <<<"$commands" || return 0

  # The placeholder of this argument in the command's line of the usage, less
  # its options: "PORT [-o FILE.rcf]" gives PORT; a last "PORT..." repeats.
  local syntax placeholder=
  local -a placeholders
  syntax=$(sed -n "/^Commands:/,/^\$/{s/^  $command \(.*\)/\1/p}" <<<"$usage" | sed 's/  .*//; s/[][]//g; s/-[a-z] [^ ]*//g')
  read -r -a placeholders <<<"$syntax"
  local n=${#placeholders[@]}
  if ((args < n)); then
    placeholder=${placeholders[args]}
  elif ((n > 0)) && [[ ${placeholders[n - 1]} == *...* ]]; then
    placeholder=${placeholders[n - 1]}
  fi
  case $placeholder in
    PORT*)
      local IFS=$'\n'
      # A USB adapter's line goes on after a tab with its description.
      COMPREPLY=($(compgen -W "auto"$'\n'"$("$cli" ports 2>/dev/null | cut -f1)" -- "$cur"))
      ;;
    *.rcf) _pellox_cli_files rcf ;;
  esac
  return 0
}
complete -F _pellox_cli pellox-cli
