"""`pip install ./python` works offline: into a virtual environment that
sees the system's setuptools, without build isolation (which would download
setuptools) and without an index."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

PYTHON_DIR = os.path.join(os.path.dirname(__file__), "..")


class PipInstall(unittest.TestCase):
    def test_offline_install_then_import(self):
        with tempfile.TemporaryDirectory() as d:
            src = os.path.join(d, "src")
            shutil.copytree(PYTHON_DIR, src,
                            ignore=shutil.ignore_patterns("tests", "build",
                                                          "*.egg-info"))
            venv = os.path.join(d, "venv")
            subprocess.run([sys.executable, "-m", "venv",
                            "--system-site-packages", venv], check=True)
            py = os.path.join(venv, "bin", "python")
            subprocess.run([py, "-m", "pip", "install", "--quiet",
                            "--no-index", "--no-build-isolation", src],
                           check=True, cwd=d)
            out = subprocess.run(
                [py, "-c", "import vok_iconv; print(vok_iconv.__file__); "
                 "print('\u3042'.encode('wchar_t-pck').hex())"],
                check=True, cwd=d, capture_output=True, text=True).stdout
            where, data = out.split()
            self.assertTrue(where.startswith(venv), where)
            self.assertEqual(data, "60020000")


if __name__ == "__main__":
    unittest.main()
