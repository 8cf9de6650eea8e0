"""Stands for this user's program whose window has just closed and which is still ending: it holds the
single-instance lock and listens on its socket, takes one later start's request without answering it, then ends,
its socket first and the lock last, as the program does. With "stuck" it holds the request unanswered and the lock
until it is killed.
Usage: ending_holder.py DATA_FOLDER [stuck]; prints "holding" once the lock and the socket are in place."""
import fcntl
import os
import signal
import socket
import sys

folder = sys.argv[1]
stuck = sys.argv[2:] == ["stuck"]
os.makedirs(folder, mode=0o700, exist_ok=True)
lock = os.open(os.path.join(folder, "vantrel.lock"), os.O_RDWR | os.O_CREAT, 0o600)
fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
path = os.path.join(folder, "vantrel.sock")
listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind(path)
listener.listen(8)
print("holding", flush=True)

listener.settimeout(120)
request, _ = listener.accept()
request.settimeout(120)
line = b""
while not line.endswith(b"\n"):
    piece = request.recv(256)
    if not piece:
        break
    line += piece
print(line.decode(errors="replace").strip(), flush=True)
if stuck:
    signal.pause()
request.close()
listener.close()
os.unlink(path)
os.close(lock)
