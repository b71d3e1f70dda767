import base64, codecs, json, os, queue, sqlite3, sys, threading, time
from urllib.parse import quote

# Carried to the remote host in base64 on the ssh command line: keep it small and stdlib-only.
# Arguments: the database path in base64, then "1" for read-only.
# Protocol: one compact JSON object per line both ways; stdio is used as UTF-8 bytes so the
# remote locale never matters.

out = sys.stdout.buffer
# Set once the application has gone (its input ended, or its end of our output closed): nothing
# more is run, and whatever it left open is rolled back.
ended = threading.Event()


def send(reply):
    try:
        # U+FEFF goes as an escape: a reader that takes it for a byte-order mark at the start of
        # a string would drop it from the value.
        text = json.dumps(reply, ensure_ascii=False, separators=(',', ':')).replace('\ufeff', '\\ufeff')
        out.write(text.encode('utf-8', 'replace') + b'\n')
        out.flush()
    except OSError:
        ended.set()


# One U+FFFD per invalid byte and text cut at the first NUL, as the local cells read.
codecs.register_error('cell', lambda e: ('\ufffd' * (e.end - e.start), e.end))


class Text(bytes):
    # Text as the engine's bytes, told apart from a BLOB, so nothing is lost in decoding.
    __slots__ = ()


def cell(v):
    if v is None:
        return 'NULL'
    if isinstance(v, Text):
        return v.split(b'\0', 1)[0].decode('utf-8', 'cell')
    if isinstance(v, bytes):
        return '<BLOB %d bytes>' % len(v)
    return repr(v) if isinstance(v, float) else str(v)


def typed(v):
    # The storage class in one letter, then the value, losslessly: text that is not UTF-8
    # without NUL travels as the hexadecimal of its bytes.
    if v is None:
        return 'n'
    if isinstance(v, Text):
        if b'\0' not in v:
            try:
                return 't' + v.decode('utf-8')
            except UnicodeDecodeError:
                pass
        return 'x' + v.hex()
    if isinstance(v, bytes):
        return 'b' + v.hex()
    return 'r' + repr(v) if isinstance(v, float) else 'i' + str(v)


def kind(v):
    if v is None:
        return 'n'
    if isinstance(v, Text):
        # 'x': text its cell cannot show as stored (a NUL, or bytes that are not UTF-8).
        if b'\0' in v:
            return 'x'
        try:
            v.decode('utf-8')
        except UnicodeDecodeError:
            return 'x'
        return 't'
    if isinstance(v, bytes):
        return 'b'
    return 'r' if isinstance(v, float) else 'i'


path = base64.b64decode(sys.argv[1]).decode('utf-8')
# How long a statement, and the backup, wait for another program's lock.
busy_seconds = 5
try:
    if not os.path.isfile(path):
        raise Exception('Remote SQLite file does not exist: ' + path)
    if sys.argv[2] == '1':
        db = sqlite3.connect('file:' + quote(path) + '?mode=ro', uri=True, isolation_level=None)
    else:
        db = sqlite3.connect(path, isolation_level=None)
    db.text_factory = Text
    db.execute('PRAGMA foreign_keys = ON')
    db.execute('PRAGMA busy_timeout = %d' % (busy_seconds * 1000))
    # Nothing is read until the first statement: a file that is no database must fail here.
    db.execute('SELECT count(*) FROM sqlite_master').fetchall()
except Exception as e:
    send({'id': 'ready', 'ok': False, 'error': str(e)})
    sys.exit(1)
send({'id': 'ready', 'ok': True, 'sqliteVersion': sqlite3.sqlite_version})


def query(sql, exact=False):
    # `exact` (the request's "typed") sends every value with its storage class, as typed() writes it.
    before = db.total_changes
    c = db.execute(sql)
    if not c.description:
        return {'columns': [], 'rows': [], 'affectedRows': db.total_changes - before}
    rows = c.fetchall()
    if exact:
        return {'columns': [d[0] for d in c.description], 'rows': [[typed(v) for v in r] for r in rows],
                'affectedRows': 0, 'typed': True}
    # Beside the texts, each row's storage classes in one letter a cell, as the local reader
    # tells them: the text 'NULL' from NULL, the text '3' from the number.
    return {'columns': [d[0] for d in c.description], 'rows': [[cell(v) for v in r] for r in rows],
            'kinds': [''.join(kind(v) for v in r) for r in rows], 'affectedRows': 0}


import re

# Scripts are cut where sqlite3_complete() would cut them, in one pass: a ";" inside quotes,
# brackets or comments ends nothing, and a CREATE TRIGGER runs through the ";" after its END.
# Tokens: 0 ";", 1 space or comment, 2 other, 3 EXPLAIN, 4 CREATE, 5 TEMP, 6 TRIGGER, 7 END.
_token = re.compile(r"[ \t\n\f\r]+|--[^\n]*|/\*.*?(?:\*/|\Z)|'[^']*'?|\"[^\"]*\"?|`[^`]*`?|\[[^\]]*\]?"
                    r"|[0-9A-Za-z_$\x80-\U0010ffff]+|.", re.S)
# Where only the next ";" matters (inside a statement, inside a trigger body): up to it at once.
_body = re.compile(r"(?:[^;'\"`\[/-]+|'[^']*'?|\"[^\"]*\"?|`[^`]*`?|\[[^\]]*\]?|--[^\n]*|/\*.*?(?:\*/|\Z)|[/-])*",
                   re.S)
_words = {'explain': 3, 'create': 4, 'temp': 5, 'temporary': 5, 'trigger': 6, 'end': 7}
_moves = ((1, 0, 2, 3, 4, 2, 2, 2), (1, 1, 2, 3, 4, 2, 2, 2), (1, 2, 2, 2, 2, 2, 2, 2), (1, 3, 3, 2, 4, 2, 2, 2),
          (1, 4, 2, 2, 2, 4, 5, 2), (6, 5, 5, 5, 5, 5, 5, 5), (6, 6, 5, 5, 5, 5, 5, 7), (1, 7, 5, 5, 5, 5, 5, 5))


def statements(sql):
    state = start = pos = 0
    while pos < len(sql):
        if state in (2, 5):
            pos = _body.match(sql, pos).end()
            if pos == len(sql):
                break
            kind = 0
        else:
            t = _token.match(sql, pos).group()
            kind = 0 if t == ';' else 1 if t[0] in ' \t\n\f\r' or t[:2] in ('--', '/*') else \
                _words.get(t.lower(), 2) if len(t) < 10 else 2
            pos += len(t) - 1
        pos += 1
        state = _moves[state][kind]
        if kind == 0 and state == 1:
            yield sql[start:pos]
            start = pos
    if start < len(sql):
        yield sql[start:]


def script(sql, whole=False):
    # Statement by statement: executescript would COMMIT a transaction the user opened. A whole
    # file (an import) must not leave a transaction of its own open.
    before = db.total_changes
    opened = db.in_transaction
    try:
        for statement in statements(sql):
            if not statement.isspace():
                for _ in db.execute(statement):
                    pass
        if whole and db.in_transaction and not opened:
            raise Exception('The SQL file ends without committing its transaction')
    except Exception as e:
        message = str(e)
        if db.in_transaction:
            try:
                db.execute('ROLLBACK')
                message = message.rstrip('.') + '. The open transaction was rolled back.'
            except Exception:
                pass
        try:
            db.execute('PRAGMA foreign_keys = ON')
        except Exception:
            pass
        raise Exception(message)
    return {'affectedRows': db.total_changes - before}


def read_lock(deadline):
    # The engine's busy handler sleeps through interrupts; waiting here instead lets an
    # interrupt or the end of input reach a copy that waits for another program's lock.
    db.execute('PRAGMA busy_timeout = 0')
    try:
        while True:
            try:
                db.execute('SELECT count(*) FROM sqlite_master').fetchall()
                return
            except sqlite3.OperationalError as e:
                if str(e) != 'database is locked' or time.monotonic() > deadline:
                    raise
            if stopped():
                raise Exception('interrupted')
            time.sleep(0.05)
    finally:
        db.execute('PRAGMA busy_timeout = %d' % (busy_seconds * 1000))


def backup(name):
    if db.in_transaction:
        # A copy of the committed file could not hold the open transaction's changes, and the
        # engine would wait for that transaction to end before copying anything.
        raise Exception('cannot back up the database from within a transaction')
    folder = os.path.join(os.path.dirname(path), '.sqlite-tindle-backups')
    if os.path.islink(folder):
        raise Exception('The backup folder is a symbolic link: ' + folder)
    os.makedirs(folder, mode=0o700, exist_ok=True)
    if os.path.islink(folder) or not os.path.isdir(folder):
        raise Exception('The backup folder is not a folder: ' + folder)
    name = os.path.basename(name or '') or 'backup.sqlite'
    if name in ('.', '..'):
        raise Exception('Invalid backup name: ' + name)
    # An earlier copy of the same name is never replaced: -2, -3, ... go before the extension.
    stem, ext = os.path.splitext(name)
    n = 1
    while True:
        target = os.path.join(folder, name if n == 1 else '%s-%d%s' % (stem, n, ext))
        try:
            # The copy is as private as the source: create it closed, then give it the source's bits.
            fd = os.open(target, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o600)
            break
        except FileExistsError:
            n += 1
    try:
        os.fchmod(fd, os.stat(path).st_mode & 0o777)
    finally:
        os.close(fd)
    # The engine retries a locked copy step for ever; this gives up as a statement does when
    # its busy time-out runs out, and stops between steps at an interrupt or the end of input.
    deadline = time.monotonic() + busy_seconds

    def step(status, remaining, total):
        if stopped():
            raise Exception('interrupted')
        if status in (5, 6) and time.monotonic() > deadline:  # SQLITE_BUSY, SQLITE_LOCKED
            raise Exception('database is locked')

    copy = None
    try:
        copy = sqlite3.connect(target, timeout=busy_seconds)
        # One read transaction for the whole copy: each step reads the same snapshot, and no
        # writer elsewhere can make the copy start over.
        db.execute('BEGIN')
        try:
            read_lock(deadline)
            db.backup(copy, pages=1024, progress=step, sleep=0.05)
        finally:
            if db.in_transaction:
                db.execute('ROLLBACK')
    except BaseException:
        try:
            os.unlink(target)
        except OSError:
            pass
        raise
    finally:
        if copy is not None:
            copy.close()
    return {'backupPath': target}


# Requests are read by a thread of their own and run here one at a time, so that an interrupt
# line can reach the statement running now: {"id": <request>, "action": "interrupt"} stops that
# request if it runs or has yet to start, and does nothing once it has been answered. The
# progress handler catches an interrupt that lands just before a statement starts, which the
# engine would forget.
requests = queue.Queue()
running = {'id': None, 'stop': None}
running_lock = threading.Lock()
# After the end of input, how long the request in hand may take to stop before the process
# ends without it: longer than any lock wait, which the engine's interrupt does not cut short.
ending_grace_seconds = busy_seconds * 2


def read_requests():
    for line in sys.stdin.buffer:
        try:
            request = json.loads(line.decode('utf-8'))
        except Exception:
            request = None
        if isinstance(request, dict) and request.get('action') == 'interrupt':
            with running_lock:
                running['stop'] = request.get('id')
                if running['id'] and running['id'] == running['stop']:
                    try:
                        db.interrupt()
                    except Exception:
                        pass
        else:
            requests.put(line)
    # The application has gone (its ssh ended): stop what still runs, so that no statement
    # outlives the session and keeps the file and a processor busy; the main loop then rolls
    # back what was left open and ends.
    ended.set()
    with running_lock:
        running['stop'] = running['id']
        try:
            db.interrupt()
        except Exception:
            pass
    requests.put(None)
    # Should the request in hand never come back, the process ends without it: the system drops
    # its locks, and the engine rolls the unfinished transaction back at the next open.
    time.sleep(ending_grace_seconds)
    os._exit(1)


def start_request(rid):
    with running_lock:
        running['id'] = rid
        if ended.is_set():
            running['stop'] = rid


def stopped():
    return ended.is_set() or (bool(running['id']) and running['id'] == running['stop'])


def finish():
    # Nobody will commit what the application left open: roll it back, so the file is unlocked
    # and unchanged, then end.
    try:
        db.set_progress_handler(None, 0)
        if db.in_transaction:
            db.execute('ROLLBACK')
    except Exception:
        pass
    try:
        db.close()
    except Exception:
        pass
    os._exit(0)


db.set_progress_handler(stopped, 10000)
threading.Thread(target=read_requests, daemon=True).start()

for line in iter(requests.get, None):
    # Requests still queued at the end of input are not run: nobody waits for their answers.
    if ended.is_set():
        break
    rid = ''
    try:
        request = json.loads(line.decode('utf-8'))
        if isinstance(request, dict) and isinstance(request.get('id'), str):
            rid = request['id']
        start_request(rid)
        action = request.get('action') or ''
        if action == 'query':
            reply = query(request.get('sql') or '', request.get('typed') is True)
        elif action == 'execute':
            reply = script(request.get('sql') or '')
        elif action == 'import':
            reply = script(request.get('sql') or '', True)
        elif action == 'wal':
            reply = {'hasActiveWAL': os.path.exists(path + '-wal') or os.path.exists(path + '-shm')}
        elif action == 'transaction':
            reply = {'inTransaction': db.in_transaction}
        elif action == 'backup':
            reply = backup(request.get('name'))
        elif action == 'close':
            db.close()
            send({'id': rid, 'ok': True})
            break
        else:
            raise Exception('Unsupported remote SQLite action: ' + str(action))
        # Every answer says whether a transaction is open, so the application knows it while a
        # later request still runs.
        reply.update(id=rid, ok=True, inTransaction=db.in_transaction)
        send(reply)
    except Exception as e:
        failure = {'id': rid, 'ok': False, 'error': str(e)}
        try:
            failure['inTransaction'] = db.in_transaction
        except Exception:
            pass
        send(failure)
    if ended.is_set():
        break
finish()
