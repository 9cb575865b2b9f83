#!/usr/bin/env bash
# Times tavorin's jobs against standard tools doing the same file work (touch,
# wc -c, dd, cp), job and yardstick alternating in one run, and measures the
# peak memory of every job from a 1 KiB to a 1 GiB demo and of a listing of
# 100,000 demos.
#
# usage: bench/run.sh [program]      (default: build/tavorin of this tree)
# exit status: 0 every goal holds, 1 a goal falls short, 2 the bench could not run
# environment: RUNS (timed pairs per job, default 15),
#              TMPDIR (where the test data goes, about 6 GiB, and 12 GiB for
#              the texts of the memory figures, default /tmp),
#              ONLY=copies (only the four copies of the 256 MiB demo against cp),
#              ONLY=edit (only -ver and -viewer of the 10,000 demos against touch),
#              ONLY=text (only -totext and -fromtext of the 256 MiB demo against cp)
#
# Needs bash 5 or later, GNU coreutils and GNU time (Debian: apt-get install time).

export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
prog=${1:-$here/../build/tavorin}
runs=${RUNS:-15}

die() {
	printf 'bench: %s\n' "$*" >&2
	exit 2
}

[ "${BASH_VERSINFO[0]}" -ge 5 ] || die "needs bash 5 or later (for EPOCHREALTIME)"
/usr/bin/time -f %M true >/dev/null 2>&1 ||
	die "needs GNU time as /usr/bin/time: apt-get install time"
dd if=/dev/zero of=/dev/null bs=64K count=1 iflag=count_bytes status=none 2>/dev/null ||
	die "needs GNU dd (iflag=count_bytes)"
[ -x "$prog" ] && [ -f "$prog" ] || die "no program at $prog: build it, or give its path"
case $runs in '' | *[!0-9]* | 0) die "RUNS must be a whole number of at least 1" ;; esac
case ${ONLY-} in '' | copies | edit | text) ;; *) die "ONLY may be copies, edit, text or empty" ;; esac
prog=$(cd "$(dirname "$prog")" && pwd)/$(basename "$prog")
. "$here/demos.sh" || die "cannot read $here/demos.sh"

enter_scratch bench
free_kib=$(df -Pk . | awk 'NR == 2 { print $4 }')
[ "${free_kib:-0}" -ge $((6 * 1024 * 1024)) ] ||
	die "needs 6 GiB free in ${TMPDIR:-/tmp} (set TMPDIR to a folder on a larger disk)"

# --- test data -------------------------------------------------------------

big_tics=$((16 * 1024 * 1024))  # 256 MiB of tics
huge_tics=$((64 * 1024 * 1024)) # 1 GiB of tics, made for the memory figures only
small_tics=63                   # a 1022-byte demo
idle_tics=50000000              # 800,000,000 bytes of four-player idle tics
big_size=$((13 + big_tics * 16 + 1))
small_size=$((13 + small_tics * 16 + 1))

echo "making test data in $tmp ..."
if [ "${ONLY-}" = text ]; then
	make_demo big.lmp "$new_header" $big_tics || die "cannot make the test data in $tmp"
elif [ "${ONLY-}" != edit ]; then
	make_demo big.lmp "$new_header" $big_tics &&
		make_demo old_big.lmp "$old_header" $big_tics &&
		make_demo small.lmp "$new_header" $small_tics &&
		make_demo old_small.lmp "$old_header" $small_tics &&
		make_dsda dsda_big.lmp $((256 * 1024 * 1024 / 6)) &&
		make_dsda dsda_small.lmp 150 || die "cannot make the test data in $tmp"
fi
[ "${ONLY-}" = copies ] || [ "${ONLY-}" = text ] || { make_folder many 10000 && make_mixed_folder mixed 10000; } ||
	die "cannot make the test data in $tmp"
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

# run_timed fn: run the shell function fn after clear_outputs and put its
# wall time in microseconds into $us and its exit status into $st
run_timed() {
	local t0
	clear_outputs
	t0=${EPOCHREALTIME/./}
	"$1"
	st=$?
	us=$((${EPOCHREALTIME/./} - t0))
}

# compare label goal job yardstick check: one untimed pair that must succeed
# (check then tests the job's result), then $runs timed pairs, the order
# swapped every other pair; prints the medians and the median, lowest and
# highest of the pair ratios job/yardstick, and records whether the median
# ratio is within goal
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
	clear_outputs
	sync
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
			printf "%-38s %8.3f s %8.3f s %6.3f  %5.3f-%-5.3f  <= %-5s %s\n", label,
				median(ja, NR), median(yb, NR), m, r[1], r[NR], goal,
				m <= goal ? "holds" : "FAILS"
		}' "$tmp/pairs" | tee -a "$tmp/verdicts"
}

size() { wc -c <"$1" | tr -d ' '; }
clear_outputs() { rm -f "$tmp/out.lmp" "$tmp/copy.lmp" "$tmp/list.txt" "$tmp/wc.txt" "$tmp/edit.txt" "$tmp/out.txt" "$tmp/copy.txt"; }

# load: the machine's load average over the last minute, when the host tells it
load() { [ -r /proc/loadavg ] && cut -d ' ' -f 1 /proc/loadavg || echo unknown; }

# finish: the load average and the verdicts so far, then the exit
finish() {
	local failed
	echo
	echo "load average at the end: $(load) (a busy machine widens the spread)"
	failed=$(grep -c 'FAILS$' "$tmp/verdicts")
	if [ "$failed" -eq 0 ]; then
		echo "every goal holds"
		exit 0
	fi
	echo "$failed of $(wc -l <"$tmp/verdicts" | tr -d ' ') goals fall short"
	exit 1
}

echo "timing $prog: $runs pairs a job, $(nproc 2>/dev/null || echo some) processors, load average $(load)"
echo
printf '%-38s %10s %10s %6s  %-11s  %-8s %s\n' job tavorin yardstick ratio "spread" goal verdict

# the in-place edit and the listing, in the folder of 10,000 demos (not with ONLY=copies or text)
if [ "${ONLY-}" != copies ] && [ "${ONLY-}" != text ]; then
	cd many || die "cannot enter the folder of small demos"
	files=(*.lmp)
	# each edit flips the version between 1.6 and 1.9, so that every run writes
	ver=1.6
	edit_job() {
		"$prog" -ver $ver '*.lmp' >"$tmp/edit.txt"
		st=$?
		if [ $ver = 1.6 ]; then ver=1.9; else ver=1.6; fi
		return $st
	}
	touch_files() { touch "${files[@]}"; }
	edit_ok() {
		[ "$(od -An -tu1 -N1 "${files[0]}" | tr -d ' ')" -eq 106 ] &&
			grep -qx " *${#files[@]} file(s) processed, 0 file(s) skipped\." "$tmp/edit.txt"
	}
	list_job() { "$prog" '*.lmp' >"$tmp/list.txt"; }
	wc_files() { wc -c "${files[@]}" >"$tmp/wc.txt"; }
	list_ok() {
		[ "$(grep -c '^LMP file      : ' "$tmp/list.txt")" -eq ${#files[@]} ] || return
		footers=$(grep -c '^Footer        : ' "$tmp/list.txt")
		return 0
	}
	compare "-ver of 10,000 demos vs touch" 1.0 edit_job touch_files edit_ok
	[ -n "${ONLY-}" ] || compare "listing 10,000 demos vs wc -c" 1.2 list_job wc_files list_ok
	# -analysis reads every tic: its floor is reading the files
	analysis_job() { "$prog" -analysis '*.lmp' >"$tmp/list.txt"; }
	cat_files() { cat "${files[@]}" >/dev/null; }
	analysis_ok() { [ "$(grep -c '^Turbo         : ' "$tmp/list.txt")" -eq ${#files[@]} ]; }
	[ -n "${ONLY-}" ] || compare "-analysis of 10,000 demos vs cat" 1.0 analysis_job cat_files analysis_ok
	cd "$tmp" || die "cannot enter $tmp"

	# the same over demos of today's formats: -viewer, which every one of
	# them takes, moves each view to the other player
	cd mixed || die "cannot enter the folder of mixed demos"
	files=(*.lmp)
	viewer_job() { "$prog" -viewer '*.lmp' >"$tmp/edit.txt"; }
	viewer_ok() { grep -qx " *${#files[@]} file(s) processed, 0 file(s) skipped\." "$tmp/edit.txt"; }
	mixed_ok() { [ "$(grep -c '^LMP file      : ' "$tmp/list.txt")" -eq ${#files[@]} ]; }
	compare "-viewer of 10,000 mixed demos vs touch" 1.0 viewer_job touch_files viewer_ok
	[ -n "${ONLY-}" ] || compare "listing 10,000 mixed demos vs wc -c" 1.2 list_job wc_files mixed_ok
	cd "$tmp" || die "cannot enter $tmp"
fi
[ "${ONLY-}" = edit ] && finish

# the file-to-file jobs
wait_size=$((small_size + idle_tics * 16))
idle_job() { "$prog" -wait $idle_tics small.lmp out.lmp >/dev/null; }
zeros() { dd if=/dev/zero of=copy.lmp bs=64K count=$wait_size iflag=count_bytes status=none; }
idle_ok() { [ "$(size out.lmp)" -eq $wait_size ]; }
cut_job() { "$prog" -cut 10 20 big.lmp out.lmp >/dev/null; }
convert_job() { "$prog" -convert old_big.lmp out.lmp >/dev/null; }
wait_job() { "$prog" -wait 1 big.lmp out.lmp >/dev/null; }
chop_job() { "$prog" -chop 1 big.lmp out.lmp >/dev/null; }
copy_big() { cp "${cp_opts[@]}" big.lmp copy.lmp; }
copy_old_big() { cp "${cp_opts[@]}" old_big.lmp copy.lmp; }
cut_ok() { [ "$(size out.lmp)" -eq $((big_size - 11 * 16)) ]; }
convert_ok() { cmp -s -n $((big_size - 13)) -i 13:7 out.lmp old_big.lmp && [ "$(size out.lmp)" -eq $big_size ]; }
wait_ok() { [ "$(size out.lmp)" -eq $((big_size + 16)) ]; }
chop_ok() { [ "$(size out.lmp)" -eq $((big_size - 16)) ]; }
[ -n "${ONLY-}" ] || compare "-wait $idle_tics (800 MB) vs dd" 1.1 idle_job zeros idle_ok
if [ "${ONLY-}" != text ]; then
compare "-cut 10 20, 256 MiB, vs cp" 1.05 cut_job copy_big cut_ok
compare "-convert, 256 MiB, vs cp" 1.05 convert_job copy_old_big convert_ok
compare "-wait 1, 256 MiB, vs cp" 1.05 wait_job copy_big wait_ok
compare "-chop 1, 256 MiB, vs cp" 1.05 chop_job copy_big chop_ok
# a DSDA demo of 256 MiB: its records of varying length are walked once,
# by the listing when it is loaded, by a job while it copies them
dsda_list() { "$prog" dsda_big.lmp >"$tmp/list.txt"; }
dsda_cut() { "$prog" -cut 10 20 dsda_big.lmp out.lmp >/dev/null; }
dsda_chop() { "$prog" -chop 1 dsda_big.lmp out.lmp >/dev/null; }
dsda_wait() { "$prog" -wait 1 dsda_big.lmp out.lmp >/dev/null; }
copy_dsda() { cp "${cp_opts[@]}" dsda_big.lmp copy.lmp; }
dsda_list_ok() { grep -qx "Game Tics     : $((256 * 1024 * 1024 / 6))" "$tmp/list.txt"; }
dsda_cut_ok() { [ "$(size out.lmp)" -eq $(($(size dsda_big.lmp) - 11 * 6)) ]; }
dsda_chop_ok() { [ "$(size out.lmp)" -eq $(($(size dsda_big.lmp) - 6)) ]; }
dsda_wait_ok() { [ "$(size out.lmp)" -eq $(($(size dsda_big.lmp) + 6)) ]; }
compare "listing, DSDA 256 MiB, vs cp" 1.5 dsda_list copy_dsda dsda_list_ok
compare "-cut 10 20, DSDA 256 MiB, vs cp" 1.05 dsda_cut copy_dsda dsda_cut_ok
compare "-chop 1, DSDA 256 MiB, vs cp" 1.05 dsda_chop copy_dsda dsda_chop_ok
compare "-wait 1, DSDA 256 MiB, vs cp" 1.05 dsda_wait copy_dsda dsda_wait_ok
# -analysis of one large demo reads it all, in parts side by side; a DSDA
# demo is walked once more when it is loaded
analysis_big() { "$prog" -analysis big.lmp >"$tmp/list.txt"; }
analysis_dsda() { "$prog" -analysis dsda_big.lmp >"$tmp/list.txt"; }
cat_big() { cat big.lmp >/dev/null; }
cat_dsda() { cat dsda_big.lmp >/dev/null; }
analysis_big_ok() { grep -qx "Game Tics     : $big_tics" "$tmp/list.txt" && grep -qx "Turbo         : No" "$tmp/list.txt"; }
analysis_dsda_ok() { dsda_list_ok && grep -qx "Actions       : 0 jump, 0 save, 0 load, 0 god, 0 noclip" "$tmp/list.txt"; }
[ -n "${ONLY-}" ] || compare "-analysis, 256 MiB, vs cat" 1.0 analysis_big cat_big analysis_big_ok
[ -n "${ONLY-}" ] || compare "-analysis, DSDA 256 MiB, vs cat" 2.5 analysis_dsda cat_dsda analysis_dsda_ok
fi
# the demo as text and back: -totext of the 256 MiB demo and -fromtext of
# its text (1.3 GB, 5.1 bytes of text for each byte of the demo) against cp
# of the demo, and against cp of the text, the bytes each job writes or reads
"$prog" -totext big.lmp big.txt >/dev/null || die "-totext of big.lmp failed"
text_size=$(size big.txt)
totext_job() { "$prog" -totext big.lmp out.txt >/dev/null; }
fromtext_job() { "$prog" -fromtext big.txt out.lmp >/dev/null; }
copy_text() { cp "${cp_opts[@]}" big.txt copy.txt; }
totext_ok() { [ "$(size out.txt)" -eq "$text_size" ] && cmp -s out.txt big.txt; }
fromtext_ok() { cmp -s out.lmp big.lmp; }
compare "-totext, 256 MiB, vs cp" 3 totext_job copy_big totext_ok
compare "-fromtext, 256 MiB, vs cp" 3 fromtext_job copy_big fromtext_ok
compare "-totext, 256 MiB, vs cp of the text" 3 totext_job copy_text totext_ok
compare "-fromtext, 256 MiB, vs cp of the text" 3 fromtext_job copy_text fromtext_ok
rm -f big.txt
[ -n "$footers" ] && echo "(the listing showed a footer for $footers of the 1,000 demos that have one)"
[ -n "${ONLY-}" ] && finish

# --- peak memory -----------------------------------------------------------

echo
echo "making the 1 GiB demos ..."
make_demo huge.lmp "$new_header" $huge_tics &&
	make_demo old_huge.lmp "$old_header" $huge_tics &&
	make_dsda dsda_huge.lmp $((1024 * 1024 * 1024 / 6)) || die "cannot make the test data in $tmp"
sync

# peak args...: the largest resident size in KiB of a run of the program,
# the median of three runs
peak() {
	local k figs=()
	for k in 1 2 3; do
		rm -f out.lmp out.txt
		/usr/bin/time -f %M -o "$tmp/peak" "$prog" "$@" >/dev/null ||
			die "$prog $* failed"
		figs+=("$(tail -n 1 "$tmp/peak")")
	done
	rm -f out.lmp out.txt
	printf '%s\n' "${figs[@]}" | sort -n | sed -n 2p
}

# The goal: under 4 MiB at every size, and flat: the 1 GiB figure at most
# 512 KiB above the 256 MiB one (runs of one job differ by about 200 KiB),
# so that nothing grows with the demo.
flat_kib=512
printf '%-38s %8s %8s %8s   %-16s %s\n' "peak memory (KiB)" "1 KiB" "256 MiB" "1 GiB" goal verdict
# memory label small big huge args...: the peaks of the job args... on the
# three demos; the argument DEMO stands for the demo
memory() {
	local label=$1 demos=("$2" "$3" "$4") k a w fig=()
	shift 4
	for k in 0 1 2; do
		a=()
		for w; do [ "$w" = DEMO ] && a+=("${demos[k]}") || a+=("$w"); done
		fig[k]=$(peak "${a[@]}") || exit
	done
	printf '%-38s %8d %8d %8d   %-16s %s\n' "$label" "${fig[@]}" "< 4096, flat" \
		"$( ((fig[0] < 4096 && fig[1] < 4096 && fig[2] < 4096 &&
			fig[2] <= fig[1] + flat_kib)) && echo holds || echo FAILS)" | tee -a "$tmp/verdicts"
}
new=(small.lmp big.lmp huge.lmp)
old=(old_small.lmp old_big.lmp old_huge.lmp)
memory "listing" "${new[@]}" DEMO
memory "-ver 1.6" "${new[@]}" -ver 1.6 DEMO
memory "-viewer" "${new[@]}" -viewer DEMO
memory "-cut 10 20" "${new[@]}" -cut 10 20 DEMO out.lmp
memory "-chop 1" "${new[@]}" -chop 1 DEMO out.lmp
memory "-wait 1" "${new[@]}" -wait 1 DEMO out.lmp
memory "-convert" "${old[@]}" -convert DEMO out.lmp
dsda=(dsda_small.lmp dsda_big.lmp dsda_huge.lmp)
memory "listing, DSDA" "${dsda[@]}" DEMO
memory "-cut 10 20, DSDA" "${dsda[@]}" -cut 10 20 DEMO out.lmp
# the text of each demo, and the demo of each text (5.5 GB for 1 GiB)
memory "-totext" "${new[@]}" -totext DEMO out.txt
for k in small big huge; do
	"$prog" -totext $k.lmp $k.txt >/dev/null || die "-totext of $k.lmp failed"
done
memory "-fromtext" small.txt big.txt huge.txt -fromtext DEMO out.lmp
rm -f small.txt big.txt huge.txt out.txt
a=$(peak -wait $idle_tics small.lmp out.lmp) || exit
printf '%-38s %8d %8s %8s   %-16s %s\n' "-wait $idle_tics (800 MB written)" "$a" "" "" "< 4096" \
	"$( ((a < 4096)) && echo holds || echo FAILS)" | tee -a "$tmp/verdicts"

rm -f huge.lmp old_huge.lmp big.lmp old_big.lmp dsda_huge.lmp dsda_big.lmp
echo "making 100,000 demos ..."
make_folder lots 100000 short || die "cannot make the test data in $tmp"
cd lots || die "cannot enter the folder of 100,000 demos"
a=$(peak '*.lmp') || exit
printf '%-38s %8d %8s %8s   %-16s %s\n' "listing of 100,000 demos" "$a" "" "" "< 8192" \
	"$( ((a < 8192)) && echo holds || echo FAILS)" | tee -a "$tmp/verdicts"
cd "$tmp" || die "cannot enter $tmp"

finish
