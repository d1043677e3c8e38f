# Runs the zsh completion of kazoemi-cli with zsh's completion functions replaced by ones that print
# what they are given, one argument a line, so a test can read the specs it hands to _arguments.
# Usage: zsh -f zsh_completion_stub.zsh COMPLETION-FILE WORD...  (the words after kazoemi-cli)
_arguments() { local a; for a in "$@"; do print -r -- "$a"; done }
_values() { print -r -- "values $*" }
_files() { print -r -- files }
_alternative() { print -r -- "alternative $*" }
file=$1; shift
words=(kazoemi-cli "$@"); CURRENT=${#words}
source "$file"
