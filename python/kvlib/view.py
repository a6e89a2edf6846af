"""The View: one KvLib view, addressed through the library's current view."""
import ctypes
import os
import time

import numpy as np

from ._library import library


class KvError(RuntimeError):
    """A call the library refused; the message is the library's own reason."""


class KvFileError(KvError, OSError):
    """A file the library could not read or write."""


class ViewClosedError(KvError):
    """The view was closed, or a newer View replaced it as the library's current view."""


def _reason(lib):
    text = lib.KvGetLastError()
    return text.decode("utf-8", "replace") if text else "refused without a reason"


def _path(path):
    return os.fsencode(path)


def _doubles(array, name, shape=None):
    """A C-contiguous float64 array for the C side; the caller's array itself when it fits."""
    a = np.ascontiguousarray(array, dtype=np.float64)
    if shape is not None and a.shape != shape:
        raise ValueError(f"{name} has shape {np.shape(array)}; expected {shape}")
    return a


def _ptr(array, ctype):
    return array.ctypes.data_as(ctypes.POINTER(ctype))


class View:
    """One 3D view of a gridded field.

    The library addresses the view created last, so a View stays usable until it is closed
    or another View is created. A window (a real X11 window, or an off-screen one when
    DISPLAY is empty) is made by show(); save() makes it when needed.
    """

    _current = None  # the View the library's current view belongs to

    def __init__(self, size=(800, 600), position=(0, 0)):
        self._lib = library()
        self._closed = False
        view_id = self._lib.KvCreateObject()
        if view_id < 0:
            raise KvError(_reason(self._lib))
        self.id = view_id
        self._shown = False
        View._current = self
        self._call("KvMoveWindow", position[0], position[1], size[0], size[1])

    # ---- plumbing --------------------------------------------------------------------------
    def _check_usable(self):
        if self._closed:
            raise ViewClosedError("the view is closed")
        if View._current is not self:
            raise ViewClosedError("a newer View replaced this one as the library's current view")

    def _call(self, name, *args, error=KvError):
        self._check_usable()
        result = getattr(self._lib, name)(*args)
        if result == -1:
            raise error(_reason(self._lib))
        return result

    def _get(self, name, ctype, count=1):
        values = [ctype() for _ in range(count)]
        self._call(name, *[ctypes.byref(v) for v in values])
        return values[0].value if count == 1 else tuple(v.value for v in values)

    # ---- data ------------------------------------------------------------------------------
    def load_grid(self, path):
        """Reads a grid file; OSError (KvFileError) with the library's reason when it cannot."""
        self._call("KvLoadGrid", _path(path), error=KvFileError)

    def set_grid(self, x, y, z, mask=None):
        """Hands the view a grid: x (nx,) and y (ny,) ascending node coordinates, z (ny, nx)
        with row j at y[j] (row 0 the lowest y). NaN (or a 0 in mask) marks a blank node.
        Arrays already float64 and C-contiguous are passed without a copy."""
        xs = _doubles(x, "x")
        ys = _doubles(y, "y")
        if xs.ndim != 1 or ys.ndim != 1:
            raise ValueError(f"x and y must be 1-D; got shapes {xs.shape} and {ys.shape}")
        shape = (ys.shape[0], xs.shape[0])
        zs = _doubles(z, "z", shape)
        masks = None
        if mask is not None:
            masks = np.ascontiguousarray(mask, dtype=np.int32)
            if masks.shape != shape:
                raise ValueError(f"mask has shape {np.shape(mask)}; expected {shape}")
        self._call("KvSetGrid", shape[1], shape[0], _ptr(xs, ctypes.c_double), _ptr(ys, ctypes.c_double),
                   _ptr(zs, ctypes.c_double), None if masks is None else _ptr(masks, ctypes.c_int))

    def load_points(self, path):
        self._call("KvLoadPoints", _path(path), error=KvFileError)

    def set_points(self, x, y, z):
        """Point markers at (x[k], y[k]) labelled with z[k]; three 1-D arrays of one length."""
        xs, ys, zs = (_doubles(a, n) for a, n in ((x, "x"), (y, "y"), (z, "z")))
        if not (xs.ndim == ys.ndim == zs.ndim == 1) or not (xs.shape == ys.shape == zs.shape):
            raise ValueError(f"x, y and z must be 1-D of one length; got {xs.shape}, {ys.shape}, {zs.shape}")
        self._call("KvSetPoints", xs.shape[0], _ptr(xs, ctypes.c_double), _ptr(ys, ctypes.c_double),
                   _ptr(zs, ctypes.c_double))

    @property
    def grid_size(self):
        """(nx, ny) of the grid."""
        return self._get("KvGridGetSize", ctypes.c_int, 2)

    @property
    def value_range(self):
        """(min, max) of the grid's values."""
        return self._get("KvGridGetMinMaxValues", ctypes.c_double, 2)

    @property
    def drawable_cells(self):
        """How many cells of the grid have at least three nodes with data: the cells the
        surface can draw. 0 means the grid shows no surface at all."""
        return self._get("KvGridGetDrawableCells", ctypes.c_int)

    # ---- camera and drawing ------------------------------------------------------------------
    def rotate(self, x, y, z):
        """Sets the rotation about the x, y and z axes, in degrees."""
        self._call("KvRotate", float(x), float(y), float(z))

    @property
    def rotation(self):
        return self._get("KvGetRotate", ctypes.c_double, 3)

    def reset_position(self):
        self._call("KvSetInitPosition")

    def redraw(self):
        """Rebuilds the surface from the current data and settings and repaints."""
        self._call("KvRedraw")

    def set_antialiasing(self, samples):
        """Samples of each pixel of the window's frames and of saved images; 0 turns
        anti-aliasing off, counts above what the driver offers are lowered to its most. Until
        this is called: 4, except on a software rasteriser (llvmpipe, the headless default),
        which draws without. KvError for a count outside 0..16."""
        self._call("KvSetAntialiasing", int(samples))

    def frame_whole_box(self):
        """Moves the camera back (in a parallel projection: widens the view) until the whole
        box around the data shows at the current rotation, with the window's aspect; the
        rotation and the focus stay. Needs the window: KvError before show()."""
        self._call("KvFrameWholeBox")

    def show(self):
        """Shows the window, creating it (and its GL context) on first use."""
        status = self._call("KvShowWindow")
        if status != 0:
            raise KvError(f"window status {status}: {_reason(self._lib)}")
        self._shown = True

    def hide(self):
        self._call("KvHideWindow")

    def save(self, path, size=(800, 600), timeout=30.0):
        """Renders the view off-screen to path (.png writes PNG, .bmp a 24-bit BMP)."""
        path = os.fspath(path)
        if os.path.splitext(path)[1].lower() not in (".png", ".bmp"):
            raise ValueError(f"{path}: the image name must end in .png or .bmp")
        if not self._shown:
            self.show()
        self._call("KvImageSetSize", int(size[0]), int(size[1]))
        save_now = self._lib.image_save_now
        if save_now is not None:
            self._check_usable()
            if save_now(_path(path)) == -1:
                raise KvFileError(_reason(self._lib))
            return
        # Older builds save on the window thread: wait for a complete file to appear.
        if os.path.exists(path):
            os.remove(path)
        self._call("KvImageSave", _path(path))
        _wait_for_file(path, timeout)

    def close(self):
        """Closes the view and its window; later calls raise ViewClosedError."""
        if self._closed:
            return
        if View._current is self:
            self._lib.KvClose()
            View._current = None
        self._closed = True

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    # ---- settings --------------------------------------------------------------------------
    def _flag(getter, setter, doc):
        return property(lambda self: bool(self._get(getter, ctypes.c_int)),
                        lambda self, on: self._call(setter, 1 if on else 0), doc=doc)

    def _number(getter, setter, doc):
        return property(lambda self: self._get(getter, ctypes.c_double),
                        lambda self, value: self._call(setter, float(value)), doc=doc)

    box_shown = _flag("KvBoxGetShow", "KvBoxSetShow", "The axes box with its ticks and labels.")
    contours_shown = _flag("KvContoursGetShow", "KvContoursSetShow", "Contour lines on the surface.")
    points_shown = _flag("KvPointsGetShow", "KvPointsSetShow", "Point markers and their labels.")
    axes_shown = _flag("KvAxesGetShow", "KvAxesSetShow", "The three 3D axes.")
    perspective = _flag("KvGetPerspective", "KvSetPerspective", "Perspective (True) or parallel projection.")
    z_stretch = _number("KvGetZStretch", "KvSetZStretch", "Vertical exaggeration of the surface.")
    y_stretch = _number("KvGetYStretch", "KvSetYStretch", "Stretch of the y axis against x.")
    zoom = _number("KvGetZoom", "KvSetZoom",
                   "Camera zoom; setting it starts from the initial distance, reading it gives the "
                   "camera's zoom once the view has a grid and a window.")
    del _flag, _number

    @property
    def background(self):
        """Background colour as (r, g, b), 0..255 each."""
        return self._get("KvGetBackgroundColor", ctypes.c_int, 3)

    @background.setter
    def background(self, rgb):
        r, g, b = (int(c) for c in rgb)
        self._call("KvSetBackgroundColor", r, g, b)

    @property
    def bands(self):
        """Number of colour bands the value range is cut into."""
        return self._call("KvColorBarGetColorsCount")

    @bands.setter
    def bands(self, count):
        self._call("KvColorBarSetColorsCount", int(count))

    def set_colors(self, low, high):
        """Band colours run from low to high, each (r, g, b) 0..255."""
        self._call("KvColorBarSetMinColor", *(int(c) for c in low))
        self._call("KvColorBarSetMaxColor", *(int(c) for c in high))

    def set_title(self, text, line=0):
        """Text of title line 0, 1 or 2 above the scene."""
        self._call("KvTitleSetText", int(line), str(text).encode("cp1252", "replace"))


def _wait_for_file(path, timeout):
    deadline = time.monotonic() + timeout
    last = -1
    while time.monotonic() < deadline:
        try:
            size = os.path.getsize(path)
        except OSError:
            size = -1
        if size > 0 and size == last:
            return
        last = size
        time.sleep(0.05)
    raise KvFileError(f"{path}: the image was not written within {timeout} s")
