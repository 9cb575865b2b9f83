#!/usr/bin/env bash
# Times tavorin's file-to-file jobs, listing and in-place edit against cp,
# wc -c and touch doing the same amount of file work, side by side in one
# run, and measures its peak memory on a tiny and a huge demo.
#
# usage: bench/run.sh [program]      (default: build/tavorin of this tree)
# exit status: 0 every goal holds, 1 a goal fails, 2 the bench could not run
# environment: RUNS (timed pairs per job, default 9),
#              TMPDIR (where the test data goes, about 3.5 GiB, default /tmp)
#
# Needs bash 5 or later and GNU time (Debian: apt-get install time).

export LC_ALL=C

prog=${1:-$(dirname "$0")/../build/tavorin}
runs=${RUNS:-9}

die() {
	printf 'bench: %s\n' "$*" >&2
	exit 2
}

[ "${BASH_VERSINFO[0]}" -ge 5 ] || die "needs bash 5 or later (for EPOCHREALTIME)"
/usr/bin/time -f %M true >/dev/null 2>&1 ||
	die "needs GNU time as /usr/bin/time: apt-get install time"
[ -x "$prog" ] && [ -f "$prog" ] || die "no program at $prog: build it, or give its path"
case $runs in '' | *[!0-9]* | 0) die "RUNS must be a whole number of at least 1" ;; esac
prog=$(cd "$(dirname "$prog")" && pwd)/$(basename "$prog")

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavorin-bench.XXXXXX") || die "cannot make a temporary folder"
trap 'rm -rf "$tmp"' EXIT
trap 'exit 130' INT TERM
cd "$tmp" || die "cannot enter $tmp"
free_kib=$(df -Pk . | awk 'NR == 2 { print $4 }')
[ "${free_kib:-0}" -ge $((4 * 1024 * 1024)) ] ||
	die "needs 4 GiB free in ${TMPDIR:-/tmp} (set TMPDIR to a folder on a larger disk)"

# --- test data -------------------------------------------------------------

new_header='\155\002\001\001\000\000\000\000\000\001\001\001\001' # v1.9, four players
old_header='\002\001\001\001\001\001\001'                         # 7-byte header, four players
# 15 bytes of player input; the line end that yes adds makes a 16-byte tic
tic=$'\x19\x01\x03\x01\x32\xfc\xf8\x02\xe7\x05\x08\x01\x0c\xf4\x10'

# make_demo file header tics: the header, that many four-player tics, the end marker
make_demo() {
	{
		printf "$2"
		yes "$tic" | head -c $(($3 * 16))
		printf '\200'
	} >"$1"
}

# a folder of 10,000 small demos of one to four players and 35 to 1400 tics
make_folder() {
	local flags=('\001\000\000\000' '\001\001\000\000' '\001\001\001\000' '\001\001\001\001')
	local fmt=() body k i name
	for ((k = 0; k < 16; k++)); do
		body=
		for ((i = 0; i < 35 * (k + 1) * (k % 4 + 1); i++)); do body+='\031\000\003\001'; done
		fmt[k]='\155\002\001\001\000\000\000\000\000'${flags[k % 4]}$body'\200'
	done
	mkdir "$1" || return
	for ((i = 0; i < 10000; i++)); do
		printf -v name '%s/d%05d.lmp' "$1" "$i"
		printf "${fmt[i % 16]}" >"$name" || return
	done
}

big_tics=$((16 * 1024 * 1024))   # 256 MiB of tics
huge_tics=$((64 * 1024 * 1024))  # 1 GiB of tics
small_tics=63                    # a 1022-byte demo

echo "making test data in $tmp ..."
make_demo big.lmp "$new_header" $big_tics &&
	make_demo old_big.lmp "$old_header" $big_tics &&
	make_demo huge.lmp "$new_header" $huge_tics &&
	make_demo old_huge.lmp "$old_header" $huge_tics &&
	make_demo small.lmp "$new_header" $small_tics &&
	make_demo old_small.lmp "$old_header" $small_tics &&
	make_folder many || die "cannot make the test data in $tmp"
sync

# A file system that shares blocks between copies would make cp copy nothing;
# there the yardstick is a real copy.
cp_opts=()
if cp --reflink=always small.lmp reflink.lmp 2>/dev/null; then
	cp_opts=(--reflink=never)
	echo "note: this file system shares copied blocks; the yardstick is cp --reflink=never"
fi
rm -f reflink.lmp

# --- timing ----------------------------------------------------------------

# run_timed fn: run the shell function fn after the preparation $before and
# put its wall time in microseconds into $us and its exit status into $st
run_timed() {
	local t0
	$before
	t0=${EPOCHREALTIME/./}
	"$1"
	st=$?
	us=$((${EPOCHREALTIME/./} - t0))
}

# compare label goal job yardstick check: one untimed pair that must succeed
# (check then tests the job's result), then $runs timed pairs, the order
# swapped every other pair; prints the medians and the median of the pair
# ratios job/yardstick, and records whether that ratio is within goal
compare() {
	local label=$1 goal=$2 job=$3 yard=$4 check=$5 i ja yb
	run_timed "$job"
	[ $st -eq 0 ] || die "$label: the job failed with exit status $st"
	$check || die "$label: the job ran but its result is wrong"
	run_timed "$yard"
	[ $st -eq 0 ] || die "$label: the yardstick failed with exit status $st"
	: >"$tmp/pairs"
	for ((i = 0; i < runs; i++)); do
		if ((i % 2)); then
			run_timed "$yard"; yb=$us
			run_timed "$job"; ja=$us
		else
			run_timed "$job"; ja=$us
			run_timed "$yard"; yb=$us
		fi
		echo "$ja $yb" >>"$tmp/pairs"
	done
	awk -v label="$label" -v goal="$goal" '
		function median(a, n,   i, j, t) {
			for (i = 2; i <= n; i++)
				for (j = i; j > 1 && a[j - 1] > a[j]; j--) {
					t = a[j]; a[j] = a[j - 1]; a[j - 1] = t
				}
			return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
		}
		{ ja[NR] = $1 / 1e6; yb[NR] = $2 / 1e6; r[NR] = $2 > 0 ? $1 / $2 : 1e9 }
		END {
			m = median(r, NR)
			# r is sorted now: r[1] and r[NR] are the lowest and highest ratio
			printf "%-34s %8.3f s %8.3f s %7.2f %5.2f-%-5.2f  <= %-4s %s\n", label,
				median(ja, NR), median(yb, NR), m, r[1], r[NR], goal,
				m <= goal ? "holds" : "FAILS"
		}' "$tmp/pairs" | tee -a "$tmp/verdicts"
}

before=clear_outputs
clear_outputs() { rm -f out.lmp copy.lmp; }
size() { wc -c <"$1" | tr -d ' '; }

cut_job() { "$prog" -cut 10 20 big.lmp out.lmp >/dev/null; }
chop_job() { "$prog" -chop 100 big.lmp out.lmp >/dev/null; }
wait_job() { "$prog" -wait 100 big.lmp out.lmp >/dev/null; }
convert_job() { "$prog" -convert old_big.lmp out.lmp >/dev/null; }
copy_big() { cp "${cp_opts[@]}" big.lmp copy.lmp; }
copy_old_big() { cp "${cp_opts[@]}" old_big.lmp copy.lmp; }
big_size=$((13 + big_tics * 16 + 1))
cut_ok() { [ "$(size out.lmp)" -eq $((big_size - 11 * 16)) ]; }
chop_ok() { [ "$(size out.lmp)" -eq $((big_size - 100 * 16)) ]; }
wait_ok() { [ "$(size out.lmp)" -eq $((big_size + 100 * 16)) ]; }
convert_ok() { cmp -s -n $((big_size - 13)) -i 13:7 out.lmp old_big.lmp && [ "$(size out.lmp)" -eq $big_size ]; }

echo "timing $prog: $runs pairs a job, medians"
echo
printf '%-34s %10s %10s %7s %-11s  %-7s %s\n' job tavorin yardstick ratio " spread" goal verdict
compare "-cut 10 20, 256 MiB, vs cp" 1.2 cut_job copy_big cut_ok
compare "-chop 100, 256 MiB, vs cp" 1.2 chop_job copy_big chop_ok
compare "-wait 100, 256 MiB, vs cp" 1.2 wait_job copy_big wait_ok
compare "-convert, 256 MiB, vs cp" 1.2 convert_job copy_old_big convert_ok
rm -f out.lmp copy.lmp

cd many || die "cannot enter the folder of small demos"
files=(*.lmp)
before=:
list_job() { "$prog" '*.lmp' >"$tmp/list.txt"; }
wc_files() { wc -c "${files[@]}" >"$tmp/wc.txt"; }
list_ok() { [ "$(grep -c '^$' "$tmp/list.txt")" -eq $((${#files[@]} - 1)) ]; }
# each edit flips the version between 1.6 and 1.9, so that every run writes
ver=1.6
edit_job() {
	"$prog" -ver $ver '*.lmp' >"$tmp/edit.txt"
	st=$?
	if [ $ver = 1.6 ]; then ver=1.9; else ver=1.6; fi
	return $st
}
touch_files() { touch "${files[@]}"; }
edit_ok() { [ "$(od -An -tu1 -N1 "${files[0]}" | tr -d ' ')" -eq 106 ]; }
compare "listing 10,000 demos vs wc -c" 2 list_job wc_files list_ok
compare "-ver of 10,000 demos vs touch" 2 edit_job touch_files edit_ok
cd "$tmp" || die "cannot enter $tmp"

# --- peak memory -----------------------------------------------------------

# peak args...: the largest resident size in KiB of one run of the program
peak() {
	/usr/bin/time -f %M -o "$tmp/peak" "$prog" "$@" >/dev/null ||
		die "$prog $* failed"
	rm -f out.lmp
	tail -n 1 "$tmp/peak"
}

echo
printf '%-34s %10s %10s   %-7s %s\n' "peak memory (KiB)" "1 KiB" "1 GiB" goal verdict
memory() {
	local label=$1 small=$2 huge=$3 a b
	shift 3
	a=$(peak "$@" "$small" out.lmp) || exit
	b=$(peak "$@" "$huge" out.lmp) || exit
	printf '%-34s %10d %10d   < 4096  %s\n' "$label" "$a" "$b" \
		"$( ((a < 4096 && b < 4096)) && echo holds || echo FAILS)" | tee -a "$tmp/verdicts"
}
memory "-cut 10 20" small.lmp huge.lmp -cut 10 20
memory "-chop 10" small.lmp huge.lmp -chop 10
memory "-wait 100" small.lmp huge.lmp -wait 100
memory "-convert" old_small.lmp old_huge.lmp -convert

echo
failed=$(grep -c 'FAILS$' "$tmp/verdicts")
if [ "$failed" -eq 0 ]; then
	echo "every goal holds"
else
	echo "$failed of $(wc -l <"$tmp/verdicts" | tr -d ' ') goals fail"
	exit 1
fi
