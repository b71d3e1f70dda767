import base64, codecs, json, os, sqlite3, sys
from urllib.parse import quote

# Carried to the remote host in base64 on the ssh command line: keep it small and stdlib-only.
# Arguments: the database path in base64, then "1" for read-only.
# Protocol: one compact JSON object per line both ways; stdio is used as UTF-8 bytes so the
# remote locale never matters.

out = sys.stdout.buffer


def send(reply):
    out.write(json.dumps(reply, ensure_ascii=False, separators=(',', ':')).encode('utf-8', 'replace') + b'\n')
    out.flush()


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


path = base64.b64decode(sys.argv[1]).decode('utf-8')
try:
    if not os.path.isfile(path):
        raise Exception('Remote SQLite file does not exist: ' + path)
    if sys.argv[2] == '1':
        db = sqlite3.connect('file:' + quote(path) + '?mode=ro', uri=True, isolation_level=None)
    else:
        db = sqlite3.connect(path, isolation_level=None)
    db.text_factory = Text
    db.execute('PRAGMA foreign_keys = ON')
    db.execute('PRAGMA busy_timeout = 5000')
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
    form = typed if exact else cell
    reply = {'columns': [d[0] for d in c.description], 'rows': [[form(v) for v in r] for r in c.fetchall()],
             'affectedRows': 0}
    if exact:
        reply['typed'] = True
    return reply


def script(sql):
    # Statement by statement: executescript would COMMIT a transaction the user opened.
    before = db.total_changes
    pending = ''
    try:
        parts = sql.split(';')
        for i, part in enumerate(parts):
            pending += part if i == len(parts) - 1 else part + ';'
            if i == len(parts) - 1 or sqlite3.complete_statement(pending):
                if pending.strip():
                    for _ in db.execute(pending):
                        pass
                pending = ''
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


def backup(name):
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
    copy = sqlite3.connect(target)
    try:
        db.backup(copy)
    finally:
        copy.close()
    return {'backupPath': target}


for line in sys.stdin.buffer:
    rid = ''
    try:
        request = json.loads(line.decode('utf-8'))
        if isinstance(request, dict) and isinstance(request.get('id'), str):
            rid = request['id']
        action = request.get('action') or ''
        if action == 'query':
            reply = query(request.get('sql') or '', request.get('typed') is True)
        elif action == 'execute':
            reply = script(request.get('sql') or '')
        elif action == 'wal':
            reply = {'hasActiveWAL': os.path.exists(path + '-wal') or os.path.exists(path + '-shm')}
        elif action == 'backup':
            reply = backup(request.get('name'))
        elif action == 'close':
            db.close()
            send({'id': rid, 'ok': True})
            break
        else:
            raise Exception('Unsupported remote SQLite action: ' + str(action))
        reply.update(id=rid, ok=True)
        send(reply)
    except Exception as e:
        send({'id': rid, 'ok': False, 'error': str(e)})
