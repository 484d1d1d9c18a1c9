#!/usr/bin/env python3
"""Tests rowcap.html in headless Chromium through Selenium, opened from
disk as a user opens it:

- window.rowcap.convert on the end-to-end cases that one file in a folder
  can express, every byte and status compared with the program built for
  this machine, run in a folder that holds only that file with its console
  redirected to a file;
- the form: three files at once, each download and the zip of all
  compared byte for byte, the report's lines leading to the marks of the
  view where the program reported them, a bad length, and a file that the
  browser cannot read while the others go on;
- a file of more than 100 MB through the form: the progress advances, the
  page answers within half a second throughout, and the output is exact;
- no request of the page or of its worker for anything but the page
  itself, as Chromium's own network log shows it (a probe's worker shows
  that the log holds workers' requests), no attempt that the page's policy
  blocked, no instrument in the page itself, and no src or href of it that
  leads elsewhere;
- the same page served by a static web server on loopback;
- Firefox, where it is installed: a headless screenshot of the page.

    tests/web/web_test.py ROWCAP_HTML HOST_ROWCAP [SMALL_LIMITS_HTML]
"""

import base64
import hashlib
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select

failures = 0
passes = 0


def check(ok, what):
    global failures, passes
    print(("ok: " if ok else "FAILED: ") + what)
    failures += not ok
    passes += bool(ok)


profiles = []  # the folders of the browsers' profiles


def browser(net_log=None):
    """Returns a headless Chromium, logging the network of the page, and
    with `net_log` every request of the browser (its workers' too) into
    that file, which is whole once the browser has quit."""
    options = Options()
    for flag in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync"):
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium will not start as root without it
    # The profile holds the files into which Chromium moves Blobs when
    # they outgrow its memory, and which it leaves behind when it is
    # stopped: main removes it once the browser has quit.
    profiles.append(tempfile.mkdtemp(prefix="rowcap-chromium-"))
    options.add_argument("--user-data-dir=" + profiles[-1])
    if net_log:
        options.add_argument("--log-net-log=" + net_log)
    chromium = shutil.which("chromium") or shutil.which("chromium-browser") or "/usr/bin/chromium"
    options.binary_location = chromium
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    driver_path = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    return webdriver.Chrome(service=Service(driver_path), options=options)


def dos_name(name):
    """Returns the bytes of `name` as the page hands it to the program:
    CP866 where it has a form for every character, as DOS has names, and
    UTF-8 otherwise."""
    try:
        return name.encode("cp866")
    except UnicodeEncodeError:
        return name.encode("utf-8")


def host_run(program, name, data, args, options=()):
    """Returns (status, console, output or None) of the program run on a
    folder holding only `name` (as dos_name gives its bytes), its console
    redirected to a file; `options` go before the name, and -- before it,
    as the page gives every name."""
    folder = tempfile.mkdtemp(prefix="rowcap-host-")
    raw = dos_name(name)
    log_path = os.path.join(folder, "..", os.path.basename(folder) + ".log")
    try:
        with open(os.path.join(os.fsencode(folder), raw), "wb") as f:
            f.write(data)
        with open(log_path, "wb") as log:
            status = subprocess.run([os.fsencode(program)] + [o.encode() for o in options] + [b"--", raw] +
                                    [a.encode() for a in args], cwd=folder,
                                    stdout=log, stderr=subprocess.DEVNULL, check=False).returncode
        with open(log_path, "rb") as log:
            console = log.read()
        output_path = os.path.join(os.fsencode(folder), b"1" + raw)
        output = None
        if os.path.exists(output_path):
            with open(output_path, "rb") as f:
                output = f.read()
        return status, console, output
    finally:
        os.remove(log_path)
        shutil.rmtree(folder)


def page_convert(driver, name, data, args, options=None):
    """Returns (status, console, output or None) of window.rowcap.convert,
    given `options` (a dict) when not None."""
    result = driver.execute_async_script("""
        const [name, data, length, flag, options, done] = arguments;
        const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
        const text = (b) => { let s = ""; for (let i = 0; i < b.length; i += 8192)
            s += String.fromCharCode.apply(null, b.subarray(i, i + 8192)); return btoa(s); };
        const run = options === null ? window.rowcap.convert(name, bytes, length, flag === null ? undefined : flag)
            : window.rowcap.convert(name, bytes, length, flag, options);
        run.then(
            (r) => done({status: r.status, console: text(r.console),
                         output: r.output === null ? null : text(r.output)}),
            (e) => done({error: String(e)}));
        """, name, base64.b64encode(data).decode(), args[0], args[1] if len(args) > 1 else None, options)
    if "error" in result:
        return None, result["error"].encode(), None
    output = None if result["output"] is None else base64.b64decode(result["output"])
    return result["status"], base64.b64decode(result["console"]), output


def blob_bytes(driver, url):
    """Returns the bytes behind a blob: URL of the page."""
    text = driver.execute_async_script("""
        const [url, done] = arguments;
        fetch(url).then((r) => r.arrayBuffer()).then((buffer) => {
          const b = new Uint8Array(buffer); let s = "";
          for (let i = 0; i < b.length; i += 8192) s += String.fromCharCode.apply(null, b.subarray(i, i + 8192));
          done(btoa(s));
        }, (e) => done("!" + e));""", url)
    return base64.b64decode(text)


def cases():
    """Returns (name, file name, bytes, arguments) of the end-to-end cases
    that one file in a folder can express."""
    sample = b"abcdefg\r\n\tX\r\nq\aw\fz\r\n"
    rows = [
        ("main path with the flag", "A.TXT", sample, ["5", "S"]),
        ("main path without the flag", "A.TXT", sample, ["5"]),
        ("a flag other than S", "A.TXT", sample, ["5", "X"]),
        ("length 0", "A.TXT", b"x\n", ["0"]),
        ("length abc", "A.TXT", b"x\n", ["abc"]),
        ("length 65536", "A.TXT", b"x\n", ["65536"]),
        ("an empty length", "A.TXT", b"x\n", [""]),
        ("negative length", "A.TXT", b"ab\n", ["-1"]),
        ("length wraps at 65536", "A.TXT", b"abc\n", ["65539"]),
        ("length with trailing text", "A.TXT", b"abcdefghijklmn\n", ["12abc"]),
        ("blanks and a sign before the length", "A.TXT", b"abcdefghijklmn\n", [" \t+7"]),
        ("empty input", "A.TXT", b"", ["10"]),
        ("ctrl-z ends the data", "A.TXT", b"ab\r\n\x1acd\r\n", ["10"]),
        ("bare line feeds and a lone CR", "A.TXT", b"a\rb\nc\r\r\n", ["10"]),
        ("cp866 passes", "A.TXT", "Привет, мир!\n".encode("cp866"), ["80"]),
        ("every byte value", "B.BIN", bytes(range(256)) * 3, ["7"]),
        ("tabs past the limit", "A.TXT", b"\t\t\tx\na\tb\n", ["4"]),
        ("a line longer than a block", "A.TXT", b"x" * 200000 + b"\n" + b"\t" * 9000 + b"y\n", ["70"]),
        ("counts past 32767", "A.TXT", b"ab\a\n" * 40000, ["3"]),
        ("cr at every block edge", "A.TXT", (b"a" * 65535 + b"\r") * 3 + b"\n", ["100"]),
        ("a name in Cyrillic, which goes as CP866", "текст.txt", b"abc\n", ["2"]),
        ("a name with a character CP866 lacks, which goes as UTF-8", "naïve €.txt", b"abc\n", ["2"]),
        ("a name of 255 bytes, whose output name is too long", "n" * 255, b"x\n", ["10"]),
        ("a name like an option, which is a file's", "--help", b"x\n", ["5"]),
        ("a name of one dash, which is a file's, not standard input", "-", b"abcdefg\n", ["5"]),
    ]
    return rows


def test_convert(driver, program):
    for label, name, data, args in cases():
        got = page_convert(driver, name, data, args)
        wanted = host_run(program, name, data, args)
        same = got == wanted
        detail = "" if same else " (page: status %r, %d console bytes, output %s; program: status %r, %d console bytes, output %s)" % (
            got[0], len(got[1]), None if got[2] is None else len(got[2]),
            wanted[0], len(wanted[1]), None if wanted[2] is None else len(wanted[2]))
        check(same, "convert: " + label + detail)


def is_utf8(data):
    try:
        data.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


def utf8_text(lines=1):
    """Returns a UTF-8 Russian text with characters of 2, 3 and 4 bytes, a
    tab and a bell among them, that a break by bytes splits."""
    line = "Привет, мир — 😀 как\tдела?\aЁлки зелёные, съешь же ещё этих мягких булок"
    return ("\r\n".join([line] * lines) + "\r\n").encode("utf-8")


def test_convert_utf8(driver, program):
    """convert with options.utf8 is the program with --utf8; without it,
    or with utf8 false, the plain program, byte for byte."""
    russian = utf8_text(3)
    cp866 = "Строка кириллицы, довольно длинная для переноса\r\n".encode("cp866") * 3
    texts = [
        ("a UTF-8 text", russian, ["7"]),
        ("a UTF-8 text at length 1", russian, ["1"]),
        ("a UTF-8 text at a negative length", russian, ["-3", "S"]),
        ("a UTF-8 text with a byte order mark", b"\xef\xbb\xbf" + russian, ["5"]),
        ("stray and invalid bytes", b"a\x80\x80b\xc0\xffcd\xf5e\n", ["2"]),
        ("a CP866 text", cp866, ["12"]),
        ("accents, emoji and wide characters", ("e\u0301e\u0301日本語\u2764\uFE0F\U0001F1EB\U0001F1F7\n"
                                                "ab\u2764\uFE0Fc\u200Bd\n").encode() * 3, ["4"]),
    ]
    ways = [
        ("with width true", {"width": True}, ["--width"]),
        ("with utf8 true", {"utf8": True}, ["--utf8"]),
        ("with utf8 false", {"utf8": False}, []),
        ("with no options", None, []),
        ("with empty options", {}, []),
    ]
    for label, data, args in texts:
        for way, options, host_options in ways:
            got = page_convert(driver, "U.TXT", data, args, options)
            wanted = host_run(program, "U.TXT", data, args, host_options)
            check(got == wanted, "convert %s: %s at %s is the program's%s" % (
                way, label, " ".join(args), " " + " ".join(host_options) if host_options else ""))
    # Counting characters is what makes a difference here: a text that
    # --utf8 converts otherwise than bytes do.
    plain = page_convert(driver, "U.TXT", russian, ["7"], {"utf8": False})
    counted = page_convert(driver, "U.TXT", russian, ["7"], {"utf8": True})
    check(plain[2] != counted[2], "convert: utf8 true and false convert a UTF-8 text differently")
    check(is_utf8(counted[2]) and not is_utf8(plain[2]),
          "convert: with utf8 true no break splits a character, with utf8 false one does")


def test_convert_types(driver):
    """convert refuses a name that is no string and bytes that are
    neither a Uint8Array nor an ArrayBuffer, and takes both kinds of bytes."""
    rows = [
        ("a string as the bytes", "'A.TXT', 'abc'", "TypeError"),
        ("a Blob as the bytes", "'A.TXT', new Blob(['abc'])", "TypeError"),
        ("an array of numbers as the bytes", "'A.TXT', [97, 98]", "TypeError"),
        ("no bytes", "'A.TXT', undefined", "TypeError"),
        ("a number as the name", "7, new Uint8Array(3)", "TypeError"),
        ("a String object as the name", "new String('A.TXT'), new Uint8Array(3)", "TypeError"),
        ("an ArrayBuffer", "'A.TXT', new TextEncoder().encode('abc').buffer", "0 3"),
        ("a Uint8Array", "'A.TXT', new TextEncoder().encode('abc')", "0 3"),
    ]
    for label, call, wanted in rows:
        got = driver.execute_async_script("""
            const done = arguments[0];
            window.rowcap.convert(%s, '5').then((r) => done(r.status + " " + r.output.length),
                                                 (e) => done(e.name));""" % call)
        check(got == wanted, "convert: %s gives %s (%s)" % (label, wanted, got))


def test_convert_too_large(driver):
    """On the page with small limits, a console past the limit is refused
    with a RangeError, not cut."""
    got = driver.execute_async_script("""
        const done = arguments[0];
        window.rowcap.convert('Z.TXT', new Uint8Array(300 * 1024), '80').then(
            (r) => done("resolved with " + r.console.length), (e) => done(e.name));""")
    check(got == "RangeError", "convert: a console too large to keep whole is refused with a RangeError (%s)" % got)


def wait_done(driver, seconds=120):
    """Waits until the form has finished; returns the state's text."""
    end = time.time() + seconds
    while time.time() < end:
        if driver.find_element(By.ID, "convert").is_enabled() and \
                driver.find_element(By.ID, "state").text:
            return driver.find_element(By.ID, "state").text
        time.sleep(0.05)
    return None


def open_results(driver):
    """Opens the report and view of every result, as a click on each
    result's summary does."""
    driver.execute_script("""
        for (const summary of document.querySelectorAll("section.file details:not([open]) > summary")) summary.click();""")


def choose(driver, paths, length, keep=False, encoding="auto"):
    driver.execute_script("document.getElementById('files').value = '';")
    Select(driver.find_element(By.ID, "encoding")).select_by_value(encoding)
    driver.find_element(By.ID, "files").send_keys("\n".join(paths))
    field = driver.find_element(By.ID, "length")
    field.clear()
    field.send_keys(length)
    box = driver.find_element(By.ID, "keep-form-feeds")
    if box.is_selected() != keep:
        box.click()


def test_form(driver, program, work):
    texts = {
        "A.TXT": b"abcdefghijklmnop\r\n\tTAB\r\nbell\aand\x1bescape\r\n" * 3,
        "B.TXT": "Строка кириллицы, довольно длинная для переноса\r\n".encode("cp866") * 4,
        "C.TXT": b"page\fone\r\n\x00null\r\n",
    }
    paths = []
    for name, data in texts.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
        paths.append(os.path.join(work, name))
    choose(driver, paths, "12")
    driver.find_element(By.ID, "convert").click()
    check(wait_done(driver) is not None, "form: three files converted")
    check(not driver.find_elements(By.CSS_SELECTOR, "section.file .report, section.file .view"),
          "form: no report or view is built before it is opened")
    open_results(driver)
    sections = driver.find_elements(By.CSS_SELECTOR, "section.file")
    check(len(sections) == 3, "form: a result for each of the three files")
    wanted_outputs = {}
    for section in sections:
        name = section.get_attribute("data-name")
        status, console, output = host_run(program, name, texts[name], ["12"])
        wanted_outputs["1" + name] = output
        link = section.find_element(By.CSS_SELECTOR, 'a[download="1%s"]' % name)
        href = link.get_attribute("href")
        check(href.startswith("blob:") and blob_bytes(driver, href) == output,
              "form: the download of 1%s is the program's output" % name)
        report = section.find_element(By.CSS_SELECTOR, 'a[download="%s.report.txt"]' % name)
        check(blob_bytes(driver, report.get_attribute("href")) == console,
              "form: the report of %s is the program's console" % name)
        check(section.get_attribute("data-status") == str(status), "form: the status of %s" % name)
        # The marks of the view, one for each break and replacement the
        # report tells, of the same kinds and in the same order.
        driver.execute_script("return 0")
        end = time.time() + 10
        view = section.find_element(By.CSS_SELECTOR, ".view")
        while view.get_attribute("data-ready") != "true" and time.time() < end:
            time.sleep(0.05)
        told = []
        for line in console.split(b"\r\n"):
            text = line.decode("cp866")
            if text.startswith("Перенос строки "):
                told.append(("break", None))
            elif text.startswith("Замена в строке "):
                byte = line[-1]
                told.append(("replaced", "^?" if byte == 127 else "^" + chr(64 + byte)))
        marks = section.find_elements(By.CSS_SELECTOR, ".view mark")
        shown = [(m.get_attribute("class").split()[0], m.get_attribute("data-was")) for m in marks]
        check(shown == told, "form: the view of %s marks the %d changes the report tells (%d marked)"
              % (name, len(told), len(shown)))
        counts = [c.text for c in section.find_elements(By.CSS_SELECTOR, ".counts strong")]
        summary = re.search(r"Сделано (\d+) переносов и (\d+) замен\.\r\nМаксимальная длина строки (\d+) символов",
                            console.decode("cp866"))
        check(summary is not None and counts == list(summary.groups()),
              "form: the counts of %s are the summary's (%r)" % (name, counts))
        links = section.find_elements(By.CSS_SELECTOR, ".report a[data-change]")
        if links:
            last = links[-1]
            last.click()
            focused = driver.execute_script("return document.activeElement.id")
            check(focused == last.get_attribute("href").split("#")[1],
                  "form: a report line of %s leads to its mark" % name)
    # The zip of all outputs.
    driver.find_element(By.ID, "make-zip").click()
    end = time.time() + 30
    link = driver.find_element(By.ID, "zip-link")
    while not link.is_displayed() and time.time() < end:
        time.sleep(0.05)
    archive = zipfile.ZipFile(io.BytesIO(blob_bytes(driver, link.get_attribute("href"))))
    unpacked = {name: archive.read(name) for name in archive.namelist()}
    check(unpacked == wanted_outputs, "form: the zip holds every output, byte for byte")

    # Where the marks stand, counted by hand: "ab|cde|fg" broken at 3, the
    # bell before x a space, as text with a line feed for each CR LF.
    placed = os.path.join(work, "PLACED.TXT")
    with open(placed, "wb") as f:
        f.write(b"abcdefg\r\n\ax\r\n")
    choose(driver, [placed], "3")
    driver.find_element(By.ID, "convert").click()
    wait_done(driver)
    open_results(driver)
    marks = driver.execute_script("""
        const view = document.querySelector("section.file .view");
        const found = []; let at = 0;
        for (const node of view.childNodes) {
          if (node.nodeName === "MARK") found.push([node.className.split(" ")[0], at]);
          at += node.textContent.length;
        }
        return [found, view.textContent];""")
    check(marks == [[["break", 2], ["break", 6], ["replaced", 10]], "ab\ncde\nfg\n x\n"],
          "form: each mark of the view stands where its change is (%r)" % (marks,))
    # The marks take no column of their own: the letters of each line
    # stand at whole columns of the view's font, one after another.
    columns = driver.execute_script("""
        const view = document.querySelector("section.file .view");
        const range = document.createRange();
        const lefts = [];
        const walker = document.createTreeWalker(view, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          for (let i = 0; i < node.length; ++i) {
            if (node.data[i] === "\\n") continue;
            range.setStart(node, i); range.setEnd(node, i + 1);
            lefts.push(range.getBoundingClientRect().left);
          }
        }
        const origin = Math.min(...lefts);
        range.setStart(walker.root.firstChild, 0); range.setEnd(walker.root.firstChild, 1);
        const width = range.getBoundingClientRect().width;
        return [lefts.map((left) => Math.round((left - origin) / width * 100) / 100),
                Array.from(view.querySelectorAll("mark.break")).map((m) => m.getBoundingClientRect().width)];""")
    check(columns == [[0, 1, 0, 1, 2, 0, 1, 0, 1], [0, 0]],
          "form: the marks of the view take no columns of their own (%r)" % (columns,))

    # A bad length: the program's message, no output.
    choose(driver, [paths[0]], "0")
    driver.find_element(By.ID, "convert").click()
    wait_done(driver)
    section = driver.find_element(By.CSS_SELECTOR, "section.file")
    message = section.find_element(By.CSS_SELECTOR, ".message").text
    check(section.get_attribute("data-status") == "1" and "Неверно задана длина строки !" in message
          and not section.find_elements(By.CSS_SELECTOR, 'a[download="1A.TXT"]')
          and "the line length 0 is 0 once taken modulo 65536" in message,
          "form: a length of 0 shows the program's message and its cause, and makes no file")

    # A file the browser cannot read: it fails, the others go on.
    gone = os.path.join(work, "GONE.TXT")
    with open(gone, "wb") as f:
        f.write(b"soon gone\n")
    choose(driver, [gone, paths[1]], "12")
    os.remove(gone)
    driver.find_element(By.ID, "convert").click()
    wait_done(driver)
    sections = {s.get_attribute("data-name"): s for s in driver.find_elements(By.CSS_SELECTOR, "section.file")}
    check("GONE.TXT" in sections and sections["GONE.TXT"].get_attribute("data-status") == "1"
          and "Ошибка открытия файла GONE.TXT !" in sections["GONE.TXT"].find_element(By.CSS_SELECTOR, ".message").text,
          "form: a file the browser cannot read fails with the program's message")
    check("B.TXT" in sections and sections["B.TXT"].get_attribute("data-status") == "0",
          "form: the file after it is converted all the same")


# The view of a result as text, each inserted break shown as "↵" before
# its line end and each replaced byte as its caret form in brackets.
view_marked = """
    const copy = arguments[0].cloneNode(true);
    for (const mark of copy.querySelectorAll("mark.break")) mark.replaceWith("↵");
    for (const mark of copy.querySelectorAll("mark.replaced")) mark.replaceWith("[" + mark.dataset.was + "]");
    return copy.textContent;"""


def test_form_width(driver, program, work):
    """The form's display width: a Japanese text and an accented one are
    converted with --width, byte for byte as the program does, each
    result saying it counted cells, in both languages."""
    texts = {"J.TXT": "日本語日本語日本語\r\n".encode("utf-8"),
             "E.TXT": "e\u0301e\u0301e\u0301e\u0301\r\n".encode("utf-8")}
    paths = []
    for name, data in texts.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
        paths.append(os.path.join(work, name))
    choose(driver, paths, "5", encoding="width")
    driver.find_element(By.ID, "convert").click()
    check(wait_done(driver) is not None, "form width: both files converted")
    open_results(driver)
    for section in driver.find_elements(By.CSS_SELECTOR, "section.file"):
        name = section.get_attribute("data-name")
        status, console, output = host_run(program, name, texts[name], ["5"], ["--width"])
        href = section.find_element(By.CSS_SELECTOR, 'a[download="1%s"]' % name).get_attribute("href")
        check(status == 0 and blob_bytes(driver, href) == output,
              "form width: the output of %s is the program's --width (%r)" % (name, output))
        links = section.find_element(By.CSS_SELECTOR, ".links")
        note = section.find_element(By.CSS_SELECTOR, ".links .counted").text
        check(links.get_attribute("data-width") == "true" and links.get_attribute("data-utf8") == "true" and
              note.startswith("Counted in the cells of a screen (--width)"),
              "form width: the result of %s says it counted cells (%r)" % (name, note))
    driver.find_element(By.ID, "language-ru").click()
    note = driver.find_element(By.CSS_SELECTOR, 'section.file[data-name="J.TXT"] .counted').text
    check(note.startswith("Длина считалась в клетках экрана"), "form width: the note in Russian (%r)" % note)
    driver.find_element(By.ID, "language-en").click()


def test_form_encoding(driver, program, work):
    """The form's encoding: auto converts a UTF-8 file with --utf8 and a
    CP866 file by bytes, says which way each went, and shows it decoded
    as it was converted with its marks in place; bytes and utf8 force
    their way, and the page tells the run's warning of a text whose
    characters the way did not fit."""
    # One input line, so that every line end of the output but the last
    # is an inserted break; a bell the one replacement.
    utf8_file = utf8_text()
    cp866_file = "Строка кириллицы,\tдовольно длинная\aдля переноса\r\n".encode("cp866")
    texts = {"U.TXT": utf8_file, "C.TXT": cp866_file}
    paths = []
    for name, data in texts.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
        paths.append(os.path.join(work, name))
    rows = [
        # encoding, {name: (counted in characters, warning)}
        ("auto", {"U.TXT": (True, None), "C.TXT": (False, None)}),
        ("bytes", {"U.TXT": (False, "split_in_plain_run"), "C.TXT": (False, None)}),
        ("utf8", {"U.TXT": (True, None), "C.TXT": (True, "not_utf8_text")}),
    ]
    for encoding, wanted in rows:
        choose(driver, paths, "9", encoding=encoding)
        driver.find_element(By.ID, "convert").click()
        check(wait_done(driver) is not None, "form %s: both files converted" % encoding)
        open_results(driver)
        for section in driver.find_elements(By.CSS_SELECTOR, "section.file"):
            name = section.get_attribute("data-name")
            counted, warning = wanted[name]
            options = ["--utf8"] if counted else []
            status, console, output = host_run(program, name, texts[name], ["9"], options)
            href = section.find_element(By.CSS_SELECTOR, 'a[download="1%s"]' % name).get_attribute("href")
            check(blob_bytes(driver, href) == output,
                  "form %s: the output of %s is the program's%s" % (encoding, name, " --utf8" if counted else ""))
            links = section.find_elements(By.CSS_SELECTOR, "[data-utf8] a[download]")
            said = section.find_element(By.CSS_SELECTOR, ".links").get_attribute("data-utf8")
            note = section.find_element(By.CSS_SELECTOR, ".links .counted").text
            check(len(links) == 2 and said == str(counted).lower() and
                  note == ("Counted in UTF-8 characters (--utf8): no break splits a character."
                           if counted else "Counted in bytes."),
                  "form %s: the result of %s says it was counted in %s (%s, %r)" % (
                      encoding, name, "characters" if counted else "bytes", said, note))
            notes = section.find_elements(By.CSS_SELECTOR, ".utf8-warning")
            shown = notes[0].get_attribute("data-warning") if notes else None
            check(len(notes) <= 1 and shown == warning,
                  "form %s: %s shows the warning %s (%s)" % (encoding, name, warning, shown))
            # The view decoded as it was converted, each mark where its
            # change is: the program's output with the bell, replaced by a
            # character of one column, shown as its caret form.
            view = section.find_element(By.CSS_SELECTOR, ".view")
            end = time.time() + 10
            while view.get_attribute("data-ready") != "true" and time.time() < end:
                time.sleep(0.05)
            _, _, twin = host_run(program, name, texts[name].replace(b"\a", b"#"), ["9"], options)
            text = twin.decode("utf-8" if counted else "cp866", errors="replace")
            lines = text.split("\r\n")
            marked = "↵\n".join(lines[:-1]) + "\n"
            marked = marked.replace("#", "[^G]")
            check(driver.execute_script(view_marked, view) == marked,
                  "form %s: the view of %s is decoded as %s, its marks in place" % (
                      encoding, name, "UTF-8" if counted else "CP866"))
    # The note and the warning in the page's other language.
    driver.find_element(By.ID, "language-ru").click()
    section = driver.find_element(By.CSS_SELECTOR, 'section.file[data-name="C.TXT"]')
    check(section.find_element(By.CSS_SELECTOR, ".counted").text.startswith("Длина считалась в символах UTF-8") and
          section.find_element(By.CSS_SELECTOR, ".utf8-warning").text.startswith("Этот файл — не текст в UTF-8"),
          "form: the note and the warning are said in Russian")
    driver.find_element(By.ID, "language-en").click()
    # A file the worker reads in slices, whose start the page reads for
    # auto: counted in characters, its output exact, its view's first part
    # cut back to whole characters.
    path = os.path.join(work, "BIG.TXT")
    big = utf8_text(80000)
    with open(path, "wb") as f:
        f.write(big)
    choose(driver, [path], "9")
    driver.find_element(By.ID, "convert").click()
    check(wait_done(driver) is not None, "form auto: a file of %d MB converted" % (len(big) >> 20))
    _, _, output = host_run(program, "BIG.TXT", big, ["9"], ["--utf8"])
    section = driver.find_element(By.CSS_SELECTOR, "section.file")
    href = section.find_element(By.CSS_SELECTOR, 'a[download="1BIG.TXT"]').get_attribute("href")
    check(section.find_element(By.CSS_SELECTOR, ".links").get_attribute("data-utf8") == "true" and
          blob_bytes(driver, href) == output,
          "form auto: a UTF-8 file read in slices is the program's --utf8 output")
    open_results(driver)
    view = section.find_element(By.CSS_SELECTOR, ".view")
    end = time.time() + 10
    while view.get_attribute("data-ready") != "true" and time.time() < end:
        time.sleep(0.05)
    check(not is_utf8(output[:64 * 1024]), "form auto: the view's first part of the large file cuts a character")
    check("\ufffd" not in view.get_attribute("textContent"),
          "form auto: the view of a large UTF-8 file shows no broken character")
    os.remove(path)
    test_form_marked(driver, program, work)
    Select(driver.find_element(By.ID, "encoding")).select_by_value("auto")


def test_form_marked(driver, program, work):
    """auto takes a UTF-8 byte order mark at a file's start as a sign of
    UTF-8 text, however long the ASCII after it, where what follows is
    valid UTF-8; without the mark a long ASCII start still counts bytes,
    and bytes and utf8 keep their way with it."""
    mark = b"\xef\xbb\xbf"
    ascii_start = b"plain ascii text, long enough to fill the window\r\n" * 1400
    cyrillic = "Ёлки зелёные, съешь же ещё этих мягких булок\r\n".encode("utf-8") * 3
    rows = [
        # label, name, bytes, encoding, counted in characters
        ("a mark, 64 KiB of ASCII, then Cyrillic", "M1.TXT", mark + ascii_start + cyrillic, "auto", True),
        ("a mark and nothing but ASCII", "M2.TXT", mark + b"short\r\n", "auto", True),
        ("a mark alone", "M3.TXT", mark, "auto", True),
        ("a mark read in slices", "M4.TXT", mark + ascii_start * 130 + cyrillic, "auto", True),
        ("a mark, then bytes that are not UTF-8", "M5.TXT",
         mark + "Строка кириллицы\r\n".encode("cp866"), "auto", False),
        ("no mark, 64 KiB of ASCII, then Cyrillic", "M6.TXT", ascii_start + cyrillic, "auto", False),
        ("a mark at the second byte", "M7.TXT", b" " + mark + ascii_start + cyrillic, "auto", False),
        ("a mark counted in bytes", "M8.TXT", mark + ascii_start + cyrillic, "bytes", False),
        ("a mark counted in characters", "M9.TXT", mark + ascii_start + cyrillic, "utf8", True),
    ]
    for label, name, data, encoding, counted in rows:
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(data)
        choose(driver, [path], "9", encoding=encoding)
        driver.find_element(By.ID, "convert").click()
        wait_done(driver)
        _, _, output = host_run(program, name, data, ["9"], ["--utf8"] if counted else [])
        sections = driver.find_elements(By.CSS_SELECTOR, "section.file")
        said = sections[0].find_element(By.CSS_SELECTOR, ".links").get_attribute("data-utf8") \
            if sections else None
        links = sections[0].find_elements(By.CSS_SELECTOR, 'a[download="1%s"]' % name) if sections else []
        check(said == str(counted).lower() and links and
              blob_bytes(driver, links[0].get_attribute("href")) == output,
              "form %s: %s is counted in %s, the program's output%s (%s)" % (
                  encoding, label, "characters" if counted else "bytes", " --utf8" if counted else "", said))
        os.remove(path)


def fetches(driver, url):
    """Returns true when the page can still fetch `url`."""
    return driver.execute_async_script("""
        const [url, done] = arguments;
        fetch(url).then((r) => r.arrayBuffer()).then(() => done(true), () => done(false));""", url)


def test_runs_let_go(driver, work):
    """Ten runs in one page: each run lets go of the last one's files, the
    zip's too, so that only the last run's downloads still lead anywhere."""
    path = os.path.join(work, "AGAIN.TXT")
    with open(path, "wb") as f:
        f.write(b"again and again\r\n" * 1000)
    earlier = []
    last = []
    for run in range(10):
        choose(driver, [path], "7")
        driver.find_element(By.ID, "convert").click()
        wait_done(driver)
        earlier += last
        last = [a.get_attribute("href") for a in
                driver.find_elements(By.CSS_SELECTOR, 'section.file a[href^="blob:"]')]
        if run % 3 == 0:
            driver.find_element(By.ID, "make-zip").click()
            link = driver.find_element(By.ID, "zip-link")
            end = time.time() + 30
            while not link.is_displayed() and time.time() < end:
                time.sleep(0.05)
            last.append(link.get_attribute("href"))
    still = [url for url in earlier if fetches(driver, url)]
    check(len(earlier) >= 18 and not still,
          "ten runs: none of the %d earlier downloads can still be fetched (%d can)" % (len(earlier), len(still)))
    check(len(last) == 3 and all(fetches(driver, url) for url in last),
          "ten runs: the last run's downloads and its zip can be fetched")


def test_report_limit(driver, program, work):
    """On the page whose report limit is 1 MiB: a file of zero bytes,
    whose report is far larger, is converted whole, its report kept as
    its beginning and its summary with a line that tells what was left
    out, and the counts are the run's."""
    path = os.path.join(work, "ZEROS.TXT")
    data = bytes(300 * 1024)
    with open(path, "wb") as f:
        f.write(data)
    status, console, output = host_run(program, "ZEROS.TXT", data, ["80"])
    choose(driver, [path], "80")
    driver.find_element(By.ID, "convert").click()
    state = wait_done(driver)
    section = driver.find_element(By.CSS_SELECTOR, "section.file")
    got_output = blob_bytes(driver, section.find_element(By.CSS_SELECTOR, 'a[download="1ZEROS.TXT"]').get_attribute("href"))
    report = blob_bytes(driver, section.find_element(By.CSS_SELECTOR, 'a[download="ZEROS.TXT.report.txt"]').get_attribute("href"))
    check(state in ("Done.", "Готово.") and got_output == output and status == 0,
          "report limit: a file of zeros is converted whole (%s)" % state)
    found = re.search(rb"\r\n\[\.\.\. (\d+) ", report)
    head = report[:found.start()] if found else b""
    ending = report[report.index(b"\r\n", found.end()) + 2:] if found else b""
    told = int(found.group(1)) if found else -1
    check(found is not None and len(console) > 4 * len(report) and console.startswith(head)
          and head.endswith(b"\r\n") and console.endswith(ending)
          and "Максимальная длина строки".encode("cp866") in ending
          and told == len(console) - len(head) - len(ending) and len(report) <= (1 << 20) + 8192,
          "report limit: the report is its first %d and last %d bytes, the line between telling the %d left out"
          % (len(head), len(ending), told))
    counts = [c.text for c in section.find_elements(By.CSS_SELECTOR, ".counts strong")]
    summary = re.search(r"Сделано (\d+) переносов и (\d+) замен\.\r\nМаксимальная длина строки (\d+) символов",
                        console.decode("cp866"))
    check(counts == list(summary.groups()) and section.find_elements(By.CSS_SELECTOR, ".report-cut"),
          "report limit: the counts are the run's and the page says the middle was left out (%r)" % counts)


# Makes every slice of a Blob read as a broken one does (as in a browser
# whose storage is full), in the page or in a worker, whichever runs it:
# of the Blobs kept there, and with `files_too` of the chosen files as
# well; with `reads`, only so many reads, as when the storage is full for
# a while; with `kind`, only of the Blobs of that type.
breaking_slices = """
    ((files_too, reads, kind) => {
      let left = reads === null ? Infinity : reads;
      const slice = self.rowcap_test_slice = Blob.prototype.slice;
      Blob.prototype.slice = function (...what) {
        const part = slice.apply(this, what);
        if (this instanceof File && !files_too) return part;
        if (kind !== null && this.type !== kind) return part;
        if (left-- <= 0) return part;
        part.arrayBuffer = () => Promise.reject(new DOMException("ERR_BLOB_REFERENCED_BLOB_BROKEN", "NotReadableError"));
        return part;
      };
    })"""


def break_blob_reads(driver, files_too, reads=None, kind=None):
    """Breaks the page's reads of Blobs, as breaking_slices says."""
    driver.execute_script(breaking_slices + "(...arguments);", files_too, reads, kind)


def break_worker_blob_reads(driver, page, reads=None):
    """Opens the page anew, so that its workers start again, each of them
    with its reads of the Blobs it keeps broken, as breaking_slices says:
    the workers read back what they made."""
    driver.get("file://" + os.path.abspath(page))
    driver.execute_script("""
        const script = document.getElementById("rowcap-worker");
        script.textContent = arguments[0] + "(false, " + JSON.stringify(arguments[1]) + ", null);\\n" +
            script.textContent;""", breaking_slices, reads)


def mend_blob_reads(driver):
    driver.execute_script("Blob.prototype.slice = window.rowcap_test_slice;")


def test_not_kept(driver, program, work, page):
    """A browser that cannot read back what it keeps (as with its storage
    full): no result says converted, nothing is offered, and the state
    line counts the failures. One that cannot for a while: the file is
    converted all the same."""
    path = os.path.join(work, "KEPT.TXT")
    with open(path, "wb") as f:
        f.write(b"kept or not\r\n" * 100)
    # Every slice of a Blob the workers keep (none of a chosen File) reads
    # as a broken one does.
    break_worker_blob_reads(driver, page)
    choose(driver, [path], "5")
    driver.find_element(By.ID, "convert").click()
    state = wait_done(driver)
    section = driver.find_element(By.CSS_SELECTOR, "section.file")
    check(section.get_attribute("data-status") == "not kept"
          and not section.find_elements(By.CSS_SELECTOR, "a[download]")
          and "could not keep the converted file" in section.text
          and "could not keep the report" in section.text
          and state == "Done: 1 of 1 file failed." and not driver.find_element(By.ID, "all").is_displayed(),
          "not kept: nothing is offered and the state line counts the failure (%s)" % state)

    # The storage full for a while, as when it holds the last runs' Blobs
    # that the browser has yet to let go of: the output and the report of
    # the first run, and of the second the output, cannot be read back.
    # The run is made again until they can, and the file is converted.
    status, console, output = host_run(program, "KEPT.TXT", b"kept or not\r\n" * 100, ["5"])
    break_worker_blob_reads(driver, page, reads=3)
    choose(driver, [path], "5")
    driver.find_element(By.ID, "convert").click()
    state = wait_done(driver)
    section = driver.find_element(By.CSS_SELECTOR, "section.file")
    links = {a.get_attribute("download"): a.get_attribute("href")
             for a in section.find_elements(By.CSS_SELECTOR, "a[download]")}
    check(section.get_attribute("data-status") == "0" and state == "Done."
          and set(links) == {"1KEPT.TXT", "KEPT.TXT.report.txt"}
          and status == 0 and blob_bytes(driver, links["1KEPT.TXT"]) == output
          and blob_bytes(driver, links["KEPT.TXT.report.txt"]) == console,
          "not kept for a while: the file is made again and converted, its downloads whole (%s, %s)"
          % (state, section.get_attribute("data-status")))

    # The zip of it: made again when it cannot be read back at first, and
    # told as not kept when it never can be.
    for reads, wanted in ((1, "Done."), (None, "The zip could not be made: the browser could not keep it")):
        break_blob_reads(driver, files_too=False, reads=reads, kind="application/zip")
        driver.find_element(By.ID, "make-zip").click()
        state = wait_zip(driver)
        mend_blob_reads(driver)
        link = driver.find_element(By.ID, "zip-link")
        names = []
        if link.is_displayed():
            archive = zipfile.ZipFile(io.BytesIO(blob_bytes(driver, link.get_attribute("href"))))
            names = [name for name in archive.namelist() if archive.read(name) == output]
        check(state is not None and state.startswith(wanted)
              and names == (["1KEPT.TXT"] if reads else []),
              "not kept for a while: a zip read back broken %s (%s, %r)"
              % ("once is made again" if reads else "always is told", state, names))
    # The page anew, its workers unpatched, for the tests after this one.
    driver.get("file://" + os.path.abspath(page))


def test_changed_left_out(driver, work):
    """A file that changes while it is read: its run fails, its output is
    offered only as incomplete, and the zip leaves it out and says so. The
    file changes once the page has read its first part ahead, before the
    click: larger than what is read ahead, its rest is read after it
    changed."""
    path = os.path.join(work, "CHANGING.TXT")
    with open(path, "wb") as f:
        f.write(b"a line that will change soon\r\n" * (3 << 20))
    small = os.path.join(work, "STEADY.TXT")
    with open(small, "wb") as f:
        f.write(b"steady\r\n")
    choose(driver, [path, small], "80")
    time.sleep(1)
    with open(path, "ab") as f:
        f.write(b"more\r\n")
    driver.find_element(By.ID, "convert").click()
    state = wait_done(driver)
    sections = {s.get_attribute("data-name"): s for s in driver.find_elements(By.CSS_SELECTOR, "section.file")}
    changing = sections["CHANGING.TXT"]
    check(changing.get_attribute("data-status") == "1" and "incomplete" in changing.text
          and state == "Done: 1 of 2 files failed.",
          "changed: the run of a file that changed while read fails, its output offered as incomplete (%s)" % state)
    driver.find_element(By.ID, "make-zip").click()
    link = driver.find_element(By.ID, "zip-link")
    end = time.time() + 60
    while not link.is_displayed() and time.time() < end:
        time.sleep(0.05)
    archive = zipfile.ZipFile(io.BytesIO(blob_bytes(driver, link.get_attribute("href"))))
    left = driver.find_element(By.ID, "zip-left-out").text
    check(archive.namelist() == ["1STEADY.TXT"] and "CHANGING.TXT" in left,
          "changed: the zip leaves the failed run's output out and says so (%r, %r)" % (archive.namelist(), left))
    os.remove(path)


def test_zip_same_names(driver, program, work):
    """Files of one name from several folders: the zip keeps every output,
    a later one of a name already taken (in any case) in a numbered folder,
    and says which; unpacked, none overwrites another."""
    chosen = []
    for folder, name, data in (("first", "A.TXT", b"abc\tdef\r\n" * 3), ("second", "A.TXT", b"second A\r\n"),
                               ("third", "a.txt", b"third a, tiny"), ("other", "B.TXT", b"bee\r\n"),
                               ("fourth", "A.TXT", b"fourth\x07A\r\n")):
        os.makedirs(os.path.join(work, "same", folder), exist_ok=True)
        path = os.path.join(work, "same", folder, name)
        with open(path, "wb") as f:
            f.write(data)
        chosen.append((path, name, data))
    choose(driver, [path for path, _, _ in chosen], "5")
    driver.find_element(By.ID, "convert").click()
    wait_done(driver)
    driver.find_element(By.ID, "make-zip").click()
    state = wait_zip(driver)
    link = driver.find_element(By.ID, "zip-link")
    archive = zipfile.ZipFile(io.BytesIO(blob_bytes(driver, link.get_attribute("href"))))
    wanted = ["1A.TXT", "2/1A.TXT", "3/1a.txt", "1B.TXT", "4/1A.TXT"]
    check(archive.namelist() == wanted,
          "zip of one name: each output under a name of its own (%s, %r)" % (state, archive.namelist()))
    for entry, (_, name, data) in zip(wanted, chosen):
        if entry in archive.namelist():
            check(archive.read(entry) == host_run(program, name, data, ["5"])[2],
                  "zip of one name: %s holds the program's output of its own file" % entry)
    told = driver.find_element(By.ID, "zip-folders").text
    check(all(entry in told for entry in wanted[1:3] + wanted[4:]) and "1B.TXT" not in told,
          "zip of one name: the page says which outputs went into folders (%r)" % told)
    shutil.rmtree(os.path.join(work, "same"))


def test_words(driver, work):
    """The page in Russian: the causes and the browser's reasons in
    Russian, a Cyrillic name shown in the report as typed, and the file
    chooser the page's own button, labelled in the page's language."""
    driver.find_element(By.ID, "language-ru").click()
    named = os.path.join(work, "ТЕКСТ.TXT")
    with open(named, "wb") as f:
        f.write(b"text\r\n")
    gone = os.path.join(work, "GONE.TXT")
    with open(gone, "wb") as f:
        f.write(b"soon gone\n")
    choose(driver, [named, gone], "0")
    os.remove(gone)
    driver.find_element(By.ID, "convert").click()
    wait_done(driver)
    sections = {s.get_attribute("data-name"): s for s in driver.find_elements(By.CSS_SELECTOR, "section.file")}
    latin = lambda text: [w for w in re.findall(r"[A-Za-z]{2,}", text) if w not in ("rowcap", "TXT", "GONE")]
    bad = sections["ТЕКСТ.TXT"].find_element(By.CSS_SELECTOR, ".message").text
    away = sections["GONE.TXT"].find_element(By.CSS_SELECTOR, ".message").text
    check("длина строки 0 по модулю 65536 равна 0" in bad and not latin(bad) and "Причина:" in bad,
          "words: a bad length's cause in Russian (%r)" % bad.splitlines()[-1])
    check("Причина: GONE.TXT:" in away and "Браузер не смог прочитать этот файл" in away and not latin(away),
          "words: a file that went away, its cause and the browser's reason in Russian (%r)" % away.splitlines()[-2:])
    # A length without digits, whose cause had no Russian words once.
    choose(driver, [named], "x")
    driver.find_element(By.ID, "convert").click()
    wait_done(driver)
    bad = driver.find_element(By.CSS_SELECTOR, "section.file .message").text
    check("Причина: длина строки x не содержит цифр" in bad and not latin(bad),
          "words: a length without digits, its cause in Russian (%r)" % bad.splitlines()[-1])
    choose(driver, [named], "80")
    driver.find_element(By.ID, "convert").click()
    wait_done(driver)
    open_results(driver)
    report = driver.find_element(By.CSS_SELECTOR, "section.file .report").text
    check("Обработка файла ТЕКСТ.TXT" in report, "words: a Cyrillic name is shown in the report as typed")
    button = driver.find_element(By.ID, "choose")
    chooser = driver.find_element(By.ID, "files")
    check(button.text == "Выбрать файлы…" and chooser.get_attribute("multiple") is not None
          and chooser.size["width"] <= 1 and chooser.get_attribute("tabindex") == "-1",
          "words: the file chooser is the page's own button, in Russian, the browser's input behind it")
    driver.find_element(By.ID, "language-en").click()


def carets(text):
    """Returns `text` with its control characters in caret notation, as
    the page shows them."""
    return "".join("^?" if c == "\x7f" else "^" + chr(64 + ord(c)) if ord(c) < 32 else c for c in text)


def readable_report(console, name):
    """Returns the lines of the program's report `console` as the page
    must show them: CP866 with control bytes in caret notation, and the
    name's bytes, wherever they stand, as the name was typed."""
    raw = dos_name(name)
    lines = console.split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return [carets(name).join(carets(piece.decode("cp866")) for piece in line.split(raw)) for line in lines]


def test_form_names(driver, program, work):
    """The readable report shows each name as typed: a name of characters
    that CP866 has went to the program in CP866, any other in UTF-8, and
    the page decodes that name's bytes where the run said they stand, the
    rest of the report as CP866; the downloads stay the program's bytes.
    A file that went away fails with the program's message and its cause,
    its name as typed in both."""
    names = [
        ("Cyrillic, in CP866", "Ёжик в тумане.txt"),
        ("Chinese characters, in UTF-8", "日本語のテキスト.txt"),
        ("an emoji beside Cyrillic, in UTF-8", "смайл 😀.txt"),
        ("Greek", "Ωmega.txt"),
        ("angle brackets and an ampersand", "<日本> & <b>.txt"),
        ("a control byte in CP866", "ctl\x01 ёж.txt"),
        ("a control byte in UTF-8", "日\x1b[1m本.txt"),
    ]
    data = b"abcdefghij\tx\r\nbell\a\r\n"
    folder = os.path.join(work, "names")
    os.mkdir(folder)
    paths = []
    for _, name in names:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        paths.append(os.path.join(folder, name))
    choose(driver, paths, "5", encoding="bytes")
    driver.find_element(By.ID, "convert").click()
    check(wait_done(driver) is not None, "names: the files converted")
    open_results(driver)
    sections = {s.get_attribute("data-name"): s for s in driver.find_elements(By.CSS_SELECTOR, "section.file")}
    for label, name in names:
        section = sections.get(name)
        if section is None:
            check(False, "names: a result for %s (%r; the page has %r)" % (label, name, list(sections)))
            continue
        status, console, output = host_run(program, name, data, ["5"])
        report = section.find_element(By.CSS_SELECTOR, 'a[download="%s.report.txt"]' % name.replace('"', '\\"'))
        output_link = section.find_element(By.CSS_SELECTOR, 'a[download="1%s"]' % name.replace('"', '\\"'))
        check(blob_bytes(driver, report.get_attribute("href")) == console and
              blob_bytes(driver, output_link.get_attribute("href")) == output,
              "names, %s: the report and the output are the program's bytes" % label)
        shown = driver.execute_script(
            "return Array.from(arguments[0].querySelectorAll('.report li'), (li) => li.textContent);", section)
        wanted = readable_report(console, name)
        check(shown == wanted and ("Обработка файла " + carets(name)) in shown,
              "names, %s: the readable report shows the name as typed and the rest as CP866 (%r, wanted %r)"
              % (label, shown[:2], wanted[:2]))
    shutil.rmtree(folder)

    # Files that go away: the message and the cause name each as typed.
    os.mkdir(folder)
    gone = [name for _, name in names[:3]]
    paths = []
    for name in gone:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        paths.append(os.path.join(folder, name))
    choose(driver, paths, "5", encoding="bytes")
    shutil.rmtree(folder)
    driver.find_element(By.ID, "convert").click()
    wait_done(driver)
    sections = {s.get_attribute("data-name"): s for s in driver.find_elements(By.CSS_SELECTOR, "section.file")}
    for name in gone:
        message = sections[name].find_element(By.CSS_SELECTOR, ".message").get_attribute("textContent") \
            if name in sections else ""
        check(("Ошибка открытия файла %s !" % name) in message and (": %s: " % name) in message,
              "names: %s, gone, is named as typed in the message and its cause (%r)" % (name, message))


bidi_controls = re.compile("[\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]")


def visible_name(name):
    """Returns `name` as the page must show it: each bidirectional control
    a visible mark such as <U+202E>."""
    return bidi_controls.sub(lambda m: "<U+%04X>" % ord(m.group(0)), name)


def drop_files(driver, files):
    """Drops files of the given (name, bytes) on the page's drop area, as
    a user drags them from a file manager."""
    driver.execute_script("""
        const transfer = new DataTransfer();
        for (const [name, data] of arguments[0]) {
          transfer.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name));
        }
        document.getElementById("drop").dispatchEvent(
            new DragEvent("drop", {dataTransfer: transfer, bubbles: true, cancelable: true}));""",
        [[name, base64.b64encode(data).decode()] for name, data in files])


def test_bidi_names(driver, program, work):
    """A bidirectional control in a name, which would turn the text around
    it ("report\u202etxt.exe" read as "reportexe.txt"), is shown as a
    visible mark, and each name stands isolated in a <bdi>, in the list of
    the chosen files, the state line, the headings, the download links,
    the report's lines and the notes of the zip, in both languages; the
    downloads keep the name's own characters and are the program's bytes."""
    names = [
        ("a right-to-left override", "report\u202etxt.exe"),
        ("a left-to-right override and a pop", "a\u202dbc\u202c.txt"),
        ("a left-to-right isolate", "b\u2066cd.txt"),
        ("a right-to-left isolate", "c\u2067de.txt"),
        ("a first-strong isolate", "d\u2068ef.txt"),
        ("a pop of an isolate", "e\u2069fg.txt"),
        ("a left-to-right mark", "f\u200egh.txt"),
        ("a right-to-left mark", "g\u200fhi.txt"),
        ("an Arabic letter mark", "h\u061cij.txt"),
        ("Hebrew letters, isolated but unmarked", "\u05e9\u05dc\u05d5\u05dd 5.txt"),
    ]
    data = b"abcdefghij\tx\r\nbell\a\r\n"
    drop_files(driver, [(name, data) for _, name in names])
    chosen = driver.execute_script(
        "return Array.from(document.querySelectorAll('#chosen bdi'), (b) => b.textContent)")
    check(chosen == [visible_name(name) for _, name in names],
          "bidi names: the chosen files are listed each in a <bdi>, their controls marked (%r)" % chosen[:2])
    field = driver.find_element(By.ID, "length")
    field.clear()
    field.send_keys("5")
    Select(driver.find_element(By.ID, "encoding")).select_by_value("bytes")
    driver.find_element(By.ID, "convert").click()
    check(wait_done(driver) is not None, "bidi names: the files converted")
    open_results(driver)
    sections = driver.find_elements(By.CSS_SELECTOR, "section.file")
    check(len(sections) == len(names), "bidi names: a result for each file (%d)" % len(sections))
    for (label, name), section in zip(names, sections):
        shown = visible_name(name)
        heading = driver.execute_script(
            "const h = arguments[0].querySelector('h2'); const b = h.querySelector('bdi');"
            "return [h.textContent, b ? b.textContent : null];", section)
        link = section.find_element(By.CSS_SELECTOR, "a[id$='-output']")
        link_name = driver.execute_script(
            "const b = arguments[0].querySelector('bdi'); return b ? b.textContent : null;", link)
        report = driver.execute_script(
            "return Array.from(arguments[0].querySelectorAll('.report li bdi'), (b) => b.textContent);", section)
        view = driver.execute_script(
            "const r = arguments[0].querySelector('.view'); return r ? r.getAttribute('aria-labelledby') : '';",
            section)
        view_name = driver.execute_script(
            "return Array.from(arguments[0].querySelectorAll('h3 bdi'), (b) => b.textContent);", section)
        status, console, output = host_run(program, name, data, ["5"])
        check(heading == [shown, shown] and link_name == "1" + shown and shown in report and
              view_name == [shown],
              "bidi names, %s: the heading, the download link, the report and the view's heading show %r "
              "isolated (%r, %r, %r, %r)" % (label, shown, heading, link_name, report[:1], view_name))
        check(link.get_attribute("download") == "1" + name and
              blob_bytes(driver, link.get_attribute("href")) == output and
              section.find_element(By.CSS_SELECTOR, "a[id$='-report']").get_attribute("download") ==
              name + ".report.txt",
              "bidi names, %s: the downloads keep the name's own characters, the output the program's" % label)
    for language in ("ru", "en"):
        driver.find_element(By.ID, "language-" + language).click()
        texts = driver.execute_script("""
            return ["chosen", "state", "results", "announce", "all"].map(
                (id) => document.getElementById(id).textContent).join("\\n");""")
        isolated = driver.execute_script(
            "return document.querySelectorAll('#results h2 bdi, #results a[id$=\"-output\"] bdi').length")
        check(not bidi_controls.search(texts) and isolated == 2 * len(names),
              "bidi names, %s: no text the page shows holds a bidirectional control, and every name "
              "stays isolated after a change of language (%d)" % (language, isolated))
    # The zip's notes name the outputs in numbered folders, each isolated.
    drop_files(driver, [(names[0][1], data), (names[0][1], data)])
    driver.find_element(By.ID, "convert").click()
    wait_done(driver)
    driver.find_element(By.ID, "make-zip").click()
    wait_zip(driver)
    folders = driver.execute_script(
        "return Array.from(document.querySelectorAll('#zip-folders bdi'), (b) => b.textContent)")
    check(folders == ["2/1" + visible_name(names[0][1])],
          "bidi names: the zip's note of numbered folders shows the name isolated and marked (%r)" % folders)
    Select(driver.find_element(By.ID, "encoding")).select_by_value("auto")


def tab_stops(driver, within):
    """Returns how many Tab stops the element `within` holds."""
    return driver.execute_script("""
        const focusable = arguments[0].querySelectorAll(
            "a[href], button:not([disabled]), input:not([disabled]), summary, [tabindex]");
        return Array.from(focusable).filter((e) => e.tabIndex >= 0 && e.getClientRects().length > 0).length;""",
        driver.find_element(By.CSS_SELECTOR, within))


def test_keyboard(driver, work):
    """On a keyboard and a screen reader: a result is three Tab stops (its
    downloads and its summary) however long its report, report lines are
    links only to marks in the view, which says when the rest lies beyond
    it; focus goes to the state line after Convert and Cancel; the live
    region hears a short sentence per file."""
    path = os.path.join(work, "LINKS.TXT")
    with open(path, "wb") as f:
        f.write((b"x" * 100 + b"\r\n") * 2000)
    choose(driver, [path], "30")
    driver.find_element(By.ID, "convert").click()
    wait_done(driver)
    focused = driver.execute_script("return document.activeElement.id")
    stops = tab_stops(driver, "#results")
    check(stops == 3, "keyboard: a result of 6000 report lines is %d Tab stops until opened" % stops)
    check(focused == "state", "keyboard: after Convert focus is on the state line (%s)" % focused)
    open_results(driver)
    links, marks, targets, note = driver.execute_script("""
        const links = document.querySelectorAll("section.file .report a[data-change]");
        const marks = document.querySelectorAll("section.file .view mark");
        const targets = Array.from(links).every((a) => document.getElementById(a.getAttribute("href").slice(1)));
        return [links.length, marks.length, targets, document.querySelectorAll(".beyond-view").length];""")
    lines = len(driver.find_elements(By.CSS_SELECTOR, "section.file .report li"))
    check(0 < links == marks < lines and targets and note == 1,
          "keyboard: %d of %d report lines link, one to each mark in the view, and a note says the rest lie beyond it"
          % (links, lines))
    said = driver.execute_script("return Array.from(document.querySelectorAll('#announce p')).map((p) => p.textContent)")
    live = driver.execute_script("return document.querySelectorAll('[aria-live]:not(#announce):not(#state):not(#chosen)').length")
    check(said and said[-1] == "LINKS.TXT: Converted, 6000 breaks, 0 replacements." and live == 0,
          "keyboard: the live region hears one short sentence per file (%r), no whole result" % said[-1:])
    # Cancel under way: focus on the state line too. The file is large
    # enough that its run is still under way when the click comes.
    large = os.path.join(work, "CANCEL.TXT")
    with open(large, "wb") as f:
        f.write(b"cancel me\r\n" * (24 << 20))
    choose(driver, [large], "80")
    driver.find_element(By.ID, "convert").click()
    end = time.time() + 60
    while float(driver.find_element(By.ID, "progress").get_attribute("value")) == 0 and time.time() < end:
        time.sleep(0.005)
    driver.find_element(By.ID, "cancel").click()
    state = wait_done(driver)
    focused = driver.execute_script("return document.activeElement.id")
    check(focused == "state" and state == "Cancelled.",
          "keyboard: after Cancel focus is on the state line (%s, %s)" % (focused, state))
    os.remove(large)


def test_axe(driver, page, work):
    """axe-core finds no violation in the page with two results opened,
    in either language, light or dark."""
    axe = os.path.join(os.path.dirname(os.path.abspath(page)), "web-modules", "node_modules", "axe-core",
                       "axe.min.js")
    with open(axe, encoding="utf-8") as f:
        driver.execute_script(f.read())
    # Two results opened, so that each of their regions must be named
    # apart.
    paths = [os.path.join(work, name) for name in ("AXE.TXT", "AXE2.TXT")]
    for path in paths:
        with open(path, "wb") as f:
            f.write(b"abcdefghij\tk\al\r\n" * 20)
    choose(driver, paths, "8")
    driver.find_element(By.ID, "convert").click()
    wait_done(driver)
    driver.find_element(By.ID, "make-zip").click()
    open_results(driver)
    for scheme in ("light", "dark"):
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                               {"features": [{"name": "prefers-color-scheme", "value": scheme}]})
        for language in ("en", "ru"):
            driver.find_element(By.ID, "language-" + language).click()
            found = driver.execute_async_script("""
                const done = arguments[0];
                axe.run(document).then((r) => done(r.violations.map((v) => v.id + " (" + v.nodes.length + ")")),
                                       (e) => done(["axe failed: " + e]));""")
            check(not found, "axe: no violation in %s, %s (%s)" % (language, scheme, ", ".join(found)))
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
    driver.find_element(By.ID, "language-en").click()


def test_form_widths(driver, page):
    """Each label of the form stays with its control from a phone's width
    to a wide screen, in both languages: they share a row, or the control
    stands right under its label, and neither leaves the screen. A
    screenshot of each width is kept beside the page."""
    pairs = [("#files-label", "#choose"), ("label[for=length]", "#length"),
             ("label[for=keep-form-feeds]", "#keep-form-feeds"), ("label[for=encoding]", "#encoding")]
    shots = os.path.join(os.path.dirname(os.path.abspath(page)), "web-screenshots")
    os.makedirs(shots, exist_ok=True)
    for language in ("en", "ru"):
        driver.find_element(By.ID, "language-" + language).click()
        for width in (360, 480, 640, 800, 1024, 1280):
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                   {"width": width, "height": 900, "deviceScaleFactor": 1, "mobile": False})
            apart = driver.execute_script("""
                const apart = [];
                const width = document.documentElement.clientWidth;
                for (const [label_of, control_of] of arguments[0]) {
                  const label = document.querySelector(label_of).getBoundingClientRect();
                  const control = document.querySelector(control_of).getBoundingClientRect();
                  // One row: their heights overlap and little lies between them.
                  const row = label.top < control.bottom && control.top < label.bottom &&
                      Math.max(control.left - label.right, label.left - control.right) < 24;
                  // Stacked: the control right under its label, their left edges at one place.
                  const stacked = control.top >= label.bottom - 1 && control.top - label.bottom < 16 &&
                      Math.abs(control.left - label.left) < 4;
                  const seen = label.left >= 0 && control.left >= 0 && label.right <= width + 0.5 &&
                      control.right <= width + 0.5;
                  if (!(row || stacked) || !seen) apart.push(label_of);
                }
                return apart;""", pairs)
            check(not apart, "form at %d pixels, %s: each label stays with its control (apart: %s)"
                  % (width, language, ", ".join(apart)))
            if width in (360, 800, 1280):
                shot = os.path.join(shots, "form-%s-%d.png" % (language, width))
                driver.save_screenshot(shot)
                check(os.path.getsize(shot) > 10000, "form at %d pixels, %s: a screenshot (%s)" % (width, language, shot))
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    driver.find_element(By.ID, "language-en").click()


def timed_run(driver, paths, length):
    """Returns (seconds from the click to the last result, the longest
    wait between two ticks of a timer in the page meanwhile)."""
    choose(driver, paths, length)
    driver.execute_script("""
        window.longest_gap = 0; let last = performance.now();
        window.probe = setInterval(() => { const now = performance.now();
          window.longest_gap = Math.max(window.longest_gap, now - last); last = now; }, 10);""")
    start = time.time()
    driver.find_element(By.ID, "convert").click()
    wait_done(driver, 600)
    seconds = time.time() - start
    gap = driver.execute_script("clearInterval(window.probe); return window.longest_gap;")
    return seconds, gap


def many_files(work):
    """Returns the paths of a hundred files of 1 MiB, each with thousands
    of breaks and replacements, and of one file of the same 100 MiB."""
    line = "Строка текста номер %d,\tс табуляцией и\x07звонком, длиннее восьмидесяти знаков.\r\n"
    chunk = "".join(line % i for i in range(13000)).encode("cp866")[:1 << 20]
    folder = os.path.join(work, "many")
    os.makedirs(folder, exist_ok=True)
    paths = []
    for i in range(100):
        paths.append(os.path.join(folder, "F%03d.TXT" % i))
        with open(paths[-1], "wb") as f:
            f.write(chunk)
    one = os.path.join(work, "ONE.TXT")
    with open(one, "wb") as f:
        for _ in range(100):
            f.write(chunk)
    return paths, one


def test_many_files(driver, program, work):
    """A hundred files in one run each keep their row and both downloads,
    and each output is the program's. How fast they go against one large
    file is bench/web_batch_bench.py's to show."""
    paths, one = many_files(work)
    os.remove(one)
    choose(driver, paths, "80")
    driver.find_element(By.ID, "convert").click()
    wait_done(driver, 600)
    rows = len(driver.find_elements(By.CSS_SELECTOR, 'section.file a[download^="1F"][href^="blob:"]'))
    if rows != 100:
        print("     the states of the results: %r" % sorted(set(driver.execute_script(
            "return Array.from(document.querySelectorAll('section.file')).map((s) => s.dataset.status + ': ' + s.textContent.slice(0, 120))"))))
    check(rows == 100, "many files: every result keeps its row and its download (%d)" % rows)
    with open(paths[-1], "rb") as f:
        expected = host_run(program, "F099.TXT", f.read(), ["80"])[2]
    href = driver.find_element(By.CSS_SELECTOR, 'a[download="1F099.TXT"]').get_attribute("href")
    check(blob_bytes(driver, href) == expected, "many files: the last output is the program's")
    shutil.rmtree(os.path.dirname(paths[0]))


def test_files_in_order(driver, program, work):
    """Files of several sizes, a large one read in slices among them, run
    side by side and alone: the results stand in the order chosen, each
    output and report the program's, and the progress bar ends full."""
    line = "Line %d of %s,\twith a tab and a\x07bell, long enough to be broken at forty.\r\n"
    sizes = {"S1.TXT": 1000, "M1.TXT": 3 << 20, "L.TXT": 9 << 20, "S2.TXT": 10, "M2.TXT": 5 << 20,
             "S3.TXT": 0, "S4.TXT": 70000}
    paths, wanted = [], {}
    for name, size in sizes.items():
        text = bytearray()
        i = 0
        while len(text) < size:
            text += "".join(line % (i + k, name) for k in range(1000)).encode("ascii")
            i += 1000
        data = bytes(text[:size])
        paths.append(os.path.join(work, name))
        with open(paths[-1], "wb") as f:
            f.write(data)
        _, console, output = host_run(program, name, data, ["40"])
        wanted[name] = (hashlib.sha256(output).hexdigest(), hashlib.sha256(console).hexdigest())
    choose(driver, paths, "40")
    driver.find_element(By.ID, "convert").click()
    state = wait_done(driver)
    sections = driver.find_elements(By.CSS_SELECTOR, "section.file")
    order = [s.get_attribute("data-name") for s in sections]
    got = {}
    for section in sections:
        name = section.get_attribute("data-name")
        links = [section.find_elements(By.CSS_SELECTOR, 'a[download="%s"]' % download)
                 for download in ("1" + name, name + ".report.txt")]
        got[name] = tuple(blob_digest(driver, found[0].get_attribute("href")) if found else None
                          for found in links)
    bar = driver.find_element(By.ID, "progress")
    check(state == "Done." and order == list(sizes) and got == wanted
          and bar.get_attribute("value") == bar.get_attribute("max"),
          "form: files side by side and alone stand in their order, each the program's (%s, %r, %s of %s)"
          % (state, order, bar.get_attribute("value"), bar.get_attribute("max")))
    for path in paths:
        os.remove(path)


def wait_zip(driver, seconds=120):
    """Waits until the zip button is back; returns the state's text."""
    end = time.time() + seconds
    while time.time() < end:
        if driver.find_element(By.ID, "make-zip").is_enabled():
            return driver.find_element(By.ID, "state").text
        time.sleep(0.05)
    return None


def test_zip_stream(driver, program, work):
    """The zip of a large output, streamed from its Blob and deflated in
    the page's workers: its progress advances, Cancel stops it and brings
    the button back, and made again it holds the output byte for byte,
    while no task of the page's own thread takes 50 ms or more (a
    long-task observer watches)."""
    path = os.path.join(work, "ZIPPED.TXT")
    text = b"".join(b"zip line %d\twith a tab and a bell\a, long enough to be broken at forty\r\n" % i
                    for i in range(1000)) 
    with open(path, "wb") as f:
        while f.tell() < 150 << 20:
            f.write(text)
    folder = tempfile.mkdtemp(prefix="rowcap-zip-")
    os.link(path, os.path.join(folder, "ZIPPED.TXT"))
    with open(os.devnull, "wb") as log:
        subprocess.run([program, "ZIPPED.TXT", "40"], cwd=folder, stdout=log, check=False)
    with open(os.path.join(folder, "1ZIPPED.TXT"), "rb") as f:
        wanted = hashlib.sha256(f.read()).hexdigest()
    shutil.rmtree(folder)
    choose(driver, [path], "40")
    driver.find_element(By.ID, "convert").click()
    wait_done(driver, 300)
    driver.execute_script("""
        window.zip_seen = new Set(); window.zip_gap = 0; let last = performance.now();
        const bar = document.getElementById("zip-progress");
        window.zip_probe = setInterval(() => { const now = performance.now();
          window.zip_gap = Math.max(window.zip_gap, now - last); last = now;
          if (!bar.hidden) window.zip_seen.add(bar.value / bar.max); }, 10);""")
    # Cancelled as soon as it can be: the page's workers deflate fast
    # enough that a zip of this size may be done before its progress shows.
    driver.find_element(By.ID, "make-zip").click()
    end = time.time() + 60
    while time.time() < end and not driver.find_element(By.ID, "zip-cancel").is_displayed():
        time.sleep(0.005)
    driver.find_element(By.ID, "zip-cancel").click()
    state = wait_zip(driver)
    check(state in ("The zip was cancelled.", "Создание архива отменено.")
          and not driver.find_element(By.ID, "zip-link").is_displayed(),
          "zip: Cancel stops a zip under way and brings the button back (%s)" % state)
    driver.execute_script("""
        window.zip_seen = new Set(); window.zip_long = [];
        window.zip_watch = new PerformanceObserver((list) => {
          for (const task of list.getEntries()) window.zip_long.push(task.duration); });
        window.zip_watch.observe({type: "longtask"});
        window.zip_began = performance.now();""")
    driver.find_element(By.ID, "make-zip").click()
    state = wait_zip(driver, 300)
    seen, gap, long_tasks, seconds = driver.execute_script("""
        clearInterval(window.zip_probe); window.zip_watch.disconnect();
        return [Array.from(window.zip_seen), window.zip_gap, window.zip_long,
                (performance.now() - window.zip_began) / 1000];""")
    steps = len(set(v for v in seen if 0 < v < 1))
    check(steps >= 5, "zip: its progress advanced in %d steps" % steps)
    check(not long_tasks, "zip: no task of the page took 50 ms or more while the zip was made (%s)"
          % ", ".join("%.0f ms" % d for d in long_tasks))
    print("     zip: made in %.2f s; the longest wait of the page meanwhile: %.0f ms" % (seconds, gap))
    archive = zipfile.ZipFile(io.BytesIO(blob_bytes(driver, driver.find_element(By.ID, "zip-link").get_attribute("href"))))
    digest = hashlib.sha256(archive.read("1ZIPPED.TXT")).hexdigest()
    check(archive.namelist() == ["1ZIPPED.TXT"] and digest == wanted,
          "zip: the zip of a %d MiB output holds it byte for byte" % (archive.getinfo("1ZIPPED.TXT").file_size >> 20))
    # An output that can no longer be read: the zip fails and says so.
    break_blob_reads(driver, files_too=True)
    driver.find_element(By.ID, "make-zip").click()
    state = wait_zip(driver)
    mend_blob_reads(driver)
    check(state is not None and state.startswith("The zip could not be made: it cannot be read")
          and not driver.find_element(By.ID, "zip-link").is_displayed()
          and not driver.find_element(By.ID, "zip-progress").is_displayed(),
          "zip: a zip whose output cannot be read fails, says so and brings the button back (%s)" % state)
    os.remove(path)


def test_broken_worker(driver, work):
    """A worker that fails is told for its file, and the next file goes on."""
    paths = []
    for name in ("X.TXT", "Y.TXT"):
        paths.append(os.path.join(work, name))
        with open(paths[-1], "wb") as f:
            f.write(b"text\n")
    choose(driver, paths, "5")
    driver.execute_script("""
        const post = Worker.prototype.postMessage;
        let first = true;
        Worker.prototype.postMessage = function (...what) {
          if (first && what[0] && what[0].name === "X.TXT") { first = false; throw new Error("the worker broke"); }
          return post.apply(this, what);
        };""")
    driver.find_element(By.ID, "convert").click()
    wait_done(driver)
    sections = {s.get_attribute("data-name"): s for s in driver.find_elements(By.CSS_SELECTOR, "section.file")}
    check("X.TXT" in sections and sections["X.TXT"].get_attribute("data-status") == "error"
          and "the worker broke" in sections["X.TXT"].text
          and "Y.TXT" in sections and sections["Y.TXT"].get_attribute("data-status") == "0"
          and driver.find_element(By.ID, "convert").is_enabled(),
          "form: a worker that fails is told for its file, and the next file is converted")


def test_worker_fails_holding_more(driver, work, page):
    """A worker that fails on one file while it holds the next ones: that
    file is told, and the files it held go to another worker and are
    converted, in their order."""
    names = ["X.TXT"] + ["N%d.TXT" % i for i in range(7)]
    paths = []
    for name in names:
        paths.append(os.path.join(work, name))
        with open(paths[-1], "wb") as f:
            f.write(b"text of %s\n" % name.encode() * 2000)
    # The page anew, its workers failing on X.TXT as a worker does whose
    # run throws, before they run it.
    driver.get("file://" + os.path.abspath(page))
    driver.execute_script("""
        const script = document.getElementById("rowcap-worker");
        script.textContent = `Object.defineProperty(self, "onmessage", {configurable: true, set(handler) {
            self.addEventListener("message", (event) => {
              if (event.data && event.data.name === "X.TXT") throw new Error("the worker broke");
              handler(event);
            });
          }});\n` + script.textContent;""")
    choose(driver, paths, "5")
    driver.find_element(By.ID, "convert").click()
    state = wait_done(driver)
    sections = driver.find_elements(By.CSS_SELECTOR, "section.file")
    told = [(s.get_attribute("data-name"), s.get_attribute("data-status")) for s in sections]
    check(told == [("X.TXT", "error")] + [(name, "0") for name in names[1:]]
          and state == "Done: 1 of 8 files failed.",
          "form: a worker that fails on a file while it holds others: they are converted (%s, %r)" % (state, told))
    driver.get("file://" + os.path.abspath(page))


def test_large(driver, program, work):
    path = os.path.join(work, "LARGE.TXT")
    line = ("Строка текста номер %d,\tс табуляцией и\x07звонком, длиннее восьмидесяти знаков, чтобы её перенести.\r\n")
    with open(path, "wb") as f:
        i = 0
        while f.tell() < 105 * 1024 * 1024:
            f.write("".join(line % (i + k) for k in range(1000)).encode("cp866"))
            i += 1000
    size = os.path.getsize(path)
    folder = tempfile.mkdtemp(prefix="rowcap-large-")
    os.link(path, os.path.join(folder, "LARGE.TXT"))
    with open(os.path.join(work, "large.log"), "wb") as log:
        subprocess.run([program, "LARGE.TXT", "80"], cwd=folder, stdout=log, check=False)
    with open(os.path.join(folder, "1LARGE.TXT"), "rb") as f:
        wanted = hashlib.sha256(f.read()).hexdigest()
    shutil.rmtree(folder)
    choose(driver, [path], "80")
    # The page's answers: a timer that notes the longest wait between two
    # of its ticks while the conversion runs.
    # The progress bar's values, sampled in the page itself.
    driver.execute_script("""
        window.longest_gap = 0; let last = performance.now();
        window.progress_seen = new Set();
        const bar = document.getElementById("progress");
        window.probe = setInterval(() => { const now = performance.now();
          window.longest_gap = Math.max(window.longest_gap, now - last); last = now;
          window.progress_seen.add(bar.value); }, 10);""")
    driver.find_element(By.ID, "convert").click()
    end = time.time() + 600
    while time.time() < end and not driver.find_element(By.ID, "convert").is_enabled():
        time.sleep(0.05)
    gap, seen = driver.execute_script(
        "clearInterval(window.probe); return [window.longest_gap, Array.from(window.progress_seen)];")
    steps = len(set(v for v in seen if 0 < v < size))
    check(steps >= 3, "large: the progress advanced in %d steps" % steps)
    print("     large: the longest wait of the page throughout: %.0f ms" % gap)
    href = driver.find_element(By.CSS_SELECTOR, 'a[download="1LARGE.TXT"]').get_attribute("href")
    digest = driver.execute_async_script("""
        const [url, done] = arguments;
        fetch(url).then((r) => r.arrayBuffer()).then((b) => crypto.subtle.digest("SHA-256", b))
          .then((d) => done(Array.from(new Uint8Array(d)).map((x) => x.toString(16).padStart(2, "0")).join("")),
                (e) => done("!" + e));""", href)
    check(digest == wanted, "large: the %d MB output is exact" % (size >> 20))

    # Cancelled once under way: the page stops at once, shows no result
    # for the file, and converts again afterwards.
    driver.find_element(By.ID, "convert").click()
    end = time.time() + 60
    while float(driver.find_element(By.ID, "progress").get_attribute("value")) == 0 and time.time() < end:
        time.sleep(0.01)
    driver.find_element(By.ID, "cancel").click()
    state = wait_done(driver, 30)
    check(state in ("Cancelled.", "Отменено.") and
          not driver.find_elements(By.CSS_SELECTOR, "section.file"),
          "large: a conversion under way is cancelled (%s)" % state)
    os.remove(path)


def blob_digest(driver, url):
    """Returns the SHA-256 of the bytes behind a blob: URL of the page,
    taken in the page."""
    return driver.execute_async_script("""
        const [url, done] = arguments;
        fetch(url).then((r) => r.arrayBuffer()).then((b) => crypto.subtle.digest("SHA-256", b))
          .then((d) => done(Array.from(new Uint8Array(d)).map((x) => x.toString(16).padStart(2, "0")).join("")),
                (e) => done("!" + e));""", url)


# Makes the page's worker, once it starts, run as in a browser whose
# WebAssembly cannot wait for a promise: it reads every slice itself.
without_waiting = """
  const script = document.getElementById("rowcap-worker");
  script.textContent = "delete WebAssembly.Suspending; delete WebAssembly.promising;\\n" + script.textContent;
"""


def test_slices(driver, program, work, page):
    """A file larger than the page reads whole goes to the worker in
    slices, read ahead by a second worker where WebAssembly can wait for
    them (growing from 1 MiB: edges at 1, 3, 7, 15, 31 MiB) and by the
    worker itself where it cannot (16 MiB each). Files that end at an
    edge, a byte past one and a byte before one come out exact either
    way, output and report alike."""
    line = "Строка %d,\tв ней табуляция и\x07звонок, и она длиннее сорока знаков.\r\n"
    text = bytearray()
    i = 0
    while len(text) < (32 << 20):
        text += "".join(line % (i + k) for k in range(1000)).encode("cp866")
        i += 1000
    sizes = [15 << 20, (15 << 20) + 1, (16 << 20) + 1, (31 << 20) - 1]
    wanted = {}
    for size in sizes:
        _, console, output = host_run(program, "EDGE.TXT", bytes(text[:size]), ["40"])
        wanted[size] = (hashlib.sha256(output).hexdigest(), hashlib.sha256(console).hexdigest())
    path = os.path.join(work, "EDGE.TXT")
    for way in ("read ahead", "read by the worker"):
        driver.get("file://" + os.path.abspath(page))
        if way == "read by the worker":
            driver.execute_script(without_waiting)
        for size in sizes:
            with open(path, "wb") as f:
                f.write(text[:size])
            choose(driver, [path], "40")
            driver.find_element(By.ID, "convert").click()
            state = wait_done(driver)
            links = [driver.find_elements(By.CSS_SELECTOR, 'a[download="%s"]' % name)
                     for name in ("1EDGE.TXT", "EDGE.TXT.report.txt")]
            got = tuple(blob_digest(driver, found[0].get_attribute("href")) if found else None
                        for found in links)
            check(state == "Done." and got == wanted[size],
                  "slices, %s: %d bytes give the program's output and report (%s)" % (way, size, state))
    os.remove(path)
    driver.get("file://" + os.path.abspath(page))


def test_outputs_of_other_sizes(driver, program, work, page):
    """The output's parts take the memory of the input's slices once the
    run has read them: an output six times its input (more parts than
    slices), one that ends early at a Ctrl-Z, and an ordinary one, run
    one after another in one page so that the memory one run leaves goes
    to the next, each come out exact, output and report alike."""
    texts = [("WIDE.TXT", (b"\t\t\t\t\t\t\t\ta\r\n" * (2 << 20))[:20 << 20]),
             ("EARLY.TXT", b"before the end\r\n" * (1 << 20) + b"\x1a" + b"after\r\n" * (1 << 20)),
             ("PLAIN.TXT", "Строка, в которой нет ничего особенного.\r\n".encode("cp866") * (600 << 10))]
    driver.get("file://" + os.path.abspath(page))
    for name, data in texts:
        _, console, output = host_run(program, name, data, ["80"])
        wanted = (hashlib.sha256(output).hexdigest(), hashlib.sha256(console).hexdigest())
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(data)
        choose(driver, [path], "80")
        driver.find_element(By.ID, "convert").click()
        state = wait_done(driver)
        links = [driver.find_elements(By.CSS_SELECTOR, 'a[download="%s"]' % shown)
                 for shown in ("1" + name, name + ".report.txt")]
        got = tuple(blob_digest(driver, found[0].get_attribute("href")) if found else None for found in links)
        check(state == "Done." and got == wanted,
              "outputs of other sizes: %s, %d bytes to %d, gives the program's output and report (%s)"
              % (name, len(data), len(output), state))
        os.remove(path)
    driver.get("file://" + os.path.abspath(page))


def test_ready_when_chosen(driver, program, work, page):
    """Once files are chosen or dropped, the page starts the workers the
    runs will take, so that the click only starts the runs, and reads the
    first file ahead where it is read in slices; what it read ahead goes
    when other files, or none, are chosen, and each output is exact."""
    driver.get("file://" + os.path.abspath(page))
    driver.execute_script("""
        window.workers_made = 0;
        const Plain = window.Worker;
        window.Worker = class extends Plain {
          constructor(...args) { super(...args); ++window.workers_made; }
        };""")
    made = lambda: driver.execute_script("return window.workers_made")
    texts = {}
    for name, line in (("AHEAD.TXT", b"read ahead\tonce chosen\r\n"), ("OTHER.TXT", b"another\afile\r\n"),
                       ("THIRD.TXT", b"a third\x1bfile, chosen under way\r\n")):
        texts[name] = (line * ((12 << 20) // len(line) + 1))[:12 << 20]
        with open(os.path.join(work, name), "wb") as f:
            f.write(texts[name])
    path = lambda name: os.path.join(work, name)
    choose_none = "const f = document.getElementById('files'); f.value = ''; f.dispatchEvent(new Event('change'));"

    def converted(name, label):
        wait_done(driver)
        _, _, output = host_run(program, name, texts[name], ["40"])
        links = driver.find_elements(By.CSS_SELECTOR, 'a[download="1%s"]' % name)
        sections = driver.find_elements(By.CSS_SELECTOR, "section.file")
        check(len(sections) == 1 and links and blob_bytes(driver, links[0].get_attribute("href")) == output,
              "ready when chosen, %s: the output of %s is the program's" % (label, name))

    choose(driver, [path("AHEAD.TXT")], "40")
    time.sleep(1)
    before_click = made()
    driver.find_element(By.ID, "convert").click()
    converted("AHEAD.TXT", "chosen a second before the click")
    check(before_click >= 1 and made() == before_click,
          "ready when chosen: the workers start when the file is chosen (%d), none on the click (%d)"
          % (before_click, made()))
    rows = [
        # label, what is done before the click, the file converted
        ("chosen again after a run", [("choose", "AHEAD.TXT")], "AHEAD.TXT"),
        ("another file chosen after it", [("choose", "AHEAD.TXT"), ("choose", "OTHER.TXT")], "OTHER.TXT"),
        ("none chosen after it, then it again", [("choose", "AHEAD.TXT"), ("none", None),
                                                 ("choose", "AHEAD.TXT")], "AHEAD.TXT"),
        ("clicked at once", [("at once", "OTHER.TXT")], "OTHER.TXT"),
    ]
    for label, steps, wanted in rows:
        for step, name in steps:
            if step == "none":
                driver.execute_script(choose_none)
            else:
                choose(driver, [path(name)], "40")
            if step != "at once":
                time.sleep(0.6)
        driver.find_element(By.ID, "convert").click()
        converted(wanted, label)
    # Chosen while a run is under way: that run goes on, and the file
    # chosen then converts on the next click.
    choose(driver, [path("AHEAD.TXT")], "40")
    driver.find_element(By.ID, "convert").click()
    choose(driver, [path("THIRD.TXT")], "40")
    converted("AHEAD.TXT", "a run under way when another file is chosen")
    driver.find_element(By.ID, "convert").click()
    converted("THIRD.TXT", "chosen while a run was under way")
    # Dropped: readied as a chosen file is.
    drop_files(driver, [("DROPPED.TXT", texts["OTHER.TXT"][:9 << 20])])
    texts["DROPPED.TXT"] = texts["OTHER.TXT"][:9 << 20]
    time.sleep(1)
    driver.find_element(By.ID, "convert").click()
    converted("DROPPED.TXT", "dropped a second before the click")
    for name in ("AHEAD.TXT", "OTHER.TXT", "THIRD.TXT"):
        os.remove(path(name))


def test_large_again(driver, work):
    """Runs of a file of 256 MiB one after another in one page: each one's
    output and report read back whole, the second's too (as they did not
    while the slices of a file were read several at once)."""
    path = os.path.join(work, "AGAIN.TXT")
    block = "".join("Строка %d,\tдлиннее сорока знаков, с табуляцией и\x07звонком.\r\n" % i
                    for i in range(1000)).encode("cp866")
    with open(path, "wb") as f:
        while f.tell() < (256 << 20):
            f.write(block)
    states = []
    for _ in range(3):
        choose(driver, [path], "80")
        driver.find_element(By.ID, "convert").click()
        states.append(wait_done(driver))
    check(states == ["Done."] * 3, "large again: three runs of 256 MiB in one page, each kept whole (%s)" % states)
    os.remove(path)


# Before the page's own scripts run, this notes every attempt of the
# document that its Content-Security-Policy blocked.
watch_blocked = """
  window.rowcap_test_blocked = [];
  document.addEventListener("securitypolicyviolation",
      (event) => window.rowcap_test_blocked.push(event.blockedURI + " " + event.effectiveDirective));
"""


def probe_workers_request(driver, work):
    """Makes a worker of a page with no policy request a marked address,
    so that the test sees that Chromium's log holds workers' requests."""
    probe = os.path.join(work, "probe.html")
    with open(probe, "w") as f:
        f.write("<!DOCTYPE html><title>probe</title>")
    driver.get("file://" + probe)
    driver.execute_async_script("""
        const done = arguments[0];
        const source = 'fetch("http://127.0.0.1:9/rowcap-probe").catch(() => 0).then(() => postMessage(0));';
        const worker = new Worker(URL.createObjectURL(new Blob([source], {type: "text/javascript"})));
        worker.onmessage = () => done();""")


def test_page_instruments(driver):
    """The page as shipped watches nothing: fetch and XMLHttpRequest are
    the browser's own, and window.rowcap offers convert only."""
    natives, keys = driver.execute_script("""
        const native = (f) => /\\{\\s*\\[native code\\]\\s*\\}/.test(Function.prototype.toString.call(f));
        return [[native(window.fetch), native(XMLHttpRequest.prototype.open)], Object.keys(window.rowcap)];""")
    check(natives == [True, True] and keys == ["convert"],
          "network: the page patches neither fetch nor XMLHttpRequest and offers convert alone (%r, %r)"
          % (natives, keys))


def test_policy(driver, page):
    """The page's Content-Security-Policy runs its own scripts by their
    hashes and WebAssembly by 'wasm-unsafe-eval', and nothing else: an
    inline script added to it does not run, and eval is refused."""
    with open(page, encoding="utf-8") as f:
        text = f.read()
    policy = re.search(r'http-equiv="Content-Security-Policy"\s+content="([^"]*)"', text).group(1)
    rules = {part.split()[0]: part.split()[1:] for part in policy.split(";") if part.strip()}
    scripts = rules.get("script-src", [])
    # One hash for each script element the page runs: the core and the page's own.
    running = [found for found in re.findall(r"<script(\s[^>]*)?>", text) if "text/plain" not in found]
    check("'unsafe-inline'" not in scripts and "'unsafe-eval'" not in scripts
          and "'wasm-unsafe-eval'" in scripts and len(running) == 2
          and len([s for s in scripts if s.startswith("'sha256-")]) == len(running)
          and rules.get("worker-src") == ["blob:"] and "blob:" in rules.get("connect-src", []),
          "policy: scripts by hash and WebAssembly only (%s)" % " ".join(scripts)[:80])
    ran = driver.execute_async_script("""
        const done = arguments[0];
        const element = document.createElement("script");
        element.textContent = "window.rowcap_test_inline = true;";
        document.body.append(element);
        setTimeout("window.rowcap_test_string = true;", 0);
        setTimeout(() => done([window.rowcap_test_inline === true, window.rowcap_test_string === true]), 100);""")
    check(ran == [False, False], "policy: an added inline script and a timer's string do not run (%r)" % (ran,))
    # What the policy refused here was the test's, not the page's.
    driver.get_log("browser")
    driver.execute_script("window.rowcap_test_blocked = [];")


def test_blocked(driver):
    """No attempt of the page or of its workers was blocked by the page's
    policy: none that the watcher saw, none that Chromium's console log
    tells (it holds the workers' too)."""
    blocked = driver.execute_script("return window.rowcap_test_blocked || ['no watcher']")
    blocked += [entry["message"] for entry in driver.get_log("browser")
                if "Content Security Policy" in entry["message"]]
    check(not blocked, "network: the page's policy blocked no attempt of it or of its workers" +
          (": " + ", ".join(blocked[:3]) if blocked else ""))


def page_requests(net_log):
    """Returns the addresses that pages and workers asked Chromium's
    network for, from its log: the browser's own requests have no origin."""
    with open(net_log, encoding="utf-8") as f:
        log = json.load(f)
    start_job = log["constants"]["logEventTypes"]["URL_REQUEST_START_JOB"]
    seen = []
    for event in log["events"]:
        params = event.get("params", {})
        if event["type"] == start_job and "url" in params and params.get("initiator") != "not an origin":
            seen.append(params["url"])
    return seen


def test_no_requests(net_log, allowed_pages):
    seen = page_requests(net_log)
    check(any(url.endswith("/rowcap-probe") for url in seen),
          "network: Chromium's log holds a worker's request of a page (the probe)")
    outside = [url for url in seen if url not in allowed_pages and not url.endswith("/rowcap-probe")
               and not url.startswith(("blob:", "data:"))]
    check(not outside, "network: Chromium saw no request of the page or its workers beyond the page itself" +
          (": " + ", ".join(outside[:3]) if outside else ""))


def test_links(page):
    """The page's own markup names no other file or address."""
    import re
    with open(page, encoding="utf-8") as f:
        html = f.read()
    values = re.findall(r"""\b(?:src|href)\s*=\s*["']([^"']*)["']""", html, re.I)
    outside = [v for v in values if v and not v.startswith(("data:", "blob:", "#"))]
    check(not outside, "links: no src or href leads out of the page" +
          (": " + ", ".join(outside[:3]) if outside else ""))


def test_served(driver, page, program):
    """The page works from a static web server too (one on loopback)."""
    import http.server
    import threading
    folder = os.path.dirname(os.path.abspath(page))

    class quiet_handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=folder, **kwargs)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), quiet_handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        url = "http://127.0.0.1:%d/%s" % (server.server_port, os.path.basename(page))
        driver.get(url)
        data = b"served\tfrom a host\r\n"
        check(page_convert(driver, "A.TXT", data, ["6"]) == host_run(program, "A.TXT", data, ["6"]),
              "served: the page converts as the program does from a static web server")
        test_blocked(driver)
    finally:
        server.shutdown()
    return url


def test_firefox(page, work):
    firefox = shutil.which("firefox-esr") or shutil.which("firefox")
    if firefox is None:
        print("skipped: Firefox, which is not installed")
        return
    shot = os.path.join(work, "firefox.png")
    profile = tempfile.mkdtemp(prefix="rowcap-firefox-")
    subprocess.run([firefox, "--headless", "--profile", profile, "--screenshot", shot,
                    "file://" + os.path.abspath(page)], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120, check=False)
    check(os.path.exists(shot) and os.path.getsize(shot) > 10000,
          "Firefox: a headless screenshot of the page")
    shutil.rmtree(profile, ignore_errors=True)


def main():
    page = sys.argv[1]
    program = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else ""
    small_limits_page = sys.argv[3] if len(sys.argv) > 3 else os.path.join(
        os.path.dirname(page), "rowcap-small-limits.html")
    if not program or not os.path.exists(program):
        print("FAILED: the program built for this machine is needed to compare with: build it first")
        return 1
    work = tempfile.mkdtemp(prefix="rowcap-web-")
    net_log = os.path.join(work, "net-log.json")
    driver = browser(net_log)
    allowed_pages = ["file://" + os.path.abspath(page)]
    try:
        probe_workers_request(driver, work)
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": watch_blocked})
        driver.get("file://" + os.path.abspath(page))
        test_page_instruments(driver)
        test_policy(driver, page)
        test_convert(driver, program)
        test_convert_types(driver)
        test_convert_utf8(driver, program)
        test_form(driver, program, work)
        test_form_encoding(driver, program, work)
        test_form_width(driver, program, work)
        test_broken_worker(driver, work)
        test_worker_fails_holding_more(driver, work, page)
        test_runs_let_go(driver, work)
        test_not_kept(driver, program, work, page)
        test_changed_left_out(driver, work)
        test_zip_same_names(driver, program, work)
        test_words(driver, work)
        test_form_names(driver, program, work)
        test_bidi_names(driver, program, work)
        test_keyboard(driver, work)
        test_axe(driver, page, work)
        test_form_widths(driver, page)
        test_many_files(driver, program, work)
        test_files_in_order(driver, program, work)
        test_zip_stream(driver, program, work)
        test_large(driver, program, work)
        test_slices(driver, program, work, page)
        test_outputs_of_other_sizes(driver, program, work, page)
        test_large_again(driver, work)
        test_ready_when_chosen(driver, program, work, page)
        test_blocked(driver)
        small_limits = "file://" + os.path.abspath(small_limits_page)
        driver.get(small_limits)
        allowed_pages.append(small_limits)
        test_report_limit(driver, program, work)
        test_convert_too_large(driver)
        test_blocked(driver)
        allowed_pages.append(test_served(driver, page, program))
    finally:
        driver.quit()
        for profile in profiles:
            shutil.rmtree(profile, ignore_errors=True)
    test_no_requests(net_log, allowed_pages)
    test_links(page)
    test_firefox(page, work)
    shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (passes, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
