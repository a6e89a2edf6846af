"""Finds and loads the KvLib shared library and declares the C signatures of its exports.

Search order: the KVLIB_LIBRARY environment variable (a path to the shared object), then the
build tree beside this package's source (build/lib/libkvlib.so), then the system loader.
"""
import ctypes
import ctypes.util
import os
from pathlib import Path

_int = ctypes.c_int
_dbl = ctypes.c_double
_pint = ctypes.POINTER(ctypes.c_int)
_pdbl = ctypes.POINTER(ctypes.c_double)
_str = ctypes.c_char_p

# name: argument types; every one of these returns int.
_SIGNATURES = {
    "KvCreateObject": [],
    "KvClose": [],
    "KvShowWindow": [],
    "KvHideWindow": [],
    "KvMoveWindow": [_int, _int, _int, _int],
    "KvGetWindowPosition": [_pint, _pint, _pint, _pint],
    "KvRotate": [_dbl, _dbl, _dbl],
    "KvGetRotate": [_pdbl, _pdbl, _pdbl],
    "KvSetZoom": [_dbl],
    "KvGetZoom": [_pdbl],
    "KvSetPerspective": [_int],
    "KvGetPerspective": [_pint],
    "KvSetZStretch": [_dbl],
    "KvGetZStretch": [_pdbl],
    "KvSetYStretch": [_dbl],
    "KvGetYStretch": [_pdbl],
    "KvSetInitPosition": [],
    "KvSetBackgroundColor": [_int, _int, _int],
    "KvGetBackgroundColor": [_pint, _pint, _pint],
    "KvLoadGrid": [_str],
    "KvSetGrid": [_int, _int, _pdbl, _pdbl, _pdbl, _pint],
    "KvLoadPoints": [_str],
    "KvSetPoints": [_int, _pdbl, _pdbl, _pdbl],
    "KvGridGetSize": [_pint, _pint],
    "KvGridGetMinMaxValues": [_pdbl, _pdbl],
    "KvColorBarSetColorsCount": [_int],
    "KvColorBarGetColorsCount": [],
    "KvColorBarSetMinColor": [_int, _int, _int],
    "KvColorBarSetMaxColor": [_int, _int, _int],
    "KvColorBarSetShow": [_int],
    "KvColorBarGetShow": [_pint],
    "KvTitleSetText": [_int, _str],
    "KvTitleGetText": [_int, _str],
    "KvBoxSetShow": [_int],
    "KvBoxGetShow": [_pint],
    "KvContoursSetShow": [_int],
    "KvContoursGetShow": [_pint],
    "KvPointsSetShow": [_int],
    "KvPointsGetShow": [_pint],
    "KvAxesSetShow": [_int],
    "KvAxesGetShow": [_pint],
    "KvRedraw": [],
    "KvImageSetSize": [_int, _int],
    "KvImageSave": [_str],
    "KvSetAntialiasing": [_int],
    "KvFrameWholeBox": [],
    "KvGridGetDrawableCells": [_pint],
}


def _candidates():
    env = os.environ.get("KVLIB_LIBRARY")
    if env:
        # Named explicitly: nothing else is tried, so a wrong path is not silently replaced.
        yield env
        return
    beside = Path(__file__).resolve().parent.parent.parent / "build" / "lib" / "libkvlib.so"
    if beside.is_file():
        yield str(beside)
    yield "libkvlib.so.0"
    found = ctypes.util.find_library("kvlib")
    if found:
        yield found


def _load():
    errors = []
    for path in _candidates():
        try:
            lib = ctypes.CDLL(path)
        except OSError as e:
            errors.append(f"{path}: {e}")
            continue
        for name, argtypes in _SIGNATURES.items():
            function = getattr(lib, name)
            function.argtypes = argtypes
            function.restype = _int
        lib.KvGetLastError.argtypes = []
        lib.KvGetLastError.restype = _str
        lib.KvGetProcAddress.argtypes = [_str]
        lib.KvGetProcAddress.restype = ctypes.c_void_p
        # Present in newer builds only: saves at once and says whether the file was written.
        save_now = lib.KvGetProcAddress(b"KvImageSaveNow")
        lib.image_save_now = ctypes.CFUNCTYPE(_int, _str)(save_now) if save_now else None
        return lib
    raise OSError("kvlib: cannot load the KvLib shared library (set KVLIB_LIBRARY to its path): "
                  + "; ".join(errors))


_lib = None


def library():
    """The loaded shared library (loaded on first use)."""
    global _lib
    if _lib is None:
        _lib = _load()
    return _lib
