#!/usr/bin/env python3
"""Keeps the work-space flag bits named once: every bit of pws_flags1 .. pws_flags14 is named in
common/pws_flags.h only, no two names there share a word and a bit, and no expression over a
pws_flagsN word uses a bare literal mask or a constant named elsewhere.

The display modes of the prompt painters (ppm_*; the screen painter's and the cell painter's
modes are the same word) keep theirs in common/paint_modes.h the same way: one name a bit, masks
made of those names, and neither a mode handed to DisplayPrompt, display_prompt or
display_prompt_for nor a painter's mode word in screen/ (a variable or member named mode)
used with a bare literal or a constant named elsewhere.

The message-box styles keep theirs in common/rt/msg_styles.h: one name a bit, words made of
those names, and no flag word handed to msg_show, msg_show_at, msg_box_at, msg_ask, msg_choose,
msg_input or msg_answer as a bare literal or a constant named elsewhere (tests, which read the
exact words back, may spell them out), nor to a wrapper of its folder that hands a parameter of
its own on as such a flag word (a program's refuse, the report run time's rpt::say).

The two flag words of a prompt record (prompt_rec::flags, pr_*; flags2, pr2_*) keep theirs in
common/prompt_record.h, and in the prompt run time (screen/, input/, draw/) no expression over a
prompt record's flags or flags2, or over a local copy of one (uint32_t f = p->flags;), uses a
bare mask, a constant named elsewhere or a pr name of the other word.

Usage: check_flags.py <source root> [planted source ...]. A planted source is read as one more
file of the tree (the check's own tests plant faults that way). Prints one line per fault and
exits 1 when there is any.
"""
import os
import re
import sys

REGISTRY = os.path.join('common', 'pws_flags.h')
WORD = re.compile(r'\bpws_flags(\d+)\b')
IDENT = re.compile(r'[A-Za-z_]\w*')
NUMBER = re.compile(r"\b(?:0[xX][0-9A-Fa-f']+|\d[\d']*)[uUlL]*\b")
CONST_DEF = re.compile(
    r'\b(?:constexpr|const)\s+(?:(?:std::)?u?int(?:8|16|32|64)_t|unsigned|int|long)\s+'
    r'(\w+)\s*=\s*([\w\s|&<~()\']+);')
DEFINE = re.compile(r'^\s*#\s*define\s+(\w+)', re.M)
CHECKS = ('EXPECT_', 'ASSERT_')


def strip(text):
    """Comments and string and character literals become blanks; lines and columns stay."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif c == '"' and i > 0 and text[i - 1] == 'R':
            m = re.match(r'"([^(\s]*)\(', text[i:])
            end = text.find(')' + (m.group(1) if m else '') + '"', i)
            j = n if end < 0 else end + len(m.group(1) if m else '') + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif c in '"\'' and not (c == "'" and i > 0 and text[i - 1].isalnum()):
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            j = min(j, n)
            out.append(re.sub(r'[^\n]', ' ', text[i:j + 1]))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def read_registry(root, faults):
    names = {}  # name -> word
    bits = {}  # (word, bit) -> name
    path = os.path.join(root, REGISTRY)
    text = strip(open(path, encoding='latin-1').read())
    for m in re.finditer(r'\bconstexpr\s+uint32_t\s+(pws(\d+)_\w+)\s*=\s*([^;]+);', text):
        name, word, value = m.group(1), int(m.group(2)), ' '.join(m.group(3).split())
        where = f'{REGISTRY}:{text.count(chr(10), 0, m.start()) + 1}'
        if name in names:
            faults.append(f'{where}: {name} is named twice')
        names[name] = word
        if re.fullmatch(r'0x[0-9A-Fa-f]+', value):
            v = int(value, 16)
            if v == 0 or v & (v - 1):
                faults.append(f'{where}: {name} is not one bit ({value})')
                continue
            key = (word, v.bit_length() - 1)
            if key in bits:
                faults.append(f'{where}: {name} and {bits[key]} name bit {value} of pws_flags{word}')
            bits[key] = name
        else:
            for part in IDENT.findall(value):
                if names.get(part) != word:
                    faults.append(f'{where}: {name} is made of {part}, not a bit of pws_flags{word}')
    return names


PAINT_REGISTRY = os.path.join('common', 'paint_modes.h')


def read_paint_registry(root, faults):
    """The ppm_* names: one bit each, or a mask made of them (ppm_mode_bits: the mode word)."""
    names = set()
    bits = {}
    text = strip(open(os.path.join(root, PAINT_REGISTRY), encoding='latin-1').read())
    for m in re.finditer(r'\bconstexpr\s+uint32_t\s+(ppm_\w+)\s*=\s*([^;]+);', text):
        name, value = m.group(1), ' '.join(m.group(2).split())
        where = f'{PAINT_REGISTRY}:{text.count(chr(10), 0, m.start()) + 1}'
        if name in names:
            faults.append(f'{where}: {name} is named twice')
        names.add(name)
        if name == 'ppm_mode_bits':
            continue
        if re.fullmatch(r'0x[0-9A-Fa-f]+', value):
            v = int(value, 16)
            if v == 0 or v & (v - 1):
                faults.append(f'{where}: {name} is not one bit ({value})')
            elif v in bits:
                faults.append(f'{where}: {name} and {bits[v]} name bit {value}')
            else:
                bits[v] = name
        else:
            for part in IDENT.findall(value):
                if part not in names:
                    faults.append(f'{where}: {name} is made of {part}, not a display mode bit')
    return names


PAINT_CALL = re.compile(r'\b(DisplayPrompt|display_prompt|display_prompt_for)\s*\(')


def paint_modes(rel, text, names, constants, faults):
    """The mode argument of every DisplayPrompt, display_prompt and display_prompt_for call:
    names of the registry only."""
    for m in PAINT_CALL.finditer(text):
        depth, j, start = 0, m.end(), m.end()
        if m.group(1) == 'display_prompt_for':  # (w, mode, ...)
            while j < len(text) and not (depth == 0 and text[j] in ',)'):
                depth += text[j] in '(['
                depth -= text[j] in ')]'
                j += 1
            if j >= len(text) or text[j] != ',':
                continue
            j = start = j + 1
        while j < len(text) and not (depth == 0 and text[j] in ',)'):
            depth += text[j] in '(['
            depth -= text[j] in ')]'
            j += 1
        part = text[start:j]
        line = text.count('\n', 0, m.start()) + 1
        if re.match(r'\s*(?:u?int\d+_t|PWS)\b', part):
            continue  # the declaration or the definition
        for n in NUMBER.finditer(part):
            if int(n.group(0).rstrip('uUlL').replace("'", ''), 0) != 0:
                faults.append(f'{rel}:{line}: bare mask {n.group(0)} in a {m.group(1)} mode')
        for im in IDENT.finditer(part):
            ident = im.group(0)
            if part[:im.start()].rstrip().endswith(('.', '->', '::')) or ident in names:
                continue  # a member, or a name of the registry
            if ident in constants and not re.search(
                    r'(?<!constexpr )\b(?:u?int\d+_t|unsigned|int|auto)\s*&?\s*' + ident + r'\b', text):
                faults.append(f'{rel}:{line}: {ident} ({constants[ident]}) in a {m.group(1)} '
                              f'mode is not a name of {PAINT_REGISTRY}')


PAINT_DIRS = ('screen' + os.sep,)
# Modes that are words of their own: the bitmap painters' (bm_mode_*, screen/paint/bitmaps.h)
# and the pick-list window's (pick_window_*).
PAINT_OTHER_MODES = re.compile(r'(?:bitmap_\w+|pick_window)\.cpp$')
MODE_WORD = re.compile(r'\bmode\b')
ASSIGNED = re.compile(r'(?<![=!<>])[|&^]?=(?!=)')


def paint_mode_masks(rel, text, names, constants, faults):
    """Expressions over a painter's mode word (a variable or member named mode in the screen
    library's sources): names of the registry only."""
    if PAINT_OTHER_MODES.search(rel):
        return
    for m in MODE_WORD.finditer(text):
        a, b, holes = extents(text, m.start())
        before = list(ASSIGNED.finditer(text, a, m.start()))
        if before:
            a = before[-1].end()  # what is assigned to, not what it is assigned in
        line = text.count('\n', 0, m.start()) + 1
        part = text[a:b]
        for h0, h1 in reversed(holes):
            if h0 >= a:
                part = part[:h0 - a] + ' ' * (h1 - h0) + part[h1 - a:]
        c = compared(text, m.start())
        if c:
            part += ' ' + c.group(1)
        for n in NUMBER.finditer(part):
            if part[:n.start()].rstrip().endswith(('<<', '>>', '[')):
                continue  # a shift count or an index
            if int(n.group(0).rstrip('uUlL').replace("'", ''), 0) != 0:
                faults.append(f'{rel}:{line}: bare mask {n.group(0)} with a painter\'s mode')
        for im in IDENT.finditer(part):
            ident = im.group(0)
            if part[:im.start()].rstrip().endswith(('.', '->', '::')) or ident in names or \
                    part[im.end():].lstrip().startswith(('.', '->', '::', '(', '[')):
                continue
            if ident in constants and not re.search(
                    r'(?<!constexpr )\b(?:u?int\d+_t|unsigned|int|auto)\s*&?\s*' + ident + r'\b', text):
                faults.append(f'{rel}:{line}: {ident} ({constants[ident]}) used with a painter\'s '
                              f'mode is not a name of {PAINT_REGISTRY}')


MSG_REGISTRY = os.path.join('common', 'rt', 'msg_styles.h')
PLANTS = os.path.join('tools', 'tests', 'flag_check')
MSG_CALL = re.compile(
    r'\b(msg_show_at|msg_show|msg_box_at|msg_ask|msg_choose|msg_input|msg_answer)\s*\(')


def read_msg_registry(root, faults):
    """The msg_* style names: one bit each, or a word made of them."""
    names = set()
    bits = {}
    text = strip(open(os.path.join(root, MSG_REGISTRY), encoding='latin-1').read())
    for m in re.finditer(r'\bconstexpr\s+uint32_t\s+(\w+)\s*=\s*([^;]+);', text):
        name, value = m.group(1), ' '.join(m.group(2).split())
        where = f'{MSG_REGISTRY}:{text.count(chr(10), 0, m.start()) + 1}'
        if not name.startswith('msg_'):
            faults.append(f'{where}: {name} is not a msg_ name')
        if name in names:
            faults.append(f'{where}: {name} is named twice')
        names.add(name)
        if re.fullmatch(r'0x[0-9A-Fa-f]+', value):
            v = int(value, 16)
            if v == 0 or v & (v - 1):
                faults.append(f'{where}: {name} is not one bit ({value})')
            elif v in bits:
                faults.append(f'{where}: {name} and {bits[v]} name bit {value}')
            else:
                bits[v] = name
        else:
            for part in IDENT.findall(value):
                if part not in names:
                    faults.append(f'{where}: {name} is made of {part}, not a message style')
    return names


def is_test_source(rel):
    rel = rel.replace(os.sep, '/')
    return '/tests/' in '/' + rel or rel.startswith('testsupport/')


DEFINITION = re.compile(r'\b([A-Za-z_]\w*)\s*\(([^(){};]*)\)\s*(?:const\s*)?\{')


def msg_wrappers(sources):
    """Functions that hand one of their parameters on as a message call's flag word (a program's
    refuse(w, flags, text), the report run time's rpt::say(flags, text)): name -> (folder,
    index of that parameter, least and most arguments). Their calls in the same folder are
    checked as message calls are."""
    found = {}
    for rel, text in sources.items():
        for d in DEFINITION.finditer(text):
            name = d.group(1)
            if name in ('if', 'for', 'while', 'switch', 'catch') or name.startswith('msg_'):
                continue
            params = [p.strip() for p in d.group(2).split(',')] if d.group(2).strip() else []
            depth, j = 1, d.end()
            while j < len(text) and depth:
                depth += text[j] == '{'
                depth -= text[j] == '}'
                j += 1
            body = text[d.end():j]
            for k, param in enumerate(params):
                pm = re.fullmatch(r'(?:const\s+)?u?int\d+_t\s+(\w+)(?:\s*=.*)?', param)
                if not pm:
                    continue
                for call, part in msg_flag_parts(body):
                    if re.search(r'(?<![\w.>])' + pm.group(1) + r'\b', part):
                        least = sum('=' not in p for p in params)
                        folder = os.path.dirname(rel)
                        if (folder, name) not in NOT_WRAPPERS:
                            found[(folder, name)] = (k, least, len(params))
    return found


def msg_flag_parts(text, calls=None):
    """(call match, flag-word text) of every message call in text (calls: a pattern of other
    calls and, per name, the flag word's index and the argument counts)."""
    for m in (calls or MSG_CALL).finditer(text):
        if calls is None:
            want, counts = (1 if m.group(1) == 'msg_answer' else 0), None
        else:
            want, least, most = calls.wants[m.group(1)]
            counts = (least, most)
        depth, j, index, start = 0, m.end(), 0, m.end()
        args = []
        while j < len(text):
            c = text[j]
            if depth == 0 and c in ',)':
                args.append(text[start:j])
                if c == ')':
                    break
                index, start = index + 1, j + 1
            depth += c in '([{'
            depth -= c in ')]}'
            j += 1
        if counts and not counts[0] <= len(args) <= counts[1]:
            continue  # another function of that name
        if len(args) > want:
            yield m, args[want]


class WrapperCalls:
    def __init__(self, wants):
        self.wants = wants
        self.pattern = re.compile(r'(?<![\w.>])(?:\w+::)?(' + '|'.join(map(re.escape, wants)) +
                                  r')\s*\(') if wants else None

    def finditer(self, text):
        return self.pattern.finditer(text) if self.pattern else iter(())


# Functions that hand a word of another registry on to a question: the lookups' "add it now"
# asks with the lookup's own flag word (common/get.h), so its callers pass lookup bits.
NOT_WRAPPERS = {('get', 'get_add_now')}

# Files whose message wrappers still hand on bare flag words (none now).
WRAPPERS_PENDING = set()


def msg_flags(rel, text, names, constants, faults, wrappers=None):
    """The flag word of every message call, and of every call of a wrapper of the same folder:
    names of the registry only."""
    folder = os.path.dirname(rel)
    wants = {} if rel in WRAPPERS_PENDING else \
        {n: v for (f, n), v in (wrappers or {}).items() if f == folder}
    for m, part in list(msg_flag_parts(text)) + list(msg_flag_parts(text, WrapperCalls(wants))):
        if re.match(r'\s*(?:const\s+)?u?int\d+_t\b', part):
            continue  # a declaration
        line = text.count('\n', 0, m.start()) + 1
        for n in NUMBER.finditer(part):
            if int(n.group(0).rstrip('uUlL').replace("'", ''), 0) != 0:
                faults.append(f'{rel}:{line}: bare flag word {n.group(0)} in a {m.group(1)} call')
        for im in IDENT.finditer(part):
            ident = im.group(0)
            if part[:im.start()].rstrip().endswith(('.', '->')) or ident in names or \
                    part[im.end():].lstrip().startswith(('(', '::')):
                continue  # a member, a call, a scope, or a name of the registry
            if ident in constants and not re.search(
                    r'(?<!constexpr )\b(?:u?int\d+_t|unsigned|int|auto)\s*&?\s*' + ident + r'\b', text):
                faults.append(f'{rel}:{line}: {ident} ({constants[ident]}) in a {m.group(1)} call '
                              f'is not a name of {MSG_REGISTRY}')


PROMPT_REGISTRY = os.path.join('common', 'prompt_record.h')
PROMPT_DIRS = ('screen', 'input', 'draw')
PROMPT_WORD = re.compile(r'\b(\w+)\s*(?:->|\.)\s*(flags2?)\b')


def prompt_word_of(name):
    """Which word a pr name belongs to: 'flags', 'flags2', or None (style and mark bits)."""
    if name.startswith('pr2_'):
        return 'flags2'
    if name.startswith(('pr_style_', 'pr_mark_', 'pr_is_')):
        return None
    return 'flags' if name.startswith('pr_') else None


def read_prompt_registry(root, faults):
    names = {}  # name -> word
    bits = {}
    text = strip(open(os.path.join(root, PROMPT_REGISTRY), encoding='latin-1').read())
    for m in re.finditer(r'\bconstexpr\s+uint32_t\s+(pr2?_\w+)\s*=\s*([^;]+);', text):
        name, value = m.group(1), ' '.join(m.group(2).split())
        word = prompt_word_of(name)
        if not word:
            continue
        where = f'{PROMPT_REGISTRY}:{text.count(chr(10), 0, m.start()) + 1}'
        if name in names:
            faults.append(f'{where}: {name} is named twice')
        names[name] = word
        if re.fullmatch(r'0x[0-9A-Fa-f]+', value):
            v = int(value, 16)
            if v == 0 or v & (v - 1):
                faults.append(f'{where}: {name} is not one bit ({value})')
            elif (word, v) in bits:
                faults.append(f'{where}: {name} and {bits[(word, v)]} name bit {value} of {word}')
            else:
                bits[(word, v)] = name
        else:
            for part in IDENT.findall(value):
                if names.get(part) != word:
                    faults.append(f'{where}: {name} is made of {part}, not a bit of {word}')
    return names


def compared(text, pos):
    """The number a parenthesised mask around pos is compared with ("(p->flags & m) == 0x..."):
    its match, or None."""
    g = group_start(text, pos)
    if g < 0:
        return None
    depth, j = 0, g
    while j < len(text):
        depth += text[j] in '(['
        depth -= text[j] in ')]'
        if depth == 0:
            break
        j += 1
    return re.compile(r'\s*[=!]=\s*(' + NUMBER.pattern + ')').match(text, j + 1)


def prompt_record_at(text, name, pos):
    """Whether the variable name used at pos is a prompt record: its last declaration before pos
    (a pointer or a reference) is of type prompt_rec."""
    last = None
    for d in re.finditer(r'\b([A-Za-z_]\w*)\s*(?:const\s*)?[*&]\s*(?:const\s+)?' + name +
                         r'\s*[=;,)]', text[:pos]):
        last = d.group(1)
    return last == 'prompt_rec'


COPY = re.compile(r'\b(?:const\s+)?uint32_t\s+(\w+)\s*=\s*(\w+)\s*(?:->|\.)\s*(flags2?)\s*;')


class _Word:
    """A stand-in for a match of PROMPT_WORD: a local copy of a prompt record's flag word."""

    def __init__(self, start, word):
        self._start, self._word = start, word

    def start(self):
        return self._start

    def group(self, i):
        return self._word


def prompt_words(text):
    """Every use of a prompt record's flag word: the word itself (p->flags) and, up to the end of
    the function, each local copy of it (uint32_t f = p->flags;)."""
    for m in PROMPT_WORD.finditer(text):
        if prompt_record_at(text, m.group(1), m.start()):
            yield m
    for c in COPY.finditer(text):
        if not prompt_record_at(text, c.group(2), c.start(2)):
            continue
        end = text.find('\n}', c.end())
        end = len(text) if end < 0 else end
        for u in re.finditer(r'(?<![\w.>])' + c.group(1) + r'\b', text[c.end():end]):
            yield _Word(c.end() + u.start(), c.group(3))


def prompt_masks(rel, text, names, constants, faults):
    """Expressions over a prompt record's flag words and their local copies: names of the
    registry only."""
    for m in prompt_words(text):
        a, b, holes = extents(text, m.start())
        line = text.count('\n', 0, m.start()) + 1
        part = text[a:b]
        c = compared(text, m.start())
        if c:
            part += ' ' * (c.start(1) - b) + c.group(1)
        for n in NUMBER.finditer(part):
            if part[:n.start()].rstrip().endswith(('<<', '>>')):
                continue  # a shift count
            if int(n.group(0).rstrip('uUlL').replace("'", ''), 0) != 0:
                faults.append(f'{rel}:{line}: bare mask {n.group(0)} with a prompt\'s {m.group(2)}')
        for im in IDENT.finditer(part):
            ident = im.group(0)
            if part[:im.start()].rstrip().endswith(('.', '->', '::')) or \
                    part[im.end():].lstrip().startswith(('.', '->', '::', '(', '[')):
                continue
            if ident in names:
                if names[ident] != m.group(2) and len(set(PROMPT_WORD.findall(part))) == 1:
                    faults.append(f'{rel}:{line}: {ident} is a bit of {names[ident]}, used with '
                                  f'a prompt\'s {m.group(2)}')
            elif ident in constants and not re.search(
                    r'(?<!constexpr )\b(?:u?int\d+_t|unsigned|int|auto)\s*&?\s*' + ident + r'\b', text):
                faults.append(f'{rel}:{line}: {ident} ({constants[ident]}) used with a prompt\'s '
                              f'{m.group(2)} is not a name of {PROMPT_REGISTRY}')


def group_start(text, pos):
    """Where the innermost parenthesised group around pos opens (-1: none)."""
    depth = 0
    for i in range(pos - 1, -1, -1):
        c = text[i]
        if c in ')]':
            depth += 1
        elif c in '([':
            if depth == 0:
                return i
            depth -= 1
        elif depth == 0 and c in ';{}':
            return -1
    return -1


def extents(text, pos):
    """The operand stretch a pws_flagsN word at pos stands in: outward from the word up to what
    ends an operand at its level (a statement's end, a comma, a logical operator, a condition's
    ? or :, its group's parenthesis, a control statement's closing parenthesis); inside a test
    macro's call the comparison's other argument belongs to it."""
    g = group_start(text, pos)
    macro = g >= 0 and re.search(r'\b(?:' + '|'.join(CHECKS) + r')\w*\s*$', text[max(0, g - 40):g])
    stops = ';{}' if macro else ';{},'

    def logical(i):
        return text[i:i + 2] in ('&&', '||') or (i > 0 and text[i - 1:i + 1] in ('&&', '||'))

    def label(i):
        return text[i] == ':' and text[i - 1:i + 1] != '::' and text[i:i + 2] != '::'

    depth, i, operator = 0, pos, False
    while i > 0:
        c = text[i - 1]
        if depth == 0 and (c in stops or c in '([?' or logical(i - 1) or label(i - 1)):
            break
        if c in ')]':
            if depth == 0 and not operator:
                break
            depth += 1
        elif c in '([':
            depth -= 1
        elif c == '>' and text[i - 2:i] == '->':
            i -= 1  # a member access, not an operator
        elif depth == 0 and c in '&|^=!<>+-*/%~':
            operator = True
        i -= 1
    depth, j, assigned, holes = 0, pos, None, []
    while j < len(text):
        c = text[j]
        if depth == 0 and c == '?':
            if assigned is None:
                break  # the word is in a condition
            holes.append((assigned, j))  # a condition choosing the value, not a mask
            assigned = None
        elif depth == 0 and (c in stops or c in ')]' or logical(j) or (label(j) and not holes)):
            break
        elif c in '([':
            depth += 1
        elif c in ')]':
            depth -= 1
        elif depth == 0 and c == '=' and text[j - 1] in '|&^ ' and text[j + 1] != '=':
            assigned = j + 1
        j += 1
    return i, j, holes


def main(root, planted):
    faults = []
    names = read_registry(root, faults)
    paint_names = read_paint_registry(root, faults)
    msg_names = read_msg_registry(root, faults)
    prompt_names = read_prompt_registry(root, faults)
    sources = {}
    for top, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(('.', 'build'))]
        if os.path.relpath(top, root) == PLANTS:
            continue  # the check's own planted faults
        for f in files:
            if f.endswith(('.h', '.hpp', '.cpp', '.cc')):
                path = os.path.join(top, f)
                rel = os.path.relpath(path, root)
                if rel not in (REGISTRY, MSG_REGISTRY):
                    sources[rel] = strip(open(path, encoding='latin-1').read())
    for path in planted:
        sources[os.path.join('planted', os.path.basename(path))] = \
            strip(open(path, encoding='latin-1').read())
    # Constants defined outside the registry: none may be a pws flag bit's second name.
    # A header's constants count everywhere, a source file's only in that file.
    shared, own = {}, {}
    for rel, text in sources.items():
        for m in list(CONST_DEF.finditer(text)) + list(DEFINE.finditer(text)):
            where = f'{rel}:{text.count(chr(10), 0, m.start()) + 1}'
            table = shared if rel.endswith(('.h', '.hpp')) else own.setdefault(rel, {})
            table.setdefault(m.group(1), where)
            if re.match(r'pws\d+_', m.group(1)):
                faults.append(f'{where}: {m.group(1)} is named outside {REGISTRY}')
            if m.group(1) in msg_names:
                faults.append(f'{where}: {m.group(1)} is named outside {MSG_REGISTRY}')
            if rel != PROMPT_REGISTRY and prompt_word_of(m.group(1)) and \
                    (rel.startswith(PROMPT_DIRS) or m.group(1) in prompt_names):
                faults.append(f'{where}: {m.group(1)} is named outside {PROMPT_REGISTRY}')
    wrappers = msg_wrappers({r: t for r, t in sources.items() if not is_test_source(r)})
    for rel, text in sorted(sources.items()):
        constants = dict(shared, **own.get(rel, {}))
        paint_modes(rel, text, paint_names, constants, faults)
        if not is_test_source(rel):
            msg_flags(rel, text, msg_names, constants, faults, wrappers)
            if rel.startswith(PROMPT_DIRS) or rel.startswith('planted'):
                prompt_masks(rel, text, prompt_names, constants, faults)
            if rel.startswith(PAINT_DIRS) or rel.startswith('planted'):
                paint_mode_masks(rel, text, paint_names, constants, faults)
        for m in WORD.finditer(text):
            a, b, holes = extents(text, m.start())
            line = text.count('\n', 0, m.start()) + 1
            part = text[a:b]
            for h0, h1 in reversed(holes):
                part = part[:h0 - a] + ' ' * (h1 - h0) + part[h1 - a:]
            for n in NUMBER.finditer(part):
                if int(n.group(0).rstrip('uUlL').replace("'", ''), 0) != 0:
                    faults.append(f'{rel}:{line}: bare mask {n.group(0)} with pws_flags{m.group(1)}')
            for im in IDENT.finditer(part):
                ident = im.group(0)
                if part[:im.start()].rstrip().endswith(('.', '->', '::')) or \
                        part[im.end():].lstrip().startswith(('.', '->', '::', '(', '[')):
                    continue  # a member, a scope or a call: not a mask
                if ident in names:
                    words = {int(w) for w in WORD.findall(part)}
                    if words == {int(m.group(1))} and names[ident] not in words:
                        faults.append(f'{rel}:{line}: {ident} is a bit of pws_flags{names[ident]}, '
                                      f'used with pws_flags{m.group(1)}')
                elif ident in constants and ident not in names:
                    faults.append(f'{rel}:{line}: {ident} ({constants[ident]}) used with '
                                  f'pws_flags{m.group(1)} is not a name of {REGISTRY}')
    for f in sorted(set(faults)):
        print(f)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else '.', sys.argv[2:]))
