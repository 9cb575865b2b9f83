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
