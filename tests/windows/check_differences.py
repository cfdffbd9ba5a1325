#!/usr/bin/env python3
"""Checks what compare_conversion.exe found against the explained differences.

    check_differences.py EXPECTED-FILE FOUND-FILE          # check, print a summary
    check_differences.py --write EXPECTED-FILE FOUND-FILE  # rewrite the case lists

Every line of FOUND-FILE is one conversion case where the portable tables,
the platform's service and the Windows backend do not all agree. Each must be
listed under a class of EXPECTED-FILE and have that class's shape (checked
here, not taken on trust); every listed case must still differ. Anything else
is a new, unexplained difference, and the check fails.

--write sorts the found cases into the classes by their shape and rewrites the
case lists of EXPECTED-FILE, keeping its class lines; a case of no known
shape is reported and nothing is written.
"""
import re
import sys

LINE = re.compile(r'^(?P<case>\S+ \d+ \[[^\]]*\](?: \w+ \d+)*) \| portable (?P<pr>-?\d+) \[(?P<pb>[^\]]*)\]'
                  r' \| service (?P<sr>-?\d+) \[(?P<sb>[^\]]*)\] \| backend (?P<be>.*)$')
OWN = re.compile(r'^(?P<br>-?\d+) \[(?P<bb>[^\]]*)\]$')


def parse(line):
    m = LINE.match(line)
    if not m:
        raise ValueError(f'unreadable line: {line}')
    found = {'case': m['case'], 'portable': (int(m['pr']), m['pb'].split()),
             'service': (int(m['sr']), m['sb'].split())}
    verdict = m['be']
    if verdict == '=portable':
        found['backend'] = found['portable']
    elif verdict == '=service':
        found['backend'] = found['service']
    else:
        own = OWN.match(verdict)
        if not own:
            raise ValueError(f'unreadable backend result: {line}')
        found['backend'] = (int(own['br']), own['bb'].split())
    found['verdict'] = verdict
    return found


def written(result):
    count, units = result
    return units[:count] if count > 0 else []


def ends_in_nul(result):
    units = written(result)
    return bool(units) and units[-1] == '0000' and '!' not in result[1]


def collapsed(units):
    """The units with every run of U+FFFD taken as one."""
    out = []
    for unit in units:
        if unit == 'fffd' and out and out[-1] == 'fffd':
            continue
        out.append(unit)
    return out


def fewer_replacements(result, portable):
    a, b = written(result), written(portable)
    return len(a) < len(b) and collapsed(a) == collapsed(b)


# The shape each class of difference must have: a test on the parsed line.
SHAPES = {
    # The service leaves out the NUL (and after F0-F4 the byte before it);
    # the backend's guard gives the portable result.
    'nul-swallowed': lambda f: not ends_in_nul(f['service']) and f['verdict'] == '=portable',
    # The service gives fewer U+FFFD than maximal subparts do, nothing else
    # differs, and the backend passes it on.
    'fewer-replacements': lambda f: ends_in_nul(f['service']) and f['verdict'] == '=service'
    and fewer_replacements(f['service'], f['portable']),
    # Both at once: the guard restores the NUL and the lost bytes, and the
    # service's count of U+FFFD remains.
    'fewer-replacements-nul-swallowed': lambda f: not ends_in_nul(f['service'])
    and ends_in_nul(f['backend']) and fewer_replacements(f['backend'], f['portable']),
}


def read_expected(path):
    """The file's lines, and for each class its explanation and cases."""
    lines = open(path, encoding='utf-8').read().splitlines()
    classes, current = {}, None
    for number, line in enumerate(lines, 1):
        if not line.strip() or line.startswith('#'):
            continue
        if line.startswith('class '):
            name, _, explanation = line[len('class '):].partition(': ')
            if name not in SHAPES:
                sys.exit(f'{path}:{number}: class {name} has no shape in {sys.argv[0]}')
            current = classes.setdefault(name, {'explanation': explanation, 'cases': []})
        elif current is None:
            sys.exit(f'{path}:{number}: a case before any class line')
        else:
            current['cases'].append(line.strip())
    return lines, classes


def shape_of(found):
    matching = [name for name, test in SHAPES.items() if test(found)]
    return matching[0] if len(matching) == 1 else None


def write(path, lines, found):
    header = [line for line in lines if line.startswith('#') or line.startswith('class ')]
    by_class, unknown = {}, []
    for f in found:
        name = shape_of(f)
        if name is None:
            unknown.append(f['line'])
        else:
            by_class.setdefault(name, []).append(f['case'])
    if unknown:
        print('differences of no known shape (explain them and add a class first):', file=sys.stderr)
        for line in unknown[:50]:
            print('  ' + line, file=sys.stderr)
        return 1
    out = []
    for line in header:
        if line.startswith('class '):
            name = line[len('class '):].partition(': ')[0]
            out.append('')
            out.append(line)
            out.extend('  ' + case for case in by_class.pop(name, []))
        else:
            out.append(line)
    if by_class:
        print(f'no class line for: {", ".join(by_class)}', file=sys.stderr)
        return 1
    open(path, 'w', encoding='utf-8').write('\n'.join(out) + '\n')
    return 0


def check(classes, found):
    expected = {case: name for name, c in classes.items() for case in c['cases']}
    new, wrong_shape, seen = [], [], {}
    for f in found:
        name = expected.get(f['case'])
        if name is None:
            new.append(f['line'])
        elif not SHAPES[name](f):
            wrong_shape.append(f'{name}: {f["line"]}')
        else:
            seen.setdefault(name, []).append(f['line'])
    gone = sorted(set(expected) - {f['case'] for f in found})
    print('conversion differences, portable tables against the platform service:')
    for name, c in classes.items():
        lines = seen.get(name, [])
        print(f'  {name}: {len(lines)} cases. {c["explanation"]}')
        for line in lines[:2]:
            print(f'      e.g. {line}')
    status = 0
    for title, items in (('NEW, unexplained differences', new), ('differences of another shape than their class', wrong_shape),
                         ('listed differences that no longer occur', gone)):
        if items:
            status = 1
            print(f'{title}: {len(items)}', file=sys.stderr)
            for item in items[:50]:
                print('  ' + item, file=sys.stderr)
    return status


def main(argv):
    writing = argv[:1] == ['--write']
    if writing:
        argv = argv[1:]
    if len(argv) != 2:
        sys.exit(__doc__)
    lines, classes = read_expected(argv[0])
    found = []
    for line in open(argv[1], encoding='utf-8').read().splitlines():
        if line.strip():
            f = parse(line)
            f['line'] = line
            found.append(f)
    return write(argv[0], lines, found) if writing else check(classes, found)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
