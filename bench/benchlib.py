"""What the measuring scripts share: where the programs are, a display and a sound device
to run them on, and how to read a process's time, wake-ups and memory from the kernel."""

import argparse
import atexit
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(BENCH_DIR)
PRESENTED = re.compile(r"first frame presented ([0-9.]+) ms after process start")
PRESENTED_AT = re.compile(r"first frame presented .*, at ([0-9.]+) ms on the monotonic clock")
FLOOR_RENDERER = re.compile(r"renderer (\S+); OpenGL here is (.+), found in ([0-9.]+) ms")
# The renderers measured: the one the app chooses for the machine, and each of SDL's two
# asked for by name (SDL_RENDER_DRIVER), so that the table shows the choice is the faster.
RENDERERS = (("default", None), ("software", "software"), ("opengl", "opengl"))
XVFB_SCREEN = "1280x1024x24"


def arguments(description, extra=None):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--build", default=os.environ.get("SU_BUILD_DIR",
                                                          os.path.join(SOURCE_DIR, "build")),
                        help="the build directory (default: build/, or $SU_BUILD_DIR)")
    parser.add_argument("--json", action="store_true",
                        help="print the figures as one JSON object instead of prose")
    if extra:
        extra(parser)
    return parser.parse_args()


def program(build, name):
    path = os.path.join(build, name)
    if not os.access(path, os.X_OK):
        sys.exit(f"{path} is missing: build the project first (cmake --build {build})")
    return path


def app(build):
    return program(build, "spanish-unit1")


def floor(build):
    return program(build, os.path.join("bench", "bench-floor"))


def frame_reference(build):
    """A bare window drawing frames, for reference rows only: never a floor."""
    return program(build, os.path.join("bench", "bench-frame-reference"))


def with_renderer(env, driver):
    """The environment with SDL_RENDER_DRIVER set to driver, or unset for the app's choice."""
    out = dict(env)
    out.pop("SDL_RENDER_DRIVER", None)
    if driver:
        out["SDL_RENDER_DRIVER"] = driver
    return out


def ensure_display():
    """Runs this script again under a virtual X server when there is no display."""
    if os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY"):
        return
    if os.environ.get("SU_BENCH_IN_XVFB"):
        sys.exit("no display, even under xvfb-run")
    if shutil.which("xvfb-run") is None:
        sys.exit("no display and no xvfb-run: install xvfb or run on a desktop")
    env = dict(os.environ, SU_BENCH_IN_XVFB="1")
    command = ["xvfb-run", "-a", "-s", f"-screen 0 {XVFB_SCREEN} -nolisten tcp",
               sys.executable, os.path.abspath(sys.argv[0])] + sys.argv[1:]
    sys.exit(subprocess.call(command, env=env))


def has_sound_card():
    try:
        with open("/proc/asound/cards") as cards:
            return any(line[:4].strip().isdigit() for line in cards)
    except OSError:
        return False


def measuring_environment():
    """The environment the app and the floor run in. Without a sound card, SDL's dummy
    device stands in for one, so that the app's sound really opens and mixes, as on a
    learner's machine, instead of skipping the audio work."""
    env = dict(os.environ)
    if "SDL_AUDIODRIVER" not in env and not has_sound_card():
        env["SDL_AUDIODRIVER"] = "dummy"
    env["XDG_CACHE_HOME"] = scratch_cache()
    return env


_CACHE = []


def scratch_cache():
    """A cache folder of the measuring script's own, so that the app's raster cache starts
    empty and the learner's own cache is left alone; removed when the script ends."""
    if not _CACHE:
        _CACHE.append(tempfile.mkdtemp(prefix="su-bench-cache-"))
        atexit.register(shutil.rmtree, _CACHE[0], True)
    return _CACHE[0]


def audio_note(env):
    driver = env.get("SDL_AUDIODRIVER")
    return f"audio driver {driver}" if driver else "the system's audio device"


class Run:
    """One finished run: what it wrote on standard error, and the kernel's account."""

    def __init__(self, status, stderr, rusage, wall, spawned_ms):
        self.spawned_ms = spawned_ms  # the monotonic clock just before the spawn
        self.status = status
        self.stderr = stderr
        self.rusage = rusage
        self.wall = wall

    @property
    def peak_rss_mib(self):
        return self.rusage.ru_maxrss / 1024.0  # Linux counts it in KiB

    @property
    def floor_renderer(self):
        """What bench-floor says of its renderer: (name, what OpenGL is here, ms to find)."""
        match = FLOOR_RENDERER.search(self.stderr)
        return (match.group(1), match.group(2), float(match.group(3))) if match else None

    @property
    def presented_ms(self):
        match = PRESENTED.search(self.stderr)
        return float(match.group(1)) if match else None

    @property
    def presented_since_spawn_ms(self):
        """From just before the spawn to the first present, on the monotonic clock the
        program reports it on: to the microsecond, where the kernel's start time has a
        10 ms grain. It includes the spawn itself (well under a millisecond, the same for
        every program measured)."""
        match = PRESENTED_AT.search(self.stderr)
        return float(match.group(1)) - self.spawned_ms if match else None


def run(command, env, timeout=120):
    with tempfile.TemporaryFile() as err:
        start = time.monotonic()
        spawned_ms = time.clock_gettime_ns(time.CLOCK_MONOTONIC) / 1e6
        child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=err, env=env)
        watchdog = threading.Timer(timeout, child.kill)
        watchdog.start()
        try:
            _, status, rusage = os.wait4(child.pid, 0)
        finally:
            watchdog.cancel()
        wall = time.monotonic() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        err.seek(0)
        text = err.read().decode("utf-8", "replace")
    return Run(child.returncode, text, rusage, wall, spawned_ms)


def fresh_data_dir():
    return tempfile.mkdtemp(prefix="su-bench-")


def median(values):
    ordered = sorted(values)
    n = len(ordered)
    if n == 0:
        return None
    mid = n // 2
    return ordered[mid] if n % 2 else (ordered[mid - 1] + ordered[mid]) / 2


def verdict(ok):
    return "within budget" if ok else "OVER BUDGET"


def report(figures, as_json, prose):
    if as_json:
        print(json.dumps(figures))
    else:
        print(prose)
