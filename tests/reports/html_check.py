#!/usr/bin/env python3
"""The HTML report files as a real reader sees them: the file declares its encoding, ISO 8859-1,
before its one pre element, whose text read in that encoding is the continuous report (the
degree sign a "°"), for a normal sample ID and for one made of markup.

Usage: html_check.py OUTPUT_TEST_PROGRAM FIXTURE_DIR
"""
import html.parser
import os
import subprocess
import sys
import tempfile


class PreReader(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.elements = []   # every start tag, in order
        self.pre_texts = []
        self.depth = 0
        self.charsets = []   # the encodings meta elements declare, in order

    def handle_starttag(self, tag, attrs):
        self.elements.append(tag)
        if tag == "meta":
            values = {name.lower(): (value or "") for name, value in attrs}
            if "charset" in values:
                self.charsets.append(values["charset"].strip().lower())
            elif values.get("http-equiv", "").lower() == "content-type":
                content = values.get("content", "").lower()
                if "charset=" in content:
                    self.charsets.append(content.split("charset=", 1)[1].strip())
        if tag == "pre":
            self.depth += 1
            self.pre_texts.append("")

    def handle_endtag(self, tag):
        if tag == "pre":
            self.depth -= 1

    def handle_data(self, data):
        if self.depth > 0:
            self.pre_texts[-1] += data


def two_column(left, right):
    return left.ljust(40) + right


def main():
    program, fixtures = sys.argv[1], sys.argv[2]
    with open(os.path.join(fixtures, "analysis_density_continuous.txt"), "rb") as f:
        normal = f.read().decode("iso-8859-1")
    hostile_id = "</pre><script>&\"'"
    lines = normal.split("\n")
    for i, line in enumerate(lines):
        if line.startswith("Sample ID: "):
            lines[i] = two_column("Sample ID: " + hostile_id, line[40:])
    hostile = "\n".join(lines)

    with tempfile.TemporaryDirectory() as out:
        # A sandbox root of its own for the program, never the default one.
        env = dict(os.environ, QUORVEL_HTML_READER_DIR=out,
                   QUORVEL_SANDBOX=os.path.join(out, "sandbox"))
        subprocess.run([program, "--gtest_filter=HTMLTest.FilesForReaders"], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        failures = 0
        for name, expected in (("normal", normal), ("hostile", hostile)):
            with open(os.path.join(out, name + ".html"), "rb") as f:
                data = f.read()
            # A browser looks for the declaration in the file's first 1024 bytes, before the text.
            head = PreReader()
            head.feed(data[:data.find(b"<pre>")].decode("ascii"))
            head.close()
            if data.find(b"<pre>") > 1024 or head.charsets != ["iso-8859-1"]:
                print(f"{name}: declared before the text: {head.charsets}")
                failures += 1
                continue
            reader = PreReader()
            reader.feed(data.decode(head.charsets[0]))
            reader.close()
            # This parser keeps the line end right after <pre>, which browsers drop.
            if reader.elements != ["meta", "pre"] or reader.pre_texts != ["\n" + expected]:
                print(f"{name}: elements {reader.elements}, text {reader.pre_texts!r}")
                failures += 1
            elif "20.4 \u00b0C" not in reader.pre_texts[0]:
                print(f"{name}: no degree sign read as \u00b0")
                failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
