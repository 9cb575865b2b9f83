#!/usr/bin/env bash
# Counts the system calls of the listing and of the in-place edit (-ver) of
# 10,000 small demos (every tenth with a PWAD footer), and of wc -c and touch
# on the same files, with strace -c -f, and works out the calls made for each
# file: the count on 10,000 demos less the count on one demo, divided by 9,999.
#
# usage: bench/syscalls.sh [program]      (default: build/tavorin of this tree)
# exit status: 0 done, 2 it could not run
#
# Needs bash and strace (Debian: apt-get install strace).

export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
prog=${1:-$here/../build/tavorin}

die() {
	printf 'syscalls: %s\n' "$*" >&2
	exit 2
}

strace -o /dev/null true 2>/dev/null || die "needs strace: apt-get install strace"
[ -x "$prog" ] && [ -f "$prog" ] || die "no program at $prog: build it, or give its path"
prog=$(cd "$(dirname "$prog")" && pwd)/$(basename "$prog")
. "$here/demos.sh" || die "cannot read $here/demos.sh"

enter_scratch syscalls

echo "making test data in $tmp ..."
make_folder many 10000 && mkdir one && cp many/d000000.lmp one/ ||
	die "cannot make the test data in $tmp"

# count name folder command...: strace -c -f of command run in folder, its
# standard output to a file, the summary into $tmp/name
count() {
	local name=$1 folder=$2
	shift 2
	(cd "$folder" && strace -c -f -o "$tmp/$name" "$@" >"$tmp/$name.out") ||
		die "$* in $folder failed"
}

# table label many one: the calls of each system call on 10,000 demos and on
# one, and the calls for each file
table() {
	echo
	printf '%-24s %12s %8s %9s\n' "$1" "10,000 demos" "1 demo" "per file"
	awk '
		# strace -c: % time, seconds, usecs/call, calls, [errors,] syscall
		FNR == 1 { f++ }
		$1 ~ /^[0-9.]+$/ && NF >= 5 && $NF != "total" { n[f, $NF] = $4; names[$NF] }
		END {
			for (s in names) {
				a = n[1, s] + 0; b = n[2, s] + 0
				printf "%-24s %12d %8d %9.2f\n", s, a, b, (a - b) / 9999
				ta += a; tb += b
			}
			printf "%-24s %12d %8d %9.2f\n", "(all)", ta, tb, (ta - tb) / 9999
		}' "$tmp/$2" "$tmp/$3" | sort -k1,1 | awk '$1 != "(all)"; $1 == "(all)" { last = $0 } END { print last }'
}

echo "counting the system calls of $prog"
count list_many many "$prog" '*.lmp'
count list_one one "$prog" '*.lmp'
table "listing" list_many list_one
# the demos are version 1.9: -ver 1.6 writes every one
count ver_many many "$prog" -ver 1.6 '*.lmp'
count ver_one one "$prog" -ver 1.6 '*.lmp'
table "-ver 1.6" ver_many ver_one

# the benchmark's yardsticks on the same files, for comparison
echo
echo "the yardsticks on the same demos:"
count wc_many many sh -c 'exec wc -c *.lmp'
count wc_one one sh -c 'exec wc -c *.lmp'
table "wc -c" wc_many wc_one
count touch_many many sh -c 'exec touch *.lmp'
count touch_one one sh -c 'exec touch *.lmp'
table "touch" touch_many touch_one
