#!/usr/bin/env python3
"""What each file that includes App/AppModel.h uses of it.

For every file of the tree that includes the header (directly, or through another project header),
prints the names declared in the header that the file names, the AppModel members it reaches
(words after `.` or `->` that name a member: a guide, not a proof), and the headers the app model's
header brings whose names the file uses without including them. `--count` prints only the direct
and transitive counts. Run from the top of the checkout, or give the checkout as the first argument."""
import os, re, sys, collections

ROOT = sys.argv[1] if len(sys.argv) > 1 and not sys.argv[1].startswith('-') else '.'
TARGET = 'AmberMoxel/App/AppModel.h'
DIRS = ['AmberMoxel', 'AmberMoxelCore', 'tests', 'bench', 'fuzz', 'pack-tool', 'model-host']
SEARCH = ['AmberMoxel', 'AmberMoxelCore', 'tests']
EXT = ('.h', '.hpp', '.cpp', '.cc')

def strip(text):
    text = re.sub(r'//[^\n]*', '', text)
    text = re.sub(r'/\*.*?\*/', '', text, flags=re.S)
    return re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)

files = []
for d in DIRS:
    for base, _, names in os.walk(os.path.join(ROOT, d)):
        files += [os.path.relpath(os.path.join(base, n), ROOT) for n in names if n.endswith(EXT)]
fileset = set(files)
INC = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

def resolve(src, inc):
    for cand in [os.path.join(os.path.dirname(src), inc)] + [os.path.join(s, inc) for s in SEARCH]:
        cand = os.path.normpath(cand)
        if cand in fileset: return cand
    return None

raw = {f: open(os.path.join(ROOT, f), errors='replace').read() for f in files}
includes = {f: [r for r in (resolve(f, i) for i in INC.findall(raw[f])) if r] for f in files}

def reaches(f, memo={}):
    if f in memo: return memo[f]
    memo[f] = False
    memo[f] = any(i == TARGET or reaches(i) for i in includes[f])
    return memo[f]

direct = sorted(f for f in files if TARGET in includes[f])
transitive = sorted(f for f in files if f != TARGET and reaches(f))
if '--count' in sys.argv:
    print(f'direct {len(direct)} transitive {len(transitive)}')
    sys.exit()

header = strip(raw[TARGET])
top = set(re.findall(r'^(?:struct|class)\s+(\w+)\s*[:{]', header, re.M))
top |= set(re.findall(r'^std::shared_ptr<\w+>\s+(\w+)\(', header, re.M))
body = header[header.index('class AppModel : public QObject'):]
members = set(re.findall(r'\b(\w+)\s*\(', body)) | set(re.findall(r'\b(\w+)\s*(?:=[^=;]*)?;', body))
members -= {'if', 'return', 'emit', 'Q_OBJECT', 'Q_PROPERTY', 'sizeof', 'AppModel', 'override', 'const', 'move',
            'make_shared', 'get', 'true', 'false', 'value', 'text'}
brought = {}
for i in INC.findall(raw[TARGET]):
    r = resolve(TARGET, i)
    if r:
        names = set(re.findall(r'^\s*(?:class|struct|enum class|enum|using)\s+(\w+)\b(?!;)', strip(raw[r]), re.M))
        brought[i] = names

def words(text): return set(re.findall(r'\b\w+\b', text))

for f in transitive:
    text = strip(raw[f]); w = words(text)
    via = 'direct' if f in direct else 'through ' + ', '.join(i for i in includes[f] if i != TARGET and reaches(i))
    used_top = sorted(top & w)
    reached = sorted(set(re.findall(r'(?:\.|->)\s*(\w+)\b', text)) & members)
    own = {i for i in INC.findall(raw[f])}
    relied = sorted(h for h, names in brought.items() if h not in own and names & w)
    print(f'{f} [{via}]')
    print(f'  names: {" ".join(used_top) or "-"}')
    print(f'  members: {" ".join(reached) or "-"}')
    print(f'  leans on: {" ".join(relied) or "-"}')
print(f'direct {len(direct)} transitive {len(transitive)}')
