#!/usr/bin/env python3
"""One HTML report file opened by a real browser: the text of its one pre element, as the
browser's DOM holds it, is the continuous report; a screenshot of it is left for a look.

Usage: browser_check.py BROWSER OUTPUT_TEST_PROGRAM FIXTURE_DIR SCREENSHOT
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from html_check import PreReader  # noqa: E402


def main():
    browser, program, fixtures, screenshot = sys.argv[1:5]
    with open(os.path.join(fixtures, "analysis_density_continuous.txt"), "rb") as f:
        expected = f.read().decode("iso-8859-1")
    with tempfile.TemporaryDirectory() as out:
        # A sandbox root of its own for the program, never the default one.
        env = dict(os.environ, QUORVEL_HTML_READER_DIR=out,
                   QUORVEL_SANDBOX=os.path.join(out, "sandbox"))
        subprocess.run([program, "--gtest_filter=HTMLTest.FilesForReaders"], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        page = "file://" + os.path.join(out, "normal.html")
        common = [browser, "--headless", "--no-sandbox", "--disable-gpu",
                  "--user-data-dir=" + os.path.join(out, "profile")]
        dom = subprocess.run(common + ["--dump-dom", page], check=True, capture_output=True,
                             timeout=60).stdout.decode("utf-8")
        subprocess.run(common + ["--screenshot=" + os.path.abspath(screenshot),
                                 "--window-size=800,1000", page],
                       check=True, capture_output=True, timeout=60)
    reader = PreReader()
    reader.feed(dom)
    reader.close()
    # The browser drops the line end right after <pre>; it reads the file in the encoding the
    # file declares, so the degree sign (byte 0xB0) must come out as itself.
    if reader.pre_texts != [expected]:
        print(f"browser text {reader.pre_texts!r}")
        return 1
    if "20.4 \u00b0C" not in reader.pre_texts[0] or "\ufffd" in reader.pre_texts[0]:
        print("the browser did not show the degree sign as \u00b0")
        return 1
    if not os.path.exists(screenshot):
        print("no screenshot")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
