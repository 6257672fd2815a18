#!/usr/bin/env python3
"""Prints a session's answers one field a line, each under the command that it answers,
so that a diff of two recordings shows which command's answer changed and where."""
import json
import sys


def unfold(value, path, out):
    if isinstance(value, dict) and value:
        for key, item in value.items():
            unfold(item, f"{path}.{key}" if path else key, out)
    elif isinstance(value, list) and value and not all(
        isinstance(v, (int, float, str)) for v in value
    ):
        for i, item in enumerate(value):
            label = item.get("name") if isinstance(item, dict) else None
            unfold(item, f"{path}[{i}{':' + label if label else ''}]", out)
    else:
        out.append(f"  {path} = {json.dumps(value, ensure_ascii=False)}")


def main():
    commands_file, answers_file = sys.argv[1], sys.argv[2]
    with open(commands_file, encoding="utf-8", errors="replace") as f:
        commands = f.read().split("\n")
    with open(answers_file, encoding="utf-8", errors="replace") as f:
        answers = f.read().split("\n")
    if answers and answers[-1] == "":
        answers.pop()
    for number, answer in enumerate(answers):
        command = commands[number] if number < len(commands) else "(no command)"
        print(f"#{number + 1} {command}")
        try:
            value = json.loads(answer)
        except ValueError:
            print(f"  (not JSON) {answer}")
            continue
        lines = []
        unfold(value, "", lines)
        print("\n".join(lines))


if __name__ == "__main__":
    main()
