# Writes the README as it is installed (cmake -DIN=... -DOUT=... -DPICTURES=URL -P): the
# pictures of docs/ are linked at the release's own address, since the installed folder
# holds none of them, and the drive protocol is the copy installed beside the README.
file(READ "${IN}" text)
string(REPLACE "](docs/drive-protocol.md)" "](drive-protocol.md)" text "${text}")
string(REPLACE "](docs/" "](${PICTURES}docs/" text "${text}")
file(WRITE "${OUT}" "${text}")
