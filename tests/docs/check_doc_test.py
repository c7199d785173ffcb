#!/usr/bin/env python3
"""The guide checker on small broken guides: each fault it exists to find is
reported, and a sound guide passes."""
import importlib.util
import os
import tempfile
import unittest

found = importlib.util.spec_from_file_location("check_doc", os.environ["VG_CHECK_DOC"])
check_doc = importlib.util.module_from_spec(found)
found.loader.exec_module(check_doc)

SOUND_BODY = """
<h2 id="PlantCare">Care</h2><h2 id="PlantOptions">Options</h2>
<h2 id="PlantInfo">Info</h2><h2 id="Troubleshooting">Troubles</h2>
<a href="#PlantCare">care</a> <a href="other.htm">other</a> <a href="https://example.com/">web</a>
<img src="images/plant.png" alt="">
"""


def guide(body, title="Verdigrove 1.8.2 User Guide"):
    return f"<!DOCTYPE html><html><head><title>{title}</title></head><body>{body}</body></html>"


class CheckDocTest(unittest.TestCase):
    def run_check(self, text, sources=None, files=("images/plant.png", "other.htm")):
        with tempfile.TemporaryDirectory() as folder:
            for name in files:
                os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
                open(os.path.join(folder, name), "w").close()
            path = os.path.join(folder, "Verdigrove.htm")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            source_dirs = []
            if sources:
                src = os.path.join(folder, "src")
                os.makedirs(src)
                with open(os.path.join(src, "page.cpp"), "w") as f:
                    f.write(sources)
                source_dirs = [src]
            return check_doc.check(path, source_dirs, [])

    def test_sound_guide_passes(self):
        self.assertEqual(self.run_check(guide(SOUND_BODY)), [])

    def test_faults_are_reported(self):
        cases = [
            ("anchor of a page missing", SOUND_BODY.replace('id="PlantInfo"', 'id="Info"'), None, "'PlantInfo'"),
            ("anchor name with other case", SOUND_BODY.replace('id="PlantCare"', 'id="plantcare"'), None, "'PlantCare'"),
            ("Troubleshooting missing", SOUND_BODY.replace('id="Troubleshooting"', ''), None, "'Troubleshooting'"),
            ("internal link to nothing", SOUND_BODY + '<a href="#Nowhere">x</a>', None, "#Nowhere"),
            ("link to a missing file", SOUND_BODY + '<a href="gone.htm">x</a>', None, "gone.htm"),
            ("missing picture", SOUND_BODY + '<img src="images/gone.png">', None, "images/gone.png"),
            ("picture by absolute path", SOUND_BODY + '<img src="C:\\pics\\a.png">', None, "not a relative path"),
            ("duplicate id", SOUND_BODY + '<p id="PlantCare">again</p>', None, "also on line"),
            ("anchor a program opens", SOUND_BODY, 'OpenHelp("PlantSecrets", HelpPath::Long);', "'PlantSecrets'"),
        ]
        for name, body, sources, expected in cases:
            with self.subTest(name):
                problems = self.run_check(guide(body), sources)
                self.assertTrue(any(expected in p for p in problems), f"{name}: {problems}")

    def test_version_in_title(self):
        problems = self.run_check(guide(SOUND_BODY, title="Verdigrove User Guide"))
        self.assertTrue(any("1.8.2" in p for p in problems), problems)

    def test_picture_size_must_match_the_page(self):
        png = b"\x89PNG\r\n\x1a\n" + b"\x00\x00\x00\x0dIHDR" + (40).to_bytes(4, "big") + (30).to_bytes(4, "big")
        with tempfile.TemporaryDirectory() as folder:
            os.makedirs(os.path.join(folder, "images"))
            with open(os.path.join(folder, "images", "p.png"), "wb") as f:
                f.write(png)
            open(os.path.join(folder, "other.htm"), "w").close()
            body = SOUND_BODY.replace('<img src="images/plant.png" alt="">', "")
            path = os.path.join(folder, "Verdigrove.htm")
            for size, fits in (('width="40" height="30"', True), ('width="41" height="30"', False), ("", True)):
                with open(path, "w") as f:
                    f.write(guide(body + f'<img src="images/p.png" {size}>'))
                problems = check_doc.check(path, [], [])
                self.assertEqual(problems == [], fits, f"{size}: {problems}")

    def test_anchor_by_name_counts(self):
        body = SOUND_BODY.replace('<h2 id="PlantInfo">Info</h2>', '<a name="PlantInfo"></a>')
        self.assertEqual(self.run_check(guide(body)), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
