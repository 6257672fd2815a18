#!/usr/bin/env python3
"""The content checks catch the faults they are there for: a phrase with a gap inside,
a phrase off the loudness target, a slow recording left out of the asset list or no
slower than the normal one, a question with a question word that rises, a buzz that a
small speaker cannot play, a lesson showing one picture twice and a picture that fades
into its card."""

import json
import math
import shutil
import struct
import sys
import tempfile
import unittest
import wave
from pathlib import Path

sys.dont_write_bytecode = True
ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tools/content"))
import picture_check  # noqa: E402
import sound_stats  # noqa: E402

CONTENT = ROOT / "content"


def read(path):
    with wave.open(str(path), "rb") as wav:
        return wav.getframerate(), list(memoryview(wav.readframes(wav.getnframes())).cast("h"))


def write(path, rate, samples):
    with wave.open(str(path), "wb") as wav:
        wav.setnchannels(1)
        wav.setsampwidth(2)
        wav.setframerate(rate)
        wav.writeframes(struct.pack(f"<{len(samples)}h", *samples))


class Syllables(unittest.TestCase):
    def test_phrases_split_as_a_dictionary_splits_them(self):
        cases = [("¡Hola!", 2), ("Buenos días.", 4), ("¿Y tú?", 2), ("¡Adiós!", 2),
                 ("Soy estudiante.", 5), ("Gracias.", 2), ("¿De dónde eres?", 5),
                 ("Hablo un poco de español.", 9), ("Estoy cansado.", 5)]
        for text, count in cases:
            self.assertEqual(sound_stats.syllables(text), count, text)

    def test_questions_and_stress_are_read_from_the_spelling(self):
        kinds = [("¿Cómo estás?", "wh"), ("¿De dónde eres?", "wh"), ("¿Y tú?", "yes-no"),
                 ("¿Cómo está usted?", "wh"), ("Estoy bien.", None)]
        for text, kind in kinds:
            self.assertEqual(sound_stats.question_kind(text), kind, text)
        # Syllables from the end to the stressed one: an accent wins, then the last letter.
        stress = [("estás", 1), ("llamas", 2), ("eres", 2), ("tú", 1), ("dónde", 2),
                  ("español", 1), ("usted", 1), ("miércoles", 3)]
        for word, place in stress:
            self.assertEqual(sound_stats.stressed_from_end(word), place, word)


class Meter(unittest.TestCase):
    def test_a_sine_reads_at_its_known_loudness_and_peak(self):
        # A 997 Hz sine peaking at -17 dBFS is -20 LUFS on an EBU R 128 meter.
        with tempfile.TemporaryDirectory() as scratch:
            path = Path(scratch) / "sine.wav"
            amplitude = 32767 * 10 ** (-17 / 20)
            write(path, 22050, [round(amplitude * math.sin(2 * math.pi * 997 * i / 22050))
                                for i in range(22050)])
            lufs, peak = sound_stats.loudness(path)
            self.assertAlmostEqual(lufs, -20.0, delta=0.2)
            self.assertAlmostEqual(peak, -17.0, delta=0.3)


class SoundCheck(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.dir)
        # Four phrases of the course, their slow recordings and the chimes keep the
        # measuring quick.
        kept = {"hola", "buenas_tardes", "gracias", "adios", "como_estas", "y_tu"}
        course = json.loads((CONTENT / "course.json").read_text(encoding="utf-8"))
        for lesson in course["lessons"]:
            lesson["phrases"] = [p for p in lesson["phrases"] if p["sound"] in kept]
        # The kept questions' other forms, and each question heard with its form.
        forms = {p["otherForm"]["sound"] for lesson in course["lessons"] for p in lesson["phrases"]
                 if "otherForm" in p} | {f"{p['sound']}_forms" for lesson in course["lessons"]
                                         for p in lesson["phrases"] if "otherForm" in p}
        kept |= {f"{name}_slow" for name in kept} | set(course["feedbackSounds"].values()) | forms
        assets = json.loads((CONTENT / "assets.json").read_text(encoding="utf-8"))
        assets["sounds"] = {n: f for n, f in assets["sounds"].items() if n in kept}
        (self.dir / "course.json").write_text(json.dumps(course), encoding="utf-8")
        (self.dir / "assets.json").write_text(json.dumps(assets), encoding="utf-8")
        (self.dir / "sounds").mkdir()
        for file in assets["sounds"].values():
            shutil.copy(CONTENT / file, self.dir / file)

    def problems(self, folder=None):
        folder = folder or self.dir
        return sound_stats.problems(*sound_stats.measure(folder, folder / "course.json"))

    def test_the_fixture_passes_until_spoilt(self):
        self.assertEqual(self.problems(), [])

    def test_each_fault_is_named(self):
        def gap(name):
            rate, samples = read(self.dir / f"sounds/{name}.wav")
            middle = len(samples) // 2
            write(self.dir / f"sounds/{name}.wav", rate,
                  samples[:middle] + [0] * round(rate * 0.1) + samples[middle:])

        def louder(name):
            rate, samples = read(self.dir / f"sounds/{name}.wav")
            write(self.dir / f"sounds/{name}.wav", rate,
                  [max(-32768, min(32767, round(s * 1.6))) for s in samples])

        def unlisted(name):
            assets = json.loads((self.dir / "assets.json").read_text(encoding="utf-8"))
            del assets["sounds"][name]
            (self.dir / "assets.json").write_text(json.dumps(assets), encoding="utf-8")

        def tagged(name):
            # What a converter leaves when it is not told to write bare files.
            path = self.dir / f"sounds/{name}.wav"
            data = path.read_bytes()
            info = b"LIST" + (16).to_bytes(4, "little") + b"INFOISFT" + (4).to_bytes(4, "little") + b"Lavf"
            path.write_bytes(data[:4] + (len(data) - 8 + len(info)).to_bytes(4, "little")
                             + data[8:36] + info + data[36:])

        def as_normal(name):
            # The slow recording replaced by the normal one: no longer, no pauses.
            shutil.copy(self.dir / f"sounds/{name.removesuffix('_slow')}.wav",
                        self.dir / f"sounds/{name}.wav")

        def rising(name):
            # The yes-no question's rise put where a question word's question should fall.
            shutil.copy(self.dir / "sounds/y_tu.wav", self.dir / f"sounds/{name}.wav")

        def low_hum(name):
            # A 90 Hz tone, as loud as the buzz, which a small speaker hardly plays.
            rate, samples = read(self.dir / f"sounds/{name}.wav")
            amplitude = 32767 * 10 ** (-6 / 20)
            write(self.dir / f"sounds/{name}.wav", rate,
                  [round(amplitude * math.sin(2 * math.pi * 90 * i / rate)) for i in range(len(samples))])

        cases = [("a gap inside a phrase", gap, "buenas_tardes", "ms of silence inside"),
                 ("a slow recording as quick as the normal one", as_normal, "buenas_tardes_slow",
                  "times as long as buenas_tardes"),
                 ("a slow recording without pauses", as_normal, "buenas_tardes_slow",
                  "0 pauses over 70 ms for 1 word boundaries"),
                 ("a question word's question that rises", rising, "como_estas", "semitones, not -2"),
                 ("a buzz lost on a small speaker", low_hum, "wrong", "through a 300 Hz high-pass"),
                 ("metadata in a file", tagged, "right", "more than its format"),
                 ("a loud phrase", louder, "gracias", "LUFS, not -20"),
                 ("a loud slow recording", louder, "hola_slow", "LUFS, not -20"),
                 ("a slow recording not listed", unlisted, "adios_slow", "not in assets.json")]
        spoilt = []
        for what, spoil, name, message in cases:
            self.setUp()
            spoil(name)
            spoilt.append((what, name, message, self.dir))
        # The spoilt files of every case are metered together; each case is judged alone.
        sound_stats.measure_all([(d, d / "course.json") for *_, d in spoilt])
        for what, name, message, folder in spoilt:
            with self.subTest(what):
                found = self.problems(folder)
                self.assertTrue(any(p.startswith(name) and message in p for p in found), found)


class PictureCheck(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.dir)
        for name in ("course.json", "assets.json"):
            shutil.copy(CONTENT / name, self.dir)
        shutil.copytree(CONTENT / "layout", self.dir / "layout")
        shutil.copytree(CONTENT / "pictures", self.dir / "pictures")

    def test_a_repeated_or_faint_picture_fails(self):
        pale_moon = ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 36 36">'
                     '<circle cx="18" cy="18" r="9" fill="#FFE8B6"/></svg>')
        cases = [("one lesson shows a file twice",
                  lambda: shutil.copy(self.dir / "pictures/night.svg", self.dir / "pictures/sun.svg")),
                 ("a pale picture on the pale card",
                  lambda: (self.dir / "pictures/night.svg").write_text(pale_moon)),
                 ("a picture cut short that still begins as an SVG",
                  lambda: (self.dir / "pictures/splash.svg").write_text(
                      (CONTENT / "pictures/splash.svg").read_text()[:120]))]
        for what, spoil in cases:
            with self.subTest(what):
                self.setUp()
                spoil()
                self.assertEqual(picture_check.check(self.dir), 1)


if __name__ == "__main__":
    unittest.main()
