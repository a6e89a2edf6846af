"""The Python layer over the C library: grids from numpy with holes, shape checks, errors
carrying the library's reason, closed views, and images written headless."""
import struct
import threading
import zlib

import numpy as np
import pytest

import kvlib


def read_png_rgb(path):
    """Pixels of an 8-bit RGB or RGBA PNG as an (h, w, 3) array (the library writes these)."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour = header[:4]
    assert depth == 8 and colour in (2, 6)
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    out = np.zeros((height, stride), dtype=np.int32)
    prev = np.zeros(stride, dtype=np.int32)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = np.frombuffer(raw, np.uint8, stride, y * (stride + 1) + 1).astype(np.int32)
        cur = np.zeros(stride, dtype=np.int32)
        for x in range(stride):
            a = cur[x - channels] if x >= channels else 0
            b = prev[x]
            c = prev[x - channels] if x >= channels else 0
            if kind == 0:
                p = 0
            elif kind == 1:
                p = a
            elif kind == 2:
                p = b
            elif kind == 3:
                p = (a + b) // 2
            else:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                p = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            cur[x] = (line[x] + p) & 0xFF
        out[y] = cur
        prev = cur
    return out.reshape(height, width, channels)[:, :, :3]


def field(nx=40, ny=30):
    x = np.linspace(0.0, 10.0, nx)
    y = np.linspace(0.0, 6.0, ny)
    z = np.sin(x)[None, :] * np.cos(y)[:, None] * 10.0 + 20.0
    return x, y, z


@pytest.fixture
def view():
    with kvlib.View(size=(160, 120)) as v:
        yield v


def surface_pixels(path):
    """Pixels that are neither the white background nor near-grey (lines, labels)."""
    rgb = read_png_rgb(path)
    spread = rgb.max(axis=2) - rgb.min(axis=2)
    return int((spread > 40).sum())


def test_grid_from_numpy_reads_back(view):
    x, y, z = field()
    view.set_grid(x, y, z)
    assert view.grid_size == (40, 30)
    lo, hi = view.value_range
    assert lo == pytest.approx(z.min())
    assert hi == pytest.approx(z.max())


def test_nan_holes_render_as_holes(view, tmp_path):
    # Seen from straight above, a blank quarter of the grid leaves background where the
    # coloured surface was: the holed image has clearly fewer coloured pixels.
    x, y, z = field()
    view.rotate(0, 0, 0)
    view.set_grid(x, y, z)
    view.redraw()
    full = tmp_path / "full.png"
    view.save(full, size=(160, 120))
    holed = z.copy()
    holed[:15, :20] = np.nan
    view.set_grid(x, y, holed)
    assert view.value_range[1] == pytest.approx(np.nanmax(holed))
    view.redraw()
    with_holes = tmp_path / "holes.png"
    view.save(with_holes, size=(160, 120))
    full_count, holed_count = surface_pixels(full), surface_pixels(with_holes)
    assert full_count > 2000
    # A quarter of the nodes gone: allow a wide margin for projection and edge cells.
    assert holed_count < full_count * 0.9


def test_mask_zero_marks_blank_nodes(view):
    x, y, z = field(4, 3)
    mask = np.ones((3, 4), dtype=np.int32)
    mask[1, 2] = 0
    z = z.copy()
    z[1, 2] = 1e6  # would be the maximum if it were not blank
    view.set_grid(x, y, z, mask=mask)
    assert view.value_range[1] < 1e6


def test_drawable_cells_count_cells_with_three_valid_nodes(view):
    x, y, z = field(4, 3)
    view.set_grid(x, y, z)
    assert view.drawable_cells == 3 * 2
    # A checkerboard of blanks leaves two valid nodes to every cell: nothing to draw.
    checker = z.copy()
    checker[(np.add.outer(np.arange(3), np.arange(4)) % 2) == 1] = np.nan
    view.set_grid(x, y, checker)
    assert view.drawable_cells == 0


@pytest.mark.parametrize("name, args, message", [
    ("z transposed", lambda x, y, z: (x, y, z.T), "expected (30, 40)"),
    ("z flat", lambda x, y, z: (x, y, z.ravel()), "expected (30, 40)"),
    ("x two-dimensional", lambda x, y, z: (x[None, :], y, z), "1-D"),
    ("mask of another shape", lambda x, y, z: (x, y, z, np.ones((2, 2))), "mask has shape"),
])
def test_wrong_shapes_raise_value_error_naming_the_expected_shape(view, name, args, message):
    with pytest.raises(ValueError, match=message.replace("(", r"\(").replace(")", r"\)")):
        view.set_grid(*args(*field()))


def test_arrays_that_fit_are_not_copied(view, monkeypatch):
    x, y, z = field()
    seen = []
    original = kvlib.view._ptr
    monkeypatch.setattr(kvlib.view, "_ptr", lambda a, t: seen.append(a) or original(a, t))
    view.set_grid(x, y, z)
    assert seen[2] is z  # the caller's own array went to the library


def test_other_layouts_and_types_are_converted(view):
    x, y, z = field()
    view.set_grid(x.astype(np.float32), list(y), np.asfortranarray(z))
    assert view.grid_size == (40, 30)
    assert view.value_range[1] == pytest.approx(z.max(), rel=1e-6)


def test_missing_file_raises_os_error_with_the_library_reason(view):
    with pytest.raises(OSError, match="No such file or directory") as raised:
        view.load_grid("/nonexistent/field.grd")
    assert isinstance(raised.value, kvlib.KvError)
    assert kvlib.last_error() == str(raised.value)


def test_refusals_raise_kv_error_with_the_reason(view):
    with pytest.raises(kvlib.KvError, match="no colour scale"):
        view.bands = 12  # the scale comes with the first grid
    view.set_grid(*field())
    view.bands = 12
    assert view.bands == 12
    with pytest.raises(kvlib.KvError, match="colour count 0 is outside"):
        view.bands = 0
    with pytest.raises(kvlib.KvError, match="title line 5"):
        view.set_title("x", line=5)


def test_view_used_after_close_raises():
    v = kvlib.View()
    v.close()
    with pytest.raises(kvlib.ViewClosedError):
        v.rotate(0, 0, 0)
    with pytest.raises(kvlib.ViewClosedError):
        v.zoom = 2
    v.close()  # a second close is harmless


def test_an_older_view_refuses_once_a_newer_one_is_current():
    with kvlib.View() as first:
        with kvlib.View() as second:
            second.rotate(1, 2, 3)
            with pytest.raises(kvlib.ViewClosedError, match="newer"):
                first.rotate(0, 0, 0)


@pytest.mark.parametrize("name, value", [
    ("z_stretch", 2.5), ("y_stretch", 0.5), ("perspective", False),
    ("box_shown", True), ("contours_shown", False), ("points_shown", False), ("axes_shown", True),
    ("background", (10, 20, 30)),
])
def test_properties_round_trip(view, name, value):
    setattr(view, name, value)
    assert getattr(view, name) == value


def test_points_need_three_arrays_of_one_length(view):
    view.set_points([1, 2], [3, 4], [5, 6])
    with pytest.raises(ValueError, match="one length"):
        view.set_points([1, 2], [3], [5, 6])


def test_save_refuses_names_that_are_neither_png_nor_bmp(view, tmp_path):
    with pytest.raises(ValueError, match=".png or .bmp"):
        view.save(tmp_path / "view.jpg")


def test_save_writes_the_requested_size(view, tmp_path):
    x, y, z = field()
    view.set_grid(x, y, z)
    view.redraw()
    out = tmp_path / "view.png"
    view.save(out, size=(96, 64))
    assert read_png_rgb(out).shape == (64, 96, 3)


def test_reasons_are_per_thread(view):
    with pytest.raises(kvlib.KvError):
        view.set_title("x", line=9)
    seen = []
    thread = threading.Thread(target=lambda: seen.append(kvlib.last_error()))
    thread.start()
    thread.join()
    assert seen == [""]
    assert "title line 9" in kvlib.last_error()


def blended_pixels(path):
    """Pixels between a pure red surface and the white background: some green and blue, as
    much of one as of the other, less red than white has over them."""
    rgb = read_png_rgb(path)
    r, g, b = rgb[:, :, 0], rgb[:, :, 1], rgb[:, :, 2]
    return int(((g > 8) & (g < 247) & (abs(g - b) <= 2) & (r > g + 30)).sum())


def red_field_view(view):
    view.set_grid(*field())
    view.set_colors((255, 0, 0), (255, 0, 0))
    view.contours_shown = False
    view.rotate(-50, 0, 30)
    view.show()
    view.redraw()


def test_antialiasing_blends_silhouettes_into_the_background(view, tmp_path):
    red_field_view(view)
    counts = {}
    for samples in (4, 0):
        view.set_antialiasing(samples)
        out = tmp_path / f"aa{samples}.png"
        view.save(out, size=(160, 120))
        counts[samples] = blended_pixels(out)
    assert counts[4] > counts[0] + 40, counts


@pytest.mark.parametrize("samples", [-1, 17, 1 << 20])
def test_antialiasing_refuses_counts_outside_the_range(view, samples):
    with pytest.raises(kvlib.KvError, match="outside 0..16"):
        view.set_antialiasing(samples)


def test_frame_whole_box_needs_the_window_and_brings_the_box_into_view(view, tmp_path):
    view.set_grid(*field())
    with pytest.raises(kvlib.KvError, match="window"):
        view.frame_whole_box()
    view.box_shown = True
    view.show()
    view.rotate(-60, 0, 30)

    def edge_pixels(name):
        """Surface and box pixels on the image's top, bottom and left edges (the legend
        stands at the right)."""
        out = tmp_path / name
        view.save(out, size=(160, 120))
        rgb = read_png_rgb(out)
        edges = np.concatenate([rgb[0], rgb[-1], rgb[:, 0]])
        return int((edges.min(axis=1) < 200).sum())

    # At the initial distance the turned box reaches past the image's edges.
    assert edge_pixels("initial.png") > 0
    rotation = view.rotation
    view.frame_whole_box()
    assert edge_pixels("framed.png") == 0
    assert view.rotation == pytest.approx(rotation)
