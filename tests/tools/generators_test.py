"""The build-time generators refuse a wrong configuration or grant with their own text, and write nothing then.

Run: python3 -m unittest discover -s tests/tools -p '*_test.py' (from the repository root), or through CTest.
"""
import copy
import json
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
GEN_CONFIG = ROOT / "tools" / "config" / "gen_config.py"
ACL_GEN = ROOT / "tools" / "acl_gen.py"
APP_JSON = json.loads((ROOT / "config" / "app.json").read_text(encoding="utf-8"))
WINDOW = json.loads((ROOT / "config" / "acl" / "window-main.json").read_text(encoding="utf-8"))


def changed(config, path, value):
    """A copy of `config` with the member at `path` (a list of keys and indices) set, or removed for `...`."""
    out = copy.deepcopy(config)
    node = out
    for step in path[:-1]:
        node = node[step]
    if value is ...:
        del node[path[-1]]
    else:
        node[path[-1]] = value
    return out


class Generator(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="vantrel-gen-test-"))
        self.out = self.work / "out" / "generated.cpp"

    def tearDown(self):
        shutil.rmtree(self.work)

    def run_tool(self, *args):
        return subprocess.run([sys.executable, *map(str, args)], capture_output=True, text=True, timeout=60)


class ConfigGenerator(Generator):
    def generate(self, config):
        path = self.work / "app.json"
        path.write_text(config if isinstance(config, str) else json.dumps(config), encoding="utf-8")
        return self.run_tool(GEN_CONFIG, "--config", path, "--root", ROOT, "--out", self.out), path

    def test_the_real_configuration_generates(self):
        done, _ = self.generate(APP_JSON)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn('ctx.config.identifier = "com.vantrel-app.app";', self.out.read_text(encoding="utf-8"))

    def test_each_refusal_names_its_fault_and_writes_nothing(self):
        window = APP_JSON["application"]["windows"][0]
        cases = [
            (changed(APP_JSON, ["identifier"], "com vantrel"),
             'identifier "com vantrel" must be in reverse-domain form (letters, digits, hyphens, dots)'),
            (changed(APP_JSON, ["productName"], "  "), "productName must not be empty"),
            (changed(APP_JSON, ["version"], "1.16"),
             'version "1.16" is not a semantic version (major.minor.patch[-pre][+build])'),
            (changed(APP_JSON, ["package"], ...), 'app.json: missing "package"'),
            (changed(APP_JSON, ["services"], []), 'app.json: "services" must be dict'),
            (changed(APP_JSON, ["application", "windows", 0, "label"], "ma in"),
             'window label "ma in" may hold only letters, digits and - / : _'),
            (changed(APP_JSON, ["application", "windows", 0, "colour"], "blue"), 'window 0: unknown field "colour"'),
            (changed(APP_JSON, ["application", "windows", 0, "width"], 0), "window 0: width and height must be positive"),
            (changed(APP_JSON, ["application", "windows", 0, "fullscreen"], "yes"),
             'window 0: "fullscreen" must be true or false'),
            (changed(APP_JSON, ["application", "windows"], [window, window]), 'window label "main" is used twice'),
            (changed(APP_JSON, ["build", "developmentAddress"], "localhost"),
             'development address "localhost" is not a web address'),
            (changed(APP_JSON, ["packaging", "icons"], ["icons/none.png"]),
             'packaging: icon file "icons/none.png" is missing'),
            (changed(APP_JSON, ["packaging", "windowIcon"], "config/app.json"),
             f"{ROOT / 'config' / 'app.json'}: not a PNG file"),
            (changed(APP_JSON, ["services", "sql", "preload"], ["mysql:x.db"]),
             'services.sql.preload: "mysql:x.db" is not a connection string "sqlite:<file>"'),
            (changed(APP_JSON, ["services", "sql", "preload"], ["sqlite:"]),
             'services.sql.preload: "sqlite:" is not a connection string "sqlite:<file>"'),
        ]
        for config, text in cases:
            with self.subTest(text):
                done, path = self.generate(config)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stderr, f"{path}: {text}\n")
                self.assertFalse(self.out.exists())

    def test_text_that_is_not_json_is_refused(self):
        done, path = self.generate('{"identifier": ')
        self.assertEqual(done.returncode, 1)
        self.assertTrue(done.stderr.startswith(f"{path}: not JSON: "), done.stderr)
        self.assertFalse(self.out.exists())


class GrantGenerator(Generator):
    def setUp(self):
        super().setUp()
        self.manifests = self.work / "manifests"
        shutil.copytree(ROOT / "config" / "acl" / "manifests", self.manifests)
        self.golden = self.work / "granted-keys.txt"
        shutil.copy(ROOT / "config" / "acl" / "granted-keys.txt", self.golden)

    def generate(self, window=WINDOW):
        path = self.work / "window.json"
        path.write_text(json.dumps(window), encoding="utf-8")
        return self.run_tool(ACL_GEN, "--manifests", self.manifests, "--window", path, "--golden", self.golden,
                             "--out", self.out)

    def refused(self, done):
        self.assertEqual(done.returncode, 1)
        self.assertFalse(self.out.exists())
        return done.stderr.splitlines()

    def test_the_real_grant_generates(self):
        done = self.generate()
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("plugin:fs|write_file", self.out.read_text(encoding="utf-8"))

    def test_references_that_do_not_resolve(self):
        for reference, text in [
            ("nope:default", "acl_gen: reference nope:default: no manifest nope"),
            ("fs:nope", "acl_gen: reference fs:nope: no permission or set nope in fs"),
        ]:
            with self.subTest(reference):
                window = changed(WINDOW, ["permissions"], WINDOW["permissions"] + [reference])
                self.assertEqual(self.refused(self.generate(window)), [text])

    def test_a_grant_that_differs_from_the_golden_list(self):
        window = changed(WINDOW, ["permissions"], [p for p in WINDOW["permissions"] if p != "sql:allow-execute"])
        self.assertEqual(self.refused(self.generate(window)),
                         [f"acl_gen: the resolved grant differs from {self.golden}",
                          "acl_gen:   not granted but listed: plugin:sql|execute"])
        with self.golden.open("a", encoding="utf-8") as f:
            f.write("plugin:sql|execute\n")
        self.assertEqual(self.refused(self.generate())[-1], "acl_gen:   the golden list has a key twice")

    def test_a_list_for_outside_pages_or_with_scoped_commands(self):
        self.assertEqual(self.refused(self.generate(changed(WINDOW, ["local"], False))),
                         ["acl_gen: the window's permission list must be for local pages"])
        window = changed(WINDOW, ["permissions"], WINDOW["permissions"] + ["fs:allow-download-write-recursive"])
        self.assertEqual(self.refused(self.generate(window)),
                         ["acl_gen: reference fs:allow-download-write-recursive yields both commands and scopes; "
                          "command scopes are not supported"])

    def test_a_manifest_given_twice(self):
        shutil.copy(self.manifests / "fs.json", self.manifests / "fs-copy.json")
        self.assertEqual(self.refused(self.generate()), ["acl_gen: manifest fs given twice"])


if __name__ == "__main__":
    unittest.main()
