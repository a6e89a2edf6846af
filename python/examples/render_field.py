"""Renders a numpy field, with a hole, to field.png without a window."""
import numpy as np
import kvlib

x, y = np.linspace(-3, 3, 120), np.linspace(-2, 2, 80)
z = np.exp(-(x[None, :] ** 2 + y[:, None] ** 2)) * 100 + np.sin(3 * x)[None, :] * 10
z[30:45, 50:70] = np.nan                       # NaN nodes are blank: a hole in the surface
with kvlib.View() as view:
    view.set_grid(x, y, z)                     # z[j, i] is the value at (x[i], y[j])
    view.rotate(-60, 0, 30)
    view.redraw()
    view.save("field.png", size=(800, 600))
