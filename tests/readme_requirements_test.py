#!/usr/bin/env python3
"""The README's table of what a build needs says what CMake requires and what the Debian
package builds with: each library CMake looks for is in it, each version is the one
CMakeLists.txt asks for (where it asks for one) and the one debian/control names, and
each build package of the table is among the package's Build-Depends.

    tests/readme_requirements_test.py SOURCE_DIR
"""
import re
import sys
from pathlib import Path

root = Path(sys.argv[1])
readme = (root / "README.md").read_text()
cmake = (root / "CMakeLists.txt").read_text()
control = (root / "debian/control").read_text()
failures = []

table = {}
section = readme[readme.index("## Supported systems"):readme.index("## Installing")]
for name, version, packages in re.findall(r"^\| ([^|]+?) \| ([^|]+?) \| ([^|]+?) \|$", section, re.M):
    if name in ("Needed", "---"):
        continue
    build = re.findall(r"`([^`]+)`", packages)[0]
    table[name] = (version, build)
if not table:
    failures.append("README.md has no table of what a build needs")

# What CMake requires: its own version, and the pkg-config modules of the program.
minimum = re.search(r"cmake_minimum_required\(VERSION ([0-9.]+)\)", cmake).group(1)
required = {"CMake": minimum}
names = {"sdl2": "SDL2", "SDL2_image": "SDL2_image", "SDL2_ttf": "SDL2_ttf", "fontconfig": "fontconfig",
         "freetype2": "FreeType", "libpng": "libpng"}
for call in re.findall(r"pkg_check_modules\(\w+ REQUIRED IMPORTED_TARGET ([^)]*)\)", cmake):
    for module in call.split():
        m = re.match(r"([\w]+)(?:>=([0-9.]+))?$", module)
        if m.group(1) not in names:
            failures.append(f"CMakeLists.txt requires {m.group(1)}, which the README does not name")
            continue
        required[names[m.group(1)]] = m.group(2)
for name, version in required.items():
    if name not in table:
        failures.append(f"the README's table leaves out {name}, which CMakeLists.txt requires")
    elif version is not None and table[name][0] != version:
        failures.append(f"the README says {name} {table[name][0]}, CMakeLists.txt asks for {version}")

build_depends = re.search(r"^Build-Depends:(.*?)^\S", control, re.M | re.S).group(1)
depends = {}
for entry in build_depends.split(","):
    m = re.match(r"\s*([\w.+-]+)(?:\s*\(>= ([^)]+)\))?", entry)
    if m:
        depends[m.group(1)] = m.group(2)
for name, (version, package) in table.items():
    if package not in depends:
        failures.append(f"debian/control does not build-depend on {package} ({name})")
    elif version != "any" and depends[package] != version:
        failures.append(f"the README says {name} {version}, debian/control {package} {depends[package]}")

for message in failures:
    print(f"readme_requirements: {message}", file=sys.stderr)
if failures:
    sys.exit(1)
print("readme_requirements: the README's table matches CMakeLists.txt and debian/control")
