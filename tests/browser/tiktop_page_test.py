#!/usr/bin/python3
"""tiktop's web page in a real browser: headless Chromium, at a phone's 360 px and a desktop's
1280 px. The page must be no wider than the window, show every row, draw each bar in proportion
to its count, and show a CP437 name in its Unicode letters.

Usage: tiktop_page_test.py TIKTOP_BINARY. Exits 77 (skipped, with the reason) when Chromium, its
driver or Selenium is missing."""

import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77


def skip(reason):
    print("SKIPPED: " + reason)
    sys.exit(SKIP)


def find_browser():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


# A board whose entries try the page: a CP437 name, long unbroken names and descriptions that
# must wrap, text that must be escaped, and counts whose bars differ.
ENTRIES = [
    (b"M\x8eRCHEN.ZIP", 40, b"Fairy tales of the brothers Grimm, in German"),
    (b"PKZ204G.EXE", 30, b"PKZIP 2.04g <the> archiver & \"friends\""),
    (b"VERYLONGNAMEOFAFILEONAUNIXBOARD-2026-12-17-FINAL-VERSION.TAR.GZ", 20,
     b"A" * 150),
    (b"ARJ241A.EXE", 10, b"ARJ 2.41a " + b"word " * 40),
    (b"ONE.ZIP", 1, b"The least downloaded, with a bar of its own"),
]


def make_board(root):
    files = os.path.join(root, "file")
    os.makedirs(files)
    with open(os.path.join(root, "AREAS.CTL"), "wb") as areas:
        areas.write(b"Area 1\r\n  FileInfo  Archivers and other tools of every kind there is\r\n"
                    b"  Download  " + files.encode() + b"/\r\nEnd Area\r\n")
    with open(os.path.join(files, "FILES.BBS"), "wb") as lst:
        for name, count, description in ENTRIES:
            lst.write(name + b" " + b"<%3d>" % count + description + b"\r\n")


def check_width(driver, width):
    failures = []
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": 800, "deviceScaleFactor": 1,
                            "mobile": width < 600})
    driver.refresh()
    inner = driver.execute_script("return window.innerWidth")
    scroll = driver.execute_script(
        "return Math.max(document.documentElement.scrollWidth, document.body.scrollWidth)")
    if inner != width:
        failures.append("window is %d px wide, not %d" % (inner, width))
    if scroll > inner:
        failures.append("the page is %d px wide in a %d px window" % (scroll, inner))
    rows = driver.execute_script("""
        return Array.from(document.querySelectorAll('tbody tr')).map(function (tr) {
          var r = tr.getBoundingClientRect();
          var style = getComputedStyle(tr);
          var cells = Array.from(tr.cells).map(function (td) {
            var c = td.getBoundingClientRect(); return [c.left, c.right, c.width, c.height];
          });
          var bar = tr.querySelector('.bar').getBoundingClientRect();
          return {left: r.left, right: r.right, width: r.width, height: r.height,
                  visible: style.visibility !== 'hidden' && style.display !== 'none',
                  cells: cells, bar: bar.width,
                  count: parseInt(tr.querySelector('td.count').textContent, 10),
                  name: tr.querySelector('td.file').textContent};
        });""")
    if len(rows) != len(ENTRIES):
        failures.append("%d rows shown, not %d" % (len(rows), len(ENTRIES)))
    for i, row in enumerate(rows):
        if not row["visible"] or row["width"] <= 0 or row["height"] <= 0:
            failures.append("row %d is not visible" % (i + 1))
        if row["left"] < 0 or row["right"] > inner + 0.5:
            failures.append("row %d runs from %.1f to %.1f px" % (i + 1, row["left"], row["right"]))
        for j, (left, right, w, h) in enumerate(row["cells"]):
            if left < 0 or right > inner + 0.5 or w <= 0 or h <= 0:
                failures.append("row %d cell %d runs from %.1f to %.1f px" % (i + 1, j + 1, left, right))
    if rows:
        top_count, top_bar = rows[0]["count"], rows[0]["bar"]
        for i, row in enumerate(rows):
            expected = top_bar * row["count"] / top_count
            if abs(row["bar"] - expected) > 1.0:
                failures.append("row %d: bar of %.1f px for %d downloads, not %.1f px"
                                % (i + 1, row["bar"], row["count"], expected))
        if "M\u00c4RCHEN.ZIP" not in rows[0]["name"]:
            failures.append("the CP437 name shows as %r" % rows[0]["name"])
    return failures


def main():
    if len(sys.argv) != 2:
        print("usage: tiktop_page_test.py TIKTOP_BINARY")
        return 2
    tiktop = sys.argv[1]
    browser = find_browser()
    if not browser:
        skip("no Chromium on this machine (Debian package chromium)")
    driver_path = shutil.which("chromedriver") or (
        "/usr/bin/chromedriver" if os.path.exists("/usr/bin/chromedriver") else None)
    if not driver_path:
        skip("no chromedriver on this machine (Debian package chromium-driver)")
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        skip("no Selenium for " + sys.executable + " (Debian package python3-selenium)")

    with tempfile.TemporaryDirectory() as root:
        make_board(root)
        page = os.path.join(root, "top.html")
        env = dict(os.environ, TIK_TODAY="2026-12-17")
        run = subprocess.run([tiktop, root, page, "/N20", "--html"], env=env,
                             capture_output=True)
        if run.returncode != 0:
            print("tiktop ended with %d: %s" % (run.returncode, run.stderr.decode(errors="replace")))
            return 1
        options = webdriver.ChromeOptions()
        options.binary_location = browser
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                         "--disable-dev-shm-usage", "--window-size=1280,800"):
            options.add_argument(argument)
        driver = webdriver.Chrome(service=Service(driver_path), options=options)
        failures = []
        try:
            driver.get("file://" + page)
            for width in (360, 1280):
                failures += ["%d px: %s" % (width, f) for f in check_width(driver, width)]
                driver.save_screenshot(os.path.join(os.environ.get("TIK_SCREENSHOTS", root),
                                                    "tiktop-page-%d.png" % width))
        finally:
            driver.quit()
    for failure in failures:
        print("FAILED: " + failure)
    if not failures:
        print("the page fits, shows every row and its bars at 360 and 1280 px")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
