# The benchmark's demos, built byte by byte, and the set-up both scripts
# share; sourced by run.sh and syscalls.sh, which define die first.
# Expects LC_ALL=C, so that a character is one byte.

# enter_scratch name: a new folder in $TMPDIR as $tmp, removed at the end,
# made the current folder
enter_scratch() {
	tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavorin-$1.XXXXXX") || die "cannot make a temporary folder"
	trap 'rm -rf "$tmp"' EXIT
	trap 'exit 130' INT TERM
	cd "$tmp" || die "cannot enter $tmp"
}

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

# esc text: REPLY becomes the printf escapes of the bytes of text
esc() {
	local s=$1 i c
	REPLY=
	for ((i = 0; i < ${#s}; i++)); do
		printf -v c '\\%03o' "'${s:i:1}"
		REPLY+=$c
	done
}

# le32 n: REPLY becomes the printf escapes of n as a little-endian int32
le32() {
	printf -v REPLY '\\%03o\\%03o\\%03o\\%03o' $(($1 & 255)) $(($1 >> 8 & 255)) \
		$(($1 >> 16 & 255)) $(($1 >> 24 & 255))
}

# make_footer: $footer becomes the printf escapes of a PWAD footer and
# $footer_size its length: "PWAD", the lump count, the directory offset
# (both counted from the P), the lumps, then the directory of 16-byte
# entries (offset, size, name padded with NULs) ending the file
make_footer() {
	local names=(FEATURES '' PORTNAME '' CMDLINE)
	local texts=($'Tachyeres pteneres\n00000000000000000000000000000000\n' $'\n'
		'some port 1.0' $'\n' '-iwad "freedoom2.wad" -complevel 2 ')
	local data= dir= offset=12 k i name
	for k in "${!names[@]}"; do
		esc "${texts[k]}"
		data+=$REPLY
		le32 $offset
		dir+=$REPLY
		le32 ${#texts[k]}
		dir+=$REPLY
		esc "${names[k]}"
		name=$REPLY
		for ((i = ${#names[k]}; i < 8; i++)); do name+='\000'; done
		dir+=$name
		offset=$((offset + ${#texts[k]}))
	done
	le32 ${#names[@]}
	footer='\120\127\101\104'$REPLY # "PWAD", lump count
	le32 $offset
	footer+=$REPLY$data$dir
	footer_size=$((offset + 16 * ${#names[@]}))
}

# make_folder folder count [short]: that many small version 1.9 demos of one
# to four players, 35 to 560 tics (35 tics each when short is given), every
# tenth with a PWAD footer after its end marker
make_folder() {
	local flags=('\001\000\000\000' '\001\001\000\000' '\001\001\001\000' '\001\001\001\001')
	local fmt=() body k i tics name
	make_footer
	for ((k = 0; k < 16; k++)); do
		tics=$((35 * (k + 1)))
		[ -z "$3" ] || tics=35
		body=
		for ((i = 0; i < tics * (k % 4 + 1); i++)); do body+='\031\000\003\001'; done
		fmt[k]='\155\002\001\001\000\000\000\000\000'${flags[k % 4]}$body'\200'
	done
	mkdir "$1" || return
	for ((i = 0; i < $2; i++)); do
		printf -v name '%s/d%06d.lmp' "$1" "$i"
		if ((i % 10)); then
			printf "${fmt[i % 16]}" >"$name" || return
		else
			printf "${fmt[i % 16]}$footer" >"$name" || return
		fi
	done
}

# be32 n: REPLY becomes the printf escapes of n as a big-endian int32
be32() {
	printf -v REPLY '\\%03o\\%03o\\%03o\\%03o' $(($1 >> 24 & 255)) $(($1 >> 16 & 255)) \
		$(($1 >> 8 & 255)) $(($1 & 255))
}

# nul n: REPLY becomes the printf escapes of n zero bytes
nul() {
	local i
	REPLY=
	for ((i = 0; i < $1; i++)); do REPLY+='\000'; done
}

# The headers of today's engines, one player (Green) or two (and Indigo):
# Boom 2.02 (109 bytes), MBF21 (90 bytes, 25 options) and 1.91 (13 bytes).
boom_header() {
	nul 64
	local gap=$REPLY
	nul 28
	REPLY='\312\035Boom\346\000\002\001\001\000\000'$gap$1$REPLY
}
mbf21_header() {
	nul 20
	local gap=$REPLY
	nul 25
	local options=$REPLY
	nul 28
	REPLY='\335\035MBF\346\000\002\001\001\000\000'$gap'\031'$options$1$REPLY
}
lt_header() { REPLY='\157\002\001\001\000\000\000\000\000'$1; }

# make_dsda file tics: a one-player MBF21 demo behind the DSDA extension
# (version 2), that many records of a 5-byte input and an action byte of
# 0, the end marker
make_dsda() {
	local marker=$((17 + 90 + $2 * 6)) ext
	be32 $marker
	ext='\377\035DSDA\346\002'$REPLY
	be32 $2
	ext+=$REPLY'\000'
	mbf21_header '\001\000\000\000'
	{
		printf "$ext$REPLY"
		yes $'\x19\x01\x03\x01\x32' | tr '\n' '\000' | head -c $(($2 * 6))
		printf '\200'
	} >"$1"
}

# make_mixed_folder folder count: that many small two-player demos of
# today's formats in turn, 1.9, Boom 2.02, MBF21, 1.91 and MBF21 behind the
# DSDA extension, 35 to 280 tics, every seventh with a PWAD footer
make_mixed_folder() {
	local two='\001\001\000\000' fmt=() k i tics body name input
	make_footer
	for ((k = 0; k < 40; k++)); do
		tics=$((35 * (k % 8 + 1)))
		case $((k % 5)) in
		0) REPLY='\155\002\001\001\000\000\000\000\000'$two input='\031\000\003\001' ;;
		1) boom_header "$two"; input='\031\000\003\001' ;;
		2) mbf21_header "$two"; input='\031\000\003\001\000' ;;
		3) lt_header "$two"; input='\031\000\003\001\000' ;;
		4) mbf21_header "$two"; input='\031\000\003\001\000\000' ;;
		esac
		fmt[k]=$REPLY
		if ((k % 5 == 4)); then
			be32 $((17 + 90 + tics * 12))
			local ext='\377\035DSDA\346\002'$REPLY
			be32 $tics
			fmt[k]=$ext$REPLY'\000'${fmt[k]}
		fi
		body=
		for ((i = 0; i < tics * 2; i++)); do body+=$input; done
		fmt[k]+=$body'\200'
	done
	mkdir "$1" || return
	for ((i = 0; i < $2; i++)); do
		printf -v name '%s/m%06d.lmp' "$1" "$i"
		if ((i % 7)); then
			printf "${fmt[i % 40]}" >"$name" || return
		else
			printf "${fmt[i % 40]}$footer" >"$name" || return
		fi
	done
}
