"""Stands in for ssh in tests: ignores ssh's arguments and replays a scenario file.

Usage: fake_ssh.py SCENARIO.json [ssh arguments...]
The scenario is a JSON list of steps, run in order:
  ["out", text]       write text to standard output ("@ID@" becomes the last request's id)
  ["outhex", hex]     write raw bytes to standard output
  ["err", text]       write text to standard error
  ["errhex", hex]     write raw bytes to standard error
  ["errbytes", n]     write n bytes of filler lines to standard error
  ["read"]            read one request line from standard input
  ["pause", seconds]  sleep, so the next output arrives in a read of its own
  ["touch", path]     create an empty file (tells a test where the scenario is)
  ["args", path]      write the ssh arguments received, as a JSON list, to a file
  ["hang"]            sleep until killed
  ["exit", code]      exit at once
After the last step every further request is answered with ok true, until the input ends.
"""
import json
import sys
import time

out = sys.stdout.buffer
err = sys.stderr.buffer
with open(sys.argv[1], encoding='utf-8') as scenario:
    steps = json.load(scenario)
last_id = ''
for step in steps:
    kind = step[0]
    if kind == 'out':
        out.write(step[1].replace('@ID@', last_id).encode('utf-8'))
        out.flush()
    elif kind == 'outhex':
        out.write(bytes.fromhex(step[1]))
        out.flush()
    elif kind == 'err':
        err.write(step[1].encode('utf-8'))
        err.flush()
    elif kind == 'errhex':
        err.write(bytes.fromhex(step[1]))
        err.flush()
    elif kind == 'errbytes':
        line = b'x' * 99 + b'\n'
        err.write((line * (step[1] // len(line) + 1))[:step[1]])
        err.flush()
    elif kind == 'read':
        request = sys.stdin.buffer.readline()
        if not request:
            sys.exit(0)
        last_id = json.loads(request)['id']
    elif kind == 'pause':
        time.sleep(step[1])
    elif kind == 'touch':
        open(step[1], 'w').close()
    elif kind == 'args':
        with open(step[1], 'w', encoding='utf-8') as record:
            json.dump(sys.argv[2:], record, ensure_ascii=False)
    elif kind == 'hang':
        time.sleep(3600)
    elif kind == 'exit':
        sys.exit(step[1])
for request in sys.stdin.buffer:
    out.write(json.dumps({'id': json.loads(request)['id'], 'ok': True}).encode('utf-8') + b'\n')
    out.flush()
