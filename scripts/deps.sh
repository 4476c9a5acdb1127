#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when they are missing.
# Only Debian packages, through apt-get; nothing is fetched from anywhere else.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    libncurses-dev libgtest-dev libgmock-dev libsqlite3-dev
    python3 python3-dbf python3-dbfread libdbd-xbase-perl
    tmux ncurses-term pgdbf groff man-db
    clang-14 libclang-rt-14-dev
    # The backup archives of tavemail-setup (tar with gzip or zstd).
    libarchive-dev
    # make deb-test checks the Debian package with lintian.
    lintian
    # A real network file system with two clients on one machine, for the tests of tests/netfs.
    glusterfs-server glusterfs-client
    # The file-server fault test cuts one client's network (nft, in the test's own namespace).
    nftables
    # The power-cut test: an ext4 file system on a loop device (mkfs.ext4, e2fsck, losetup).
    e2fsprogs mount
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    echo "deps: missing packages: ${missing[*]}; run as root or install sudo" >&2
    exit 1
fi

echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
