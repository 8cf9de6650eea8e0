"""Holds silent connections to the running window's single-instance socket, one after another, and counts the
page's beats (rows of beats.db) that landed while each was open, that is until the window dropped it.
Usage: silent_clients.py SOCKET DATABASE ROUNDS; prints the counts, one per connection, on one line."""
import socket
import sqlite3
import sys
import time

sock_path, db_path, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])


def beats(db):
    try:
        return db.execute("SELECT count(*) FROM beat").fetchone()[0]
    except sqlite3.OperationalError:
        return 0


# The page beats once its database is loaded; wait for that, however long a loaded machine takes.
deadline = time.monotonic() + 120
db = None
while time.monotonic() < deadline:
    try:
        db = db or sqlite3.connect(db_path, timeout=30)
        if beats(db) > 0:
            break
    except sqlite3.OperationalError:
        db = None
    time.sleep(0.05)
else:
    sys.exit("the page never beat")

counts = []
for _ in range(rounds):
    client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    client.connect(sock_path)
    before = beats(db)
    client.settimeout(60)
    try:
        client.recv(1)  # sends nothing: the window ends the connection once it has waited long enough
    except socket.timeout:
        sys.exit("the window never dropped a silent connection")
    counts.append(beats(db) - before)
    client.close()
db.execute("DROP TABLE beat")
db.commit()
print(" ".join(str(c) for c in counts))
