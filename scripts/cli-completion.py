#!/usr/bin/env python3
"""Writes the bash completion of cogsmith-cli from the usage the built program
prints, so that the completion offers exactly the program's commands and
options.

    cli-completion.py PROGRAM TEMPLATE OUTPUT

The usage comes from running PROGRAM without arguments (the usage on standard
error) and with --help. In its lines "cogsmith-cli NAME ARGS":

- NAME is a command, or an option of the program itself when it starts with "-";
- "--option VALUE" takes a value: "a|b|c" offers those words, FILE and PATH
  offer file names, anything else (N, MM, JSON, ...) nothing;
- a FILE among the other arguments makes file names the command's arguments,
  and COMMAND (as in "help COMMAND") the command names.
"""

import os
import re
import subprocess
import sys

USAGE_LINE = re.compile(r"^(?:usage:\s+|\s+)cogsmith-cli\s+(\S+)(.*)$")
CHOICES = re.compile(r"^[a-z0-9]+(\|[a-z0-9]+)+$")


def usage_lines(program):
    bare = subprocess.run([program], capture_output=True, text=True)
    if bare.returncode != 2:
        sys.exit("cli-completion: %s without arguments exited %d, not 2" % (program, bare.returncode))
    helped = subprocess.run([program, "--help"], capture_output=True, text=True)
    text = bare.stderr + (helped.stdout if helped.returncode == 0 else "")
    return text.splitlines(), helped.returncode == 0


def core(token):
    """A usage token without its brackets and repeat marks: "[--shift" ->
    "--shift", "TEETH:SHIFT]..." -> "TEETH:SHIFT"."""
    token = re.sub(r"\.\.\.$", "", token)
    token = token.strip("[]()")
    return re.sub(r"\.\.\.$", "", token).strip("[]()")


class Command:
    def __init__(self, name):
        self.name = name
        self.options = []  # in the order of the usage
        self.values = {}  # option -> "file", "none" or the list of words
        self.files = False
        self.commands = False

    def add(self, args):
        tokens = args.split()
        i = 0
        while i < len(tokens):
            word = core(tokens[i])
            nxt = tokens[i + 1] if i + 1 < len(tokens) else None
            if word.startswith("-"):
                if word not in self.options:
                    self.options.append(word)
                takes = nxt is not None and nxt != "|" and not nxt.startswith(("[", "(", "-"))
                if takes:
                    value = core(nxt)
                    if CHOICES.match(value):
                        self.values[word] = value.split("|")
                    elif value in ("FILE", "PATH"):
                        self.values[word] = "file"
                    else:
                        self.values.setdefault(word, "none")
                    i += 1
            elif word in ("FILE", "PATH"):
                self.files = True
            elif word == "COMMAND":
                self.commands = True
            i += 1


def parse(lines):
    commands = {}
    global_options = []
    for line in lines:
        m = USAGE_LINE.match(line)
        if not m:
            continue
        name, args = m.group(1), m.group(2)
        if name == "COMMAND":
            continue
        if name.startswith("-"):
            if name not in global_options:
                global_options.append(name)
            continue
        commands.setdefault(name, Command(name)).add(args)
    return commands, global_options


def shell_words(words):
    for w in words:
        if not re.fullmatch(r"[A-Za-z0-9_.:+-]+", w):
            sys.exit("cli-completion: %r cannot stand in the completion unquoted" % w)
    return " ".join(words)


def render(template, commands, global_options):
    names = sorted(commands)
    command_cases = []
    value_cases = []
    for name in names:
        c = commands[name]
        if c.commands:
            command_cases.append(
                '        %s) COMPREPLY=($(compgen -W "$commands" -- "$cur")); return ;;' % name
            )
            continue
        valued = [o for o in c.options if o in c.values]
        command_cases.append(
            '        %s) options="%s"; valued="%s"; files=%s ;;'
            % (name, shell_words(c.options), shell_words(valued), "yes" if c.files else '""')
        )
        for option in valued:
            value = c.values[option]
            if value == "file":
                value_cases.append('        "%s %s") _filedir; return ;;' % (name, option))
            elif value != "none":
                value_cases.append(
                    '        "%s %s") COMPREPLY=($(compgen -W "%s" -- "$cur")); return ;;'
                    % (name, option, shell_words(value))
                )
    out = template
    out = out.replace("@COMMANDS@", shell_words(names))
    out = out.replace("@GLOBAL_OPTIONS@", shell_words(global_options))
    out = out.replace("@COMMAND_CASES@", "\n".join(command_cases))
    out = out.replace("@VALUE_CASES@", "\n".join(value_cases) if value_cases else "        *) ;;")
    if re.search(r"@[A-Z_]+@", out):
        sys.exit("cli-completion: a placeholder of the template is left")
    return out


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: cli-completion.py PROGRAM TEMPLATE OUTPUT")
    program, template_path, output = sys.argv[1:]
    lines, has_help = usage_lines(program)
    commands, global_options = parse(lines)
    if not commands:
        sys.exit("cli-completion: no commands in the usage of %s" % program)
    if has_help and "--help" not in global_options:
        global_options.insert(0, "--help")
    # "COMMAND --help" prints that command's usage where the program has it.
    probe = min(name for name, c in commands.items() if not c.commands)
    if subprocess.run([program, probe, "--help"], capture_output=True).returncode == 0:
        for c in commands.values():
            if "--help" not in c.options:
                c.options.append("--help")
    with open(template_path, encoding="utf-8") as f:
        template = f.read()
    text = render(template, commands, global_options)
    with open(output + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(output + ".tmp", output)


if __name__ == "__main__":
    main()
