"""Measures of the content's files kept between runs, one file a measure, in the folder an
environment variable names (the tests name one in the build folder; unset, nothing is kept).

A kept measure is found by its key (the measured file's bytes and whatever else the measure
depends on), the measuring script's own text and the versions of the programs it runs, so
that it is always the one that measuring again would give. A kept file that cannot be read
whole counts as none, and a folder that cannot be written keeps nothing."""

import hashlib
import json
import os
import subprocess
import tempfile
from pathlib import Path


class KeptMeasures:
    def __init__(self, variable, script, version_commands):
        folder = os.environ.get(variable)
        self.folder = Path(folder) if folder else None
        self._script = Path(script)
        self._version_commands = version_commands
        self._tools = None

    def _file(self, key):
        if self._tools is None:
            versions = [subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                       text=True).stdout for command in self._version_commands]
            self._tools = hashlib.sha256(
                self._script.read_bytes() + json.dumps(versions).encode()).hexdigest()
        name = hashlib.sha256(json.dumps([self._tools, *key]).encode()).hexdigest()
        return self.folder / f"{name}.json"

    def get(self, key):
        """The measure kept for key; None when there is none (or nothing is kept)."""
        if self.folder is None:
            return None
        try:
            kept = json.loads(self._file(key).read_text())
        except (OSError, ValueError):
            return None
        if not isinstance(kept, dict) or kept.get("key") != json.loads(json.dumps(list(key))):
            return None
        return kept.get("measure")

    def keep(self, key, measure):
        if self.folder is None:
            return
        try:
            target = self._file(key)
            self.folder.mkdir(parents=True, exist_ok=True)
            fd, temp = tempfile.mkstemp(dir=self.folder, prefix=".", suffix=".tmp")
            try:
                with os.fdopen(fd, "w") as f:
                    json.dump({"key": list(key), "measure": measure}, f)
                os.replace(temp, target)
            except BaseException:
                os.unlink(temp)
                raise
        except OSError:
            pass
