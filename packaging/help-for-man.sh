#!/bin/sh
# Runs a command's --help for help2man and puts its usage where help2man looks for it: "Usage:"
# with each form of the command on one line (continuation lines joined, later forms as "or:").
#   help-for-man.sh COMMAND [ARGUMENTS]
command="$1"
shift
"$command" "$@" | awk -v name="$(basename "$command")" '
  function flush() { if (line != "") print line; line = "" }
  NR == 1 && /^usage:/ { sub(/^usage:/, "Usage:"); usage = 1; line = $0; next }
  usage && /^[ \t]/ {
    text = $0; sub(/^[ \t]+/, "", text)
    if (index(text, name " ") == 1) { flush(); line = "  or: " text } else line = line " " text
    next
  }
  usage { flush(); usage = 0 }
  { print }
  END { flush() }'
