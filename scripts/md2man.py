#!/usr/bin/env python3
"""Turns the command line's Markdown manual (docs/cli.md) into its manual page.

    md2man.py INPUT.md OUTPUT.1 --name cogsmith-cli --section 1 --version "Cogsmith 3.0.0"

The page is made at build time and never kept in the repository, so the manual
page and the Markdown text cannot drift apart.

What the Markdown may hold: a "# name" title, "## heading" sections ("###"
below them), paragraphs, "- " lists (continuation lines indented), fenced code
blocks, pipe tables, and inline `code`, **strong**, *emphasis* and
[text](address) links. The first paragraph gives the NAME line, the first code
block the SYNOPSIS; the text up to the first "##" heading is the DESCRIPTION
and every "##" heading a command under COMMANDS.

Tables become tbl(1) tables (the page starts with the '\\" t line that makes
man run tbl) whose cells wrap within widths worked out from their text, for a
page of 80 columns.
"""

import argparse
import datetime
import os
import re
import sys
import unicodedata


class Reject(Exception):
    pass


# ---------------------------------------------------------------------------
# Inline text


def escape_text(text):
    """Plain text for roff: backslashes, minus signs that start a word
    (options, negative numbers) and every character beyond ASCII."""
    out = []
    for i, ch in enumerate(text):
        if ch == "\\":
            out.append("\\e")
        elif ch == "-":
            before = text[i - 1] if i > 0 else " "
            # A minus that starts a token is an option dash or a sign; a
            # hyphen inside a word stays a hyphen.
            if not before.isalnum() and before not in ")]}":
                out.append("\\-")
            else:
                out.append("-")
        elif ord(ch) > 127:
            out.append("\\[u%04X]" % ord(ch))
        else:
            out.append(ch)
    return "".join(out)


def escape_literal(text):
    """Literal text (code): every dash is a minus, so that it can be copied."""
    return escape_text(text).replace("\\-", "-").replace("-", "\\-")


INLINE = re.compile(
    r"\\(?P<escaped>[!-/:-@\[-`{-~])"
    r"|(?P<code>`+)(?P<codetext>.+?)(?P=code)"
    r"|\*\*(?P<strong>.+?)\*\*"
    r"|(?<![\w*])\*(?P<em>[^*\s][^*]*?)\*(?![\w*])"
    r"|\[(?P<label>[^\]]+)\]\((?P<href>[^)\s]+)\)"
)


def inline(text, font="R"):
    """Markdown inline text to roff, ending in the font it started in."""
    out = []
    pos = 0
    for m in INLINE.finditer(text):
        out.append(escape_text(text[pos : m.start()]))
        if m.group("escaped"):
            out.append(escape_text(m.group("escaped")))
        elif m.group("code"):
            code = escape_literal(m.group("codetext").strip())
            if len(code) > 16:
                # A long literal (a JSON record) may break after its commas.
                code = code.replace(",", ",\\:")
            out.append("\\fB" + code + "\\f" + font)
        elif m.group("strong") is not None:
            out.append("\\fB" + inline(m.group("strong"), "B") + "\\f" + font)
        elif m.group("em") is not None:
            out.append("\\fI" + inline(m.group("em"), "I") + "\\f" + font)
        else:
            label = inline(m.group("label"), font)
            href = m.group("href")
            if re.match(r"[a-z]+:", href):
                out.append(label + " <" + escape_literal(href) + ">")
            else:
                # A link to another file of the documentation: its words only.
                out.append(label)
        pos = m.end()
    out.append(escape_text(text[pos:]))
    return "".join(out)


def text_lines(roff):
    """Lines of running text, safe from being read as requests."""
    out = []
    for line in roff.split("\n"):
        line = line.strip()
        if not line:
            continue
        if line[0] in ".'":
            line = "\\&" + line
        out.append(line)
    return out


# ---------------------------------------------------------------------------
# Blocks


def parse_blocks(lines):
    """The Markdown as a list of (kind, content) blocks."""
    blocks = []
    i = 0
    n = len(lines)
    while i < n:
        line = lines[i]
        if not line.strip():
            i += 1
            continue
        fence = re.match(r"^(```+|~~~+)", line)
        if fence:
            marker = fence.group(1)
            body = []
            i += 1
            while i < n and not lines[i].startswith(marker):
                body.append(lines[i])
                i += 1
            if i == n:
                raise Reject("a code block that is never closed")
            i += 1
            blocks.append(("code", body))
            continue
        heading = re.match(r"^(#{1,6})\s+(.*?)\s*#*\s*$", line)
        if heading:
            blocks.append(("h%d" % len(heading.group(1)), heading.group(2)))
            i += 1
            continue
        if line.lstrip().startswith("|"):
            rows = []
            while i < n and lines[i].lstrip().startswith("|"):
                rows.append(split_row(lines[i]))
                i += 1
            if len(rows) < 2 or not all(re.fullmatch(r":?-+:?", c.strip()) for c in rows[1]):
                raise Reject("a table without its header rule")
            # As Markdown renders them: a short row gets empty cells, a long
            # one loses the cells beyond the header's.
            width = len(rows[0])
            body = [(row + [""] * width)[:width] for row in rows[2:]]
            blocks.append(("table", (rows[0], body)))
            continue
        item = re.match(r"^(\s*)([-*+]|\d+[.)])\s+(.*)$", line)
        if item:
            items = []
            while i < n:
                m = re.match(r"^(\s*)([-*+]|\d+[.)])\s+(.*)$", lines[i])
                if not m:
                    break
                text = [m.group(3)]
                i += 1
                while i < n and lines[i].strip() and (lines[i].startswith("  ") or lines[i].startswith("\t")):
                    text.append(lines[i].strip())
                    i += 1
                items.append(" ".join(text))
            ordered = item.group(2)[0].isdigit()
            blocks.append(("ol" if ordered else "ul", items))
            continue
        para = []
        while i < n and lines[i].strip() and not starts_block(lines[i]):
            para.append(lines[i].strip())
            i += 1
        blocks.append(("p", " ".join(para)))
    return blocks


def starts_block(line):
    return bool(
        re.match(r"^(```|~~~|#{1,6}\s|\s*\||\s*([-*+]|\d+[.)])\s)", line)
    )


def split_row(line):
    """The cells of a pipe table row; a pipe inside `code` or escaped as \\|
    does not split."""
    line = line.strip()
    if line.startswith("|"):
        line = line[1:]
    if line.endswith("|") and not line.endswith("\\|"):
        line = line[:-1]
    cells = []
    cell = []
    in_code = False
    i = 0
    while i < len(line):
        ch = line[i]
        if ch == "\\" and i + 1 < len(line) and line[i + 1] == "|":
            cell.append("|")
            i += 2
            continue
        if ch == "`":
            in_code = not in_code
        if ch == "|" and not in_code:
            cells.append("".join(cell).strip())
            cell = []
        else:
            cell.append(ch)
        i += 1
    cells.append("".join(cell).strip())
    return cells


# ---------------------------------------------------------------------------
# Output


def literal_line(line):
    """A line of a code block, set as it is."""
    text = escape_literal(line.rstrip())
    return "\\&" + text if text.startswith((".", "'")) else text


def render_code(body):
    return [".PP", ".RS 4", ".EX"] + [literal_line(line) for line in body] + [".EE", ".RE"]


# The width a table may take, in ens: a page of 78 columns less the 7 of the
# section indent.
TABLE_WIDTH = 70
COLUMN_GAP = 3


def visible(text):
    """What a cell shows, roughly: its text without Markdown marks."""
    text = re.sub(r"\[([^\]]+)\]\([^)]*\)", r"\1", text)
    return re.sub(r"[`*]", "", text)


def column_widths(header, rows):
    """Widths in ens: every column at least as wide as its longest word (so a
    line can always be broken), the rest of the page shared out in proportion
    to what each column still wants."""
    cols = len(header)
    cells = [[visible(r[j]) for r in rows] + [visible(header[j])] for j in range(cols)]
    want = [max(len(c) for c in col) for col in cells]
    # Bold words in a proportional font run wider than their count of ens.
    floor = [max((len(w) * 5 // 4 + 1 for c in col for w in re.split(r"\s+|(?<=,)", c)), default=1) for col in cells]
    want = [max(w, f) for w, f in zip(want, floor)]
    room = TABLE_WIDTH - COLUMN_GAP * (cols - 1)
    if sum(want) <= room:
        return want
    widths = [max(f, min(w, 12)) for f, w in zip(floor, want)]
    spare = room - sum(widths)
    if spare > 0:
        need = [w - g for w, g in zip(want, widths)]
        total = sum(need)
        extra = [spare * n // total for n in need]
        widths = [g + e for g, e in zip(widths, extra)]
    return widths


def render_table(header, rows):
    """A tbl table: a bold header row, a rule, the rows, each cell a text
    block of its column's width, set ragged right."""
    widths = column_widths(header, rows)
    fmt = " ".join("lw(%dn)" % w for w in widths)

    def cell(text, font="R"):
        roff = inline(text, font)
        if font != "R":
            roff = "\\f" + font + roff + "\\fR"
        lines = text_lines(roff.replace("@", "\\[at]"))
        return "T{\n" + "\n".join(lines) + "\nT}" if lines else ""

    # In man's continuous rendering (register cR) the page grows as text
    # needs it, but tbl decides on its own whether a row fits before the next
    # page break: make room for the whole table first, or a row that ends
    # exactly on the page's current end is reported as one that never fits.
    # (Whatever is left over is cut off at the end of the page.)
    lines = sum(max(len(visible(c)) // max(w - 2, 1) + 1 for c, w in zip(row, widths)) for row in rows)
    out = [".PP", ".if \\n[cR] .ne %dv" % (lines + len(rows) + 4)]
    # .PP leaves no-space mode on, in which tbl could not move a first row
    # that does not fit to the next page (its .sp would be ignored).
    out.append(".rs")
    # Ragged right and without hyphens in the narrow columns.
    out += [".nr cs-adjust \\n[.j]", ".nr cs-hyphen \\n[.hy]", ".ad l", ".nh", ".TS", "tab(@);", fmt + "."]
    out.append("@".join(cell(h, "B") for h in header))
    out.append("_")
    for row in rows:
        out.append("@".join(cell(c) for c in row))
    out += [".TE", ".ad \\n[cs-adjust]", ".hy \\n[cs-hyphen]"]
    return out


# What a character beyond ASCII shows as on a device that has no glyph for it
# (man in the C locale, say); a device that has the glyph uses it. Characters
# not listed here fall back to their letters without accents, or to "?".
ASCII_FALLBACK = {
    "\u00b0": "deg", "\u00b1": "+-", "\u00b2": "^2", "\u00b3": "^3", "\u00b5": "u",
    "\u00b7": ".", "\u00d7": "x", "\u00e9": "e", "\u00f7": "/", "\u03b1": "alpha",
    "\u03b2": "beta", "\u03b3": "gamma", "\u03b4": "delta", "\u03bc": "mu",
    "\u03c0": "pi", "\u2013": "-", "\u2014": "--", "\u2018": "'", "\u2019": "'",
    "\u201c": '\\(dq', "\u201d": '\\(dq', "\u2026": "...", "\u203a": ">",
    "\u2192": "->", "\u2212": "-", "\u2248": "~", "\u2260": "!=", "\u2264": "<=",
    "\u2265": ">=", "\u221e": "inf", "\u2070": "^0", "\u2076": "^6", "\ufffd": "?",
}


def ascii_fallback(ch):
    if ch in ASCII_FALLBACK:
        return ASCII_FALLBACK[ch]
    # An accented letter without its accent, anything else a question mark.
    plain = unicodedata.normalize("NFKD", ch).encode("ascii", "ignore").decode()
    return escape_text(plain) if plain.strip() else "?"


def render(blocks, name, section, version, date, text, source):
    out = []
    out.append("'\\\" t")
    out.append('.\\" Made from %s by scripts/md2man.py: change that file, not this one.' % source)
    for ch in sorted(set(c for c in text if ord(c) > 127)):
        out.append(".fchar \\[u%04X] %s" % (ord(ch), ascii_fallback(ch)))
    out.append('.TH %s %s "%s" "%s" "User Commands"' % (name.upper(), section, date, escape_text(version)))

    if not blocks or blocks[0][0] != "h1":
        raise Reject("the text must start with a '# name' title")
    title = blocks[0][1].strip("`")
    if title != name:
        raise Reject("the title is %r, the page is named %r" % (title, name))
    rest = blocks[1:]

    first_para = next((b for b in rest if b[0] == "p"), None)
    if first_para is None:
        raise Reject("no paragraph to take the NAME line from")
    sentence = re.split(r"(?<=[.!?])\s", first_para[1], maxsplit=1)[0].rstrip(".")
    sentence = sentence[0].lower() + sentence[1:]
    out += [".SH NAME", "%s \\- %s" % (escape_literal(name), inline(sentence))]

    first_code = next((b for b in rest if b[0] == "code"), None)
    if first_code is not None and rest.index(first_code) < next(
        (i for i, b in enumerate(rest) if b[0] == "h2"), len(rest)
    ):
        out += [".SH SYNOPSIS", ".nf"]
        out += [literal_line(line) for line in first_code[1]]
        out.append(".fi")
        rest = [b for b in rest if b is not first_code]

    out.append(".SH DESCRIPTION")
    in_commands = False
    for kind, content in rest:
        if kind == "h2":
            if not in_commands:
                out.append(".SH COMMANDS")
                in_commands = True
            out.append(".SS " + section_title(content))
        elif kind in ("h3", "h4", "h5", "h6"):
            out += [".PP", "\\fB" + inline(content, "B") + "\\fR"]
        elif kind == "p":
            out.append(".PP")
            out += text_lines(inline(content))
        elif kind in ("ul", "ol"):
            # Every block after a list starts with .PP, which ends it.
            for number, item in enumerate(content, 1):
                out.append(".IP \\(bu 2" if kind == "ul" else ".IP %d. 4" % number)
                out += text_lines(inline(item))
        elif kind == "code":
            out += render_code(content)
        elif kind == "table":
            out += render_table(*content)
    return "\n".join(tidy(out)) + "\n"


def section_title(text):
    roff = inline(text, "R")
    if " " in roff or '"' in roff:
        return '"' + roff.replace('"', '\\(dq') + '"'
    return roff


def tidy(lines):
    """Drops paragraph requests that follow a heading or another paragraph
    request (groff would only pile up the space)."""
    out = []
    for line in lines:
        if line == ".PP" and out and (out[-1].startswith((".SH", ".SS", ".PP"))):
            continue
        out.append(line)
    return out


def page_date(path):
    """The date of the text, or SOURCE_DATE_EPOCH's when set, so that a
    rebuild of the same text makes the same page."""
    stamp = os.environ.get("SOURCE_DATE_EPOCH")
    seconds = int(stamp) if stamp and stamp.isdigit() else int(os.stat(path).st_mtime)
    return datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc).strftime("%Y-%m-%d")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("--name", required=True)
    parser.add_argument("--section", default="1")
    parser.add_argument("--version", default="")
    args = parser.parse_args()

    with open(args.input, encoding="utf-8") as f:
        text = f.read()
    try:
        blocks = parse_blocks(text.splitlines())
        root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        source = os.path.relpath(os.path.abspath(args.input), root)
        page = render(blocks, args.name, args.section, args.version, page_date(args.input), text, source)
    except Reject as e:
        sys.exit("md2man: %s: %s" % (args.input, e))
    tmp = args.output + ".tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.write(page)
    os.replace(tmp, args.output)


if __name__ == "__main__":
    main()
