#!/bin/sh
# Checks the layering of the code: no two folders under src/ and app/ include each
# other, directly or through other folders, and the course's logic (everything under
# src/ but the SDL backend) includes no SDL header, and only the web backend and the
# page's entry point (app/web_main.cpp) include the browser's (emscripten) headers. With
# --self-test it first shows that a tree with a circle is caught.
set -eu

# Prints "from to" for every include that leads from one folder into another. An
# include is looked up beside the including file first, then under src/, as the
# compiler does, and "../" in it leads to the folder it names; one awk reads every
# file's includes, knowing which files exist.
folder_edges() {
    (cd "$1" && grep -rHE '^#include "[^"]+"' src app 2>/dev/null |
        awk '
            function dir(path) { return sub(/\/[^\/]*$/, "", path) ? path : "." }
            # The file a path names, with its "." and ".." steps taken.
            function file_of(path,    parts, n, i, kept, k, out) {
                n = split(path, parts, "/")
                k = 0
                for (i = 1; i <= n; i++) {
                    if (parts[i] == ".." && k > 0 && kept[k] != "..") {
                        k--
                    } else if (parts[i] != "." && parts[i] != "") {
                        kept[++k] = parts[i]
                    }
                }
                out = kept[1]
                for (i = 2; i <= k; i++) {
                    out = out "/" kept[i]
                }
                return out
            }
            BEGIN {
                while (("find -L src app -type f 2>/dev/null" | getline f) > 0) {
                    exists[f] = 1
                }
            }
            {
                colon = index($0, ":")
                file = substr($0, 1, colon - 1)
                path = substr($0, index($0, "#include \"") + 10)
                path = substr(path, 1, index(path, "\"") - 1)
                from = dir(file)
                if (file_of(from "/" path) in exists) {
                    to = dir(file_of(from "/" path))
                } else if (file_of("src/" path) in exists) {
                    to = dir(file_of("src/" path))
                } else {
                    next
                }
                if (from != to) {
                    print from " " to
                }
            }') | sort -u
}

check_tree() {
    if ! loops=$(folder_edges "$1" | tsort 2>&1 >/dev/null) || [ -n "$loops" ]; then
        echo "folders that include each other in a circle:" >&2
        echo "$loops" >&2
        return 1
    fi
    sdl=$(cd "$1" && grep -rlE '^#include [<"]SDL' src --exclude-dir=sdl 2>/dev/null || true)
    if [ -n "$sdl" ]; then
        echo "the course's logic includes SDL headers in:" >&2
        echo "$sdl" >&2
        return 1
    fi
    web=$(cd "$1" && grep -rlE '^#include [<"]emscripten' src app --exclude-dir=web 2>/dev/null |
        grep -vx 'app/web_main.cpp' || true)
    if [ -n "$web" ]; then
        echo "browser headers outside src/backends/web and app/web_main.cpp in:" >&2
        echo "$web" >&2
        return 1
    fi
}

root=${1:-.}
if [ "$root" = --self-test ]; then
    root=${2:-.}
    fake=$(mktemp -d)
    trap 'rm -rf "$fake"' EXIT
    mkdir -p "$fake/src/a" "$fake/src/b" "$fake/src/c" "$fake/app"
    printf '#include "b/b.h"\n' >"$fake/src/a/a.h"
    printf '#include "c/c.h"\n' >"$fake/src/b/b.h"
    printf '#include "a/a.h"\n' >"$fake/src/c/c.h"
    if check_tree "$fake" 2>/dev/null; then
        echo "a circle of three folders went unnoticed" >&2
        exit 1
    fi
    printf '#include "../a/a.h"\n' >"$fake/src/c/c.h"
    if check_tree "$fake" 2>/dev/null; then
        echo "a circle through an include that climbs with ../ went unnoticed" >&2
        exit 1
    fi
    rm "$fake/src/c/c.h"
    printf '#include <emscripten.h>\n' >"$fake/src/c/c.h"
    if check_tree "$fake" 2>/dev/null; then
        echo "a browser header in the course's logic went unnoticed" >&2
        exit 1
    fi
fi
check_tree "$root"
