"""kvlib - an interactive 3D view of a gridded field, over the KvLib C library (ctypes).

    import numpy as np, kvlib
    x = np.linspace(0, 10, 50); y = np.linspace(0, 5, 30)
    with kvlib.View() as view:
        view.set_grid(x, y, np.sin(x)[None, :] * np.cos(y)[:, None])
        view.rotate(-60, 0, 30)
        view.redraw()
        view.save("field.png", size=(800, 600))
"""
from ._library import library
from .view import KvError, KvFileError, View, ViewClosedError

__all__ = ["View", "KvError", "KvFileError", "ViewClosedError", "library", "last_error"]
__version__ = "0.1.0"


def last_error():
    """The library's reason for this thread's last refused call, or ""."""
    text = library().KvGetLastError()
    return text.decode("utf-8", "replace") if text else ""
