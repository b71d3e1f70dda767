#!/usr/bin/env python3
# The remote helper's SQL import on its own, without ssh: how long cutting and running a script
# takes on the remote side, beside the sqlite3 shell's `.read` of the same file.
#
#   remote_import_bench.py generate <script.sql>
#       writes a script of one 1.6 MB text value full of ";" and 100,000 short INSERT lines
#   remote_import_bench.py run <remote_helper.py> <db> <script.sql>
#       starts the helper on <db> (made if missing), sends the script as one import request,
#       prints "<seconds> s" for the import alone, and fails when the helper reports an error
import base64
import json
import subprocess
import sys
import time


def generate(path):
    with open(path, 'w', encoding='utf-8') as out:
        out.write('CREATE TABLE big(v TEXT);\nCREATE TABLE t(a INTEGER, b TEXT);\nBEGIN;\n')
        out.write("INSERT INTO big VALUES ('" + 'a;' * 800000 + "');\n")
        for i in range(100000):
            out.write("INSERT INTO t VALUES (%d, 'row %d; with a semicolon');\n" % (i, i))
        out.write('COMMIT;\n')


def run(helper, db, script):
    open(db, 'a').close()
    with open(script, encoding='utf-8') as f:
        sql = f.read()
    child = subprocess.Popen([sys.executable, helper, base64.b64encode(db.encode()).decode(), '0'],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def reply():
        answer = json.loads(child.stdout.readline())
        if not answer.get('ok'):
            sys.exit('helper failed: ' + str(answer.get('error')))
        return answer

    reply()
    request = json.dumps({'id': '1', 'action': 'import', 'sql': sql}).encode() + b'\n'
    start = time.monotonic()
    child.stdin.write(request)
    child.stdin.flush()
    reply()
    elapsed = time.monotonic() - start
    child.stdin.write(b'{"id":"2","action":"close"}\n')
    child.stdin.close()
    child.wait()
    print('%.3f s' % elapsed)


if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == 'generate':
        generate(sys.argv[2])
    elif len(sys.argv) == 5 and sys.argv[1] == 'run':
        run(*sys.argv[2:])
    else:
        sys.exit(__doc__ or 'usage: remote_import_bench.py generate <script> | run <helper> <db> <script>')
