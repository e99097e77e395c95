# bash completion for pellox-cli. The commands, their arguments, the options
# and the language files that come with the program are read from its own
# --help, so they never fall behind it; a PORT completes to "auto" and the
# ports of "pellox-cli ports".

# Folders and the files *.$1 (all files without $1) that begin with the
# word being typed, as the shell would read it: without its quotes; and the
# words of $2 (one per line) that begin with it, each once.
_pellox_cli_files() {
  local IFS=$'\n' word=${cur#[\"\']}
  word=$(sed 's/\\\(.\)/\1/g' <<<"$word")
  compopt -o filenames 2>/dev/null
  if [[ -n ${1-} ]]; then
    COMPREPLY=($({
      compgen -d -- "$word"
      compgen -f -X "!*.$1" -- "$word"
      compgen -W "${2-}" -- "$word"
    } | sort -u))
  else
    COMPREPLY=($(compgen -f -- "$word"))
  fi
}

# The words of the line in words and cword. Bash parts a word at each ':'
# (COMP_WORDBREAKS), and a network port's name (rfc2217://HOST:PORT) holds
# two: the pieces that touch in the line are one word again.
_pellox_cli_words() {
  words=("${COMP_WORDS[@]}")
  cword=$COMP_CWORD
  [[ -n ${COMP_LINE-} ]] || return 0
  local line=${COMP_LINE:0:${COMP_POINT:-${#COMP_LINE}}} pos=0 i touch w
  local -a joined=()
  for ((i = 0; i < ${#COMP_WORDS[@]}; i++)); do
    w=${COMP_WORDS[i]}
    touch=1
    while ((pos < ${#line})) && [[ ${line:pos:1} == [[:space:]] ]]; do
      ((pos++))
      touch=0
    done
    if ((i > 0 && touch)) && [[ $w == :* || ${joined[${#joined[@]} - 1]} == *: ]]; then
      joined[${#joined[@]} - 1]+=$w
    else
      joined+=("$w")
    fi
    ((pos += ${#w}))
    ((i == COMP_CWORD)) && cword=$((${#joined[@]} - 1))
  done
  words=("${joined[@]}")
}

_pellox_cli() {
  local -a words
  local cword
  _pellox_cli_words
  local cur=${words[cword]} prev=
  ((cword > 0)) && prev=${words[cword - 1]}
  local cli=${words[0]}
  local usage
  usage=$("$cli" --help 2>/dev/null) || return 0
  COMPREPLY=()

  case $prev in
    --log) _pellox_cli_files; return 0 ;;
    --lang)
      # "  /path/Pellox-Russian.lng" under "Language files...:"
      _pellox_cli_files lng "$(sed -n '/^Language files/,/^$/{s/^  \(.*\.lng\)$/\1/p}' <<<"$usage")"
      return 0
      ;;
    -o) _pellox_cli_files rcf; return 0 ;;
  esac

  # "  name ARGS   text" under "Commands:"; "  --option [VALUE]   text" under "Options:".
  local commands options
  commands=$(sed -n '/^Commands:/,/^$/{s/^  \([a-z][a-z-]*\).*/\1/p}' <<<"$usage")
  options=$(sed -n '/^Options:/,/^$/{s/^  \(-[-a-z]*\).*/\1/p}' <<<"$usage")

  # The command is the first word that is neither an option nor an option's value.
  local i word command= args=0 output=
  for ((i = 1; i < cword; i++)); do
    word=${words[i]}
    case $word in
      -o) output=1; ((i++)) ;;
      --log | --lang) ((i++)) ;;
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
  # read PORT takes -o FILE.rcf once.
  if [[ $command == read && -z $placeholder && -z $output ]]; then
    COMPREPLY=($(compgen -W "-o" -- "$cur"))
    return 0
  fi
  case $placeholder in
    PORT*)
      local IFS=$'\n'
      # A USB adapter's line goes on after a tab with its description.
      COMPREPLY=($(compgen -W "auto"$'\n'"$("$cli" ports 2>/dev/null | cut -f1)" -- "$cur"))
      # Bash puts a reply in place of the piece after the last ':' only.
      if [[ $cur == *:* && ${COMP_WORDBREAKS-:} == *:* ]]; then
        local colon=${cur%"${cur##*:}"}
        COMPREPLY=("${COMPREPLY[@]#"$colon"}")
      fi
      ;;
    *.rcf) _pellox_cli_files rcf ;;
  esac
  return 0
}
complete -F _pellox_cli pellox-cli
