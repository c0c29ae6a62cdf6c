# What the clerk waits for after a click: from the mouse button's real
# release (sent to the X server through XTEST, as a mouse sends it) until the
# program's window thread is idle again, blocked in its event loop's wait for
# 50 ms on end. The thread is watched from outside through /proc: it is idle
# while it waits in poll() on a set of descriptors holding the event loop's
# wake-up eventfd; anything else (running, a server's answer awaited on its
# socket, a disk read, a lock) is work the clerk waits for. A wake-up of under
# a millisecond well after the work ended (a timer's tick) does not count.
import ctypes
import os
import struct
import time

POLL = {7, 271}  # poll, ppoll on x86-64
QUIET, BLIP, GAP = 0.050, 0.001, 0.010

_x = None


def _display():
    global _x
    if _x is None:
        x11, xtst = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXtst.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        _x = (x11, xtst, x11.XOpenDisplay(None))
    return _x


def button(pressed):
    """Mouse button 1 pressed or released where the pointer is; back once the X server has taken it."""
    x11, xtst, d = _display()
    xtst.XTestFakeButtonEvent(d, 1, 1 if pressed else 0, 0)
    x11.XSync(d, 0)


def _in_event_loop(pid, kinds):
    try:
        with open("/proc/%d/task/%d/syscall" % (pid, pid)) as f:
            s = f.read().split()
        if not s or s[0] == "running" or int(s[0]) not in POLL:
            return False
        at, n = int(s[1], 16), int(s[2], 16)
        if not 0 < n <= 64:
            return False
        with open("/proc/%d/mem" % pid, "rb") as m:
            m.seek(at)
            fds = m.read(8 * n)
    except (OSError, ValueError):
        return False
    for i in range(n):
        fd = struct.unpack_from("i", fds, 8 * i)[0]
        if fd not in kinds:
            try:
                kinds[fd] = os.readlink("/proc/%d/fd/%d" % (pid, fd))
            except OSError:
                kinds[fd] = ""
        if "eventfd" in kinds[fd]:
            return True
    return False


def cpu_ns(pid):
    try:
        with open("/proc/%d/task/%d/schedstat" % (pid, pid)) as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return 0


def until_idle(pid, t0, limit=120.0):
    """Seconds from t0 until the thread went idle for good (QUIET on end)."""
    kinds = {}
    idle_since = None  # the idle spell going on, across blips
    span = None        # the busy spell going on
    while True:
        now = time.monotonic()
        if now - t0 > limit:
            return None
        if _in_event_loop(pid, kinds):
            if idle_since is None:
                idle_since = now
            span = None
            if now - idle_since >= QUIET:
                return idle_since - t0
        else:
            if span is None:
                span = now
            # Work, not a tick: longer than a blip, or soon after the last work.
            if idle_since is not None and (now - span > BLIP or span - idle_since < GAP):
                idle_since = None
        time.sleep(0.0002)


def timed_release(pid):
    """Presses and releases the button; (ms until idle, ms of the thread's CPU meanwhile)."""
    button(True)
    time.sleep(0.06)
    before = cpu_ns(pid)
    button(False)
    t0 = time.monotonic()
    took = until_idle(pid, t0)
    spent = (cpu_ns(pid) - before) / 1e6
    return (None if took is None else took * 1000), spent
